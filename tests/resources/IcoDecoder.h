#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A small, strict reader of .ico files with paletted DIB entries (1, 4 or 8 bits a
// pixel and the AND mask), independent of the code that writes them.
struct DecodedIcon {
    struct Rgba {
        std::uint8_t red, green, blue, alpha;
        bool operator==(const Rgba&) const = default;
    };
    struct Rgb {
        std::uint8_t red, green, blue;
        bool operator==(const Rgb&) const = default;
    };
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<Rgb> palette;
    std::vector<Rgba> pixels;  // top row first; transparent pixels have alpha 0
    // The colour image's value under transparent pixels, which must be black so
    // that AND-then-XOR drawing leaves the background as it was.
    std::vector<bool> blackUnderMask;

    const Rgba& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Every image of the file in directory order, or nothing if any part is malformed
// or disagrees with the directory.
std::optional<std::vector<DecodedIcon>> DecodeIco(std::span<const std::uint8_t> bytes);
