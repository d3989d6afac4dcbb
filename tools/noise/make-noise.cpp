// Writes the noise recording: 10 seconds of 1/f noise, mono, 16-bit, 44.1 kHz, that loops
// without a seam.
//
// One period of 441,000 samples is made in the frequency domain: every bin from 18 Hz to
// the Nyquist frequency gets the magnitude 1/sqrt(f) (so every octave holds the same power)
// and a random phase, and one inverse real FFT gives the period. As a sum of whole-period
// sinusoids its end flows into its start like any other pair of samples. The peaks are then
// brought down by clipping and putting the exact magnitudes back, a number of times; the
// spectrum stays untouched. (Where clipping has pulled a peak below its target, the sample
// nearest it is moved onto it, so the peaks can rise again.) Last, the period is rotated to start
// near zero with a tiny step.
//
// The output is the same bit for bit on every machine: values come from raw engine bits
// (the <random> distributions differ between standard libraries), phases from a point in the
// unit disc instead of sin/cos, only correctly rounded operations (+ - * / sqrt), and FFTW
// planned without measuring and without SIMD.
//
// Usage: make-noise OUTPUT.wav

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kSamples = 441000;  // 10 s
constexpr std::size_t kBins = kSamples / 2 + 1;
constexpr std::size_t kNyquist = kSamples / 2;
constexpr std::size_t kLowestBin = 180;  // 18 Hz at 0.1 Hz per bin
constexpr double kRms = 6046.0;
constexpr double kPeakHigh = 25787.0;
constexpr double kPeakLow = -24537.0;
constexpr int kClipRounds = 60;
constexpr std::uint64_t kSeed = 0x5665736b4e6f6973;  // "VeskNois"
constexpr char kArtist[] = "Vesk Labworks";          // 13 characters
static_assert(sizeof kArtist == 14);

// Uniform in [0, 1) from the top 53 bits of the engine's output.
double Unit(std::mt19937_64& engine) {
    return static_cast<double>(engine() >> 11) * 0x1p-53;
}

// A random direction: a point drawn in the unit disc, normalised.
void RandomPhase(std::mt19937_64& engine, double& re, double& im) {
    for (;;) {
        const double x = 2.0 * Unit(engine) - 1.0;
        const double y = 2.0 * Unit(engine) - 1.0;
        const double r2 = x * x + y * y;
        if (r2 < 1.0 && r2 > 1e-6) {
            const double r = std::sqrt(r2);
            re = x / r;
            im = y / r;
            return;
        }
    }
}

class Transform {
public:
    Transform()
        : m_time(static_cast<double*>(fftw_malloc(sizeof(double) * kSamples))),
          m_freq(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * kBins))),
          m_forward(fftw_plan_dft_r2c_1d(static_cast<int>(kSamples), m_time, m_freq,
                                         FFTW_ESTIMATE | FFTW_NO_SIMD)),
          m_inverse(fftw_plan_dft_c2r_1d(static_cast<int>(kSamples), m_freq, m_time,
                                         FFTW_ESTIMATE | FFTW_NO_SIMD)) {}
    ~Transform() {
        fftw_destroy_plan(m_forward);
        fftw_destroy_plan(m_inverse);
        fftw_free(m_freq);
        fftw_free(m_time);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    double* Time() { return m_time; }
    fftw_complex* Freq() { return m_freq; }
    void Forward() { fftw_execute(m_forward); }
    // Destroys Freq().
    void Inverse() { fftw_execute(m_inverse); }

private:
    double* m_time;
    fftw_complex* m_freq;
    fftw_plan m_forward;
    fftw_plan m_inverse;
};

// Gives each bin of Freq() its target magnitude, keeping the phase it has.
void RestoreMagnitudes(fftw_complex* freq, const std::vector<double>& magnitude) {
    for (std::size_t k = 0; k < kBins; ++k) {
        const double re = freq[k][0];
        const double im = freq[k][1];
        const double r = std::sqrt(re * re + im * im);
        if (magnitude[k] == 0.0 || r == 0.0) {
            freq[k][0] = magnitude[k];
            freq[k][1] = 0.0;
        } else {
            freq[k][0] = magnitude[k] * (re / r);
            freq[k][1] = magnitude[k] * (im / r);
        }
    }
    freq[kNyquist][1] = 0.0;
}

