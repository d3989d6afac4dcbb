#include "playback/CSoundSwitch.h"

#include "playback/CIndicator.h"
#include "volume/CAudioOutput.h"
#include "volume/CVolumeRamp.h"

void CSoundSwitch::Toggle() {
    if (s_state == SoundState::SoundOff) {
        m_ramp.Restart();
        m_output.StartLoop();
        m_indicator.Show();
        s_state = SoundState::SoundOn;
    } else {
        m_output.StopPlayback();
        m_indicator.Hide();
        s_state = SoundState::SoundOff;
        ++s_offs;
    }
}
