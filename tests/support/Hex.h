#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A 32-bit word as the tests print it, e.g. a VolumeWord: 0xCC00CC00.
inline std::string Hex(std::uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}
