#pragma once

#include <string>

// The private sound server of tests/harness/with-sound-server, worked from a test under
// Wine. Wine runs a Linux program that a Windows process starts by its path, in the
// same environment, but hands back no process to wait on: a command that is waited
// for leaves its exit status in a file of the server's temporary folder instead.
class SoundServer {
public:
    // "$VESK_SOUND_SERVER_CTL stop" and "start": each returns once done (start once the
    // server answers again), true if it succeeded.
    static bool Stop();
    static bool Start();

    // Starts recording the null sink's monitor, as tests/harness/with-monitor-capture
    // does, into a new file named name in the temporary folder, and returns its Linux
    // path (for MonitorCapture) once the file is there; empty if it isn't. The
    // recorder ends with the server.
    static std::string RecordMonitor(const std::string& name);

private:
    // Runs the shell command, without waiting or until it has ended: true if it was
    // started, or ended with status 0.
    static bool Shell(const std::string& command, bool wait);
};
