#pragma once

class CAudioOutput;
class CIndicator;
class CVolumeRamp;

enum class SoundState { SoundOff, SoundOn };

// Switches the endless noise loop on and off. Every start restarts the ramp from
// silence first, so the loop fades in through the glide.
class CSoundSwitch {
public:
    CSoundSwitch(CVolumeRamp& ramp, CAudioOutput& output, CIndicator& indicator)
        : m_ramp(ramp), m_output(output), m_indicator(indicator) {}

    void Toggle();

    // One value for the whole process: SoundOff when the program starts.
    static SoundState State() { return s_state; }
    // How often it was switched off so far: a switch-off seen however soon it comes on again.
    static unsigned Offs() { return s_offs; }

private:
    CVolumeRamp& m_ramp;
    CAudioOutput& m_output;
    CIndicator& m_indicator;

    static inline SoundState s_state = SoundState::SoundOff;
    static inline unsigned s_offs = 0;
};
