#include "volume/winmm/CWinMMAudioOutput.h"

#include <algorithm>
#include <cstring>

#include "volume/CWaveImage.h"

namespace {

constexpr VolumeWord kFullVolume = 0xFFFFFFFF;
// Generous: at 44.1 kHz each buffer holds 370 ms and a queue of four 1.5 s, so a busy
// machine can delay a refill by a second; stopping and restarting drop the queue, so
// its length adds no delay to them. The loop wraps inside a buffer.
constexpr std::size_t kBufferFrames = 16384;
constexpr unsigned kMaxRate = 384000;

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
    Open();
}

CWinMMAudioOutput::~CWinMMAudioOutput() {
    Close();
}

bool CWinMMAudioOutput::Open() {
    if (m_device) return true;
    if (m_closed || !m_event) return false;
    const auto event = reinterpret_cast<DWORD_PTR>(m_event);
    HWAVEOUT device = nullptr;
    // Device 0 takes the sample's own format, or else through the mapper's conversion.
    if (waveOutOpen(&device, 0, &m_format, event, 0, CALLBACK_EVENT) != MMSYSERR_NOERROR &&
        waveOutOpen(&device, 0, &m_format, event, 0, CALLBACK_EVENT | WAVE_MAPPED) !=
            MMSYSERR_NOERROR)
        return false;
    m_device = device;
    if (!m_data.empty())
        for (WAVEHDR& header : m_headers) waveOutPrepareHeader(m_device, &header, sizeof header);
    if (m_haveWanted) waveOutSetVolume(m_device, m_wanted);
    m_quit = false;
    m_refill = std::thread([this] { RefillLoop(); });
    return true;
}

VolumeWord CWinMMAudioOutput::GetDeviceVolume() {
    DWORD volume = 0;
    if (!Open() || waveOutGetVolume(m_device, &volume) != MMSYSERR_NOERROR) return kFullVolume;
    return FromDevice(volume, m_format.nChannels);
}

void CWinMMAudioOutput::SetDeviceVolume(VolumeWord word) {
    if (m_closed) return;
    m_haveWanted = true;
    m_wanted = word;
    if (m_device) waveOutSetVolume(m_device, word);  // else as it opens
}

void CWinMMAudioOutput::StartLoop() {
    if (m_data.empty() || !Open()) return;
    std::lock_guard lock(m_lock);
    // From the first sample, also when it was playing: drop what is queued.
    waveOutReset(m_device);
    m_position = 0;
    m_playing = true;
    for (WAVEHDR& header : m_headers)
        if (!(header.dwFlags & WHDR_INQUEUE)) Queue(header);
}

void CWinMMAudioOutput::StopPlayback() {
    if (!m_device) return;
    std::lock_guard lock(m_lock);
    m_playing = false;
    // Returns every buffer at once; the refill thread leaves them be.
    waveOutReset(m_device);
}

void CWinMMAudioOutput::Queue(WAVEHDR& header) {
    auto* out = reinterpret_cast<std::uint8_t*>(header.lpData);
    for (std::size_t filled = 0; filled < header.dwBufferLength;) {
        const std::size_t chunk =
            std::min<std::size_t>(header.dwBufferLength - filled, m_data.size() - m_position);
        std::memcpy(out + filled, m_data.data() + m_position, chunk);
        m_position = (m_position + chunk) % m_data.size();
        filled += chunk;
    }
    waveOutWrite(m_device, &header, sizeof header);
}

void CWinMMAudioOutput::RefillLoop() {
    for (;;) {
        WaitForSingleObject(m_event, INFINITE);
        std::lock_guard lock(m_lock);
        if (m_quit) return;
        if (!m_playing) continue;
        for (WAVEHDR& header : m_headers)
            if ((header.dwFlags & WHDR_DONE) && !(header.dwFlags & WHDR_INQUEUE)) Queue(header);
    }
}

void CWinMMAudioOutput::Close() {
    if (m_closed) return;
    m_closed = true;
    if (m_device) {
        {
            std::lock_guard lock(m_lock);
            m_playing = false;
            m_quit = true;
            waveOutReset(m_device);
        }
        SetEvent(m_event);
        m_refill.join();
        if (!m_data.empty())
            for (WAVEHDR& header : m_headers)
                waveOutUnprepareHeader(m_device, &header, sizeof header);
        waveOutClose(m_device);
        m_device = nullptr;
    }
    if (m_event) CloseHandle(m_event);
    m_event = nullptr;
}
