// Prints every volume the sound server holds for each playback stream, one line per
// change, as soon as the server reports it:
//
//   <monotonic seconds> <new|change|remove> <stream index> <client pid> <volume>...
//
// The volumes are the server's raw per-channel values (65536 is 100%). It runs
// until stdin closes or a signal ends it; "ready" on a line of its own says that
// it is subscribed and has listed the streams already there. The program's stream that
// files a level for a moment ("Volume") plays nothing and is left out.
//
// "kill <stream index>" on stdin has the server end that stream, as a mixer's user
// may (pactl has no such command); the answer is a line
//
//   <monotonic seconds> killed <stream index> <1 if done, else 0>
#include <pulse/pulseaudio.h>

#include <unistd.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

pa_mainloop* g_loop = nullptr;
pa_context* g_context = nullptr;
std::string g_input;  // stdin's text not yet a whole line

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void PrintInput(const pa_sink_input_info* info, const char* what) {
    const char* name = pa_proplist_gets(info->proplist, PA_PROP_MEDIA_NAME);
    if (name && std::strcmp(name, "Volume") == 0) return;
    const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    std::string line;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f %s %u %s", Now(), what, info->index, pid ? pid : "-");
    line = buf;
    for (unsigned ch = 0; ch < info->volume.channels; ++ch) {
        std::snprintf(buf, sizeof buf, " %u", info->volume.values[ch]);
        line += buf;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void OnChangedInput(pa_context*, const pa_sink_input_info* info, int eol, void* what) {
    if (eol == 0 && info) PrintInput(info, static_cast<const char*>(what));
}

void OnListed(pa_context*, const pa_sink_input_info* info, int eol, void*) {
    if (eol == 0 && info) {
        PrintInput(info, "new");
    } else if (eol > 0) {
        std::printf("ready\n");
        std::fflush(stdout);
    }
}

char kNew[] = "new";
char kChange[] = "change";

void OnEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void*) {
    if ((t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
    const unsigned type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
        std::printf("%.6f remove %u\n", Now(), index);
        std::fflush(stdout);
        return;
    }
    // Ask at once: the answer is the state right after this change.
    char* what = type == PA_SUBSCRIPTION_EVENT_NEW ? kNew : kChange;
    pa_operation* op = pa_context_get_sink_input_info(c, index, OnChangedInput, what);
    if (op) pa_operation_unref(op);
}

void OnSubscribed(pa_context* c, int success, void*) {
    if (!success) {
        std::fprintf(stderr, "volume_watch: subscribe failed\n");
        pa_mainloop_quit(g_loop, 1);
        return;
    }
    pa_operation* op = pa_context_get_sink_input_info_list(c, OnListed, nullptr);
    if (op) pa_operation_unref(op);
}

void OnState(pa_context* c, void*) {
    switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            pa_context_set_subscribe_callback(c, OnEvent, nullptr);
            pa_operation* op =
                pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, OnSubscribed, nullptr);
            if (op) pa_operation_unref(op);
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            std::fprintf(stderr, "volume_watch: %s\n", pa_strerror(pa_context_errno(c)));
            pa_mainloop_quit(g_loop, 1);
            break;
        default:
            break;
    }
}

void OnKilled(pa_context*, int success, void* index) {
    std::printf("%.6f killed %u %d\n", Now(),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(index)), success ? 1 : 0);
    std::fflush(stdout);
}

void Command(const std::string& line) {
    unsigned index = 0;
    if (std::sscanf(line.c_str(), "kill %u", &index) != 1) return;
    pa_operation* op = pa_context_kill_sink_input(
        g_context, index, OnKilled, reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)));
    if (op) {
        pa_operation_unref(op);
    } else {
        OnKilled(g_context, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)));
    }
}

void OnStdin(pa_mainloop_api* api, pa_io_event*, int fd, pa_io_event_flags_t, void*) {
    char buf[256];
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) {
        api->quit(api, 0);
        return;
    }
    g_input.append(buf, static_cast<std::size_t>(got));
    for (std::size_t end; (end = g_input.find('\n')) != std::string::npos;) {
        Command(g_input.substr(0, end));
        g_input.erase(0, end + 1);
    }
}

void OnSignal(pa_mainloop_api* api, pa_signal_event*, int, void*) {
    api->quit(api, 0);
}

}  // namespace

int main() {
    g_loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(g_loop);
    pa_signal_init(api);
    pa_signal_new(SIGTERM, OnSignal, nullptr);
    pa_signal_new(SIGINT, OnSignal, nullptr);
    api->io_new(api, STDIN_FILENO, PA_IO_EVENT_INPUT, OnStdin, nullptr);

    pa_context* c = g_context = pa_context_new(api, "vesk volume watch");
    pa_context_set_state_callback(c, OnState, nullptr);
    if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        std::fprintf(stderr, "volume_watch: %s\n", pa_strerror(pa_context_errno(c)));
        return 1;
    }
    int status = 0;
    pa_mainloop_run(g_loop, &status);
    pa_context_set_state_callback(c, nullptr, nullptr);
    pa_context_disconnect(c);
    pa_context_unref(c);
    pa_signal_done();
    pa_mainloop_free(g_loop);
    return status;
}
