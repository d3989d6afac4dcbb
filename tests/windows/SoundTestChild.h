#pragma once

#include "volume/Level.h"

// A second process of the sound tests' exe that opens the service, sets the volume
// and closes it, as a run of the program ends: its exit status, or -1.
int RunSoundTestChild(VolumeWord volume);
