#pragma once

#include "volume/Level.h"

class CAudioOutput;
class CTitleView;

// Glides device 0's volume one step per tick from the current level toward the
// target, writing each step to the device and to the title.
class CVolumeRamp {
public:
    CVolumeRamp(CAudioOutput& output, CTitleView& title) : m_output(output), m_title(title) {}

    void Init(VolumeWord word);
    void SetTarget(Level level) { m_target = level; }
    void Tick();
    void Restart();
    void Finish() { Apply(m_target); }
    void Apply(Level level);

    Level Current() const { return m_current; }
    Level Target() const { return m_target; }

    static VolumeWord LevelToVolumeWord(Level level);
    static Level VolumeWordToLevel(VolumeWord word);
    static unsigned LevelToPercent(Level level);

private:
    Level m_current = 0;
    Level m_target = 0;
    CAudioOutput& m_output;
    CTitleView& m_title;
};
