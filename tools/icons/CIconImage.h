#pragma once

#include <array>
#include <cstdint>
#include <vector>

// One square icon image in the classic 16-colour palette: each pixel is a
// palette index, or Transparent.
class CIconImage {
public:
    static constexpr int Transparent = -1;

    struct Rgb {
        std::uint8_t red, green, blue;
    };
    // The 16 colours of the original VGA palette, in its order.
    static constexpr std::array<Rgb, 16> Palette = {{
        {0, 0, 0},
        {128, 0, 0},
        {0, 128, 0},
        {128, 128, 0},
        {0, 0, 128},
        {128, 0, 128},
        {0, 128, 128},
        {192, 192, 192},
        {128, 128, 128},
        {255, 0, 0},
        {0, 255, 0},
        {255, 255, 0},
        {0, 0, 255},
        {255, 0, 255},
        {0, 255, 255},
        {255, 255, 255},
    }};
    static constexpr int Magenta = 13;
    static constexpr int White = 15;

    explicit CIconImage(int size)
        : m_size(size), m_pixels(static_cast<std::size_t>(size * size), Transparent) {}

    int Size() const { return m_size; }
    int At(int x, int y) const { return m_pixels[Index(x, y)]; }
    void Set(int x, int y, int colour) { m_pixels[Index(x, y)] = colour; }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * m_size + x); }

    int m_size;
    std::vector<int> m_pixels;
};
