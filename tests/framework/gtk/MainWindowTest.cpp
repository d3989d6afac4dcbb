// The main window: its system menu, its About command and sleep timer, what screen readers
// see and a device volume read late, on a real window (run under a private virtual display).
// The sound and the wall clock are fakes; the string table is ours.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/AfxRealTime.h"
#include "framework/CMenu.h"
#include "framework/CWinApp.h"
#include "framework/gtk/WindowImpl.h"
#include "playback/CSoundSwitch.h"
#include "resources/Resources.h"
#include "resources/resource.h"
#include "tests/support/FakeAudioOutput.h"
#include "tests/support/FakeIndicator.h"
#include "tests/support/MainWindowContract.h"
#include "ui/CNoiseDlg.h"

namespace {

// The application object, which the main window loads its icon from.
CWinApp app;
CallLog audioLog;
const char* aboutText = "&About Vesk...";
int aboutBoxes = 0;  // About boxes opened (and closed with OK) so far
std::int64_t now = std::int64_t{1'700'000'000} * G_USEC_PER_SEC;  // the wall clock's time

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

// Runs the window's main loop until done() or 10 s; the glide timer wakes it every 20 ms.
bool RunUntil(const std::function<bool()>& done) {
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    return done();
}

void RunFor(gint64 microseconds) {
    const gint64 until = g_get_monotonic_time() + microseconds;
    RunUntil([until] { return g_get_monotonic_time() >= until; });
}

std::string VolumeCall(unsigned level) {
    char text[24];
    std::snprintf(text, sizeof text, "vol 0x%08X", level * 0x01000100u);
    return text;
}

// The glide has written level last.
std::function<bool()> Wrote(unsigned level) {
    return
        [level] { return !audioLog.calls.empty() && audioLog.calls.back() == VolumeCall(level); };
}

std::vector<Item> Items(CMenu* menu) {
    std::vector<Item> items;
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i)
        items.push_back({menu->GetMenuState(i), menu->GetMenuItemID(i), menu->GetMenuString(i)});
    return items;
}

// The main window as the shared checks drive it.
class GtkMainWindow final : public MainWindowDriver {
public:
    void Run(const std::function<void()>& script) override {
        RunMainWindow([&](CWnd& main) {
            m_main = &main;
            script();
            m_main = nullptr;
        });
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
        return m_main->SendMessage(message, wParam, lParam);
    }
    WPARAM Button() override {
        return reinterpret_cast<WPARAM>(m_main->GetDlgItem(IDC_SOUND)->m_hWnd);
    }
    bool PatternShown() override {
        return gtk_widget_get_visible(m_main->GetDlgItem(IDC_PATTERN)->m_hWnd->widget) != FALSE;
    }
    int AboutBoxesOpened() override { return aboutBoxes; }

private:
    CWnd* m_main = nullptr;
};

}  // namespace

FakeAudioOutput& Output() {
    static FakeAudioOutput output(audioLog, 0xCC00CC00u);
    return output;
}

CAudioOutput& CAudioOutput::Default() {
    return Output();
}

