#pragma once

#include <cstdint>
#include <vector>

#include "CIconImage.h"

// Encodes images as an .ico file: one 4-bit DIB entry per image (the 16-colour
// palette, the colour image and the 1-bit AND mask that makes pixels transparent).
class CIcoWriter {
public:
    static std::vector<std::uint8_t> Write(const std::vector<CIconImage>& images);
};
