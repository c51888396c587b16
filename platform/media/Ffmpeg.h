#pragma once

// Small owning wrappers over the FFmpeg objects the media library uses. Internal to platform/media.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace media::ff {

struct InputDeleter
{
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrDeleter
{
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoDeleter
{
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using Input = std::unique_ptr<AVFormatContext, InputDeleter>;
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Resampler = std::unique_ptr<SwrContext, SwrDeleter>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoDeleter>;

// Owns an output context and its file; the file is closed before the context is freed.
struct OutputDeleter
{
    void operator()(AVFormatContext* c) const;
};
using Output = std::unique_ptr<AVFormatContext, OutputDeleter>;

inline Frame makeFrame()
{
    return Frame(av_frame_alloc());
}
inline Packet makePacket()
{
    return Packet(av_packet_alloc());
}

// Turns FFmpeg's own log off, once for the process.
void quietLog();

// FFmpeg's text for an error code.
std::string errorText(int code);

// The demuxers a file may be read with: audio and video containers, and single pictures as
// covers. None of them opens other files (no playlists, concat lists or image sequences).
inline constexpr const char* kInputFormats =
    "wav,w64,aiff,caf,mp3,aac,flac,ogg,mov,matroska,avi,asf,flv,mpeg,mpegts,amr,ape,wv,au,tta,"
    "ac3,eac3,dts,truehd,mlp,png_pipe,jpeg_pipe,webp_pipe,bmp_pipe,gif";

// Opens a local file (a "http://" text: that address) for reading and reads its stream
// information, through the file protocol and kInputFormats only. Quiet: FFmpeg's own log is
// off. On failure returns null and sets `error`.
Input openInput(const std::string& path, std::string& error);

// Opens a decoder for a stream, with the packet time base set (needed for exact MP3 decoding),
// decoding on `threads` threads (0: as many as the machine has).
Codec openDecoder(const AVStream* stream, std::string& error, int threads = 1);

// The channel layout of a stream, with a default order when the file gives none.
AVChannelLayout layoutOf(const AVCodecParameters* par);

// The exact number of samples of an audio stream at its own rate: the container's count where
// it is exact, otherwise the packet durations less the delay and padding the file declares
// (read through once by a second reader of `path`, and kept for that file's size and
// modification time). Any thread.
int64_t exactSampleCount(const std::string& path, const AVFormatContext* fmt,
                         const AVStream* stream);

} // namespace media::ff
