// Every property the recording must have, checked on the bytes the program embeds.

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resources/Resources.h"
#include "resources/resource.h"
#include "volume/CWaveImage.h"

namespace {

// 44 bytes of headers, 882000 of samples, 34 of LIST chunk and 24 of DISP chunk. The 441000
// samples of two bytes last 10 seconds at 44100 Hz.
constexpr std::size_t kFileSize = 882102;
constexpr std::size_t kSamples = 441000;
constexpr double kRate = 44100.0;
// The LIST chunk starts at 44 + 882000 = 882044; its own header, the INFO mark and the IART header
// take 8 + 4 + 8 bytes more.
constexpr std::size_t kArtistAt = 882064;
constexpr std::size_t kArtistLength = 13;

// The file's fixed bytes; the artist name is free text of 13 characters.
std::vector<std::uint8_t> ExpectedLayout() {
    std::vector<std::uint8_t> out;
    auto id = [&](const char* text) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(text[i]));
    };
    // Numbers are stored low byte first: 44100, or 0xAC44, becomes 44 AC, and 00 00 follows in the
    // four-byte form.
    auto u16 = [&](unsigned v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    // A chunk's size leaves out its own 8-byte header, hence 882102 - 8 here. The commas run the
    // calls from left to right, which is the order of the bytes.
    id("RIFF"), u32(882094), id("WAVE");
    id("fmt "), u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    id("data"), u32(882000);
    // The samples stay zero here, as LayoutMismatches skips them.
    out.resize(44 + 882000);
    // 26 is 4 for INFO, 8 for the IART header and 14 for the name with its NUL.
    id("LIST"), u32(26), id("INFO"), id("IART"), u32(14);
    out.resize(out.size() + 14);
    id("DISP"), u32(16), u32(1);
    // The 10 letters leave two NULs in the array, and all 12 bytes are written; with the 4-byte
    // number before them they make the chunk's 16.
    const char title[12] = "Vesk Noise";
    for (const char c : title) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// Bytes of the layout that differ from the file; samples and artist name are not compared
// byte for byte, but the name must be 13 printable characters and a NUL.
std::size_t LayoutMismatches(std::span<const std::uint8_t> file) {
    // A wrong size counts as a full mismatch, and returning here keeps the loop from reading past
    // the end of a short file.
    if (file.size() != kFileSize) return kFileSize;
    const std::vector<std::uint8_t> expected = ExpectedLayout();
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < kFileSize; ++i) {
        if (i >= 44 && i < 44 + 882000) continue;
        // Covers the 13 characters only. The NUL after them goes through the ordinary comparison
        // with the zero in the expected layout.
        if (i >= kArtistAt && i < kArtistAt + kArtistLength) {
            mismatches += file[i] < 0x20 || file[i] > 0x7E;
        } else if (file[i] != expected[i]) {
            std::printf("layout: byte %zu is %u, not %u\n", i, file[i], expected[i]);
            ++mismatches;
        }
    }
    return mismatches;
}

// Power in each bin of the recording's spectrum, 0.1 Hz apart.
std::vector<double> BinPowers(const std::vector<double>& samples) {
    // The transform of real input is symmetric, so half the bins plus one hold all of it: 220501
    // for 441000 samples, from 0 to 22050 Hz.
    const std::size_t bins = samples.size() / 2 + 1;
    double* in = static_cast<double*>(fftw_malloc(sizeof(double) * samples.size()));
    auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins));
    // The input is filled after planning, an order that also holds for planner flags that
    // overwrite the arrays.
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(samples.size()), in, out, FFTW_ESTIMATE);
    std::copy(samples.begin(), samples.end(), in);
    fftw_execute(plan);
    std::vector<double> power(bins);
    // The powers are not normalised. That does no harm, because Measure uses only differences
    // between levels in dB, where a common factor cancels.
    for (std::size_t k = 0; k < bins; ++k) power[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
    return power;
}

// The bin count turns a band's total power into a density, its power per bin.
struct Band {
    double power;
    std::size_t bins;
};

