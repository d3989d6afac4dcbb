// The main window: its system menu, its About command and what screen readers see, on a real
// window (run under a private virtual display). The sound is a fake; the string table is ours.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "../unit/FakeAudioOutput.h"
#include "framework/CMenu.h"
#include "framework/CWinApp.h"
#include "framework/gtk/WindowImpl.h"
#include "resources/Resources.h"
#include "resources/resource.h"
#include "ui/CNoiseDlg.h"

namespace {

// The application object, which the main window loads its icon from.
CWinApp app;
CallLog audioLog;
const char* aboutText = "&About Vesk...";
int aboutBoxes = 0;  // About boxes opened (and closed with OK) so far

// Dialogs open now, innermost last, by template number.
std::vector<UINT> OpenDialogs() {
    std::vector<UINT> ids;
    for (HWND h : gtkafx::ModalStack()) ids.push_back(static_cast<CDialog*>(h->wnd)->TemplateId());
    return ids;
}

// Runs the main window; once it is up, script runs with it, then the window is closed.
// Every About box that opens meanwhile is counted and closed with OK.
int RunMainWindow(const std::function<void(CWnd&)>& script) {
    struct State {
        const std::function<void(CWnd&)>* script;
    } state{&script};
    const int before = aboutBoxes;
    const guint closer = g_timeout_add(
        5,
        [](gpointer) -> gboolean {
            auto& stack = gtkafx::ModalStack();
            if (stack.size() == 2 && OpenDialogs().back() == IDD_ABOUTBOX) {
                ++aboutBoxes;
                gtkafx::Send(stack.back(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
            }
            return G_SOURCE_CONTINUE;
        },
        nullptr);
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* s = static_cast<State*>(data);
            HWND main = gtkafx::ModalStack().front();
            (*s->script)(*main->wnd);
            gtkafx::Send(main, WM_CLOSE);
            return G_SOURCE_REMOVE;
        },
        &state);
    CNoiseDlg dlg;
    dlg.DoModal();
    g_source_remove(closer);
    return aboutBoxes - before;
}

struct Item {
    UINT flags;
    UINT id;
    std::string text;
    bool operator==(const Item&) const = default;
};

std::vector<Item> Items(CMenu* menu) {
    std::vector<Item> items;
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i)
        items.push_back({menu->GetMenuState(i), menu->GetMenuItemID(i), menu->GetMenuString(i)});
    return items;
}

}  // namespace

CAudioOutput& CAudioOutput::Default() {
    static FakeAudioOutput output(audioLog, 0xCC00CC00u);
    return output;
}

// The string table of this test: string 101 is whatever the test says.
const char* FindResourceString(unsigned id) {
    return id == IDS_ABOUTBOX ? aboutText : nullptr;
}

TEST(SystemMenu, TheAboutEntryFollowsTheStandardOnesOnlyWhenString101HasText) {
    const std::vector<Item> standard = {{MF_STRING, SC_MINIMIZE, "Mi&nimize"},
                                        {MF_SEPARATOR, 0, ""},
                                        {MF_STRING, SC_CLOSE, "&Close"}};
    std::vector<Item> withAbout = standard;
    withAbout.push_back({MF_SEPARATOR, 0, ""});
    withAbout.push_back({MF_STRING, IDM_ABOUTBOX, "&About Vesk..."});

    struct {
        const char* text;
        std::vector<Item> expected;
    } cases[] = {{"&About Vesk...", withAbout}, {"", standard}, {nullptr, standard}};
    for (const auto& c : cases) {
        aboutText = c.text;
        std::vector<Item> items;
        RunMainWindow([&](CWnd& main) { items = Items(main.GetSystemMenu(FALSE)); });
        EXPECT_EQ(items, c.expected) << (c.text ? c.text : "no string 101");
    }
    aboutText = "&About Vesk...";
}

TEST(SystemMenu, CommandsTenToOneFAllOpenTheAboutBoxAndNoOthers) {
    // The whole range below the standard commands, whose defaults act on the window.
    std::vector<UINT> opening;
    RunMainWindow([&](CWnd& main) {
        for (UINT id = 0; id < 0x1000; ++id) {
            const int before = aboutBoxes;
            main.SendMessage(WM_SYSCOMMAND, id, 0);
            if (aboutBoxes != before) opening.push_back(id);
        }
    });
    std::vector<UINT> expected;
    for (UINT id = 0x10; id <= 0x1F; ++id) expected.push_back(id);
    EXPECT_EQ(opening, expected);
}

TEST(MainWindow, ScreenReadersSeeTheButtonByItsTextAndTheSliderLabelledVolume) {
    std::string button, slider, labelledBy;
    RunMainWindow([&](CWnd& main) {
        AtkObject* b = gtk_widget_get_accessible(main.GetDlgItem(IDC_SOUND)->m_hWnd->widget);
        AtkObject* s = gtk_widget_get_accessible(main.GetDlgItem(IDC_VOLUME)->m_hWnd->widget);
        button = atk_object_get_name(b) ? atk_object_get_name(b) : "";
        slider = atk_object_get_name(s) ? atk_object_get_name(s) : "";
        AtkRelationSet* relations = atk_object_ref_relation_set(s);
        if (AtkRelation* r =
                atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY)) {
            GPtrArray* targets = atk_relation_get_target(r);
            if (targets->len > 0)
                labelledBy = atk_object_get_name(ATK_OBJECT(g_ptr_array_index(targets, 0)));
        }
        g_object_unref(relations);
    });
    EXPECT_EQ(button, "SOUND - On / Off");
    EXPECT_EQ(slider, "Volume");
    EXPECT_EQ(labelledBy, "Volume");
}
