/*
 * Feeds clips built in memory to the WAV and Ogg decoders and compares the 16-bit samples that
 * come out. Both decoders are opened from a stream and give either a decoder or an error text,
 * then are read in fills until they report the end, and can be rewound. The last tests cover the
 * memory buffer that stands behind a stream and the mixing of stereo to mono.
 */
#include "AudioClips.h"

#include "Engine/Components/AudioClipDecoder.h"
#include "Engine/Components/AudioSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Every frame of the clip, read in fills of `fill` bytes.
std::vector<int16_t> decodeAll(AudioClipDecoder& decoder, size_t fill = 4096)
{
    std::vector<int16_t> samples;
    std::vector<char> block(fill);
    // The guard bounds the loop, so a decoder that never reaches its end fails the check below
    // instead of hanging the test.
    for (int guard = 0; guard < 100000 && !decoder.atEnd(); ++guard)
    {
        const size_t bytes = decoder.read(block.data(), block.size());
        EXPECT_EQ(bytes % decoder.getFrameBytes(), 0u) << "whole frames only";
        const size_t start = samples.size();
        // Each sample takes two bytes. The vector grows before the copy, and a fill of 0 bytes
        // adds nothing.
        samples.resize(start + bytes / 2);
        std::memcpy(samples.data() + start, block.data(), bytes);
    }
    EXPECT_TRUE(decoder.atEnd());
    return samples;
}

struct WavCase
{
    std::string name;
    int formatTag;
    int bitsPerSample;
    std::string data;
    std::vector<int16_t> expected;
};
}

TEST(AudioClipDecoder, wavClipsOfEverySampleWidthDecodeToSixteenBitSamples)
{
    using namespace AudioClips;
    // Narrowing keeps the top 16 bits: 24-bit 25600 / 256 is 100, and 32-bit -(1 << 20) / 65536 is
    // -16. Eight-bit samples are centred on 128, so 0xFF gives (255 - 128) * 256 = 32512. Floats
    // are scaled by 32768 and clamped, so 1.0 and 1.5 both end at 32767.
    const std::vector<WavCase> cases = {
        {"8-bit unsigned", 1, 8, integerSamples({0x00, 0x80, 0xFF, 0xC0, 0x7F}, 1), {-32768, 0, 32512, 16384, -256}},
        {"16-bit", 1, 16, integerSamples({-32768, -1, 0, 12345, 32767}, 2), {-32768, -1, 0, 12345, 32767}},
        {"24-bit", 1, 24, integerSamples({-8388608, 25600, -256, 0, 8388607}, 3), {-32768, 100, -1, 0, 32767}},
        {"32-bit",
         1,
         32,
         integerSamples({INT32_MIN, 1 << 16, -(1 << 20), 0, INT32_MAX}, 4),
         {-32768, 1, -16, 0, 32767}},
        {"32-bit float", 3, 32, floatSamples({0.5f, -0.25f, 1.0f, -1.0f, 1.5f}), {16384, -8192, 32767, -32768, 32767}},
    };
    for (const WavCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        std::istringstream stream(wavFile(entry.formatTag, 1, 22050, entry.bitsPerSample, entry.data));
        std::string error;
        auto decoder = openWavDecoder(stream, error);
        // A failed assertion leaves the whole test, so the cases after it do not run.
        ASSERT_TRUE(decoder) << error;
        EXPECT_EQ(decoder->getChannels(), 1);
        EXPECT_EQ(decoder->getSampleRate(), 22050);
        EXPECT_EQ(decodeAll(*decoder), entry.expected);
    }
}

