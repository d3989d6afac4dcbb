#pragma once

#include <cstdint>
#include <optional>
#include <span>

// A RIFF WAVE image in memory, checked: 16-bit PCM with its format and sample data.
// The image's bytes are borrowed, not copied.
class CWaveImage {
public:
    // Walks the RIFF chunks with bounds checks; nullopt for anything malformed or not
    // 16-bit PCM with at least one channel, a non-zero rate and some samples.
    static std::optional<CWaveImage> Parse(std::span<const std::uint8_t> bytes);

    unsigned Channels() const { return m_channels; }
    unsigned SampleRate() const { return m_rate; }
    unsigned BitsPerSample() const { return 16; }
    // The "data" chunk: whole frames of little-endian signed 16-bit samples.
    std::span<const std::uint8_t> Data() const { return m_data; }

private:
    CWaveImage(unsigned channels, unsigned rate, std::span<const std::uint8_t> data)
        : m_channels(channels), m_rate(rate), m_data(data) {}

    unsigned m_channels;
    unsigned m_rate;
    std::span<const std::uint8_t> m_data;
};
