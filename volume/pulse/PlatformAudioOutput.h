#pragma once

// The service CAudioOutput::Default makes on this platform (volume/DefaultAudioOutput.cpp).
// Closing waits on the server, running the main loop; in a destructor at exit it would
// run after the toolkit's statics are gone.
#include "volume/pulse/CPulseAudioOutput.h"

using CPlatformAudioOutput = CPulseAudioOutput;
