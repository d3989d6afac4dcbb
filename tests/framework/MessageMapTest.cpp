// Message maps: lookup through the chain of bases, typed unpacking, command ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CCmdTarget.h"

// The backend's lookup of the scroll bar a WM_HSCROLL names; only compared with null here.
CWnd* afx::WndFromHandle(HWND hWnd) {
    return reinterpret_cast<CWnd*>(hWnd);
}

namespace {

std::vector<std::string> calls;

class CBase : public CCmdTarget {
public:
    void OnTimer(UINT_PTR id) { calls.push_back("base timer " + std::to_string(id)); }
    void OnDestroy() { calls.push_back("base destroy"); }
    void OnOk() { calls.push_back("base ok"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBase, CCmdTarget)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_COMMAND(IDOK, OnOk)
END_MESSAGE_MAP()

// Overrides one handler of its base, adds others, inherits the rest through the chain.
class CDerived : public CBase {
public:
    void OnTimer(UINT_PTR id) { calls.push_back("derived timer " + std::to_string(id)); }
    void OnSysCommand(UINT id, LPARAM l) {
        calls.push_back("syscommand " + std::to_string(id) + " " + std::to_string(l));
    }
    void OnHScroll(UINT code, UINT pos, CWnd* bar) {
        calls.push_back("hscroll " + std::to_string(code) + " " + std::to_string(pos) +
                        (bar ? " bar" : " none"));
    }
    void OnAppCommand(CWnd* from, UINT cmd, UINT device, UINT keys) {
        calls.push_back("appcommand " + std::to_string(cmd) + " " + std::to_string(device) + " " +
                        std::to_string(keys) + (from ? " from" : " none"));
    }
    void OnRange() { calls.push_back("range"); }
    void OnClicked() { calls.push_back("clicked"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerived, CBase)
ON_WM_SYSCOMMAND()
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_APPCOMMAND()
ON_COMMAND_RANGE(100, 109, OnRange)
ON_BN_CLICKED(1000, OnClicked)
END_MESSAGE_MAP()

struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* expected;  // nullptr: no entry takes it
};

}  // namespace

TEST(MessageMap, FindsTheFirstEntryUpTheChainAndUnpacksItsArguments) {
    const Case cases[] = {
        {WM_TIMER, 1, 0, "derived timer 1"},  // the derived entry hides the base one
        {WM_DESTROY, 0, 0, "base destroy"},   // found in the base's table
        {WM_SYSCOMMAND, 0x0013, 77, "syscommand 19 77"},
        {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 204), 0, "hscroll 5 204 none"},
        {WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 1234, "hscroll 8 0 bar"},
        // The command and the device from the high word, the keys held from the low one.
        {WM_APPCOMMAND, 1234,
         MAKELPARAM(MK_SHIFT | MK_CONTROL, APPCOMMAND_MEDIA_PLAY | FAPPCOMMAND_OEM),
         "appcommand 46 4096 12 from"},
        {WM_APPCOMMAND, 0, MAKELPARAM(0, APPCOMMAND_MEDIA_STOP | FAPPCOMMAND_MOUSE),
         "appcommand 13 32768 0 none"},
        {WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, "base ok"},
        {WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), 0, "range"},
        {WM_COMMAND, MAKEWPARAM(109, BN_CLICKED), 0, "range"},
        {WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0, "clicked"},
        {WM_COMMAND, MAKEWPARAM(110, BN_CLICKED), 0, nullptr},  // past the range
        {WM_COMMAND, MAKEWPARAM(1000, 5), 0, nullptr},          // another notification
        {WM_PAINT, 0, 0, nullptr},                              // in no table
        {WM_HSCROLL + 1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        calls.clear();
        CDerived target;
        LRESULT result = -1;
        const bool handled = target.OnWndMsg(c.message, c.wParam, c.lParam, &result);
        SCOPED_TRACE(testing::Message() << "message " << c.message << " wParam " << c.wParam);
        if (c.expected == nullptr) {
            EXPECT_FALSE(handled);
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(result, -1);
        } else {
            EXPECT_TRUE(handled);
            EXPECT_EQ(calls, std::vector<std::string>{c.expected});
            // A command taken answers TRUE, as the system asks.
            if (c.message == WM_APPCOMMAND) {
                EXPECT_EQ(result, TRUE);
            }
        }
    }
}

TEST(MessageMap, ABaseObjectSeesOnlyItsOwnTable) {
    calls.clear();
    CBase base;
    EXPECT_TRUE(base.OnWndMsg(WM_TIMER, 2, 0, nullptr));
    EXPECT_FALSE(base.OnWndMsg(WM_SYSCOMMAND, 0x10, 0, nullptr));
    EXPECT_EQ(calls, std::vector<std::string>{"base timer 2"});
}
