// The dialog resources that the build generates from the portable templates, read back
// from the exe as the dialog manager and resource editors read them, and compared with
// their templates control by control.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/DialogTemplate.h"

namespace {

HMODULE Self() {
    return GetModuleHandleW(nullptr);
}

std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// x, y, cx, cy in dialog units.
using Place = std::array<short, 4>;

// A name or a number, as a template gives a class, a control's text or a menu.
struct NameOrNumber {
    std::string name;
    WORD number = 0;  // 0: a name
};

// A DLGTEMPLATE and its DLGITEMTEMPLATEs, read in order.
class DialogReader {
public:
    DialogReader(const WORD* words, std::size_t count) : m_words(words), m_count(count) {}

    bool Overrun() const { return m_overrun; }
    WORD Word() {
        if (m_at >= m_count) {
            m_overrun = true;
            return 0;
        }
        return m_words[m_at++];
    }
    DWORD Dword() {
        const DWORD low = Word();
        return low | static_cast<DWORD>(Word()) << 16;
    }
    Place PlaceField() {
        Place place{};
        for (short& v : place) v = static_cast<short>(Word());
        return place;
    }
    std::string Text() {
        std::wstring text;
        for (WORD c = Word(); c != 0 && !m_overrun; c = Word()) text += static_cast<wchar_t>(c);
        return Utf8(text.c_str());
    }
    NameOrNumber NameOrNumberField() {
        if (m_at < m_count && m_words[m_at] == 0xFFFF) {
            Word();
            return {"", Word()};
        }
        return {Text(), 0};
    }
    // Each control starts on a DWORD of the resource.
    void AlignToDword() {
        if (m_at % 2 != 0) Word();
    }
    void Skip(std::size_t bytes) { m_at += (bytes + 1) / 2; }

private:
    const WORD* m_words;
    std::size_t m_count;
    std::size_t m_at = 0;
    bool m_overrun = false;
};

struct ControlResource {
    DWORD style, exStyle;
    Place place;
    WORD id;
    NameOrNumber windowClass, text;
    WORD creationDataSize;
};

struct DialogResource {
    bool extended;  // DLGTEMPLATEEX, which the script does not write
    DWORD style, exStyle;
    Place place;
    NameOrNumber menu, windowClass;
    std::string caption;
    WORD pointSize = 0;
    std::string typeface;
    std::vector<ControlResource> controls;
    bool overrun;
};

DialogResource ReadDialog(const WORD* words, std::size_t count) {
    DialogReader r(words, count);
    DialogResource d{};
    d.extended = count >= 2 && words[0] == 1 && words[1] == 0xFFFF;
    if (d.extended) return d;
    d.style = r.Dword();
    d.exStyle = r.Dword();
    const WORD items = r.Word();
    d.place = r.PlaceField();
    d.menu = r.NameOrNumberField();
    d.windowClass = r.NameOrNumberField();
    d.caption = r.Text();
    if (d.style & DS_SETFONT) {
        d.pointSize = r.Word();
        d.typeface = r.Text();
    }
    for (WORD i = 0; i < items && !r.Overrun(); ++i) {
        r.AlignToDword();
        ControlResource c{};
        c.style = r.Dword();
        c.exStyle = r.Dword();
        c.place = r.PlaceField();
        c.id = r.Word();
        c.windowClass = r.NameOrNumberField();
        c.text = r.NameOrNumberField();
        c.creationDataSize = r.Word();
        r.Skip(c.creationDataSize);
        d.controls.push_back(c);
    }
    d.overrun = r.Overrun();
    return d;
}

// The predefined classes that a template may name by number.
std::string ClassName(const NameOrNumber& c) {
    switch (c.number) {
        case 0: return c.name;
        case 0x80: return "Button";
        case 0x81: return "Edit";
        case 0x82: return "Static";
        case 0x83: return "ListBox";
        case 0x84: return "ScrollBar";
        case 0x85: return "ComboBox";
        default: return "#" + std::to_string(c.number);
    }
}

BOOL CALLBACK AddDialogNumber(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<UINT>*>(list)->push_back(
            static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

}  // namespace

TEST(DialogResources, EveryTemplateIsADialogResourceOfItsNumberAndNoOther) {
    std::vector<UINT> templates, resources;
    for (const DialogTemplate* t : DialogTemplateEntry::All()) templates.push_back(t->id);
    EnumResourceNamesW(Self(), MAKEINTRESOURCEW(5) /* RT_DIALOG */, AddDialogNumber,
                       reinterpret_cast<LONG_PTR>(&resources));
    EXPECT_EQ(resources, templates);
    EXPECT_EQ(templates.size(), 2u);  // the About box and the main window
}

TEST(DialogResources, EachResourceHoldsItsTemplatesControlsFontAndPlacesInDialogUnits) {
    for (const DialogTemplate* t : DialogTemplateEntry::All()) {
        SCOPED_TRACE("dialog " + std::to_string(t->id));
        const HRSRC found = FindResourceW(Self(), MAKEINTRESOURCEW(t->id), MAKEINTRESOURCEW(5));
        ASSERT_NE(found, nullptr);
        const auto* words = static_cast<const WORD*>(LockResource(LoadResource(Self(), found)));
        ASSERT_NE(words, nullptr);
        const DialogResource d = ReadDialog(words, SizeofResource(Self(), found) / sizeof(WORD));
        ASSERT_FALSE(d.extended);
        ASSERT_FALSE(d.overrun);

        const bool font = t->typeface != nullptr;
        EXPECT_EQ(d.style, t->style | (font ? DWORD{DS_SETFONT} : 0));
        EXPECT_EQ(d.exStyle, t->exStyle);
        EXPECT_EQ(d.place, (Place{t->x, t->y, t->cx, t->cy}));
        EXPECT_EQ(d.menu.name, "");
        EXPECT_EQ(d.menu.number, 0);
        EXPECT_EQ(ClassName(d.windowClass), "");  // the dialog manager's own
        EXPECT_EQ(d.caption, t->caption ? t->caption : "");
        if (font) {
            EXPECT_EQ(d.pointSize, t->pointSize);
            EXPECT_EQ(d.typeface, t->typeface);
        }

        ASSERT_EQ(d.controls.size(), t->items.size());
        for (std::size_t i = 0; i < d.controls.size(); ++i) {
            SCOPED_TRACE("control " + std::to_string(i));
            const ControlResource& c = d.controls[i];
            const DialogItemTemplate& item = t->items[i];
            EXPECT_EQ(lstrcmpiA(ClassName(c.windowClass).c_str(), item.windowClass), 0)
                << ClassName(c.windowClass) << " instead of " << item.windowClass;
            if (item.text == nullptr && item.imageId != 0) {
                EXPECT_EQ(c.text.number, item.imageId);  // the icon, by number
            } else {
                EXPECT_EQ(c.text.number, 0);
                EXPECT_EQ(c.text.name, item.text ? item.text : "");
            }
            EXPECT_EQ(c.id, static_cast<WORD>(item.id));
            EXPECT_EQ(c.style, item.style | WS_CHILD);
            EXPECT_EQ(c.exStyle, 0u);
            EXPECT_EQ(c.place, (Place{item.x, item.y, item.cx, item.cy}));
            EXPECT_EQ(c.creationDataSize, 0);
        }
    }
}
