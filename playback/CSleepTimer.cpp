#include "playback/CSleepTimer.h"

#include "playback/CSoundSwitch.h"
#include "playback/CWallClock.h"
#include "volume/CAudioOutput.h"
#include "volume/CVolumeRamp.h"

void CSleepTimer::Start(unsigned minutes, Level level) {
    Stop(level);
    m_minutes = minutes;
    m_end = m_clock.Now() + minutes * kMinute;
    m_level = level;
    m_offs = CSoundSwitch::Offs();
}

void CSleepTimer::Stop(Level level) {
    if (m_fading) {
        m_ramp.SetTarget(level);
        m_output.SetVolumeToKeep(std::nullopt);
    }
    m_fading = false;
    m_minutes = 0;
}

void CSleepTimer::Tick(Level level) {
    if (m_minutes == 0) return;
    if (level != m_level || CSoundSwitch::Offs() != m_offs) return Stop(level);
    const std::int64_t left = m_end - m_clock.Now();
    if (left > kMinute) return;
    if (CSoundSwitch::State() == SoundState::SoundOff) {
        // Chosen with the sound off, and still off: time up is all.
        if (left <= 0) Stop(level);
        return;
    }
    // From the slider's level L at the minute's start, L - k from k/L of the minute on:
    // the target is L times the share of the minute left, rounded up.
    const std::int64_t toGo = left > 0 ? left : 0;
    m_ramp.SetTarget(static_cast<Level>((m_level * toGo + kMinute - 1) / kMinute));
    // The fade's levels pass; the slider's is the one to come back to.
    if (!m_fading) m_output.SetVolumeToKeep(CVolumeRamp::LevelToVolumeWord(m_level));
    m_fading = true;
    if (toGo == 0 && m_ramp.Current() == 0) SwitchOff();
}

// As the button does; then the target is the slider's again, so the level glides back up
// in silence, and the level remembered and the next start's are the user's.
void CSleepTimer::SwitchOff() {
    m_fading = false;
    m_minutes = 0;
    CSoundSwitch(m_ramp, m_output, m_indicator).Toggle();
    m_ramp.SetTarget(m_level);
    m_output.SetVolumeToKeep(std::nullopt);
}

unsigned CSleepTimer::MinutesLeft() const {
    if (m_minutes == 0) return 0;
    const std::int64_t left = m_end - m_clock.Now();
    // Still the last one while the fade's last step reaches silence.
    if (left <= kMinute) return 1;
    return static_cast<unsigned>((left + kMinute - 1) / kMinute);
}