TEST(AudioClipDecoder, aWavDecoderReadsWholeFramesAndRewindsToTheFirstOne)
{
    using namespace AudioClips;
    // Three stereo frames: a fill of 10 bytes takes two of them (8 bytes).
    std::istringstream stream(wavFile(1, 2, 8000, 16, integerSamples({1, -1, 2, -2, 3, -3}, 2)));
    std::string error;
    auto decoder = openWavDecoder(stream, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decoder->getChannels(), 2);
    EXPECT_EQ(decoder->getFrameBytes(), 4u);
    char block[10] = {};
    EXPECT_EQ(decoder->read(block, sizeof block), 8u);
    EXPECT_FALSE(decoder->atEnd());
    // Only the third frame is left, 4 bytes, so the fill comes back short; the read after it gives
    // 0.
    EXPECT_EQ(decoder->read(block, sizeof block), 4u);
    EXPECT_TRUE(decoder->atEnd());
    EXPECT_EQ(decoder->read(block, sizeof block), 0u);

    ASSERT_TRUE(decoder->rewind());
    EXPECT_FALSE(decoder->atEnd());
    EXPECT_EQ(decodeAll(*decoder), (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
}

TEST(AudioClipDecoder, anOggClipDecodesToExactlyItsFramesAndRewindsToTheSameSound)
{
    const int frames = 30000;
    std::istringstream stream(AudioClips::oggFile(2, 44100, frames, AudioClips::tone));
    std::string error;
    auto decoder = openOggDecoder(stream, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decoder->getChannels(), 2);
    EXPECT_EQ(decoder->getSampleRate(), 44100);
    const std::vector<int16_t> first = decodeAll(*decoder, 65536);
    // The count must be exact, 60000 samples for two channels, although Vorbis codes in blocks
    // that need not end on the last frame.
    ASSERT_EQ(first.size(), static_cast<size_t>(frames) * 2);
    // Lossy, but a tone of amplitude 0.25 stays near it.
    EXPECT_NEAR(first[2000], 32768 * AudioClips::tone(1000, 0), 400);
    // Samples are interleaved, so indices 2000 and 2001 are the left and right of frame 1000.
    EXPECT_EQ(first[2000], first[2001]) << "both channels carry the same tone";

    ASSERT_TRUE(decoder->rewind());
    // Fills of 1000 bytes instead of 65536 must give the same samples, so the sound does not
    // depend on how it is cut up.
    EXPECT_EQ(decodeAll(*decoder, 1000), first);
}

TEST(AudioClipDecoder, clipsTheDecodersCannotReadAreRefusedWithAReason)
{
    std::string error;
    std::istringstream notOgg("RIFF....WAVEfmt not really a clip at all, but long enough to be looked at");
    EXPECT_FALSE(openOggDecoder(notOgg, error));
    EXPECT_EQ(error, "not an Ogg Vorbis stream");

    std::istringstream notWav("OggS but nothing a sound file reader knows");
    // The Ogg refusal left its text here; without clearing it the check below would pass even if
    // the WAV decoder gave no reason.
    error.clear();
    EXPECT_FALSE(openWavDecoder(notWav, error));
    EXPECT_FALSE(error.empty());

    // A WAV whose data chunk claims more than the file holds: what is there still plays.
    std::string cut = AudioClips::wavFile(1, 1, 8000, 16, AudioClips::integerSamples({7, 8, 9, 10}, 2));
    // Four bytes are the last two samples, 9 and 10; the header still announces all eight bytes.
    cut.resize(cut.size() - 4);
    std::istringstream truncated(cut);
    auto decoder = openWavDecoder(truncated, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decodeAll(*decoder), (std::vector<int16_t>{7, 8}));
}

TEST(AudioClipDecoder, aMemoryBufferSeeksLikeAFile)
{
    const std::string bytes = AudioClips::oggFile(1, 22050, 5000, AudioClips::tone);
    MemoryClipBuffer buffer(bytes.data(), bytes.size());
    std::istream memory(&buffer);
    std::istringstream copy(bytes);
    std::string error;
    auto fromMemory = openOggDecoder(memory, error);
    auto fromCopy = openOggDecoder(copy, error);
    ASSERT_TRUE(fromMemory && fromCopy) << error;
    EXPECT_EQ(decodeAll(*fromMemory), decodeAll(*fromCopy));

    // Decoding to the end can leave the stream's fail bit set, and seekg does nothing while it is.
    memory.clear();
    memory.seekg(-4, std::ios_base::end);
    EXPECT_EQ(memory.tellg(), std::streampos(bytes.size() - 4));
    memory.seekg(static_cast<std::streamoff>(bytes.size() + 1));
    EXPECT_TRUE(memory.fail()) << "no seeking past the end";
}

TEST(AudioClipDecoder, stereoMixesDownToTheTruncatedMeanOfBothChannels)
{
    // The pair 1000 and -3001 sums to -2001, and half of that is cut toward zero to -1000, not
    // -1001. Two samples of 32767 sum to 65534, so the sum needs more than 16 bits.
    const int16_t stereo[] = {1000, -3001, -1, 0, 32767, 32767, -32768, -32768, 3, 4};
    int16_t mono[5] = {};
    AudioSource::mixToMono(stereo, 5, mono);
    EXPECT_EQ(std::vector<int16_t>(mono, mono + 5), (std::vector<int16_t>{-1000, 0, 32767, -32768, 3}));

    // In place, as the stream does it.
    int16_t inPlace[] = {10, 20, -10, -30};
    // The result of frame i goes to slot i, never beyond its own pair at 2i and 2i + 1, so going
    // forward overwrites no sample still to be read.
    AudioSource::mixToMono(inPlace, 2, inPlace);
    EXPECT_EQ(inPlace[0], 15);
    EXPECT_EQ(inPlace[1], -20);
}
