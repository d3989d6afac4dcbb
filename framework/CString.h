#pragma once

#include <string>

#include "framework/AfxTypes.h"

// Text, loadable from the string table by number.
class CString {
public:
    CString() = default;
    CString(LPCTSTR text) : m_text(text ? text : "") {}

    // False, leaving the text empty, when the table has no such string.
    BOOL LoadString(UINT nID);
    BOOL IsEmpty() const { return m_text.empty(); }
    operator LPCTSTR() const { return m_text.c_str(); }

private:
    std::string m_text;
};
