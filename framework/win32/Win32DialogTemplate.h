#pragma once

#include <vector>

#include "framework/DialogTemplate.h"

// A portable dialog template as the dialog manager reads it from memory: a DLGTEMPLATE
// with its caption and font, then a DLGITEMTEMPLATE for each control, in creation order.
class CDialogTemplateImage {
public:
    explicit CDialogTemplateImage(const DialogTemplate& t);

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void Add(WORD word) { m_words.push_back(word); }
    void AddDword(DWORD dword);
    // UTF-8 text as a NUL-terminated UTF-16 string.
    void AddText(const char* text);
    // Each control's entry starts on a DWORD.
    void AlignToDword();

    // The dialog manager wants the template on a DWORD boundary: a vector's storage is.
    std::vector<WORD> m_words;
};
