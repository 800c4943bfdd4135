// Ogg Vorbis clips through vorbisfile's callback interface, so that files and packed bytes read the same way.
#include "Engine/Components/AudioClipDecoder.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace
{
// A clip whose decoder keeps failing at the same place would otherwise keep a fill busy for ever.
const int MAX_FAILED_READS_IN_A_ROW = 16;

size_t readStream(void* out, size_t size, size_t count, void* source)
{
    auto* stream = static_cast<std::istream*>(source);
    if (size == 0)
        return 0;
    stream->read(static_cast<char*>(out), static_cast<std::streamsize>(size * count));
    return static_cast<size_t>(stream->gcount()) / size;
}

int seekStream(void* source, ogg_int64_t offset, int whence)
{
    auto* stream = static_cast<std::istream*>(source);
    std::ios_base::seekdir direction;
    switch (whence)
    {
    case SEEK_SET:
        direction = std::ios_base::beg;
        break;
    case SEEK_CUR:
        direction = std::ios_base::cur;
        break;
    case SEEK_END:
        direction = std::ios_base::end;
        break;
    default:
        return -1;
    }
    stream->clear(); // a read that met the end left the stream failed
    stream->seekg(static_cast<std::streamoff>(offset), direction);
    return stream->fail() ? -1 : 0;
}

int closeStream(void*)
{
    return 0; // the stream belongs to the audio source
}

long tellStream(void* source)
{
    auto* stream = static_cast<std::istream*>(source);
    stream->clear();
    return static_cast<long>(stream->tellg());
}

class OggClipDecoder : public AudioClipDecoder
{
public:
    ~OggClipDecoder() override
    {
        if (open)
            ov_clear(&file);
    }

    bool openOn(std::istream& stream, std::string& error)
    {
        const ov_callbacks callbacks = {readStream, seekStream, closeStream, tellStream};
        const int result = ov_open_callbacks(&stream, &file, nullptr, 0, callbacks);
        if (result != 0)
        {
            error = result == OV_ENOTVORBIS ? "not an Ogg Vorbis stream" : "unreadable Ogg Vorbis stream";
            return false;
        }
        open = true;
        const vorbis_info* info = ov_info(&file, -1);
        if (!info || info->channels < 1)
        {
            error = "Ogg Vorbis stream without channels";
            return false;
        }
        channels = info->channels;
        sampleRate = static_cast<int>(info->rate);
        return true;
    }

    size_t read(char* out, size_t bytes) override
    {
        const size_t wanted = bytes - bytes % getFrameBytes();
        size_t done = 0;
        int failures = 0;
        while (done < wanted && !ended)
        {
            int section = 0;
            const long result = ov_read(&file, out + done, static_cast<int>(wanted - done), 0, 2, 1, &section);
            if (result == 0)
                ended = true;
            else if (result > 0)
            {
                done += static_cast<size_t>(result);
                failures = 0;
            }
            else if (++failures >= MAX_FAILED_READS_IN_A_ROW)
                ended = true; // a hole that never closes: what was decoded so far is the clip
        }
        return done;
    }

    bool rewind() override
    {
        ended = false;
        return ov_pcm_seek(&file, 0) == 0;
    }

private:
    OggVorbis_File file{};
    bool open = false;
};
}

std::unique_ptr<AudioClipDecoder> openOggDecoder(std::istream& stream, std::string& error)
{
    auto decoder = std::make_unique<OggClipDecoder>();
    if (!decoder->openOn(stream, error))
        return nullptr;
    return decoder;
}
