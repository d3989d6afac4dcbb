#include "volume/CVolumeRamp.h"

#include <cstdio>

#include "volume/CAudioOutput.h"
#include "volume/CTitleView.h"

void CVolumeRamp::Init(VolumeWord word) {
    m_target = VolumeWordToLevel(word);
    m_current = 0;
}

void CVolumeRamp::Tick() {
    if (m_current > m_target) {
        --m_current;
        Apply(m_current);
    }
    if (m_current < m_target) {
        ++m_current;
        Apply(m_current);
    }
}

void CVolumeRamp::Restart() {
    m_current = 0;
    m_output.SetDeviceVolume(0);
}

void CVolumeRamp::Apply(Level level) {
    m_output.SetDeviceVolume(LevelToVolumeWord(level));
    char title[32];
    std::snprintf(title, sizeof title, "Vesk Noise %u", LevelToPercent(level));
    m_title.ShowTitle(title);
}

VolumeWord CVolumeRamp::LevelToVolumeWord(Level level) {
    // The plain product tops out at 0xFF00FF00; full scale is its own case.
    return level == 255 ? 0xFFFFFFFFu : static_cast<VolumeWord>(level) * 0x01000100u;
}

Level CVolumeRamp::VolumeWordToLevel(VolumeWord word) {
    return (word >> 8) & 0xFFu;
}

unsigned CVolumeRamp::LevelToPercent(Level level) {
    return level * 100u / 255u;
}
