#pragma once

#include <cstdint>

#include "volume/Level.h"

class CAudioOutput;
class CIndicator;
class CVolumeRamp;
class CWallClock;

// Switches the sound off when a number of minutes have passed, after fading it to silence
// over the last minute, a level at a time at even intervals. The glide ticks drive it, so
// it wakes nothing itself; it counts on the wall clock, which runs on through a suspend.
// Switching the sound off or moving the slider ends it; with the sound off at its end it
// just ends.
class CSleepTimer {
public:
    static constexpr std::int64_t kMinute = 60'000'000;  // in the clock's microseconds

    CSleepTimer(const CWallClock& clock, CVolumeRamp& ramp, CAudioOutput& output,
                CIndicator& indicator)
        : m_clock(clock), m_ramp(ramp), m_output(output), m_indicator(indicator) {}

    // From now, in place of one that runs; level is the slider's.
    void Start(unsigned minutes, Level level);
    // A fade under way leaves the ramp gliding back to the slider's level.
    void Stop(Level level);
    // Every glide tick, before the ramp's, with the slider's level.
    void Tick(Level level);
    // The slider set by the program, not the user (the sound server's volume read
    // late): no move that ends the timer.
    void Follow(Level level) { m_level = level; }

    unsigned Minutes() const { return m_minutes; }  // of the one that runs; 0 for none
    unsigned MinutesLeft() const;                   // rounded up; 0 when none runs

private:
    void SwitchOff();

    const CWallClock& m_clock;
    CVolumeRamp& m_ramp;
    CAudioOutput& m_output;
    CIndicator& m_indicator;

    unsigned m_minutes = 0;
    std::int64_t m_end = 0;
    Level m_level = 0;      // the slider's: where the fade starts, and what the ramp gets back
    unsigned m_offs = 0;    // the sound's switch-offs before it started
    bool m_fading = false;  // the ramp's target is the fade's
};
