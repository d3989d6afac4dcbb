#pragma once

#include <istream>
#include <string>
#include <vector>

#include "CIconImage.h"

// Reads icon images drawn as text, one character a pixel:
//   # a comment
//   colour <char> <palette index 0-15>   (anything after the index is a note)
//   image <size>                          followed by <size> rows of <size> characters
// "." is always transparent. Throws std::runtime_error naming the line of a fault.
class CPixelArt {
public:
    static std::vector<CIconImage> Read(std::istream& in);
};
