#pragma once

#include <pulse/volume.h>

#include <cstdint>

#include "volume/Level.h"

// One channel of a VolumeWord onto the server's scale and back, linear and rounded to
// nearest: 0 is muted, 0xFFFF is 100 %; anything above 100 % reads as 0xFFFF.
inline pa_volume_t ChannelToPulse(std::uint16_t channel) {
    const std::uint64_t scaled = std::uint64_t{channel} * PA_VOLUME_NORM;
    return static_cast<pa_volume_t>((scaled + 0xFFFF / 2) / 0xFFFF);
}

inline std::uint16_t PulseToChannel(pa_volume_t volume) {
    if (volume >= PA_VOLUME_NORM) return 0xFFFF;
    const std::uint64_t scaled = std::uint64_t{volume} * 0xFFFF;
    return static_cast<std::uint16_t>((scaled + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

inline VolumeWord BothChannels(std::uint16_t channel) {
    return static_cast<VolumeWord>(channel) | static_cast<VolumeWord>(channel) << 16;
}
