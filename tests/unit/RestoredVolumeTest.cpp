#include "volume/pulse/RestoredVolume.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr VolumeWord kKept = 0x33003300;
constexpr VolumeWord kOwn = 0xFFFFFFFF;  // PipeWire's before its session manager acts
constexpr std::optional<VolumeWord> kNone;

struct Answer {
    std::optional<VolumeWord> volume;
    std::int64_t ms;
};

}  // namespace

// Each case's answers arrive one by one, as a stream is asked again; the first that
// counts, and with which volume, is what the stream settles at.
TEST(RestoredVolume, TheFirstAnswerThatCountsAndItsVolume) {
    using enum SoundServer;
    const struct {
        const char* name;
        SoundServer server;
        std::vector<Answer> answers;
        int counts;  // index of the first answer that counts; -1: none does
        std::optional<VolumeWord> volume;
    } cases[] = {
        {"PulseAudio: the first with a volume", PulseAudio, {{kKept, 0}, {kOwn, 1}}, 0, kKept},
        {"PulseAudio: none before it has one",
         PulseAudio,
         {{kNone, 0}, {kNone, 400}, {kKept, 401}},
         2,
         kKept},
        {"PipeWire: not the first", PipeWire, {{kKept, 0}}, -1, kNone},
        {"PipeWire: once held 300 ms",
         PipeWire,
         {{kKept, 0}, {kKept, 150}, {kKept, 299}, {kKept, 300}},
         3,
         kKept},
        {"PipeWire: a change starts the wait again",
         PipeWire,
         {{kOwn, 0}, {kOwn, 250}, {kKept, 280}, {kKept, 500}, {kKept, 580}},
         4,
         kKept},
        {"PipeWire: a change back starts it too",
         PipeWire,
         {{kKept, 0}, {kOwn, 100}, {kKept, 200}, {kKept, 450}, {kKept, 520}},
         4,
         kKept},
        {"PipeWire: no volume never counts", PipeWire, {{kNone, 0}, {kNone, 1000}}, -1, kNone},
        {"PipeWire: a volume after none waits",
         PipeWire,
         {{kNone, 0}, {kKept, 400}, {kKept, 700}},
         2,
         kKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VolumeAnswer> answers;
        int counted = -1;
        std::optional<VolumeWord> volume;
        for (std::size_t i = 0; i < c.answers.size() && counted < 0; ++i) {
            AddAnswer(answers, {c.answers[i].volume, c.answers[i].ms * 1000});
            if ((volume = RestoredVolume(c.server, answers))) counted = static_cast<int>(i);
        }
        EXPECT_EQ(counted, c.counts);
        EXPECT_EQ(volume, c.volume);
    }
}

// A stream asked every 20 ms for seconds keeps a few answers, not every one.
TEST(RestoredVolume, ARunOfTheSameAnswerKeepsItsFirstAndLatest) {
    std::vector<VolumeAnswer> answers;
    AddAnswer(answers, {kOwn, 0});
    for (std::int64_t ms = 0; ms < 5000; ms += 20) AddAnswer(answers, {kNone, ms * 1000});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].at, 0);
    EXPECT_EQ(answers[2].at, 4980000);
}