// The wall clock of this test: the time it says.
std::int64_t AfxGetRealTime() {
    return now;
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
    withAbout.push_back({MF_POPUP | 5 << 8, ~0u, "Sleep &timer"});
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
    GtkMainWindow window;
    MainWindowContract::ExpectCommandsTenToOneFAllOpenTheAboutBoxAndNoOthers(window);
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

TEST(MainWindow, AVolumeReadLateIsTheStartLevelUnlessTheUserMovedTheSliderFirst) {
    struct Case {
        int userMove;  // where the user puts the slider before the answer; -1: nowhere
        unsigned level;
        const char* title;
    } cases[] = {{-1, 102, "Vesk Noise 40"}, {50, 50, "Vesk Noise 19"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userMove);
        // The service couldn't tell in time: it answers silence, then 102 (40 %).
        Output().AnswerLate(0);
        audioLog.calls.clear();
        std::vector<std::string> early;
        int sliderAtAnswer = -1;
        std::string title;
        RunMainWindow([&](CWnd& main) {
            GtkRange* slider = GTK_RANGE(main.GetDlgItem(IDC_VOLUME)->m_hWnd->widget);
            GtkWindow* window = GTK_WINDOW(main.m_hWnd->widget);
            if (c.userMove >= 0) {
                gtk_range_set_value(slider, c.userMove);
                RunUntil(Wrote(static_cast<unsigned>(c.userMove)));
            } else {
                // Till the answer comes, the ticks write nothing and the caption stays.
                RunFor(300000);
                EXPECT_EQ(gtk_range_get_value(slider), 0);
                EXPECT_EQ(std::string(gtk_window_get_title(window)), "Vesk Noise");
            }
            early = std::exchange(audioLog.calls, {});
            Output().AnswerLate(0x66006600);
            sliderAtAnswer = static_cast<int>(gtk_range_get_value(slider));
            if (c.userMove < 0) RunUntil(Wrote(c.level));
            RunFor(300000);  // and no further
            title = gtk_window_get_title(window);
        });
        std::vector<std::string> glide;
        for (unsigned level = 1; level <= 102; ++level) glide.push_back(VolumeCall(level));
        if (c.userMove < 0) {
            EXPECT_EQ(early, std::vector<std::string>{});
            EXPECT_EQ(sliderAtAnswer, 102);
            // From silence up, one step per tick, and the level again as the window closes.
            glide.push_back(VolumeCall(102));
            EXPECT_EQ(audioLog.calls, glide);
        } else {
            glide.resize(static_cast<std::size_t>(c.userMove));
            EXPECT_EQ(early, glide);
            EXPECT_EQ(sliderAtAnswer, c.userMove);
            // Nothing more than the user's level as the window closes.
            EXPECT_EQ(audioLog.calls, std::vector<std::string>{VolumeCall(50)});
        }
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(Output().Listener(), nullptr);
    }
    Output().AnswerLate(0xCC00CC00u);
}

namespace {

// The open system menu: the one attached to the window that shows.
GtkMenuShell* OpenSystemMenu(CWnd& main) {
    gtkafx::PopupSystemMenu(main.m_hWnd, nullptr);
    GtkMenuShell* shown = nullptr;
    RunUntil([&] {
        for (GList* m = gtk_menu_get_for_attach_widget(main.m_hWnd->widget); m; m = m->next)
            if (gtk_widget_get_mapped(GTK_WIDGET(m->data))) shown = GTK_MENU_SHELL(m->data);
        return shown != nullptr;
    });
    return shown;
}

std::vector<GtkWidget*> MenuItems(GtkMenuShell* menu) {
    std::vector<GtkWidget*> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c; c = c->next) items.push_back(GTK_WIDGET(c->data));
    g_list_free(children);
    return items;
}

// Each item as it shows: "-" a separator, "(o) " before a radio item's dot, "[x] " before a
// check mark, " >" after a submenu's label; labels with GTK's mnemonic marks.
std::vector<std::string> Shown(GtkMenuShell* menu) {
    std::vector<std::string> shown;
    for (GtkWidget* w : MenuItems(menu)) {
        if (GTK_IS_SEPARATOR_MENU_ITEM(w)) {
            shown.emplace_back("-");
            continue;
        }
        std::string text = gtk_menu_item_get_label(GTK_MENU_ITEM(w));
        if (GTK_IS_CHECK_MENU_ITEM(w) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w))) {
            const bool radio =
                gtk_check_menu_item_get_draw_as_radio(GTK_CHECK_MENU_ITEM(w)) &&
                atk_object_get_role(gtk_widget_get_accessible(w)) == ATK_ROLE_RADIO_MENU_ITEM;
            text = (radio ? "(o) " : "[x] ") + text;
        }
        if (gtk_menu_item_get_submenu(GTK_MENU_ITEM(w))) text += " >";
        shown.push_back(text);
    }
    return shown;
}

