#include "resources/Resources.h"
#include "resources/resource.h"
#include "volume/winmm/CWinMMAudioOutput.h"

CAudioOutput& CAudioOutput::Default() {
    static CWinMMAudioOutput output(FindResourceBytes(IDR_NOISE, "SOUND"));
    return output;
}
