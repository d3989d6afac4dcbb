// libFuzzer entry for the WAV reader: any bytes at all must be refused or give a sound
// whose every sample can be read inside the input.
#include <cstddef>
#include <cstdint>

#include "volume/CWaveImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto wave = CWaveImage::Parse({data, size});
    if (!wave) return 0;
    const auto samples = wave->Data();
    const bool inside = samples.data() >= data && samples.size() <= size &&
                        samples.data() + samples.size() <= data + size;
    const bool whole = wave->Channels() > 0 && wave->SampleRate() > 0 && !samples.empty() &&
                       samples.size() % (2 * wave->Channels()) == 0;
    if (!inside || !whole) __builtin_trap();
    // Read every byte, as playback would; AddressSanitizer stops a read outside the input.
    unsigned sum = 0;
    for (const std::uint8_t byte : samples) sum += byte;
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
