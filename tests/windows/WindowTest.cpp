// The main window and the About box on the Win32 backend: the system's dialog manager,
// trackbar and system menu with the sleep timer's submenu, under Wine on a private virtual
// display. The sound is a fake.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "framework/AfxRealTime.h"
#include "framework/CWinApp.h"
#include "framework/DialogTemplate.h"
#include "resources/resource.h"
#include "tests/support/FakeAudioOutput.h"
#include "tests/support/MainWindowContract.h"
#include "ui/CAboutBox.h"
#include "ui/CNoiseDlg.h"

namespace {

// The application object: the main window's owner of About boxes, and of its icon.
CWinApp app;
CallLog audioLog;
// Device 0 at level 204 when the window starts.
constexpr VolumeWord kDeviceAtStart = 0xCC00CC00u;

CDialog* running;
const std::function<void(HWND)>* pending;

void CALLBACK RunScript(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    const HWND h = running->GetSafeHwnd();
    (*pending)(h);
    // Posted: keys the script posted come first.
    if (::IsWindow(h)) ::PostMessage(h, WM_CLOSE, 0, 0);
}

// Runs dlg modally; once it is up, script runs inside its message loop, then the dialog
// is closed the way its close box closes it, unless the script ended it already.
INT_PTR RunModal(CDialog& dlg, const std::function<void(HWND)>& script) {
    running = &dlg;
    pending = &script;
    ::SetTimer(nullptr, 0, 1, RunScript);
    return dlg.DoModal();
}

INT_PTR RunMainWindow(const std::function<void(HWND)>& script) {
    CNoiseDlg dlg;
    app.m_pMainWnd = &dlg;
    const INT_PTR result = RunModal(dlg, script);
    app.m_pMainWnd = nullptr;
    return result;
}

// The messages waiting for the dialog, such as a control's notifications and timer ticks
// that are due, taken as its modal loop would take them.
void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

std::string Text(HWND h) {
    char text[512];
    const int length = ::GetWindowText(h, text, sizeof text);
    return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::string ClassName(HWND h) {
    char name[64];
    const int length = ::GetClassName(h, name, sizeof name);
    return std::string(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

// The control's rectangle in its dialog's client area.
RECT ClientRect(HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Counts the About boxes that open and closes each with OK as soon as it shows.
class AboutBoxCloser {
public:
    AboutBoxCloser() {
        s_opened = 0;
        m_hook = ::SetWindowsHookEx(WH_CBT, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~AboutBoxCloser() { ::UnhookWindowsHookEx(m_hook); }
    AboutBoxCloser(const AboutBoxCloser&) = delete;
    AboutBoxCloser& operator=(const AboutBoxCloser&) = delete;

    int Opened() const { return s_opened; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto h = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE && Text(h) == "About Vesk") {
            ++s_opened;
            ::PostMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK m_hook;
    static inline int s_opened = 0;
};

// Every WM_ICONERASEBKGND sent meanwhile: whether its window was minimized, and the
// device context it names.
class IconErasures {
public:
    IconErasures() {
        m_hook = ::SetWindowsHookEx(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~IconErasures() { ::UnhookWindowsHookEx(m_hook); }
    IconErasures(const IconErasures&) = delete;
    IconErasures& operator=(const IconErasures&) = delete;

    static inline std::vector<std::pair<bool, HDC>> seen;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && msg->message == WM_ICONERASEBKGND)
            seen.emplace_back(::IsIconic(msg->hwnd) != FALSE, reinterpret_cast<HDC>(msg->wParam));
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK m_hook;
};

// The main window as the shared checks drive it, About boxes closed as they show.
class Win32MainWindow final : public MainWindowDriver {
public:
    void Run(const std::function<void()>& script) override {
        RunMainWindow([&](HWND h) {
            const AboutBoxCloser closer;
            m_window = h;
            m_closer = &closer;
            script();
            m_closer = nullptr;
        });
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
        return ::SendMessage(m_window, message, wParam, lParam);
    }
    WPARAM Button() override { return reinterpret_cast<WPARAM>(::GetDlgItem(m_window, IDC_SOUND)); }
    bool PatternShown() override {
        return ::IsWindowVisible(::GetDlgItem(m_window, IDC_PATTERN)) != FALSE;
    }
    int AboutBoxesOpened() override { return m_closer->Opened(); }

private:
    HWND m_window = nullptr;
    const AboutBoxCloser* m_closer = nullptr;
};

}  // namespace

CAudioOutput& CAudioOutput::Default() {
    static FakeAudioOutput output(audioLog, kDeviceAtStart);
    return output;
}

namespace {

bool IsImage(const DialogItemTemplate& item) {
    return (item.style & SS_TYPEMASK) == SS_ICON;
}

// Each control of the dialog as the template gives it: its class, id, style and text, at
// its place in dialog units. Stacked in creation order, but with the images beneath the
// other controls, and Tab goes through the tab stops in creation order.
void ExpectControlsOf(HWND dlg, UINT templateId) {
    const DialogTemplate* t = DialogTemplateEntry::Find(templateId);
    ASSERT_NE(t, nullptr);
    std::vector<const DialogItemTemplate*> stacked, tabStops;
    for (const bool images : {false, true})
        for (const DialogItemTemplate& item : t->items)
            if (IsImage(item) == images) stacked.push_back(&item);
    for (const DialogItemTemplate& item : t->items)
        if (item.style & WS_TABSTOP) tabStops.push_back(&item);

    std::vector<HWND> controls;
    for (HWND c = ::GetWindow(dlg, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        controls.push_back(c);
    ASSERT_EQ(controls.size(), stacked.size());
    HWND tab = ::GetNextDlgTabItem(dlg, nullptr, FALSE);
    for (const DialogItemTemplate* item : tabStops) {
        EXPECT_EQ(::GetDlgCtrlID(tab), item->id);
        tab = ::GetNextDlgTabItem(dlg, tab, FALSE);
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const DialogItemTemplate& item = *stacked[i];
        const HWND c = controls[i];
        SCOPED_TRACE(std::to_string(templateId) + " item " + std::to_string(i));
        EXPECT_EQ(::lstrcmpiA(ClassName(c).c_str(), item.windowClass), 0) << ClassName(c);
        EXPECT_EQ(::GetDlgCtrlID(c), item.id == -1 ? 0xFFFF : item.id);
        const auto style = static_cast<DWORD>(::GetWindowLongPtr(c, GWL_STYLE));
        EXPECT_EQ(style & (item.style | WS_CHILD), item.style | WS_CHILD);
        // An icon takes the icon's size, and the main window spreads its pattern: the
        // controls with text keep the template's place.
        if (item.text == nullptr) continue;
        EXPECT_EQ(Text(c), item.text);
        // The place and the size, each in pixels, as the dialog manager turns them.
        RECT units = {item.x, item.y, item.cx, item.cy};
        ::MapDialogRect(dlg, &units);
        const RECT expected = {units.left, units.top, units.left + units.right,
                               units.top + units.bottom};
        const RECT placed = ClientRect(c);
        EXPECT_TRUE(::EqualRect(&placed, &expected))
            << Describe(placed) << " instead of " << Describe(expected);
    }
}

}  // namespace

TEST(Templates, TheDialogManagerBuildsBothWindowsFromTheTemplateData) {
    std::string mainCaption, aboutCaption;
    RunMainWindow([&](HWND h) {
        mainCaption = Text(h);
        ExpectControlsOf(h, IDD_VESKNOISE_DIALOG);
    });
    CAboutBox about;
    RunModal(about, [&](HWND h) {
        aboutCaption = Text(h);
        ExpectControlsOf(h, IDD_ABOUTBOX);
    });
    EXPECT_EQ(mainCaption.rfind("Vesk Noise", 0), 0u) << mainCaption;
    EXPECT_EQ(aboutCaption, "About Vesk");
}

// The templates leave the windows' places open: the main window goes over the middle of
// the screen, the About box over the middle of the main window, its owner.
TEST(Templates, UnplacedWindowsGoOverTheMiddleOfTheirOwnerOrOfTheScreen) {
    auto middle = [](const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    RECT screen, main = {}, about = {};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0);
    HWND owner = nullptr, mainWnd = nullptr;
    RunMainWindow([&](HWND h) {
        mainWnd = h;
        ::GetWindowRect(h, &main);
        CAboutBox box;
        RunModal(box, [&](HWND a) {
            owner = ::GetWindow(a, GW_OWNER);
            ::GetWindowRect(a, &about);
        });
    });
    EXPECT_EQ(owner, mainWnd);
    for (const auto& [placed, around] : {std::pair{main, screen}, std::pair{about, main}}) {
        EXPECT_LE(std::abs(middle(placed).x - middle(around).x), 1) << Describe(placed);
        EXPECT_LE(std::abs(middle(placed).y - middle(around).y), 1) << Describe(placed);
    }
}

// The slider takes device 0's level, its range and its tick marks; the pattern covers the
// client area, hidden; the window has icon 128, also as its drag icon.
TEST(MainWindow, InitialisationSetsUpTheSliderThePatternAndTheIcons) {
    const HICON icon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(IDR_MAINFRAME));
    RunMainWindow([&](HWND h) {
        const HWND slider = ::GetDlgItem(h, IDC_VOLUME);
        EXPECT_EQ(::SendMessage(slider, TBM_GETRANGEMIN, 0, 0), 0);
        EXPECT_EQ(::SendMessage(slider, TBM_GETRANGEMAX, 0, 0), 255);
        EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 204);
        // Marks at 0, 51, 102, 153, 204 and 255.
        EXPECT_EQ(::SendMessage(slider, TBM_GETNUMTICS, 0, 0), 6);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(::SendMessage(slider, TBM_GETTIC, static_cast<WPARAM>(i), 0), 51 * (i + 1));

        const HWND pattern = ::GetDlgItem(h, IDC_PATTERN);
        RECT client, spread;
        ::GetClientRect(h, &client);
        spread = ClientRect(pattern);
        EXPECT_TRUE(::EqualRect(&client, &spread)) << Describe(spread);
        EXPECT_FALSE(::IsWindowVisible(pattern));

        EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(h, WM_GETICON, ICON_BIG, 0)), icon);
        EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(h, WM_GETICON, ICON_SMALL, 0)), icon);
        EXPECT_EQ(reinterpret_cast<HICON>(::SendMessage(h, WM_QUERYDRAGICON, 0, 0)), icon);
    });
}

// The button switches the sound and the pattern; the slider's keys set the target, which
// the timer's ticks glide to and the title shows; closing writes the target to device 0.
TEST(MainWindow, TheButtonTheSliderAndTheTimerDriveTheSoundAndTheTitle) {
    std::string title;
    RunMainWindow([&](HWND h) {
        const HWND button = ::GetDlgItem(h, IDC_SOUND);
        const HWND pattern = ::GetDlgItem(h, IDC_PATTERN);
        const HWND slider = ::GetDlgItem(h, IDC_VOLUME);
        audioLog.calls.clear();
        ::SendMessage(button, BM_CLICK, 0, 0);
        EXPECT_TRUE(::IsWindowVisible(pattern));
        ::SendMessage(button, BM_CLICK, 0, 0);
        EXPECT_FALSE(::IsWindowVisible(pattern));

        // Home: the target is 0, and the ramp, which restarted at 0, stays there.
        ::SendMessage(slider, WM_KEYDOWN, VK_HOME, 0);
        Pump();
        // Right, twice: the target is 2, reached in two ticks.
        for (int i = 0; i < 2; ++i) ::SendMessage(slider, WM_KEYDOWN, VK_RIGHT, 0);
        const DWORD until = ::GetTickCount() + 20000;
        auto reached = [] {
            const auto& calls = audioLog.calls;
            return !calls.empty() && calls.back() == "vol 0x02000200";
        };
        while (!reached() && ::GetTickCount() < until) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            Pump();
        }
        title = Text(h);
        // Then End: the target is 255, but the window closes before the glide gets there.
        ::SendMessage(slider, WM_KEYDOWN, VK_END, 0);
    });
    EXPECT_EQ(title, "Vesk Noise 0");
    EXPECT_EQ(audioLog.calls,
              (std::vector<std::string>{"vol 0x00000000", "start", "stop", "vol 0x01000100",
                                        "vol 0x02000200", "vol 0xFFFFFFFF"}));
}

// The media keys' commands, which the focused control's default handling hands to the
// dialog (the end-to-end tests send the keys).
TEST(MainWindow, MediaCommandsDoWhatTheButtonDoesOrNothing) {
    Win32MainWindow window;
    MainWindowContract::ExpectMediaCommandsDoWhatTheButtonDoesOrNothing(window, audioLog);
}

// Painted while minimized, the window erases its icon's background through
// WM_ICONERASEBKGND on the device context of its paint; painted otherwise, it leaves
// the painting to the dialog manager. (Nothing asks a minimized window to paint any
// more: the test does.)
TEST(MainWindow, PaintingWhileMinimizedErasesTheIconsBackgroundOnAPaintDC) {
    const IconErasures erasures;
    RunMainWindow([&](HWND h) {
        for (const int show : {SW_MINIMIZE, SW_RESTORE}) {
            ::ShowWindow(h, show);
            EXPECT_EQ(::IsIconic(h) != FALSE, show == SW_MINIMIZE);
            erasures.seen.clear();
            ::SendMessage(h, WM_PAINT, 0, 0);
            EXPECT_EQ(erasures.seen.size(), show == SW_MINIMIZE ? 1u : 0u) << show;
            for (const auto& [minimized, dc] : erasures.seen) {
                EXPECT_TRUE(minimized);
                EXPECT_NE(dc, nullptr);
            }
        }
    });
}

// The dialog manager's keys reach the framework's defaults, which end the dialog.
TEST(MainWindow, EscAndEnterOnTheSliderEndTheWindow) {
    const struct {
        WPARAM key;
        INT_PTR result;
    } cases[] = {{VK_ESCAPE, IDCANCEL}, {VK_RETURN, IDOK}};
    for (const auto& c : cases) {
        const INT_PTR result = RunMainWindow([&](HWND h) {
            const HWND slider = ::GetDlgItem(h, IDC_VOLUME);
            ::SetFocus(slider);
            // To the dialog's own loop, which looks at keys before the focused control.
            ::PostMessage(slider, WM_KEYDOWN, c.key, 0);
        });
        EXPECT_EQ(result, c.result) << c.key;
    }
}

// The system's own menu, then a separator, the sleep timer's submenu and the About entry
// at its end.
TEST(SystemMenu, TheAboutEntryEndsTheSystemsOwnMenu) {
    std::vector<UINT> ids;
    std::string last;
    RunMainWindow([&](HWND h) {
        const HMENU menu = ::GetSystemMenu(h, FALSE);
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) ids.push_back(::GetMenuItemID(menu, i));
        char text[64] = "";
        ::GetMenuString(menu, static_cast<UINT>(ids.size() - 1), text, sizeof text, MF_BYPOSITION);
        last = text;
    });
    ASSERT_GE(ids.size(), 4u);
    EXPECT_NE(std::find(ids.begin(), ids.end(), SC_CLOSE), ids.end());
    EXPECT_EQ(ids[ids.size() - 3], 0u);   // the separator
    EXPECT_EQ(ids[ids.size() - 2], ~0u);  // a submenu
    EXPECT_EQ(ids.back(), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(last, "&About Vesk...");
}

TEST(SystemMenu, CommandsTenToOneFAllOpenTheAboutBoxAndNoOthers) {
    Win32MainWindow window;
    MainWindowContract::ExpectCommandsTenToOneFAllOpenTheAboutBoxAndNoOthers(window);
}

namespace {

// Keys for the menu's loop, one a tick: a tick comes only once the loop has taken every
// message before it, the key before among them. A letter or digit goes as the character it
// types, any other as the key. Ten seconds after the last, the menu is ended if it still
// shows, so that a key gone astray fails the test instead of hanging it.
std::vector<WORD> menuKeys;
HWND menuOwner;
int ticksAfterKeys;

void CALLBACK TypeNextKey(HWND, UINT, UINT_PTR id, DWORD) {
    if (menuKeys.empty()) {
        if (++ticksAfterKeys < 200) return;
        ::KillTimer(nullptr, id);
        ::EndMenu();
        return;
    }
    const WORD key = menuKeys.front();
    menuKeys.erase(menuKeys.begin());
    if (std::isalnum(key))
        ::PostMessage(menuOwner, WM_CHAR, static_cast<WPARAM>(std::tolower(key)), 1);
    else
        ::PostMessage(menuOwner, WM_KEYDOWN, key, 1);
}

// Alt+Space's command opens the system menu; the keys go to its loop.
void ChooseFromSystemMenu(HWND h, const std::vector<WORD>& keys) {
    menuKeys = keys;
    menuOwner = h;
    ticksAfterKeys = 0;
    ::PostMessage(h, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    ::SetTimer(nullptr, 0, 50, TypeNextKey);
}

// Runs the window's messages, the menu's loop among them, until done() or 20 s.
bool PumpUntil(const std::function<bool()>& done) {
    const DWORD until = ::GetTickCount() + 20000;
    while (!done() && ::GetTickCount() < until) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    return done();
}

struct MenuItem {
    UINT id;
    std::string text;
    UINT state;  // MF_CHECKED with its type's MFT_RADIOCHECK, or 0
    bool operator==(const MenuItem&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MenuItem& item) {
    return out << std::hex << item.id << " " << item.text << " " << item.state;
}

// The sleep timer's item: its label, and its submenu's items.
std::pair<std::string, std::vector<MenuItem>> SleepTimer(HWND h) {
    const HMENU menu = ::GetSystemMenu(h, FALSE);
    const int pos = ::GetMenuItemCount(menu) - 2;
    char text[64] = "";
    ::GetMenuString(menu, static_cast<UINT>(pos), text, sizeof text, MF_BYPOSITION);
    std::vector<MenuItem> items;
    const HMENU sub = ::GetSubMenu(menu, pos);
    for (int i = 0; sub && i < ::GetMenuItemCount(sub); ++i) {
        char item[64] = "";
        ::GetMenuString(sub, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
        MENUITEMINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        ::GetMenuItemInfo(sub, static_cast<UINT>(i), TRUE, &info);
        // (An item once checked keeps its radio type.)
        items.push_back(
            {::GetMenuItemID(sub, i), item,
             (info.fState & MFS_CHECKED) ? MF_CHECKED | (info.fType & MFT_RADIOCHECK) : 0});
    }
    return {text, items};
}

std::vector<MenuItem> Durations(UINT checked) {
    std::vector<MenuItem> items = {{IDM_SLEEP_OFF, "&Off", 0},
                                   {IDM_SLEEP_15, "1&5 minutes", 0},
                                   {IDM_SLEEP_30, "&30 minutes", 0},
                                   {IDM_SLEEP_60, "&1 hour", 0},
                                   {IDM_SLEEP_120, "&2 hours", 0}};
    for (MenuItem& item : items)
        if (item.id == checked) item.state = MF_CHECKED | MFT_RADIOCHECK;
    return items;
}

}  // namespace

// The sleep timer's submenu: its durations by command, the one running checked as a radio
// item and its minutes left in the submenu's label; chosen by keys in the system's menu:
// Alt+Space, T for the submenu, then a duration's mnemonic.
TEST(SleepTimer, TheSubmenusDurationsAreChosenByKeysAndTheOneRunningIsChecked) {
    using Look = std::pair<std::string, std::vector<MenuItem>>;
    std::vector<Look> looks;
    RunMainWindow([&](HWND h) {
        looks.push_back(SleepTimer(h));
        // Left leaves the submenu, where 2 is no mnemonic; Right opens it again.
        const std::vector<WORD> choices[] = {
            {'T', '5'}, {'T', VK_LEFT, '2', VK_RIGHT, 'O'}, {'T', '2'}};
        for (const auto& keys : choices) {
            ChooseFromSystemMenu(h, keys);
            const Look last = looks.back();
            EXPECT_TRUE(PumpUntil([&] { return SleepTimer(h) != last; }));
            looks.push_back(SleepTimer(h));
        }
    });
    EXPECT_EQ(looks,
              (std::vector<Look>{{"Sleep &timer", Durations(IDM_SLEEP_OFF)},
                                 {"Sleep &timer (15 minutes left)", Durations(IDM_SLEEP_15)},
                                 {"Sleep &timer", Durations(IDM_SLEEP_OFF)},
                                 {"Sleep &timer (120 minutes left)", Durations(IDM_SLEEP_120)}}));
}

// The wall clock is the system's time of day, in microseconds since 1970.
TEST(RealTime, IsTheTimeOfDayInMicroseconds) {
    const std::int64_t before = std::time(nullptr);
    const std::int64_t now = AfxGetRealTime();
    const std::int64_t after = std::time(nullptr);
    EXPECT_GE(now, before * 1'000'000);
    EXPECT_LT(now, (after + 1) * 1'000'000);
}
