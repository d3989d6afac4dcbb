#include "volume/CWaveImage.h"

#include <cstddef>
#include <cstring>

#include "resources/LittleEndian.h"

namespace {

bool IsId(std::span<const std::uint8_t> bytes, std::size_t at, const char (&id)[5]) {
    return std::memcmp(bytes.data() + at, id, 4) == 0;
}

constexpr unsigned kFormatPcm = 1;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kFormatSize = 16;

}  // namespace

std::optional<CWaveImage> CWaveImage::Parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !IsId(bytes, 0, "RIFF") || !IsId(bytes, 8, "WAVE"))
        return std::nullopt;
    // The RIFF size must fit what we hold: a shorter image is a truncated one. Bytes after
    // the RIFF chunk are not ours to read.
    const std::size_t riffSize = ReadLe32(bytes.data() + 4);
    if (riffSize < 4 || riffSize > bytes.size() - kHeaderSize) return std::nullopt;
    const std::size_t end = kHeaderSize + riffSize;

    std::span<const std::uint8_t> format;
    std::span<const std::uint8_t> data;
    bool haveFormat = false;
    bool haveData = false;
    std::size_t at = 12;
    while (at < end) {
        if (end - at < kHeaderSize) return std::nullopt;
        const std::size_t size = ReadLe32(bytes.data() + at + 4);
        const std::size_t body = at + kHeaderSize;
        if (size > end - body) return std::nullopt;
        // First of each wins; LIST, DISP and anything unknown ride along unread.
        if (!haveFormat && IsId(bytes, at, "fmt ")) {
            format = bytes.subspan(body, size);
            haveFormat = true;
        } else if (!haveData && IsId(bytes, at, "data")) {
            data = bytes.subspan(body, size);
            haveData = true;
        }
        // Odd sizes are followed by a pad byte, which the last chunk may leave out.
        at = body + size + (size & 1U);
    }
    if (!haveFormat || !haveData || format.size() < kFormatSize) return std::nullopt;

    const unsigned tag = ReadLe16(format.data());
    const unsigned channels = ReadLe16(format.data() + 2);
    const unsigned rate = ReadLe32(format.data() + 4);
    const unsigned blockAlign = ReadLe16(format.data() + 12);
    const unsigned bits = ReadLe16(format.data() + 14);
    if (tag != kFormatPcm || bits != 16 || channels == 0 || rate == 0 || blockAlign != channels * 2)
        return std::nullopt;
    if (data.empty() || data.size() % blockAlign != 0) return std::nullopt;
    return CWaveImage(channels, rate, data);
}
