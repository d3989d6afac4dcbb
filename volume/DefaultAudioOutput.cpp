#include "resources/Resources.h"
#include "resources/resource.h"
// The platform's service class, named by the audio backend's folder, which the backend's
// library has on its include path.
#include "PlatformAudioOutput.h"

namespace {

// Made on first use and never destroyed: CloseDefault ends it while the program still
// runs, not a destructor during exit; the backend's PlatformAudioOutput.h says why.
CPlatformAudioOutput* service = nullptr;

}  // namespace

CAudioOutput& CAudioOutput::Default() {
    if (service == nullptr)
        service = new CPlatformAudioOutput(FindResourceBytes(IDR_NOISE, "SOUND"));
    return *service;
}

void CAudioOutput::CloseDefault() {
    if (service != nullptr) service->Close();
}
