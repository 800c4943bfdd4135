// WAV clips through libsndfile's virtual I/O. Samples come out as floats whatever the file stores, so every sample
// format it reads turns into 16 bits the same way.
#include "Engine/Components/AudioClipDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Finds the length by seeking to the end and then back, so the caller's read position is
// unchanged. An earlier read may have hit the end and left the fail bit set; without the clear,
// tellg would return -1.
sf_count_t streamLength(void* source)
{
    auto* stream = static_cast<std::istream*>(source);
    stream->clear();
    const std::streampos here = stream->tellg();
    stream->seekg(0, std::ios_base::end);
    const std::streampos end = stream->tellg();
    stream->seekg(here);
    return stream->fail() ? -1 : static_cast<sf_count_t>(end);
}

sf_count_t seekStream(sf_count_t offset, int whence, void* source)
{
    auto* stream = static_cast<std::istream*>(source);
    const std::ios_base::seekdir direction = whence == SEEK_CUR   ? std::ios_base::cur
                                             : whence == SEEK_END ? std::ios_base::end
                                                                  : std::ios_base::beg;
    // seekg does nothing on a stream whose fail bit is set, so a rewind after reading to the end
    // needs the flags cleared first.
    stream->clear();
    stream->seekg(static_cast<std::streamoff>(offset), direction);
    if (stream->fail())
        return -1;
    return static_cast<sf_count_t>(stream->tellg());
}

sf_count_t readStream(void* out, sf_count_t count, void* source)
{
    auto* stream = static_cast<std::istream*>(source);
    stream->read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    // A read cut short by the end of the stream still reports the bytes that did arrive.
    return static_cast<sf_count_t>(stream->gcount());
}

sf_count_t writeStream(const void*, sf_count_t, void*)
{
    return 0; // clips are only read
}

sf_count_t tellStream(void* source)
{
    auto* stream = static_cast<std::istream*>(source);
    stream->clear();
    return static_cast<sf_count_t>(stream->tellg());
}

// Full scale maps to 32768 so that 8 and 16-bit samples come back exactly; +1.0 is clipped to the largest sample.
int16_t toSample(float value)
{
    // 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 becomes 32768 and is clamped to 32767.
    // Float files can also hold values beyond full scale, which would not fit int16_t without the
    // clamp.
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

class WavClipDecoder : public AudioClipDecoder
{
public:
    ~WavClipDecoder() override
    {
        if (file)
            sf_close(file);
    }

    // The stream is handed to the callbacks as their user pointer, so it must outlive the decoder.
    // If the channel or rate check fails, the open handle is left for the destructor to close.
    bool openOn(std::istream& stream, std::string& error)
    {
        io = SF_VIRTUAL_IO{streamLength, seekStream, readStream, writeStream, tellStream};
        SF_INFO info{};
        file = sf_open_virtual(&io, SFM_READ, &info, &stream);
        if (!file)
        {
            error = sf_strerror(nullptr);
            return false;
        }
        if (info.channels < 1 || info.samplerate < 1)
        {
            error = "no channels or no sample rate";
            return false;
        }
        // Integer samples read as floats are scaled to [-1, 1]; float files keep their values.
        sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        channels = info.channels;
        sampleRate = info.samplerate;
        return true;
    }

    size_t read(char* out, size_t bytes) override
    {
        // Only whole frames are read; leftover bytes too few for a frame stay unwritten, and the
        // return value counts only what was filled.
        const sf_count_t frames = static_cast<sf_count_t>(bytes / getFrameBytes());
        scratch.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels));
        sf_count_t done = 0;
        // A short read is followed by another until the request is met or a call yields nothing.
        // That sets `ended`, so later calls return 0 until `rewind` clears it.
        while (done < frames && !ended)
        {
            const sf_count_t got = sf_readf_float(file, scratch.data() + done * channels, frames - done);
            if (got <= 0)
                ended = true;
            done += std::max<sf_count_t>(got, 0);
        }
        auto* samples = reinterpret_cast<int16_t*>(out);
        const size_t count = static_cast<size_t>(done) * static_cast<size_t>(channels);
        for (size_t i = 0; i < count; ++i)
            samples[i] = toSample(scratch[i]);
        return count * 2;
    }

    bool rewind() override
    {
        ended = false;
        return sf_seek(file, 0, SEEK_SET) == 0;
    }

private:
    SF_VIRTUAL_IO io{};
    SNDFILE* file = nullptr;
    std::vector<float> scratch;
};
}

std::unique_ptr<AudioClipDecoder> openWavDecoder(std::istream& stream, std::string& error)
{
    auto decoder = std::make_unique<WavClipDecoder>();
    if (!decoder->openOn(stream, error))
        return nullptr;
    return decoder;
}
