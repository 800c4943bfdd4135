#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

// Turns an audio clip read from a stream into interleaved 16-bit signed PCM in the machine's byte order, which is
// what OpenAL takes. The stream belongs to the caller and must outlive the decoder; the decoder reads it only.
class AudioClipDecoder
{
public:
    virtual ~AudioClipDecoder() = default;

    int getChannels() const { return channels; }
    int getSampleRate() const { return sampleRate; } // frames per second
    // Bytes of one decoded frame: 2 per channel.
    size_t getFrameBytes() const { return static_cast<size_t>(channels) * 2; }

    // Decodes whole frames, at most `bytes` bytes, into `out` and returns the bytes written. A read that meets the
    // end of the clip (or an error that ends it) sets `atEnd`.
    virtual size_t read(char* out, size_t bytes) = 0;
    // Back to the first frame; clears `atEnd`. False when the stream cannot go there.
    virtual bool rewind() = 0;
    bool atEnd() const { return ended; }

protected:
    int channels = 0;
    int sampleRate = 0;
    bool ended = false;
};

// An Ogg Vorbis decoder over the stream, or null with `error` saying why the clip was refused.
std::unique_ptr<AudioClipDecoder> openOggDecoder(std::istream& stream, std::string& error);
// A WAV decoder over the stream for every sample format libsndfile reads (8, 16, 24 and 32-bit integers, 32 and
// 64-bit floats, the companded and ADPCM kinds), converted to 16 bits; null with `error` when refused.
std::unique_ptr<AudioClipDecoder> openWavDecoder(std::istream& stream, std::string& error);

// A read-only, seekable stream buffer over bytes that someone else owns (a clip read from the packed assets).
class MemoryClipBuffer : public std::streambuf
{
public:
    MemoryClipBuffer(const char* data, size_t size);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;
};
