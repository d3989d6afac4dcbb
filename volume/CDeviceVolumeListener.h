#pragma once

#include "volume/Level.h"

// Where the audio output service sends device 0's volume when it learns it late, after
// GetDeviceVolume had to answer without it.
class CDeviceVolumeListener {
public:
    virtual void OnDeviceVolume(VolumeWord word) = 0;

protected:
    ~CDeviceVolumeListener() = default;
};
