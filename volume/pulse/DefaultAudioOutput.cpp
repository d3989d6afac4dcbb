#include "resources/Resources.h"
#include "resources/resource.h"
#include "volume/pulse/CPulseAudioOutput.h"

CAudioOutput& CAudioOutput::Default() {
    static CPulseAudioOutput output(FindResourceBytes(IDR_NOISE, "SOUND"));
    return output;
}