// Bins with frequencies in [low, high).
Band BandOf(const std::vector<double>& power, double low, double high) {
    const double binWidth = kRate / static_cast<double>(kSamples);
    Band band{0.0, 0};
    // Starts at 1 to leave out the constant part of the signal. As the upper edge is excluded,
    // bands that adjoin share no bin.
    for (std::size_t k = 1; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binWidth;
        if (f >= low && f < high) {
            band.power += power[k];
            ++band.bins;
        }
    }
    return band;
}

// Base-ten octave bands: centre 1000 * 10^(0.3 n), edges a factor 10^(0.15) either side.
double OctaveDb(const std::vector<double>& power, int n) {
    // For n = 0 the band runs from about 708 to 1413 Hz; n = -5 is centred on 31.6 Hz and n = 4 on
    // 15849 Hz.
    const double centre = 1000.0 * std::pow(10.0, 0.3 * n);
    const double half = std::pow(10.0, 0.15);
    return 10.0 * std::log10(BandOf(power, centre / half, centre * half).power);
}

struct Figures {
    double bandSpread = 0;     // largest deviation of the 31.5 Hz..16 kHz octaves from their mean
    double slope = 0;          // fall of the power density, dB per octave, 40 Hz..18 kHz
    double octave16Below = 0;  // how far the 16 Hz octave lies below that mean
    // In sample units, as are the steps below; a step is the absolute difference between
    // neighbouring samples.
    double peakHigh = 0, peakLow = 0, rms = 0, mean = 0;
    double atLimits = 0;  // samples at +32767, -32767 or -32768
    double seamStep = 0, stepPercentile1 = 0, stepMedian = 0;
};

// Needs a good number of samples, since it takes the first, the last and the extremes without
// checking for none. The test confirms the count before it calls this.
Figures Measure(std::span<const std::uint8_t> data) {
    std::vector<double> x(data.size() / 2);
    // Joins the low and high byte, then the cast restores the sign: FF FF is 65535 as an int and
    // -1 as a sample.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8);

    Figures f;
    const std::vector<double> power = BinPowers(x);
    std::vector<double> octaves;
    for (int n = -5; n <= 4; ++n) octaves.push_back(OctaveDb(power, n));  // 31.5 Hz .. 16 kHz
    // The mean is taken of the dB values, not of the powers, so each octave weighs the same.
    double meanDb = 0;
    for (double db : octaves) meanDb += db / static_cast<double>(octaves.size());
    for (double db : octaves) f.bandSpread = std::max(f.bandSpread, std::abs(db - meanDb));
    f.octave16Below = meanDb - OctaveDb(power, -6);

    // Least-squares line through the density of 27 third-octave-wide bands.
    constexpr int kSlices = 27;
    // 18000 / 40 is 450, and its 27th root is about 1.254, so 27 such steps lead exactly from 40
    // Hz to 18 kHz.
    const double ratio = std::pow(18000.0 / 40.0, 1.0 / kSlices);
    std::vector<double> octave, db;
    for (int i = 0; i < kSlices; ++i) {
        const double low = 40.0 * std::pow(ratio, i);
        const Band band = BandOf(power, low, low * ratio);
        // The band's middle on a logarithmic scale. Base 2 makes one unit an octave, so the fitted
        // slope comes out in dB per octave.
        octave.push_back(std::log2(low * std::sqrt(ratio)));
        // Higher slices are wider and hold more bins. Without the division, noise of equal power
        // per octave would look flat instead of falling.
        db.push_back(10.0 * std::log10(band.power / static_cast<double>(band.bins)));
    }
    double mo = 0, md = 0;
    for (std::size_t i = 0; i < octave.size(); ++i) {
        mo += octave[i] / kSlices;
        md += db[i] / kSlices;
    }
    double sod = 0, soo = 0;
    for (std::size_t i = 0; i < octave.size(); ++i) {
        sod += (octave[i] - mo) * (db[i] - md);
        soo += (octave[i] - mo) * (octave[i] - mo);
    }
    // The sign is turned so that a fall is positive. A density that halves with each doubling of
    // frequency gives 10 * log10(2), about 3.01.
    f.slope = -sod / soo;

    double sum = 0, squares = 0;
    for (double v : x) {
        sum += v;
        squares += v * v;
        f.atLimits += v >= 32767 || v <= -32767;
    }
    f.peakHigh = *std::max_element(x.begin(), x.end());
    f.peakLow = *std::min_element(x.begin(), x.end());
    f.mean = sum / static_cast<double>(x.size());
    f.rms = std::sqrt(squares / static_cast<double>(x.size()));

    std::vector<double> steps;
    for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
    // The percentile and the median are read by position, so the steps must be sorted: of 440999
    // steps they are numbers 4409 and 220499, counted from 0.
    std::sort(steps.begin(), steps.end());
    f.stepPercentile1 = steps[(steps.size() - 1) / 100];
    f.stepMedian = steps[steps.size() / 2];
    // The step heard when the recording repeats, from its last sample back to its first.
    f.seamStep = std::abs(x.front() - x.back());
    return f;
}

}  // namespace