GtkWidget* ItemStarting(GtkMenuShell* menu, const std::string& label) {
    for (GtkWidget* w : MenuItems(menu))
        if (GTK_IS_MENU_ITEM(w) && !GTK_IS_SEPARATOR_MENU_ITEM(w) &&
            std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(w))).rfind(label, 0) == 0)
            return w;
    return nullptr;
}

// The portable menu's sleep timer item, the one with a submenu.
int SleepTimerPosition(CMenu* menu) {
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        if (menu->GetSubMenu(i)) return i;
    return -1;
}

std::string SleepTimerLabel(CWnd& main) {
    CMenu* menu = main.GetSystemMenu(FALSE);
    return menu->GetMenuString(SleepTimerPosition(menu));
}

// The commands of the checked items of the sleep timer's submenu.
std::vector<UINT> SleepTimerChecks(CWnd& main) {
    CMenu* menu = main.GetSystemMenu(FALSE);
    CMenu* sub = menu->GetSubMenu(SleepTimerPosition(menu));
    std::vector<UINT> checked;
    for (int i = 0; i < sub->GetMenuItemCount(); ++i)
        if (sub->GetMenuState(i) & MF_CHECKED) checked.push_back(sub->GetMenuItemID(i));
    return checked;
}

}  // namespace

TEST(SleepTimer, ItsSubmenuShowsTheDurationsWithTheChosenOneCheckedAndTheMinutesLeft) {
    const std::vector<std::string> durations = {"_Off", "1_5 minutes", "_30 minutes", "_1 hour",
                                                "_2 hours"};
    auto checked = [&](std::size_t i) {
        auto items = durations;
        items[i] = "(o) " + items[i];
        return items;
    };
    auto menu = [](const std::string& sleepTimer) {
        return std::vector<std::string>{"Mi_nimize",     "-", "_Close", "-", sleepTimer + " >",
                                        "_About Vesk..."};
    };
    // The menu, then its submenu, each time.
    std::vector<std::vector<std::string>> looks;
    RunMainWindow([&](CWnd& main) {
        // Opens the menu and its submenu, notes what they show, and chooses an item of the
        // submenu as a click does.
        auto lookAndChoose = [&](const char* choice) {
            GtkMenuShell* top = OpenSystemMenu(main);
            GtkWidget* sleepTimer = ItemStarting(top, "Sleep _timer");
            ASSERT_NE(sleepTimer, nullptr);
            auto* sub = GTK_MENU_SHELL(gtk_menu_item_get_submenu(GTK_MENU_ITEM(sleepTimer)));
            ASSERT_NE(sub, nullptr);
            gtk_menu_shell_select_item(top, sleepTimer);
            EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(sub)); }));
            looks.push_back(Shown(top));
            looks.push_back(Shown(sub));
            if (choice == nullptr) return gtk_menu_shell_deactivate(top);
            const std::string before = SleepTimerLabel(main);
            gtk_menu_shell_activate_item(sub, ItemStarting(sub, choice), TRUE);
            EXPECT_TRUE(RunUntil([&] { return !gtk_widget_get_mapped(GTK_WIDGET(top)); }));
            EXPECT_TRUE(RunUntil([&] { return SleepTimerLabel(main) != before; })) << choice;
        };
        lookAndChoose("1_5 minutes");
        EXPECT_EQ(SleepTimerChecks(main), std::vector<UINT>{IDM_SLEEP_15});
        lookAndChoose("_Off");
        EXPECT_EQ(SleepTimerChecks(main), std::vector<UINT>{IDM_SLEEP_OFF});
        lookAndChoose(nullptr);
    });
    EXPECT_EQ(looks, (std::vector<std::vector<std::string>>{
                         menu("Sleep _timer"), checked(0), menu("Sleep _timer (15 minutes left)"),
                         checked(1), menu("Sleep _timer"), checked(0)}));
}

