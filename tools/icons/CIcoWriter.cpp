#include "CIcoWriter.h"

namespace {
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// DIB rows are padded to whole 32-bit words.
std::uint32_t RowBytes(int size, int bitsPerPixel) {
    return static_cast<std::uint32_t>((size * bitsPerPixel + 31) / 32 * 4);
}

constexpr std::uint32_t HeaderBytes = 40;
constexpr std::uint32_t PaletteBytes = 16 * 4;

std::uint32_t EntryBytes(const CIconImage& image) {
    const auto size = static_cast<std::uint32_t>(image.Size());
    return HeaderBytes + PaletteBytes +
           size * (RowBytes(image.Size(), 4) + RowBytes(image.Size(), 1));
}

void PutDib(std::vector<std::uint8_t>& out, const CIconImage& image) {
    const int size = image.Size();
    const auto usize = static_cast<std::uint32_t>(size);
    // BITMAPINFOHEADER; the height counts the colour image and the mask together.
    Put32(out, HeaderBytes);
    Put32(out, usize);
    Put32(out, 2 * usize);
    Put16(out, 1);  // planes
    Put16(out, 4);  // bits per pixel
    Put32(out, 0);  // uncompressed
    Put32(out, usize * (RowBytes(size, 4) + RowBytes(size, 1)));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (const CIconImage::Rgb& colour : CIconImage::Palette) {
        out.push_back(colour.blue);
        out.push_back(colour.green);
        out.push_back(colour.red);
        out.push_back(0);
    }
    // Rows bottom up. Transparent pixels are black in the colour image, so that
    // AND-then-XOR leaves the background untouched.
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(RowBytes(size, 4), 0);
        for (int x = 0; x < size; ++x) {
            const int colour = image.At(x, y);
            const auto nibble =
                static_cast<std::uint8_t>(colour == CIconImage::Transparent ? 0 : colour);
            row[static_cast<std::size_t>(x / 2)] |=
                static_cast<std::uint8_t>(x % 2 == 0 ? nibble << 4 : nibble);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(RowBytes(size, 1), 0);
        for (int x = 0; x < size; ++x)
            if (image.At(x, y) == CIconImage::Transparent)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
}
}  // namespace

std::vector<std::uint8_t> CIcoWriter::Write(const std::vector<CIconImage>& images) {
    std::vector<std::uint8_t> out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // icon, not cursor
    Put16(out, static_cast<unsigned>(images.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const CIconImage& image : images) {
        out.push_back(static_cast<std::uint8_t>(image.Size() == 256 ? 0 : image.Size()));
        out.push_back(static_cast<std::uint8_t>(image.Size() == 256 ? 0 : image.Size()));
        out.push_back(16);  // colours
        out.push_back(0);
        Put16(out, 1);  // planes
        Put16(out, 4);  // bits per pixel
        Put32(out, EntryBytes(image));
        Put32(out, offset);
        offset += EntryBytes(image);
    }
    for (const CIconImage& image : images) PutDib(out, image);
    return out;
}
