// CString's string loading on GTK 3: the string table built into the program.
#include "framework/CString.h"

#include "resources/Resources.h"

BOOL CString::LoadString(UINT nID) {
    const char* text = FindResourceString(nID);
    m_text = text ? text : "";
    return text != nullptr && *text != '\0';
}
