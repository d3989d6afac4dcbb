#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "volume/Level.h"

// The kinds of server whose new streams get the kept volume differently.
enum class SoundServer { PulseAudio, PipeWire };

// One answer about a stream's volume: none while the server has given it none.
struct VolumeAnswer {
    std::optional<VolumeWord> volume;
    std::int64_t at = 0;  // monotonic µs
};

// PipeWire's answer counts once the stream has read the same this long.
inline constexpr std::int64_t kRestoredStableMicroseconds = 300000;

// Of a new stream's answers so far, oldest first, the volume the server keeps for the
// application, once they show it. PulseAudio gives it as it creates the stream: its
// first answer with a volume counts. PipeWire shows the stream at some volume of its
// own until its session manager has applied the kept one, a little later, and a volume
// sent before that would be overwritten.
inline std::optional<VolumeWord> RestoredVolume(SoundServer server,
                                                std::span<const VolumeAnswer> answers) {
    if (answers.empty()) return std::nullopt;
    const VolumeAnswer& last = answers.back();
    if (!last.volume || server != SoundServer::PipeWire) return last.volume;
    std::size_t first = answers.size() - 1;
    while (first > 0 && answers[first - 1].volume == last.volume) --first;
    if (last.at - answers[first].at < kRestoredStableMicroseconds) return std::nullopt;
    return last.volume;
}

// Adds the latest answer. Within a run of the same volume only its first and latest
// matter, so a stream asked again and again keeps few.
inline void AddAnswer(std::vector<VolumeAnswer>& answers, VolumeAnswer answer) {
    const std::size_t n = answers.size();
    if (n >= 2 && answers[n - 1].volume == answer.volume && answers[n - 2].volume == answer.volume)
        answers.back() = answer;
    else
        answers.push_back(answer);
}
