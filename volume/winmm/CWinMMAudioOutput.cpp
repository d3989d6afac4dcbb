#include "volume/winmm/CWinMMAudioOutput.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "volume/CDeviceVolumeListener.h"
#include "volume/CWaveImage.h"
#include "volume/winmm/CWinMMLibrary.h"

namespace {

constexpr VolumeWord kFullVolume = 0xFFFFFFFF;
// What a reading answers without a device: a ramp started from it writes nothing.
constexpr VolumeWord kUnknownVolume = 0;
// Generous: at 44.1 kHz each buffer holds 370 ms and a queue of four 1.5 s, so a busy
// machine can delay a refill by a second; stopping and restarting drop the queue, so
// its length adds no delay to them. The loop wraps inside a buffer.
constexpr std::size_t kBufferFrames = 16384;
constexpr unsigned kMaxRate = 384000;
// A live device plays on every few milliseconds; one that has played nothing for a
// second while the loop is on is dead. The refill thread looks that often at a device
// that returns no buffer, and tries as often to open the output while the loop is on
// without one. While the loop is off it sleeps until a call.
constexpr auto kSilentFor = std::chrono::seconds(1);
constexpr DWORD kLookMilliseconds = 250;

// The message that the refill thread posts once it has the volume a reading owes.
constexpr UINT kAnswerMessage = WM_APP;
constexpr wchar_t kAnswerClass[] = L"VeskNoiseWinMMAnswer";

// The services whose start timer runs, to find each by its timer's id, which the
// system chooses; services on more than one thread share it.
std::mutex startingLock;
std::vector<CWinMMAudioOutput*> starting;

// Loaded as the output first opens; with a device open, it is there.
const CWinMMLibrary& WinMM() {
    return CWinMMLibrary::Get();
}

std::uint16_t WholeLevel(std::uint16_t channel) {
    return (channel & 0xFF) == 0xFF && channel != 0xFFFF ? static_cast<std::uint16_t>(channel + 1)
                                                         : channel;
}

}  // namespace

VolumeWord CWinMMAudioOutput::FromDevice(DWORD volume, unsigned channels) {
    const std::uint16_t left = WholeLevel(static_cast<std::uint16_t>(volume & 0xFFFF));
    const std::uint16_t right =
        channels == 1 ? left : WholeLevel(static_cast<std::uint16_t>(volume >> 16));
    return static_cast<VolumeWord>(left) | static_cast<VolumeWord>(right) << 16;
}

CWinMMAudioOutput::CWinMMAudioOutput(std::span<const std::uint8_t> wave) {
    unsigned channels = 1;
    unsigned rate = 44100;
    // Plain PCM as waveOut takes it: mono or stereo, at a rate a device may have.
    if (const auto image = CWaveImage::Parse(wave);
        image && image->Channels() <= 2 && image->SampleRate() <= kMaxRate) {
        channels = image->Channels();
        rate = image->SampleRate();
        const std::size_t frame = 2 * std::size_t{channels};
        m_data = image->Data().first(image->Data().size() / frame * frame);
    }
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = static_cast<WORD>(channels);
    m_format.nSamplesPerSec = rate;
    m_format.wBitsPerSample = 16;
    m_format.nBlockAlign = static_cast<WORD>(2 * channels);
    m_format.nAvgBytesPerSec = rate * m_format.nBlockAlign;

    const std::size_t bytes = kBufferFrames * m_format.nBlockAlign;
    if (!m_data.empty()) m_samples.resize(bytes * m_headers.size());
    for (std::size_t i = 0; i < m_headers.size() && !m_data.empty(); ++i) {
        m_headers[i].lpData = reinterpret_cast<LPSTR>(m_samples.data() + i * bytes);
        m_headers[i].dwBufferLength = static_cast<DWORD>(bytes);
    }
    m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_event) {
        // No thread to open the output: the calls open it themselves.
        m_firstOpenDone = true;
        return;
    }
    // A thread timer's message comes once the others have, the first paint's among
    // them, so the service starts after the window it was made for is up. The shortest
    // time: it has run out long before that window is.
    m_startTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, StartTimerProc);
    if (m_startTimer == 0) {
        Start();
        return;
    }
    std::lock_guard lock(startingLock);
    starting.push_back(this);
}

void CALLBACK CWinMMAudioOutput::StartTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    CWinMMAudioOutput* found = nullptr;
    {
        std::lock_guard lock(startingLock);
        const auto it =
            std::find_if(starting.begin(), starting.end(),
                         [id](const CWinMMAudioOutput* s) { return s->m_startTimer == id; });
        if (it != starting.end()) found = *it;
    }
    if (found)
        found->Start();
    else
        KillTimer(nullptr, id);
}

