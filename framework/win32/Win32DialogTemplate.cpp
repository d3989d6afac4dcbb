#include "framework/win32/Win32DialogTemplate.h"

namespace {

bool Is(const char* windowClass, const char* name) {
    return ::lstrcmpiA(windowClass, name) == 0;
}

// The predefined classes of the dialog manager, which a template names by atom.
WORD ClassAtom(const char* windowClass) {
    if (Is(windowClass, "Button")) return 0x0080;
    if (Is(windowClass, "Edit")) return 0x0081;
    if (Is(windowClass, "Static")) return 0x0082;
    if (Is(windowClass, "ListBox")) return 0x0083;
    if (Is(windowClass, "ScrollBar")) return 0x0084;
    if (Is(windowClass, "ComboBox")) return 0x0085;
    return 0;
}

}  // namespace

CDialogTemplateImage::CDialogTemplateImage(const DialogTemplate& t) {
    const bool font = t.typeface != nullptr;
    AddDword(t.style | (font ? DWORD{DS_SETFONT} : 0));
    AddDword(t.exStyle);
    Add(static_cast<WORD>(t.items.size()));
    for (short v : {t.x, t.y, t.cx, t.cy}) Add(static_cast<WORD>(v));
    Add(0);  // no menu
    Add(0);  // the dialog manager's own window class
    AddText(t.caption);
    if (font) {
        Add(t.pointSize);
        AddText(t.typeface);
    }
    for (const DialogItemTemplate& item : t.items) {
        AlignToDword();
        AddDword(item.style | WS_CHILD);
        AddDword(0);
        for (short v : {item.x, item.y, item.cx, item.cy}) Add(static_cast<WORD>(v));
        Add(static_cast<WORD>(item.id));  // -1, no id, is 0xFFFF as in a resource script
        if (const WORD atom = ClassAtom(item.windowClass)) {
            Add(0xFFFF);
            Add(atom);
        } else {
            AddText(item.windowClass);
        }
        if (item.text == nullptr && item.imageId != 0) {
            // An icon static names its icon by number; the dialog manager loads it.
            Add(0xFFFF);
            Add(static_cast<WORD>(item.imageId));
        } else {
            AddText(item.text);
        }
        Add(0);  // no creation data
    }
}

void CDialogTemplateImage::AddDword(DWORD dword) {
    Add(static_cast<WORD>(dword & 0xFFFF));
    Add(static_cast<WORD>(dword >> 16));
}

void CDialogTemplateImage::AddText(const char* text) {
    if (text == nullptr || *text == '\0') {
        Add(0);
        return;
    }
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    const std::size_t at = m_words.size();
    m_words.resize(at + static_cast<std::size_t>(length));
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, reinterpret_cast<LPWSTR>(m_words.data() + at),
                          length);
}

void CDialogTemplateImage::AlignToDword() {
    if (m_words.size() % 2 != 0) Add(0);
}