TEST(SleepTimer, TheLastMinuteByTheWallClockFadesToSilenceThenTheSoundGoesOff) {
    struct Case {
        const char* name;
        bool closedInTheFade;
    } cases[] = {{"time up", false}, {"window closed in the fade", true}};  // the sound left on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> fade;
        RunMainWindow([&](CWnd& main) {
            GtkRange* slider = GTK_RANGE(main.GetDlgItem(IDC_VOLUME)->m_hWnd->widget);
            GtkWidget* pattern = main.GetDlgItem(IDC_PATTERN)->m_hWnd->widget;
            auto title = [&] {
                return std::string(gtk_window_get_title(GTK_WINDOW(main.m_hWnd->widget)));
            };
            gtk_range_set_value(slider, 30);
            ASSERT_TRUE(RunUntil(Wrote(30)));
            main.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SOUND, BN_CLICKED));
            ASSERT_TRUE(RunUntil(Wrote(30)));
            main.SendMessage(WM_SYSCOMMAND, IDM_SLEEP_15);
            audioLog.calls.clear();
            // Nothing till the clock says the last minute has come.
            RunFor(300000);
            EXPECT_EQ(audioLog.calls, std::vector<std::string>{});
            EXPECT_EQ(SleepTimerLabel(main), "Sleep &timer (15 minutes left)");
            // Half way through it: half the level, the title following.
            now += (14 * 60 + 30) * G_USEC_PER_SEC;
            EXPECT_TRUE(RunUntil(Wrote(15)));
            EXPECT_EQ(title(), "Vesk Noise 5");
            EXPECT_EQ(SleepTimerLabel(main), "Sleep &timer (1 minute left)");
            EXPECT_TRUE(gtk_widget_get_visible(pattern));
            if (c.closedInTheFade) {
                fade = std::exchange(audioLog.calls, {});
                return;
            }
            now += 30 * G_USEC_PER_SEC;
            EXPECT_TRUE(RunUntil([] {
                const auto& calls = audioLog.calls;
                return std::find(calls.begin(), calls.end(), "stop") != calls.end() && Wrote(30)();
            }));
            fade = std::exchange(audioLog.calls, {});
            EXPECT_FALSE(gtk_widget_get_visible(pattern));
            EXPECT_EQ(CSoundSwitch::State(), SoundState::SoundOff);
            EXPECT_EQ(gtk_range_get_value(slider), 30);
            EXPECT_EQ(title(), "Vesk Noise 11");
            EXPECT_EQ(SleepTimerLabel(main), "Sleep &timer");
            EXPECT_EQ(SleepTimerChecks(main), std::vector<UINT>{IDM_SLEEP_OFF});
        });
        std::vector<std::string> expected;
        for (unsigned level = 29; level >= 15; --level) expected.push_back(VolumeCall(level));
        if (!c.closedInTheFade) {
            for (int level = 14; level >= 0; --level)
                expected.push_back(VolumeCall(static_cast<unsigned>(level)));
            expected.push_back("stop");
            for (unsigned level = 1; level <= 30; ++level) expected.push_back(VolumeCall(level));
        }
        EXPECT_EQ(fade, expected);
        // What the server keeps is the slider's level.
        EXPECT_EQ(audioLog.calls, std::vector<std::string>{VolumeCall(30)});
    }
    // Off again for whatever runs next in this process.
    CallLog elsewhere;
    FakeTitleView title(elsewhere);
    CVolumeRamp ramp(Output(), title);
    FakeIndicator indicator(elsewhere);
    CSoundSwitch(ramp, Output(), indicator).Toggle();
}

TEST(MainWindow, MediaCommandsDoWhatTheButtonDoesOrNothing) {
    GtkMainWindow window;
    MainWindowContract::ExpectMediaCommandsDoWhatTheButtonDoesOrNothing(window, audioLog);
}
