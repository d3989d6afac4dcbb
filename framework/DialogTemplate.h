#pragma once

#include <span>
#include <vector>

#include "framework/AfxTypes.h"

// A dialog's window template, in dialog units, as portable data: each backend builds
// the same window from it. Written with designated initializers; what a template leaves
// out is the default given here.
struct DialogItemTemplate {
    const char* windowClass;     // "Button", "Static", "msctls_trackbar32"
    const char* text = nullptr;  // nullptr when the item shows an image
    UINT imageId = 0;            // the icon of an SS_ICON static
    int id = -1;                 // -1 for none
    short x, y, cx, cy;
    DWORD style;  // WS_CHILD is implied
};

struct DialogTemplate {
    UINT id;
    DWORD style;
    DWORD exStyle = 0;
    short x = 0, y = 0;  // 0, 0: centred over the owner, or on the screen
    short cx, cy;
    const char* caption;
    WORD pointSize;
    const char* typeface;
    std::span<const DialogItemTemplate> items;
};

// Makes a template findable by its number; one static object per template.
class DialogTemplateEntry {
public:
    explicit DialogTemplateEntry(const DialogTemplate& tmpl) : m_tmpl(tmpl), m_next(s_first) {
        s_first = this;
    }
    static const DialogTemplate* Find(UINT id);
    // Every template linked in, by number.
    static std::vector<const DialogTemplate*> All();

private:
    const DialogTemplate& m_tmpl;
    const DialogTemplateEntry* m_next;
    static inline constinit const DialogTemplateEntry* s_first = nullptr;
};
