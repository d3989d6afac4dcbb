// CString's string loading on Win32: the string table of the program's resources.
#include "framework/CString.h"

BOOL CString::LoadString(UINT nID) {
    // LoadString cuts a string to the buffer; a full buffer may mean a longer string.
    std::string text(256, '\0');
    for (;;) {
        const int length = ::LoadString(::GetModuleHandle(nullptr), nID, text.data(),
                                        static_cast<int>(text.size()));
        if (length < static_cast<int>(text.size()) - 1) {
            text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
            break;
        }
        text.resize(text.size() * 2);
    }
    m_text = std::move(text);
    return !m_text.empty();
}
