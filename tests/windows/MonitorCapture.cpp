#include "tests/windows/MonitorCapture.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

using namespace std::chrono_literals;

namespace {

constexpr double kRate = 44100;
// Well below the recorder's pieces of about 10 ms: each is seen soon after it arrives.
constexpr DWORD kPollMilliseconds = 2;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

MonitorCapture::MonitorCapture() : MonitorCapture(Env("VESK_MONITOR_CAPTURE")) {}

MonitorCapture::MonitorCapture(const std::string& path) {
    if (!path.starts_with('/')) return;
    // Wine's drive Z: is the Linux root.
    const std::string name = "Z:" + path;
    m_file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file != INVALID_HANDLE_VALUE) m_reader = std::thread([this] { ReadLoop(); });
}

MonitorCapture::~MonitorCapture() {
    m_stop = true;
    if (m_reader.joinable()) m_reader.join();
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

void MonitorCapture::ReadLoop() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    while (!m_stop) {
        DWORD got = 0;
        if (!ReadFile(m_file, buffer, sizeof buffer, &got, nullptr) || got == 0) {
            // At the end of what the recorder has written so far: look again soon,
            // but not so often that Wine's server, which the sound needs too, is busy
            // with it on a loaded machine.
            Sleep(kPollMilliseconds);
            continue;
        }
        const Clock::time_point now = Clock::now();
        bytes.insert(bytes.end(), buffer, buffer + got);
        std::lock_guard lock(m_lock);
        std::size_t i = 0;
        for (; i + 1 < bytes.size(); i += 2)
            m_samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(i));
        m_arrivals.push_back({now, m_samples.size()});
    }
}

bool MonitorCapture::Started() {
    if (m_file == INVALID_HANDLE_VALUE) return false;
    const Clock::time_point limit = Clock::now() + 20s;
    while (Count() == 0 && Clock::now() < limit) std::this_thread::sleep_for(10ms);
    return Count() > 0;
}

std::vector<std::int16_t> MonitorCapture::Samples() {
    std::lock_guard lock(m_lock);
    return m_samples;
}

std::size_t MonitorCapture::Count() {
    std::lock_guard lock(m_lock);
    return m_samples.size();
}

double MonitorCapture::PositionAt(Clock::time_point time) {
    std::lock_guard lock(m_lock);
    double best = m_arrivals.empty() ? 0 : -std::numeric_limits<double>::infinity();
    for (const Arrival& a : m_arrivals) {
        const double seconds = std::chrono::duration<double>(time - a.time).count();
        best = std::max(best, static_cast<double>(a.samples) + seconds * kRate);
    }
    return best;
}

bool MonitorCapture::WaitForCount(std::size_t count) {
    const Clock::time_point limit =
        Clock::now() + std::chrono::milliseconds(count * 1000 / 44100 * 2 + 20000);
    while (Count() < count && Clock::now() < limit) std::this_thread::sleep_for(20ms);
    return Count() >= count;
}

bool MonitorCapture::WaitForSilence(std::size_t count) {
    const Clock::time_point limit = Clock::now() + 20s;
    auto silent = [this, count] {
        std::lock_guard lock(m_lock);
        return m_samples.size() >= count &&
               std::all_of(m_samples.end() - static_cast<std::ptrdiff_t>(count), m_samples.end(),
                           [](std::int16_t s) { return s == 0; });
    };
    while (!silent() && Clock::now() < limit) std::this_thread::sleep_for(20ms);
    return silent();
}