void CWinMMAudioOutput::StopStartTimer() {
    UINT_PTR timer;
    {
        std::lock_guard lock(startingLock);
        timer = std::exchange(m_startTimer, 0);
        std::erase(starting, this);
    }
    if (timer != 0) KillTimer(nullptr, timer);
}

void CWinMMAudioOutput::Start() {
    StopStartTimer();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    static const ATOM answerClass = [instance] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = AnswerProc;
        c.hInstance = instance;
        c.lpszClassName = kAnswerClass;
        return RegisterClassExW(&c);
    }();
    if (answerClass != 0)
        m_answerWindow = CreateWindowExW(0, kAnswerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, instance, nullptr);
    std::lock_guard lock(m_lock);
    if (!m_answerWindow) {
        // No thread: the calls open the output themselves, and no reading is owed.
        m_firstOpenDone = true;
        m_tellListener = false;
        return;
    }
    SetWindowLongPtrW(m_answerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_openWanted = true;
    m_refill = std::thread([this] { RefillLoop(); });
}

CWinMMAudioOutput::~CWinMMAudioOutput() {
    Close();
}

std::span<WAVEHDR> CWinMMAudioOutput::Buffers() {
    return m_data.empty() ? std::span<WAVEHDR>() : std::span<WAVEHDR>(m_headers);
}

HWAVEOUT CWinMMAudioOutput::OpenDevice() {
    // The wave mapper is the user's default output, and converts the sample's format if
    // that device wants another. Since Windows 7 a stream on it follows the default to
    // another device; one on a numbered device, device 0 among them, stays where it was
    // opened, and after a device came or went that number may name another device.
    HWAVEOUT device = nullptr;
    if (!WinMM().Loaded() ||
        WinMM().waveOutOpen(&device, WAVE_MAPPER, &m_format, reinterpret_cast<DWORD_PTR>(m_event),
                            0, CALLBACK_EVENT) != MMSYSERR_NOERROR)
        return nullptr;
    for (WAVEHDR& header : Buffers()) WinMM().waveOutPrepareHeader(device, &header, sizeof header);
    return device;
}

void CWinMMAudioOutput::CloseDevice(HWAVEOUT device) {
    // A dead handle fails to reset and to unprepare (Wine) or is unknown by now
    // (Windows, once its audio service has restarted): either way it no longer plays
    // the buffers, which are marked free for the next handle.
    WinMM().waveOutReset(device);
    for (WAVEHDR& header : Buffers()) {
        WinMM().waveOutUnprepareHeader(device, &header, sizeof header);
        header.dwFlags = 0;
    }
    WinMM().waveOutClose(device);
}

bool CWinMMAudioOutput::Open() {
    if (!m_device && !m_closed && !m_replacing)
        if (const HWAVEOUT device = OpenDevice()) Use(device);
    return m_device != nullptr;
}

void CWinMMAudioOutput::Use(HWAVEOUT device) {
    m_device = device;
    m_dead = false;
    // The device's own volume, read before the one set meanwhile replaces it.
    if (m_tellListener) {
        m_answer = ReadVolume();
        PostMessageW(m_answerWindow, kAnswerMessage, 0, 0);
    }
    if (m_haveWanted) WinMM().waveOutSetVolume(m_device, m_wanted);
    if (m_playing && !PlayFromStart()) m_dead = true;
}

bool CWinMMAudioOutput::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_device != nullptr;
}

bool CWinMMAudioOutput::HasTriedOutput() const {
    std::lock_guard lock(m_lock);
    return m_firstOpenDone;
}

VolumeWord CWinMMAudioOutput::ReadVolume() {
    DWORD volume = 0;
    if (!m_device) return kUnknownVolume;
    // A device that will not tell plays at a volume of its own.
    if (WinMM().waveOutGetVolume(m_device, &volume) != MMSYSERR_NOERROR) return kFullVolume;
    return FromDevice(volume, m_format.nChannels);
}

VolumeWord CWinMMAudioOutput::GetDeviceVolume() {
    std::lock_guard lock(m_lock);
    // Until the thread has a device (it opens the output once the window is up, then
    // looks for one while it is owed), the listener is owed the device's volume.
    const bool threadComes = m_startTimer != 0 || m_refill.joinable();
    if (!m_closed && (!m_firstOpenDone || !Open()) && threadComes) {
        m_tellListener = true;
        SetEvent(m_event);
        return kUnknownVolume;
    }
    return ReadVolume();
}

void CWinMMAudioOutput::SetDeviceVolume(VolumeWord word) {
    std::lock_guard lock(m_lock);
    if (m_closed) return;
    m_haveWanted = true;
    m_wanted = word;
    // Else as one opens.
    if (m_device) WinMM().waveOutSetVolume(m_device, word);
}

