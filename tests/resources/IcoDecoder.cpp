/*
 * Turns the bytes of an icon file into one decoded picture per directory entry, refusing the whole
 * file if one entry fails a check. DecodeIco validates the directory and hands each entry's slice
 * to DecodeEntry, which compares the bitmap header with the directory before unpacking pixels. The
 * little-endian readers check no bounds, so sizes are tested before they are called.
 */
#include "IcoDecoder.h"

namespace {
std::uint32_t Read16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Read32(std::span<const std::uint8_t> b, std::size_t at) {
    return Read16(b, at) | (Read16(b, at + 2) << 16);
}
// Rows are padded to whole 32-bit words: 16 pixels at 1 bit take 4 bytes, 33 pixels take 8.
std::size_t RowBytes(int width, int bits) {
    return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

std::optional<DecodedIcon> DecodeEntry(std::span<const std::uint8_t> dib, int width, int height,
                                       unsigned directoryColours, unsigned directoryBits) {
    if (dib.size() < 40 || Read32(dib, 0) != 40) return std::nullopt;
    const auto dibWidth = static_cast<std::int32_t>(Read32(dib, 4));
    const auto dibHeight = static_cast<std::int32_t>(Read32(dib, 8));
    const std::uint32_t planes = Read16(dib, 12);
    const auto bits = static_cast<int>(Read16(dib, 14));
    const std::uint32_t compression = Read32(dib, 16);
    const std::uint32_t coloursUsed = Read32(dib, 32);
    // The bitmap's height counts the colour rows and the mask rows together, so a 32-pixel icon
    // states 64.
    if (dibWidth != width || dibHeight != 2 * height || planes != 1 || compression != 0)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;
    if (directoryBits != 0 && directoryBits != static_cast<unsigned>(bits)) return std::nullopt;
    // Zero colours used means a full palette, such as 16 at 4 bits.
    const std::size_t paletteSize = coloursUsed != 0 ? coloursUsed : std::size_t{1} << bits;
    if (paletteSize > (std::size_t{1} << bits)) return std::nullopt;
    if (directoryColours != 0 && directoryColours != paletteSize) return std::nullopt;

    // For 16 x 16 at 4 bits with 16 colours, the colour rows start at 104, the mask at 232 and the
    // end is 296. Requiring exactly that size keeps the reads below in bounds.
    const std::size_t xorAt = 40 + 4 * paletteSize;
    const std::size_t andAt = xorAt + RowBytes(width, bits) * static_cast<std::size_t>(height);
    const std::size_t end = andAt + RowBytes(width, 1) * static_cast<std::size_t>(height);
    if (dib.size() != end) return std::nullopt;

    DecodedIcon icon;
    icon.width = width;
    icon.height = height;
    icon.bitsPerPixel = bits;
    // Palette entries are stored blue, green, red, plus a fourth byte that is ignored.
    for (std::size_t i = 0; i < paletteSize; ++i)
        icon.palette.push_back({dib[40 + 4 * i + 2], dib[40 + 4 * i + 1], dib[40 + 4 * i]});
    for (int y = 0; y < height; ++y) {
        const auto row = static_cast<std::size_t>(height - 1 - y);  // bottom up
        for (int x = 0; x < width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            const std::size_t bit = ux * static_cast<std::size_t>(bits);
            const std::uint8_t byte = dib[xorAt + row * RowBytes(width, bits) + bit / 8];
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 gives bit 12, so byte
            // 1 with shift 0.
            const auto shift = static_cast<unsigned>(8 - bits) - bit % 8;
            const std::size_t index = (byte >> shift) & ((1u << bits) - 1);
            // A palette shorter than the bit depth allows can leave an index without a colour.
            if (index >= paletteSize) return std::nullopt;
            const bool masked =
                (dib[andAt + row * RowBytes(width, 1) + ux / 8] >> (7 - ux % 8)) & 1;
            const DecodedIcon::Rgb& c = icon.palette[index];
            icon.pixels.push_back(
                {c.red, c.green, c.blue, static_cast<std::uint8_t>(masked ? 0 : 255)});
            // False only for a masked pixel whose colour isn't black.
            icon.blackUnderMask.push_back(!masked || c == DecodedIcon::Rgb{0, 0, 0});
        }
    }
    return icon;
}
}  // namespace

std::optional<std::vector<DecodedIcon>> DecodeIco(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || Read16(bytes, 0) != 0 || Read16(bytes, 2) != 1) return std::nullopt;
    const std::size_t count = Read16(bytes, 4);
    if (count == 0 || bytes.size() < 6 + 16 * count) return std::nullopt;
    std::vector<DecodedIcon> icons;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        // A byte can't hold 256, so 0 stands for it.
        const int width = bytes[entry] == 0 ? 256 : bytes[entry];
        const int height = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
        const std::size_t size = Read32(bytes, entry + 8);
        const std::size_t offset = Read32(bytes, entry + 12);
        if (bytes[entry + 3] != 0 || Read16(bytes, entry + 4) > 1) return std::nullopt;
        // Testing offset first keeps the subtraction from wrapping, and no sum of offset and size
        // can overflow.
        if (offset < 6 + 16 * count || offset > bytes.size() || size > bytes.size() - offset)
            return std::nullopt;
        auto icon = DecodeEntry(bytes.subspan(offset, size), width, height, bytes[entry + 2],
                                Read16(bytes, entry + 6));
        if (!icon) return std::nullopt;
        icons.push_back(std::move(*icon));
    }
    return icons;
}
