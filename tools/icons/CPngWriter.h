#pragma once

#include <cstdint>
#include <vector>

#include "CIconImage.h"

// Encodes an image as an 8-bit RGBA PNG, transparent pixels with alpha 0. The
// pixel data goes into stored (uncompressed) deflate blocks: icons are tiny.
class CPngWriter {
public:
    static std::vector<std::uint8_t> Write(const CIconImage& image);
};
