/*
 * Decodes the embedded sound into 16-bit samples and searches a capture for an exact copy of their
 * beginning.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "resources/Resources.h"
#include "resources/resource.h"
#include "volume/CWaveImage.h"

inline std::span<const std::uint8_t> NoiseImage() {
    return FindResourceBytes(IDR_NOISE, "SOUND");
}

// The embedded recording's samples, as the program plays them.
inline std::vector<std::int16_t> RecordingSamples() {
    std::vector<std::int16_t> samples;
    const auto image = CWaveImage::Parse(NoiseImage());
    // An image that does not parse gives an empty vector, so callers that index the result must
    // check it.
    if (!image) return samples;
    const auto data = image->Data();
    // Samples are stored low byte first: 0x34, 0x12 becomes 0x1234. An odd byte at the end is left
    // out.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(data[i] | data[i + 1] << 8));
    return samples;
}

// The first position at or after from where capture holds recording[0..length) exactly.
inline std::optional<std::size_t> FindExact(const std::vector<std::int16_t>& capture,
                                            const std::vector<std::int16_t>& recording,
                                            std::size_t from = 0, std::size_t length = 256) {
    // A capture shorter than length yields nothing. The recording's size is not checked, so it
    // must hold at least length samples.
    for (std::size_t at = from; at + length <= capture.size(); ++at) {
        std::size_t i = 0;
        while (i < length && capture[at + i] == recording[i]) ++i;
        if (i == length) return at;
    }
    return std::nullopt;
}
