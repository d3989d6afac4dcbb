#pragma once

#include <cstdint>
#include <optional>

#include "volume/Level.h"

// When a new stream's volume is the one the server keeps for the application. Other
// servers give it as they create the stream: their first answer with a volume counts.
// PipeWire shows the stream at some volume of its own until its session manager has
// applied the kept one, a little later, and a volume sent before that would be
// overwritten: there an answer counts once the stream has read the same for a while.
class RestoredVolume {
public:
    static constexpr std::int64_t kStableMicroseconds = 300000;

    RestoredVolume() = default;
    explicit RestoredVolume(bool pipeWire) : m_pipeWire(pipeWire) {}

    // Takes the stream's answer at now (µs); true once it counts.
    bool Counts(std::optional<VolumeWord> answer, std::int64_t now) {
        if (answer && !m_pipeWire) return true;
        if (!m_since || answer != m_last) {
            m_since = now;
            m_last = answer;
            return false;
        }
        return answer && now - *m_since >= kStableMicroseconds;
    }

private:
    bool m_pipeWire = false;
    std::optional<std::int64_t> m_since;  // the stream has read m_last since then
    std::optional<VolumeWord> m_last;
};
