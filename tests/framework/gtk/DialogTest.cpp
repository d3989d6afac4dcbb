// A dialog's keys, close box and slider on a real window (run under a private virtual
// display): the framework's defaults end it, the slider reports only the user's moves.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/CDataExchange.h"
#include "framework/CDialog.h"
#include "framework/CSliderCtrl.h"
#include "framework/DialogTemplate.h"
#include "framework/gtk/GtkControls.h"
#include "framework/gtk/WindowImpl.h"
#include "tests/framework/gtk/IdleScript.h"

namespace {

constexpr UINT IDD_TEST = 900;
constexpr int IDC_BUTTON = 10;
constexpr int IDC_SLIDER = 11;

const DialogItemTemplate items[] = {
    {.windowClass = "Button",
     .text = "&Push",
     .id = IDC_BUTTON,
     .x = 7,
     .y = 8,
     .cx = 60,
     .cy = 14,
     .style = BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP},
    {.windowClass = "msctls_trackbar32",
     .text = "",
     .id = IDC_SLIDER,
     .x = 7,
     .y = 30,
     .cx = 120,
     .cy = 22,
     .style = TBS_HORZ | TBS_AUTOTICKS | TBS_TOP | WS_VISIBLE | WS_TABSTOP},
    {.windowClass = "Static",
     .text = "Level",
     .x = 7,
     .y = 56,
     .cx = 50,
     .cy = 10,
     .style = SS_LEFT | WS_VISIBLE},
};
const DialogTemplate testDialog = {.id = IDD_TEST,
                                   .style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                   .cx = 140,
                                   .cy = 74,
                                   .caption = "Test",
                                   .pointSize = 8,
                                   .typeface = "MS Sans Serif",
                                   .items = items};
const DialogTemplateEntry entry(testDialog);

class CTestDlg : public CDialog {
public:
    CTestDlg() : CDialog(IDD_TEST) {}

    std::vector<std::string> events;
    std::function<void(CTestDlg&)> script;
    CSliderCtrl m_slider;

    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_SLIDER, m_slider); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_slider.SetRangeMin(0);
        m_slider.SetRangeMax(255);
        m_slider.SetPos(100);
        m_slider.SetTicFreq(51);
        RunScriptWhenIdle(this);
        return TRUE;
    }
    afx_msg void OnPush() { events.push_back("clicked"); }
    afx_msg void OnHScroll(UINT code, UINT, CScrollBar* bar) {
        events.push_back("hscroll " + std::to_string(code) + " " +
                         std::to_string(m_slider.GetPos()) + (bar == &m_slider ? "" : " from?"));
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_BN_CLICKED(IDC_BUTTON, OnPush)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

GtkWidget* Toplevel(CWnd& dlg) {
    return dlg.m_hWnd->widget;
}

// A key as the display would deliver it to the window: press and release.
void Key(CWnd& dlg, guint keyval) {
    GdkWindow* window = gtk_widget_get_window(Toplevel(dlg));
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)),
                                      keyval, &keys, &n);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.keyval = keyval;
        event->key.hardware_keycode = n > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(
            event,
            gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(window))));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    g_free(keys);
}

void Focus(CWnd& dlg, int id) {
    gtk_widget_grab_focus(dlg.GetDlgItem(id)->m_hWnd->widget);
}

// Lets GTK finish what a key began (a button clicks a moment after its key).
void Settle(const std::function<bool()>& done) {
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
}

std::intptr_t RunDialog(CTestDlg& dlg, std::function<void(CTestDlg&)> script) {
    dlg.script = std::move(script);
    return dlg.DoModal();
}

}  // namespace

TEST(Dialog, EscEnterOnTheSliderAndTheCloseBoxEndIt) {
    struct {
        const char* what;
        std::function<void(CTestDlg&)> act;
        std::intptr_t result;
    } cases[] = {
        {"Esc", [](CTestDlg& d) { Key(d, GDK_KEY_Escape); }, IDCANCEL},
        {"Enter on the slider",
         [](CTestDlg& d) {
             Focus(d, IDC_SLIDER);
             Key(d, GDK_KEY_Return);
         },
         IDOK},
        {"close box",
         [](CTestDlg& d) {
             GdkEvent* event = gdk_event_new(GDK_DELETE);
             event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(Toplevel(d))));
             gtk_main_do_event(event);
             gdk_event_free(event);
         },
         IDCANCEL},
    };
    for (auto& c : cases) {
        CTestDlg dlg;
        EXPECT_EQ(RunDialog(dlg, c.act), c.result) << c.what;
        EXPECT_EQ(dlg.events, std::vector<std::string>{}) << c.what;
        EXPECT_EQ(dlg.m_slider.m_hWnd, nullptr) << "the bound slider outlives its window";
    }
}

TEST(Dialog, EnterAndSpaceOnTheFocusedButtonClickItAndLeaveTheDialogOpen) {
    const guint keys[] = {GDK_KEY_Return, GDK_KEY_space};
    for (guint key : keys) {
        CTestDlg dlg;
        bool stillOpen = false;
        RunDialog(dlg, [&](CTestDlg& d) {
            // The focus starts on the first tab stop, the button.
            Key(d, key);
            Settle([&] { return !d.events.empty(); });
            stillOpen = d.m_hWnd != nullptr && gtkafx::ModalStack().size() == 1;
            d.EndDialog(IDCANCEL);
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(dlg.events, std::vector<std::string>{"clicked"}) << key;
    }
}

TEST(Dialog, TheSliderReportsEveryMoveOfTheUsersAndNoneOfTheProgramsOwn) {
    CTestDlg dlg;
    RunDialog(dlg, [](CTestDlg& d) {
        d.m_slider.SetPos(120);  // the program's own: no report
        Focus(d, IDC_SLIDER);
        const guint keys[] = {GDK_KEY_Right,   GDK_KEY_Left, GDK_KEY_Up,    GDK_KEY_Page_Down,
                              GDK_KEY_Page_Up, GDK_KEY_End,  GDK_KEY_Right, GDK_KEY_Home};
        for (guint key : keys) Key(d, key);
        d.EndDialog(IDOK);
    });
    const std::vector<std::string> expected = {
        "hscroll 1 121", "hscroll 8 121",  // Right: one more, then the end of the move
        "hscroll 0 120", "hscroll 8 120",  // Left: one less
        "hscroll 0 119", "hscroll 8 119",  // Up: one less, as the classic trackbar has it
        "hscroll 3 170", "hscroll 8 170",  // Page Down: a fifth of the range more
        "hscroll 2 119", "hscroll 8 119",  // Page Up
        "hscroll 7 255", "hscroll 8 255",  // End
        "hscroll 8 255",                   // Right at the end: nothing moves
        "hscroll 6 0",   "hscroll 8 0",    // Home
    };
    EXPECT_EQ(dlg.events, expected);
}

TEST(Dialog, MnemonicsBecomeTheToolkitsOwn) {
    struct {
        const char* classic;
        const char* gtk;
    } cases[] = {
        {"&About Vesk...", "_About Vesk..."},
        {"Mi&nimize", "Mi_nimize"},
        {"Salt && pepper", "Salt & pepper"},  // a plain ampersand
        {"snake_case", "snake__case"},        // an underscore that is no mnemonic
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(gtkafx::MnemonicText(c.classic), c.gtk) << c.classic;
}
