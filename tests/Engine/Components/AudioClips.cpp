/*
 * Builds WAV and Ogg Vorbis files as byte strings. The WAV side writes a fixed header field by
 * field around sample bytes that the caller has already packed to the wanted width. The Ogg side
 * runs a signal function through the Vorbis encoder, whose packets go into an Ogg stream and leave
 * it as pages appended to the result.
 */
#include "AudioClips.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace
{
// Writes the low byte first whatever the host's byte order; bits above the sixteenth are dropped.
void put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The page only points into memory owned by the Ogg stream, so its bytes are copied out before the
// next call on that stream.
void appendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}
}

namespace AudioClips
{
std::string wavFile(int formatTag, int channels, int sampleRate, int bitsPerSample, const std::string& data)
{
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bitsPerSample / 8);
    std::string out = "RIFF";
    // The RIFF size counts everything after itself: "WAVE", the fmt chunk's header and 16-byte
    // body, the data chunk's header and the data. Twelve data bytes give 48, in a file of 56.
    put32(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, static_cast<uint32_t>(formatTag));
    put16(out, static_cast<uint32_t>(channels));
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate) * blockAlign);
    put16(out, blockAlign);
    put16(out, static_cast<uint32_t>(bitsPerSample));
    out += "data";
    put32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

std::string integerSamples(const std::vector<int32_t>& samples, int bytesPerSample)
{
    std::string out;
    for (int32_t sample : samples)
    {
        // Shifting the unsigned copy yields two's complement bytes: -256 in three bytes is 00 FF
        // FF.
        const uint32_t bits = static_cast<uint32_t>(sample);
        for (int i = 0; i < bytesPerSample; ++i)
            out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    return out;
}

std::string floatSamples(const std::vector<float>& samples)
{
    std::string out;
    for (float sample : samples)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        put32(out, bits);
    }
    return out;
}

std::string oggFile(int channels, int sampleRate, int frames, const Signal& signal)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, 0.4f) != 0)
    {
        // Only the info exists so far, and no destructor frees it, so it is cleared before the
        // throw.
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refuses " + std::to_string(channels) + " channels at " +
                                 std::to_string(sampleRate) + " Hz");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 17);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    std::string out;
    ogg_page page;
    // Flushing forces the three headers out even when a page is not full, because Vorbis audio
    // must begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    const int chunk = 4096;
    int written = 0;
    bool finished = false;
    bool endOfStream = false;
    while (!endOfStream)
    {
        if (written < frames)
        {
            // For 30000 frames this makes seven chunks of 4096 and a last one of 1328.
            const int count = std::min(chunk, frames - written);
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = signal(written + i, c);
            vorbis_analysis_wrote(&dsp, count);
            written += count;
        }
        else if (!finished)
        {
            // Writing zero frames tells the encoder that the input has ended. It then marks its
            // last packet, and the page carrying that mark ends the outer loop.
            vorbis_analysis_wrote(&dsp, 0);
            finished = true;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is taken here, since the bitrate manager hands them out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    appendPage(out, page);
                    endOfStream = endOfStream || ogg_page_eos(&page) != 0;
                }
            }
        }
    }
    // The info goes last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The step of 0.0627 radians per frame makes about 440 Hz at 44100 frames per second, but half
// that at 22050.
float tone(int frame, int)
{
    return 0.25f * std::sin(static_cast<float>(frame) * 0.0627f);
}
}
