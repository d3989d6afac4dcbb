#include "resources/Resources.h"
#include "resources/resource.h"
#include "volume/pulse/CPulseAudioOutput.h"

namespace {

// Made on first use and never destroyed: CloseDefault ends it before the program does.
// Closing waits on the server, running the main loop; in a destructor at exit it would
// run after the toolkit's statics are gone.
CPulseAudioOutput* service = nullptr;

}  // namespace

CAudioOutput& CAudioOutput::Default() {
    if (service == nullptr) service = new CPulseAudioOutput(FindResourceBytes(IDR_NOISE, "SOUND"));
    return *service;
}

void CAudioOutput::CloseDefault() {
    if (service != nullptr) service->Close();
}