// The nearest period whose peaks are exactly `low` and `high`: everything beyond them is
// clipped, and where no sample reaches one, the one nearest it is moved onto it.
void LimitPeaks(double* x, double low, double high) {
    for (std::size_t i = 0; i < kSamples; ++i) x[i] = std::clamp(x[i], low, high);
    const auto [lowest, highest] = std::minmax_element(x, x + kSamples);
    *lowest = low;
    *highest = high;
}

double RmsOf(const double* x) {
    double sum = 0.0;
    for (std::size_t i = 0; i < kSamples; ++i) sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(kSamples));
}

// One period with 1/sqrt(f) magnitudes and the phases of `seed`, at the target RMS, in
// fft.Time(). The magnitudes, as the inverse transform takes them, go to `magnitude`.
void Synthesise(Transform& fft, std::uint64_t seed, std::vector<double>& magnitude) {
    magnitude.assign(kBins, 0.0);
    std::mt19937_64 engine(seed);
    fftw_complex* freq = fft.Freq();
    for (std::size_t k = 0; k < kBins; ++k) {
        freq[k][0] = 0.0;
        freq[k][1] = 0.0;
        if (k < kLowestBin) continue;
        magnitude[k] = 1.0 / std::sqrt(static_cast<double>(k));
        if (k == kNyquist) {
            freq[k][0] = (engine() >> 63) != 0 ? magnitude[k] : -magnitude[k];
        } else {
            double re = 0.0;
            double im = 0.0;
            RandomPhase(engine, re, im);
            freq[k][0] = magnitude[k] * re;
            freq[k][1] = magnitude[k] * im;
        }
    }
    fft.Inverse();

    // The magnitudes alone fix the RMS, so it is set once here. (Only the phases are taken
    // from the forward transform, so its factor of the length does not matter.)
    double* x = fft.Time();
    const double scale = kRms / RmsOf(x);
    for (std::size_t i = 0; i < kSamples; ++i) x[i] *= scale;
    for (double& m : magnitude) m *= scale;
}

std::vector<std::int16_t> MakeNoise() {
    Transform fft;
    double* x = fft.Time();
    fftw_complex* freq = fft.Freq();

    std::vector<double> magnitude;
    Synthesise(fft, kSeed, magnitude);

    // Bring the peaks onto the targets, put the magnitudes back, and move the clip levels
    // so that the peaks after the restore land on the targets.
    double clipHigh = kPeakHigh;
    double clipLow = kPeakLow;
    for (int round = 0; round < kClipRounds; ++round) {
        LimitPeaks(x, clipLow, clipHigh);
        fft.Forward();
        RestoreMagnitudes(freq, magnitude);
        fft.Inverse();
        const auto [low, high] = std::minmax_element(x, x + kSamples);
        clipHigh *= kPeakHigh / *high;
        clipLow *= kPeakLow / *low;
    }

    const double finalScale = kRms / RmsOf(x);
    std::vector<std::int16_t> samples(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(x[i] * finalScale));

    // Start where the last and the first sample are both nearest zero.
    std::size_t start = 0;
    long best = 1L << 30;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const long here = std::labs(samples[i]) + std::labs(samples[(i + kSamples - 1) % kSamples]);
        if (here < best) {
            best = here;
            start = i;
        }
    }
    std::printf("peaks %d, %d; starts at sample %zu of the period\n",
                *std::max_element(samples.begin(), samples.end()),
                *std::min_element(samples.begin(), samples.end()), start);
    std::rotate(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(start),
                samples.end());
    return samples;
}

void PutU16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::string WaveFile(const std::vector<std::int16_t>& samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out += "RIFF";
    PutU32(out, 4 + (8 + 16) + (8 + dataBytes) + (8 + 26) + (8 + 16));
    out += "WAVE";
    out += "fmt ";
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, kRate);
    PutU32(out, kRate * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    out += "data";
    PutU32(out, dataBytes);
    for (const std::int16_t s : samples) PutU16(out, static_cast<std::uint16_t>(s));
    out += "LIST";
    PutU32(out, 26);
    out += "INFO";
    out += "IART";
    PutU32(out, sizeof kArtist);
    out.append(kArtist, sizeof kArtist);
    out += "DISP";
    PutU32(out, 16);
    PutU32(out, 1);  // text
    out.append("Vesk Noise\0\0", 12);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const std::string file = WaveFile(MakeNoise());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
