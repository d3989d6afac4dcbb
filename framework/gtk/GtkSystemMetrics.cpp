// The system metrics the framework offers on GTK 3: the classic icon size.
#include "framework/AfxTypes.h"

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        default:
            return 0;
    }
}
