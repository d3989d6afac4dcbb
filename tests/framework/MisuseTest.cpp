// A wrapper called on an object that has no window, or a menu that has no menu, is a
// programming error: it stops the program and says which check failed, in the tests'
// optimised build too. The same calls on either backend.
#include <gtest/gtest.h>

#include <functional>

#include "framework/CDialog.h"
#include "framework/CMenu.h"
#include "framework/CPaintDC.h"
#include "framework/CSliderCtrl.h"

namespace {

struct Misuse {
    const char* name;
    std::function<void()> call;
};

TEST(Misuse, AWrapperWithoutItsHandleStopsTheProgramAndNamesTheCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Misuse cases[] = {
        {"SetWindowText", [] { CWnd().SetWindowText("x"); }},
        {"GetDlgItem", [] { CWnd().GetDlgItem(1); }},
        {"ShowWindow", [] { CWnd().ShowWindow(SW_HIDE); }},
        {"GetClientRect",
         [] {
             RECT rect;
             CWnd().GetClientRect(&rect);
         }},
        {"SetTimer", [] { CWnd().SetTimer(1, 10, nullptr); }},
        {"SendMessage", [] { CWnd().SendMessage(WM_CLOSE); }},
        {"GetSystemMenu", [] { CWnd().GetSystemMenu(FALSE); }},
        {"SetPos", [] { CSliderCtrl().SetPos(1); }},
        {"GetPos", [] { CSliderCtrl().GetPos(); }},
        {"EndDialog", [] { CDialog(1).EndDialog(IDOK); }},
        {"CPaintDC",
         [] {
             CWnd wnd;
             CPaintDC dc(&wnd);
         }},
        {"AppendMenu", [] { CMenu().AppendMenu(MF_STRING, 1, "x"); }},
        {"ModifyMenu", [] { CMenu().ModifyMenu(0, MF_BYPOSITION, 1, "x"); }},
        {"CheckMenuRadioItem", [] { CMenu().CheckMenuRadioItem(1, 2, 1, MF_BYCOMMAND); }},
        {"GetSubMenu", [] { CMenu().GetSubMenu(0); }},
        {"CreatePopupMenu",
         [] {
             // One menu an object: a second would be lost.
             CMenu menu;
             menu.CreatePopupMenu();
             menu.CreatePopupMenu();
         }},
    };
    for (const Misuse& c : cases) EXPECT_DEATH(c.call(), "assertion failed: .*m_h") << c.name;
}

}  // namespace
