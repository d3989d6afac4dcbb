#pragma once

#include <cstdint>

// The little-endian fields of the file formats the program reads (RIFF, ICO), from
// bytes the caller has checked are there. Header only: whichever library reads a format
// includes it without linking the resources.
inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return ReadLe16(p) | static_cast<std::uint32_t>(ReadLe16(p + 2)) << 16;
}
