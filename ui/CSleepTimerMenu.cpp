#include "ui/CSleepTimerMenu.h"

#include <cstdio>

#include "framework/AfxRealTime.h"
#include "resources/resource.h"

namespace {

const struct Choice {
    UINT id;
    unsigned minutes;
    const char* text;
} choices[] = {{IDM_SLEEP_OFF, 0, "&Off"},
               {IDM_SLEEP_15, 15, "1&5 minutes"},
               {IDM_SLEEP_30, 30, "&30 minutes"},
               {IDM_SLEEP_60, 60, "&1 hour"},
               {IDM_SLEEP_120, 120, "&2 hours"}};

}  // namespace

void CSleepTimerMenu::AppendTo(CMenu& menu) {
    m_submenu.CreatePopupMenu();
    for (const Choice& c : choices) m_submenu.AppendMenu(MF_STRING, c.id, c.text);
    m_menu = menu;
    m_position = static_cast<UINT>(menu.GetMenuItemCount());
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(m_submenu.m_hMenu), "Sleep &timer");
    Show();
}

bool CSleepTimerMenu::OnCommand(UINT nID, Level level) {
    for (const Choice& c : choices) {
        if (c.id != nID) continue;
        if (c.minutes == 0)
            m_timer.Stop(level);
        else
            m_timer.Start(c.minutes, level);
        Show();
        return true;
    }
    return false;
}

void CSleepTimerMenu::OnTick(Level level) {
    m_timer.Tick(level);
    Show();
}

std::int64_t CSleepTimerMenu::Now() const {
    return AfxGetRealTime();
}

// Only when the whole minute left, or the timer, changed.
void CSleepTimerMenu::Show() {
    const unsigned minutes = m_timer.Minutes(), left = m_timer.MinutesLeft();
    if (m_submenu.m_hMenu == nullptr || (minutes == m_shownMinutes && left == m_shownLeft)) return;
    m_shownMinutes = minutes;
    m_shownLeft = left;
    UINT checked = IDM_SLEEP_OFF;
    for (const Choice& c : choices)
        if (c.minutes == minutes) checked = c.id;
    m_submenu.CheckMenuRadioItem(IDM_SLEEP_OFF, IDM_SLEEP_120, checked, MF_BYCOMMAND);
    char label[64] = "Sleep &timer";
    if (left > 0)
        std::snprintf(label, sizeof label, "Sleep &timer (%u minute%s left)", left,
                      left == 1 ? "" : "s");
    m_menu.ModifyMenu(m_position, MF_BYPOSITION | MF_POPUP,
                      reinterpret_cast<UINT_PTR>(m_submenu.m_hMenu), label);
}
