/*
 * Builds WAVE images in memory, byte by byte, and checks which ones CWaveImage::Parse accepts and
 * what it reads from them. The helpers nest: the Put functions append raw fields, Chunk wraps a
 * body with its id and size, Format and Pcm16 make a fmt chunk, and Riff puts the outer header
 * round the joined chunks. Sizes can be set apart from the real contents, which is how most of the
 * malformed images are made. A refusal shows as an empty optional.
 */
#include "volume/CWaveImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// RIFF numbers are little-endian, so the low byte goes first: 44100, which is 0xAC44, is stored as
// 44 AC.
void PutU16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutId(Bytes& out, const std::string& id) {
    out.insert(out.end(), id.begin(), id.end());
}

// A chunk with the size field given separately, so that tests can lie about it.
Bytes Chunk(const std::string& id, const Bytes& body, std::uint32_t size, bool pad = true) {
    Bytes out;
    PutId(out, id);
    PutU32(out, size);
    out.insert(out.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets, so an odd body is followed by a zero byte that the size
    // field does not count. With pad set to false the next chunk starts one byte early.
    if (pad && body.size() % 2 == 1) out.push_back(0);
    return out;
}

Bytes Chunk(const std::string& id, const Bytes& body) {
    return Chunk(id, body, static_cast<std::uint32_t>(body.size()));
}

// The body is 16 bytes, so the whole chunk is 24 with its header. The byte rate is derived from
// the other fields, but the block align is passed in so that a test can make it disagree with the
// channels.
Bytes Format(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits,
             unsigned blockAlign) {
    Bytes body;
    PutU16(body, tag);
    PutU16(body, channels);
    PutU32(body, rate);
    PutU32(body, rate * blockAlign);
    PutU16(body, blockAlign);
    PutU16(body, bits);
    return Chunk("fmt ", body);
}

Bytes Pcm16(unsigned channels, std::uint32_t rate) {
    return Format(1, channels, rate, 16, channels * 2);
}

Bytes Samples(std::size_t bytes) {
    Bytes body(bytes);
    // The step of 7 gives neighbouring bytes different values (1, 8, 15, ...), so data taken from
    // a wrong offset does not compare equal. The pattern repeats only after 256 bytes.
    for (std::size_t i = 0; i < bytes; ++i) body[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return body;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Riff(const Bytes& chunks, std::uint32_t size) {
    Bytes out;
    PutId(out, "RIFF");
    PutU32(out, size);
    PutId(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

Bytes Riff(const Bytes& chunks) {
    // The RIFF size counts what follows the size field: the four bytes of the form type and then
    // the chunks.
    return Riff(chunks, static_cast<std::uint32_t>(chunks.size() + 4));
}

// The recording's own layout: fmt, data, LIST/INFO/IART, DISP.
Bytes RecordingLayout(const Bytes& samples) {
    Bytes info;
    PutId(info, "INFO");
    const std::string artist = "Thirteen Char";
    Bytes name(artist.begin(), artist.end());
    // Thirteen characters and the terminating zero make 14 bytes, an even body, so Chunk adds no
    // pad byte.
    name.push_back(0);
    const Bytes iart = Chunk("IART", name);
    info.insert(info.end(), iart.begin(), iart.end());
    Bytes disp;
    PutU32(disp, 1);
    // The length is given because a string built from the literal alone would end at the first
    // zero and lose both trailing bytes.
    PutId(disp, std::string("Vesk Noise\0\0", 12));  // the text, its end and a pad byte
    return Riff(Concat(
        {Pcm16(1, 44100), Chunk("data", samples), Chunk("LIST", info), Chunk("DISP", disp)}));
}

}  // namespace

TEST(CWaveImage, ReadsTheRecordingLayout) {
    const Bytes samples = Samples(200);
    const Bytes image = RecordingLayout(samples);
    // The 44 bytes are the RIFF header (12), the fmt chunk (24) and the data chunk's header (8).
    // The 58 after the samples are LIST (8 + 4 + 8 + 14 = 34) and DISP (8 + 4 + 12 = 24).
    ASSERT_EQ(image.size(), 44 + samples.size() + 58);

    const auto wave = CWaveImage::Parse(image);
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->Channels(), 1u);
    EXPECT_EQ(wave->SampleRate(), 44100u);
    EXPECT_EQ(wave->BitsPerSample(), 16u);
    // The data is borrowed from the image, from offset 44, and is exactly the samples.
    EXPECT_EQ(wave->Data().data(), image.data() + 44);
    EXPECT_EQ(Bytes(wave->Data().begin(), wave->Data().end()), samples);
}

TEST(CWaveImage, AcceptsOtherSoundLayouts) {
    const Bytes data = Chunk("data", Samples(8));
    struct Case {
        const char* name;
        Bytes image;
        unsigned channels;
        std::size_t dataBytes;
    };
    Bytes longFormat = Pcm16(2, 48000);  // with a cbSize field, as many writers add
    // Byte 4 is the low byte of the chunk's size field. It has to grow from 16 to 18 along with
    // the two bytes appended below, or the next chunk would be looked for two bytes early.
    longFormat[4] = 18;
    longFormat.insert(longFormat.end(), {0, 0});
    // Every case carries 8 bytes of sound data, and the extra chunks differ in length (3, 4 or 5
    // bytes), so a size taken from the wrong chunk would show.
    const Case cases[] = {
        {"stereo, data before fmt", Riff(Concat({data, Pcm16(2, 48000)})), 2, 8},
        {"odd unknown chunk with its pad byte",
         Riff(Concat({Pcm16(1, 8000), Chunk("junk", Samples(3)), data})), 1, 8},
        {"format chunk of 18 bytes", Riff(Concat({longFormat, data})), 2, 8},
        {"odd last chunk without its pad byte",
         Riff(Concat({Pcm16(1, 8000), data, Chunk("junk", Samples(3), 3, false)})), 1, 8},
        {"bytes after the RIFF chunk", Concat({Riff(Concat({Pcm16(1, 8000), data})), Samples(5)}),
         1, 8},
        {"second data chunk ignored",
         Riff(Concat({Pcm16(1, 8000), data, Chunk("data", Samples(4))})), 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wave = CWaveImage::Parse(c.image);
        ASSERT_TRUE(wave.has_value());
        EXPECT_EQ(wave->Channels(), c.channels);
        EXPECT_EQ(wave->Data().size(), c.dataBytes);
    }
}

TEST(CWaveImage, RefusesEveryTruncation) {
    const Bytes image = RecordingLayout(Samples(20));
    // The image is 122 bytes. From length 64 on, fmt and data are both complete, yet the image
    // must still be refused, because its RIFF size promises more bytes than there are.
    for (std::size_t length = 0; length < image.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(CWaveImage::Parse(std::span(image.data(), length)).has_value());
    }
}

TEST(CWaveImage, RefusesMalformedImages) {
    const Bytes fmt = Pcm16(1, 44100);
    const Bytes data = Chunk("data", Samples(8));
    Bytes shortFormat = Pcm16(1, 44100);
    // Leaves the 8-byte header and 14 bytes of body, which cuts off the bits-per-sample field; the
    // size is then set to match, so that the short body is the only fault.
    shortFormat.resize(8 + 14);
    shortFormat[4] = 14;
    Bytes wrongForm = Riff(Concat({fmt, data}));
    // Offset 8 is the first letter of the form type, after the id and the size; offset 0, changed
    // below, is the first letter of "RIFF".
    wrongForm[8] = 'A';
    Bytes notRiff = Riff(Concat({fmt, data}));
    notRiff[0] = 'X';

    struct Case {
        const char* name;
        Bytes image;
    };
    // Each image breaks one rule. The true RIFF size for fmt and data is 4 + 24 + 16 = 44, so 62
    // runs past the end, 32 stops inside the data chunk's header and 40 leaves only 4 of its 8
    // sample bytes. Without its pad byte, the 3-byte junk chunk makes a reader that skips the pad
    // land one byte into the data chunk's id. Six bytes of 16-bit stereo are one and a half
    // frames. With zero channels the block align of 0 still equals channels times two, so the
    // channel count itself has to be checked.
    const Case cases[] = {
        {"not RIFF", notRiff},
        {"not WAVE", wrongForm},
        {"RIFF size past the end", Riff(Concat({fmt, data}), 4 + 16 + 24 + 16 + 2)},
        {"RIFF size huge", Riff(Concat({fmt, data}), 0xFFFFFFFF)},
        {"RIFF size below the form type", Riff(Concat({fmt, data}), 3)},
        {"RIFF size cutting a chunk header", Riff(Concat({fmt, data}), 4 + 24 + 4)},
        {"RIFF size cutting the data", Riff(Concat({fmt, data}), 4 + 24 + 8 + 4)},
        {"data size past the end", Riff(Concat({fmt, Chunk("data", Samples(8), 10)}))},
        {"data size huge", Riff(Concat({fmt, Chunk("data", Samples(8), 0xFFFFFFFF)}))},
        {"fmt size past the end", Riff(Chunk("fmt ", Samples(16), 400))},
        {"unknown chunk size past the end",
         Riff(Concat({fmt, Chunk("LIST", Samples(4), 0x7FFFFFF0), data}))},
        {"odd chunk without its pad byte before data",
         Riff(Concat({fmt, Chunk("junk", Samples(3), 3, false), data}))},
        {"odd data size", Riff(Concat({fmt, Chunk("data", Samples(7))}))},
        {"stereo data not whole frames",
         Riff(Concat({Pcm16(2, 44100), Chunk("data", Samples(6))}))},
        {"no fmt", Riff(data)},
        {"no data", Riff(fmt)},
        {"empty data", Riff(Concat({fmt, Chunk("data", {})}))},
        {"no chunks", Riff({})},
        {"fmt too short", Riff(Concat({shortFormat, data}))},
        {"non-PCM (float)", Riff(Concat({Format(3, 1, 44100, 16, 2), data}))},
        {"non-PCM (extensible)", Riff(Concat({Format(0xFFFE, 1, 44100, 16, 2), data}))},
        {"8-bit", Riff(Concat({Format(1, 1, 44100, 8, 1), data}))},
        {"24-bit", Riff(Concat({Format(1, 1, 44100, 24, 3), Chunk("data", Samples(9))}))},
        {"zero channels", Riff(Concat({Format(1, 0, 44100, 16, 0), data}))},
        {"zero rate", Riff(Concat({Format(1, 1, 0, 16, 2), data}))},
        {"block align not channels times two", Riff(Concat({Format(1, 2, 44100, 16, 2), data}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CWaveImage::Parse(c.image).has_value());
    }
}