LRESULT CALLBACK CWinMMAudioOutput::AnswerProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    auto* self = reinterpret_cast<CWinMMAudioOutput*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kAnswerMessage && self) {
        self->TellListener();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CWinMMAudioOutput::TellListener() {
    VolumeWord answer;
    {
        std::lock_guard lock(m_lock);
        if (!m_tellListener) return;
        m_tellListener = false;
        answer = m_answer;
    }
    // Without the lock: the listener sets volumes in turn.
    if (m_listener) m_listener->OnDeviceVolume(answer);
}

void CWinMMAudioOutput::StartLoop() {
    if (m_data.empty()) return;
    if (m_startTimer != 0) Start();  // the thread refills the loop
    std::lock_guard lock(m_lock);
    if (m_closed) return;
    // Without a device too: the loop starts as one opens, here or on the refill thread.
    m_playing = true;
    m_openWanted = true;
    if (!m_device)
        Open();
    else if (!PlayFromStart())
        m_dead = true;
    SetEvent(m_event);  // for the thread to watch the device, or to open one
}

void CWinMMAudioOutput::StopPlayback() {
    std::lock_guard lock(m_lock);
    m_playing = false;
    // Returns every buffer at once; the refill thread leaves them be.
    if (m_device && WinMM().waveOutReset(m_device) != MMSYSERR_NOERROR) {
        m_dead = true;
        SetEvent(m_event);
    }
}

bool CWinMMAudioOutput::PlayFromStart() {
    // Drops what is queued: a reset returns every buffer at once.
    if (WinMM().waveOutReset(m_device) != MMSYSERR_NOERROR) return false;
    m_position = 0;
    m_progress = Clock::now();
    for (WAVEHDR& header : Buffers())
        if (!(header.dwFlags & WHDR_INQUEUE) && !Queue(header)) return false;
    return true;
}

bool CWinMMAudioOutput::Refill() {
    for (WAVEHDR& header : Buffers())
        if ((header.dwFlags & WHDR_DONE) && !(header.dwFlags & WHDR_INQUEUE) && !Queue(header))
            return false;
    // A dead handle takes buffers and returns none, and its position stands still.
    MMTIME time{};
    time.wType = TIME_BYTES;
    if (WinMM().waveOutGetPosition(m_device, &time, sizeof time) != MMSYSERR_NOERROR) return false;
    const Clock::time_point now = Clock::now();
    if (time.u.cb != m_played) {
        m_played = time.u.cb;
        m_progress = now;
    }
    return now - m_progress < kSilentFor;
}

bool CWinMMAudioOutput::Queue(WAVEHDR& header) {
    auto* out = reinterpret_cast<std::uint8_t*>(header.lpData);
    for (std::size_t filled = 0; filled < header.dwBufferLength;) {
        const std::size_t chunk =
            std::min<std::size_t>(header.dwBufferLength - filled, m_data.size() - m_position);
        std::memcpy(out + filled, m_data.data() + m_position, chunk);
        m_position = (m_position + chunk) % m_data.size();
        filled += chunk;
    }
    return WinMM().waveOutWrite(m_device, &header, sizeof header) == MMSYSERR_NOERROR;
}

void CWinMMAudioOutput::Replace(std::unique_lock<std::mutex>& lock) {
    const HWAVEOUT old = std::exchange(m_device, nullptr);
    m_dead = false;
    m_replacing = true;
    lock.unlock();
    if (old) CloseDevice(old);
    const HWAVEOUT device = OpenDevice();
    lock.lock();
    m_replacing = false;
    if (device) Use(device);
}

void CWinMMAudioOutput::RefillLoop() {
    std::unique_lock lock(m_lock);
    while (!m_openWanted && !m_closed) {
        lock.unlock();
        WaitForSingleObject(m_event, INFINITE);
        lock.lock();
    }
    if (!m_closed) Replace(lock);
    m_firstOpenDone = true;
    while (!m_closed) {
        const bool looking = m_playing || m_tellListener;  // for a device, without one
        if (m_device ? m_dead || (m_playing && !Refill()) : looking) Replace(lock);
        const DWORD wait = looking || m_dead ? kLookMilliseconds : INFINITE;
        lock.unlock();
        WaitForSingleObject(m_event, wait);
        lock.lock();
    }
}

void CWinMMAudioOutput::Close() {
    StopStartTimer();
    {
        std::lock_guard lock(m_lock);
        if (m_closed) return;
        m_closed = true;
        m_playing = false;
        // Set before the program knew the device's volume: not the program's to keep.
        if (m_tellListener) m_haveWanted = false;
    }
    if (m_refill.joinable()) {
        SetEvent(m_event);
        m_refill.join();
    }
    std::lock_guard lock(m_lock);
    if (m_device) CloseDevice(std::exchange(m_device, nullptr));
    if (m_event) CloseHandle(m_event);
    m_event = nullptr;
    if (m_answerWindow) DestroyWindow(m_answerWindow);
    m_answerWindow = nullptr;
}