TEST(NoiseRecording, HasEveryPropertyOfTheSample) {
    const std::span<const std::uint8_t> file = FindResourceBytes(IDR_NOISE, "SOUND");
    const auto wave = CWaveImage::Parse(file);
    ASSERT_TRUE(wave.has_value());
    const std::span<const std::uint8_t> data = wave->Data();

    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        double value;
        double low, high;
    };
    const Row layout[] = {
        {"bytes off the layout", static_cast<double>(LayoutMismatches(file)), 0, 0},
        {"data offset", static_cast<double>(data.data() - file.data()), 44, 44},
        {"samples", static_cast<double>(data.size() / 2), kSamples, kSamples},
    };
    // Fatal, unlike the rows further down, because Measure and the last printf rely on the data
    // having its full length.
    for (const Row& row : layout) {
        std::printf("%-44s %12.4f\n", row.what, row.value);
        ASSERT_TRUE(row.value >= row.low && row.value <= row.high) << row.what << ": " << row.value;
    }

    const Figures f = Measure(data);
    // Both bounds are inclusive. For the negative peak the factor 1.01 gives the lower one, about
    // -24782. The two seam rows are differences with no lower bound: the seam passes if it is no
    // larger than the step it is compared with.
    const Row rows[] = {
        {"octave bands 31.5 Hz-16 kHz, spread (dB)", f.bandSpread, 0, 0.15},
        {"density slope 40 Hz-18 kHz (dB/octave)", f.slope, 3.01 - 0.05, 3.01 + 0.05},
        {"16 Hz octave below the mean (dB)", f.octave16Below, 4.5, 5.5},
        {"positive peak", f.peakHigh, 25787 * 0.99, 25787 * 1.01},
        {"negative peak", f.peakLow, -24537 * 1.01, -24537 * 0.99},
        {"RMS", f.rms, 6046 * 0.99, 6046 * 1.01},
        {"mean", f.mean, -10, 10},
        {"samples at the limits", f.atLimits, 0, 0},
        {"seam step less 1st percentile step", f.seamStep - f.stepPercentile1, -kInf, 0},
        {"seam step less median step", f.seamStep - f.stepMedian, -kInf, 0},
    };
    // Not fatal, so one run prints every figure even when several are out of range. A NaN fails
    // too, since it compares false with both bounds.
    for (const Row& row : rows) {
        std::printf("%-44s %12.4f\n", row.what, row.value);
        EXPECT_TRUE(row.value >= row.low && row.value <= row.high)
            << row.what << ": " << row.value << " not in [" << row.low << ", " << row.high << "]";
    }
    std::printf("seam step %.0f (last %d, first %d), 1st percentile step %.0f, median step %.0f\n",
                f.seamStep, static_cast<std::int16_t>(data[data.size() - 2] | data.back() << 8),
                static_cast<std::int16_t>(data[0] | data[1] << 8), f.stepPercentile1, f.stepMedian);
}
