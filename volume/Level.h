#pragma once

#include <cstdint>

// 0 (silent) to 255 (full); the ramp's levels and the slider's position.
using Level = unsigned;

// Device volume: low 16 bits left channel, high 16 bits right, each 0x0000..0xFFFF.
using VolumeWord = std::uint32_t;
