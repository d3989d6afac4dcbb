#pragma once

#include <cstdint>

#include "framework/CMenu.h"
#include "playback/CSleepTimer.h"
#include "playback/CWallClock.h"

// The system menu's "Sleep timer" submenu and the timer it sets: the durations, the one
// that runs checked, and the minutes left in the submenu's label, brought up to date on
// the glide ticks. The timer counts on the framework's wall clock.
class CSleepTimerMenu : private CWallClock {
public:
    CSleepTimerMenu(CVolumeRamp& ramp, CAudioOutput& output, CIndicator& indicator)
        : m_timer(*this, ramp, output, indicator) {}

    // The submenu, at the menu's end.
    void AppendTo(CMenu& menu);
    // A command of the submenu, with the slider's level; false for any other command.
    bool OnCommand(UINT nID, Level level);
    // Every glide tick, before the ramp's.
    void OnTick(Level level);
    // The slider set by the program.
    void Follow(Level level) { m_timer.Follow(level); }
    // As the window goes: a fade under way leaves the slider's level to be remembered.
    void OnDestroy(Level level) { m_timer.Stop(level); }

private:
    std::int64_t Now() const override;
    void Show();

    CSleepTimer m_timer;
    CMenu m_menu;  // the one the submenu is in, at m_position
    CMenu m_submenu;
    UINT m_position = 0;
    unsigned m_shownMinutes = ~0u;
    unsigned m_shownLeft = ~0u;
};
