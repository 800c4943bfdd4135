#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Clips made by the tests themselves, byte by byte, so that what the decoders must find is known exactly.
namespace AudioClips
{
// A sample of `channel` at `frame`, in [-1, 1].
using Signal = std::function<float(int frame, int channel)>;

// A RIFF WAVE file: the format tag (1 integer PCM, 3 IEEE float), the bits per sample and the data chunk's bytes
// as they are stored, interleaved little-endian frames.
std::string wavFile(int formatTag, int channels, int sampleRate, int bitsPerSample, const std::string& data);
// Little-endian sample bytes of the given width (1 unsigned, 2, 3 or 4 signed).
std::string integerSamples(const std::vector<int32_t>& samples, int bytesPerSample);
std::string floatSamples(const std::vector<float>& samples);

// An Ogg Vorbis file of `frames` frames encoded at quality 0.4; throws when the encoder refuses the format.
std::string oggFile(int channels, int sampleRate, int frames, const Signal& signal);
// A quiet 440 Hz tone, the same on every channel.
float tone(int frame, int channel);
}
