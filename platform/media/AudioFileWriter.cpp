/*
 * Encodes float frames into an audio file along one of three routes, chosen once in create(): LAME
 * for MP3, WavFileWriter for WAV with a channel count it handles, FFmpeg for the rest. Later calls
 * tell the route by whether `wav` or `lame` is set in State. Samples go to a temporary file;
 * finish() flushes the encoder, closes the file and hands it to placeFile(). A failed write or
 * flush sets `failed`, after which neither write() nor finish() touches the file again.
 */
#include "media/AudioFileWriter.h"

#include "media/Ffmpeg.h"
#include "media/FilePlacement.h"
#include "media/WavFileWriter.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace media {

namespace {

// The dot stays in the result: "Song.WAV" gives ".wav". A name without an extension gives an empty
// string, which matches nothing in formatForPath().
std::string lowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // std::tolower is defined only for unsigned char values and EOF, and a plain char can be
    // negative for non-ASCII bytes, hence the parameter type of the lambda.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext;
}

const char* muxerName(AudioFileType type)
{
    switch (type) {
    case AudioFileType::Wav:
        return "wav";
    case AudioFileType::Aiff:
    case AudioFileType::Aifc:
        return "aiff";
    case AudioFileType::Caf:
        return "caf";
    case AudioFileType::Adts:
        return "adts";
    case AudioFileType::Mp4:
        return "mp4";
    case AudioFileType::M4a:
    case AudioFileType::M4b:
        return "ipod";
    case AudioFileType::Flac:
        return "flac";
    case AudioFileType::Mp3:
        return nullptr;
    }
    return nullptr;
}

// AIFF data is big-endian. CAF comes out little-endian here, so Int16 gives PCM_S16BE in an AIFF
// and PCM_S16LE in a CAF.
bool bigEndian(AudioFileType type)
{
    return type == AudioFileType::Aiff || type == AudioFileType::Aifc;
}

struct EncoderChoice
{
    AVCodecID codec;
    AVSampleFormat sampleFormat;
};

// The sample format is what the converter must deliver, and avcodec_open2() refuses one the
// encoder does not take. PCM encoders get native-endian samples and do any byte swapping
// themselves. The formats ending in P are planar, which writeFfmpeg() allows for when it lays out
// its buffer.
EncoderChoice encoderFor(AudioFileFormat f)
{
    switch (f.encoding) {
    case AudioEncoding::Float32:
        return {bigEndian(f.type) ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE,
                AV_SAMPLE_FMT_FLT};
    case AudioEncoding::Int16:
        return {bigEndian(f.type) ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE,
                AV_SAMPLE_FMT_S16};
    case AudioEncoding::Alac:
        return {AV_CODEC_ID_ALAC, AV_SAMPLE_FMT_S32P};
    case AudioEncoding::Aac:
        return {AV_CODEC_ID_AAC, AV_SAMPLE_FMT_FLTP};
    case AudioEncoding::Flac:
        return {AV_CODEC_ID_FLAC, AV_SAMPLE_FMT_S16};
    case AudioEncoding::Mp3:
        return {AV_CODEC_ID_MP3, AV_SAMPLE_FMT_S16};
    }
    return {AV_CODEC_ID_NONE, AV_SAMPLE_FMT_NONE};
}

} // namespace

// `bitRate` keeps its default of 0, so an MP3 chosen by name alone gets the variable rate. No
// match gives nullopt, which create() turns into a failure.
std::optional<AudioFileFormat> formatForPath(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    using T = AudioFileType;
    using E = AudioEncoding;
    if (ext == ".wav") return AudioFileFormat{T::Wav, E::Float32};
    if (ext == ".aiff" || ext == ".aif") return AudioFileFormat{T::Aiff, E::Float32};
    if (ext == ".aifc") return AudioFileFormat{T::Aifc, E::Float32};
    if (ext == ".caf") return AudioFileFormat{T::Caf, E::Float32};
    if (ext == ".m4a") return AudioFileFormat{T::M4a, E::Alac};
    if (ext == ".m4b") return AudioFileFormat{T::M4b, E::Aac};
    if (ext == ".mp4") return AudioFileFormat{T::Mp4, E::Aac};
    if (ext == ".aac") return AudioFileFormat{T::Adts, E::Aac};
    if (ext == ".flac") return AudioFileFormat{T::Flac, E::Flac};
    if (ext == ".mp3") return AudioFileFormat{T::Mp3, E::Mp3};
    return std::nullopt;
}

// A caller may pair any type with any encoding, so create() asks here before opening anything.
// Type Mp3 passes only with encoding Mp3, which takes the LAME route; this keeps the null from
// muxerName() out of openFfmpeg(), where it is made into a std::string.
bool canHold(AudioFileType type, AudioEncoding encoding)
{
    using T = AudioFileType;
    using E = AudioEncoding;
    switch (type) {
    case T::Wav:
    case T::Aiff:
    case T::Aifc:
    case T::Caf:
        return encoding == E::Float32 || encoding == E::Int16;
    case T::Adts:
        return encoding == E::Aac;
    case T::Mp4:
    case T::M4a:
    case T::M4b:
        return encoding == E::Aac || encoding == E::Alac;
    case T::Flac:
        return encoding == E::Flac;
    case T::Mp3:
        return encoding == E::Mp3;
    }
    return false;
}

// Holds the members of all three routes side by side; those of the routes not taken stay empty.
struct AudioFileWriter::State
{
    std::string path;
    std::string temporary;
    AudioFileFormat format;
    int rate = 0;
    int channels = 0;
    // Frames accepted by the write calls, not frames already encoded.
    int64_t written = 0;
    // Set once placeFile() has been tried; from then on the destructor leaves the temporary name
    // alone.
    bool finished = false;
    bool failed = false;

    // FFmpeg route.
    ff::Output out;
    ff::Codec enc;
    AVStream* stream = nullptr;
    ff::Resampler swr;
    // Callers write any number of frames while many encoders want a fixed count, so converted
    // samples gather here between the two.
    ff::Fifo fifo;
    ff::Frame frame;
    ff::Packet packet;
    std::vector<uint8_t> converted; // one chunk in the encoder's sample format
    // Samples per channel in one encoder frame. 4096 serves encoders without a fixed size, such as
    // PCM.
    int frameSize = 4096;
    // Counts samples per channel handed to the encoder, which is also the timestamp in its 1/rate
    // time base.
    int64_t pts = 0;

    // Plain WAV route.
    std::unique_ptr<WavFileWriter> wav;
    std::vector<float> interleaved; // planar input for the other routes

    // LAME route.
    lame_t lame = nullptr;
    FILE* file = nullptr;
    std::vector<unsigned char> mp3;

    // Also cleans up after a create() that failed halfway. finishLame() sets `file` to null when
    // it closes it, so it is not closed twice.
    ~State()
    {
        if (lame) lame_close(lame);
        if (file) std::fclose(file);
        out.reset();
        if (!finished && !temporary.empty()) std::remove(temporary.c_str());
    }

    fnd::Status fail(std::string message)
    {
        failed = true;
        return fnd::Status::failure(std::move(message));
    }

    // The order matters: the encoder is opened before its parameters are copied to the stream,
    // because opening fills in the frame size and the codec's header data, and the container
    // header is written last because it is built from the stream's parameters.
    fnd::Status openFfmpeg()
    {
        frame = ff::makeFrame();
        packet = ff::makePacket();
        if (!frame || !packet) return fail("out of memory");
        const EncoderChoice choice = encoderFor(format);
        const AVCodec* codec = avcodec_find_encoder(choice.codec);
        if (!codec) return fail(std::string("no encoder for ") + avcodec_get_name(choice.codec));
        AVFormatContext* raw = nullptr;
        int rc = avformat_alloc_output_context2(&raw, nullptr, muxerName(format.type),
                                                temporary.c_str());
        if (rc < 0 || !raw)
            return fail("cannot make a " + std::string(muxerName(format.type)) +
                        " file: " + ff::errorText(rc));
        out.reset(raw);
        enc.reset(avcodec_alloc_context3(codec));
        enc->sample_rate = rate;
        enc->sample_fmt = choice.sampleFormat;
        av_channel_layout_default(&enc->ch_layout, channels);
        // One tick is one sample, so `pts` can simply count samples.
        enc->time_base = AVRational{1, rate};
        // The encoder takes 32-bit samples, of which ALAC keeps 24 bits here.
        if (format.encoding == AudioEncoding::Alac) enc->bits_per_raw_sample = 24;
        // Such containers keep the codec's setup data in their own header instead of in the
        // packets. The encoder has to know before it is opened, so that the data is ready for the
        // stream parameters.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        rc = avcodec_open2(enc.get(), codec, nullptr);
        if (rc < 0)
            return fail(std::string("cannot open encoder ") + codec->name + ": " +
                        ff::errorText(rc));
        stream = avformat_new_stream(out.get(), nullptr);
        if (!stream) return fail("out of memory");
        avcodec_parameters_from_context(stream->codecpar, enc.get());
        // Only a proposal: avformat_write_header() may choose another time base, which is why
        // encodeFrame() rescales each packet.
        stream->time_base = enc->time_base;
        if (format.type == AudioFileType::Aifc && format.encoding == AudioEncoding::Int16)
            stream->codecpar->codec_tag = MKTAG('t', 'w', 'o', 's'); // AIFF-C form, big-endian PCM
        // An encoder with a fixed size, such as AAC with 1024, needs exactly that many samples in
        // every frame except the last. PCM reports 0 and keeps the default.
        if (enc->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            frameSize = enc->frame_size;

        // Rate and layout are the same on both sides, so only the sample format changes. Nothing
        // is held back inside the converter, and finishFfmpeg() has no tail to fetch from it.
        SwrContext* s = nullptr;
        rc = swr_alloc_set_opts2(&s, &enc->ch_layout, enc->sample_fmt, rate, &enc->ch_layout,
                                 AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
        swr.reset(s);
        if (rc >= 0) rc = swr_init(s);
        if (rc < 0) return fail("cannot convert samples: " + ff::errorText(rc));
        // Only a starting size: av_audio_fifo_write() grows the fifo when a larger piece arrives.
        fifo.reset(av_audio_fifo_alloc(enc->sample_fmt, channels, frameSize * 2));

        rc = avio_open(&out->pb, temporary.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) return fail("cannot create " + temporary + ": " + ff::errorText(rc));
        AVDictionary* options = nullptr;
        // The "ipod" muxer writes the "M4A " brand unless told: an audio book is "M4B ".
        if (format.type == AudioFileType::M4b) av_dict_set(&options, "brand", "M4B ", 0);
        // The call leaves the options it did not use in the dictionary, so it is freed whether or
        // not the header was written.
        rc = avformat_write_header(out.get(), &options);
        av_dict_free(&options);
        if (rc < 0) return fail("cannot write the header of " + path + ": " + ff::errorText(rc));
        return fnd::Status::success();
    }

    // All settings must be in place before lame_init_params(), which derives the encoder's setup
    // from them.
    fnd::Status openLame()
    {
        lame = lame_init();
        if (!lame) return fail("cannot start the MP3 encoder");
        // As FFmpeg's libmp3lame sets it: the input rate out, joint stereo, LAME's default
        // quality.
        lame_set_in_samplerate(lame, rate);
        // Left unset, LAME may pick a lower output rate to suit the bit rate.
        lame_set_out_samplerate(lame, rate);
        lame_set_num_channels(lame, channels);
        lame_set_mode(lame, channels == 2 ? JOINT_STEREO : MONO);
        // 192 gives a constant 192 kb/s; 0 leaves the rate to LAME's default variable mode.
        if (format.bitRate > 0) {
            lame_set_VBR(lame, vbr_off);
            lame_set_brate(lame, format.bitRate);
        } else {
            lame_set_VBR(lame, vbr_default);
        }
        if (lame_init_params(lame) < 0)
            return fail("the MP3 encoder refuses " + std::to_string(rate) + " Hz, " +
                        std::to_string(channels) + " channels");
        file = std::fopen(temporary.c_str(), "wb");
        if (!file) return fail("cannot create " + temporary);
        return fnd::Status::success();
    }

    // One frame may yield no packet or several, so packets are fetched until the encoder asks for
    // more input (EAGAIN) or, after a null frame has started the flush, reports its end (EOF).
    // Both are normal ways out of the loop.
    fnd::Status encodeFrame(AVFrame* f)
    {
        int rc = avcodec_send_frame(enc.get(), f);
        if (rc < 0) return fail("cannot encode " + path + ": " + ff::errorText(rc));
        while ((rc = avcodec_receive_packet(enc.get(), packet.get())) == 0) {
            av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves `packet` blank, ready for the next pass.
            rc = av_interleaved_write_frame(out.get(), packet.get());
            if (rc < 0) return fail("cannot write " + path + ": " + ff::errorText(rc));
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            return fail("cannot encode " + path + ": " + ff::errorText(rc));
        return fnd::Status::success();
    }

    // Encodes whole frames from the fifo; with `all`, also the last short one.
    fnd::Status drainFifo(bool all)
    {
        // With a frame size of 1024 and 2500 samples waiting, two frames go out and 452 samples
        // stay for the next write; with `all` they follow as a short frame. Only finishFfmpeg()
        // may ask for that, since a short frame has to be the last.
        while (av_audio_fifo_size(fifo.get()) >= frameSize ||
               (all && av_audio_fifo_size(fifo.get()) > 0)) {
            const int n = std::min(frameSize, av_audio_fifo_size(fifo.get()));
            // The encoder may still hold a reference to the previous buffer, so each frame gets a
            // new one. Unref also resets the fields, which is why format, rate and layout are set
            // again every time.
            av_frame_unref(frame.get());
            frame->nb_samples = n;
            frame->format = enc->sample_fmt;
            frame->sample_rate = rate;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0) return fail("out of memory");
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), n);
            frame->pts = pts;
            pts += n;
            if (auto s = encodeFrame(frame.get()); !s) return s;
        }
        return fnd::Status::success();
    }

    // Converts at most 65536 frames at a time and drains after each piece, so less than one
    // encoder frame is left in the fifo when a call succeeds.
    fnd::Status writeFfmpeg(const float* data, int64_t frames)
    {
        while (frames > 0) {
            const int n = int(std::min<int64_t>(frames, 1 << 16));
            uint8_t* planes[64] = {};
            // Planar formats need one pointer per channel, packed ones a single pointer for all
            // channels.
            const int count = av_sample_fmt_is_planar(enc->sample_fmt) ? channels : 1;
            converted.resize(size_t(n) * channels * av_get_bytes_per_sample(enc->sample_fmt));
            // For 1000 stereo frames, planar float takes 1000 * 2 * 4 = 8000 bytes in two planes
            // of 4000, and packed 16-bit takes 4000 bytes in one plane.
            const size_t planeBytes = converted.size() / count;
            for (int p = 0; p < count; ++p)
                planes[p] = converted.data() + p * planeBytes;
            const uint8_t* in = reinterpret_cast<const uint8_t*>(data);
            const int made = swr_convert(swr.get(), planes, n, &in, n);
            if (made < 0) return fail("cannot convert samples: " + ff::errorText(made));
            if (av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(planes), made) < made)
                return fail("out of memory");
            if (auto s = drainFifo(false); !s) return s;
            data += size_t(n) * channels;
            frames -= n;
        }
        return fnd::Status::success();
    }

    // Float straight into LAME, nothing clipped: an MP3 holds what lies above full scale, as
    // FFmpeg's encoder keeps it. `right` is ignored for mono.
    fnd::Status writeLame(const float* left, const float* right, bool interleaved, int64_t frames)
    {
        constexpr int piece = 8192;
        // LAME's worst case for n samples is 1.25 * n + 7200 bytes, here 17440.
        mp3.resize(size_t(1.25 * piece) + 7200);
        // Floats to move on per piece: 16384 for interleaved stereo, 8192 for separate channels or
        // mono.
        const size_t step = size_t(piece) * (interleaved ? size_t(channels) : 1);
        while (frames > 0) {
            const int n = int(std::min<int64_t>(frames, piece));
            // Interleaved mono is the same as a single plane, so it takes the second call. Both
            // functions expect full scale at 1.0, as the callers' floats have it.
            const int bytes = interleaved && channels == 2
                                  ? lame_encode_buffer_interleaved_ieee_float(
                                        lame, left, n, mp3.data(), int(mp3.size()))
                                  : lame_encode_buffer_ieee_float(lame, left, right, n, mp3.data(),
                                                                  int(mp3.size()));
            // Zero is no error: LAME holds samples back until it has enough for a frame.
            if (bytes < 0) return fail("the MP3 encoder failed (" + std::to_string(bytes) + ")");
            if (std::fwrite(mp3.data(), 1, size_t(bytes), file) != size_t(bytes))
                return fail("cannot write " + temporary);
            left += step;
            right += step;
            frames -= n;
        }
        return fnd::Status::success();
    }

    // The order is fixed: the rest of the fifo, then the null frame that empties the encoder, then
    // the trailer, which needs all packets written, then the close.
    fnd::Status finishFfmpeg()
    {
        if (auto s = drainFifo(true); !s) return s;
        if (auto s = encodeFrame(nullptr); !s) return s;
        if (int rc = av_write_trailer(out.get()); rc < 0)
            return fail("cannot finish " + path + ": " + ff::errorText(rc));
        // Closing writes out what is still buffered, so a full disk may show only here. The result
        // is checked before finish() moves the file into place.
        if (int rc = avio_closep(&out->pb); rc < 0)
            return fail("cannot write " + path + ": " + ff::errorText(rc));
        return fnd::Status::success();
    }

    fnd::Status finishLame()
    {
        // The room LAME asks for when flushing.
        mp3.resize(7200);
        const int bytes = lame_encode_flush(lame, mp3.data(), int(mp3.size()));
        if (bytes < 0) return fail("the MP3 encoder failed (" + std::to_string(bytes) + ")");
        if (std::fwrite(mp3.data(), 1, size_t(bytes), file) != size_t(bytes))
            return fail("cannot write " + temporary);
        // The LAME header at the start lets players trim the encoder delay and padding.
        unsigned char tag[2880];
        // Complete only after the flush, when the totals are known. LAME began the stream with a
        // placeholder frame of this size, so the write at offset 0 replaces no audio. A buffer too
        // small would make the call return the size needed, hence the upper bound in the check.
        const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
        if (tagSize > 0 && tagSize <= sizeof tag &&
            (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(tag, 1, tagSize, file) != tagSize))
            return fail("cannot write " + temporary);
        // The stream is gone even when fclose() fails, so `file` is cleared before the result is
        // looked at.
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        if (!closed) return fail("cannot write " + temporary);
        return fnd::Status::success();
    }
};

fnd::Result<std::unique_ptr<AudioFileWriter>>
AudioFileWriter::create(const std::string& path, int sampleRate, int channels,
                        std::optional<AudioFileFormat> format)
{
    using R = fnd::Result<std::unique_ptr<AudioFileWriter>>;
    // An explicit format wins over the extension; the name is consulted only without one.
    if (!format) format = formatForPath(path);
    if (!format) return R::failure("no audio file type for the name " + path);
    if (!canHold(format->type, format->encoding))
        return R::failure("that file type cannot hold that encoding: " + path);
    if (sampleRate <= 0 || channels <= 0 || channels > 8)
        return R::failure("bad sample format: " + std::to_string(sampleRate) + " Hz, " +
                          std::to_string(channels) + " channels");
    auto s = std::make_unique<State>();
    s->path = path;
    s->temporary = temporaryPathBeside(path);
    s->format = *format;
    s->rate = sampleRate;
    s->channels = channels;
    if (format->encoding == AudioEncoding::Mp3 && channels > 2)
        return R::failure("MP3 holds at most two channels");
    fnd::Status opened = fnd::Status::success();
    if (format->encoding == AudioEncoding::Mp3) {
        opened = s->openLame();
    } else if (format->type == AudioFileType::Wav && WavFileWriter::handles(channels)) {
        // Channel counts that WavFileWriter does not handle fall through to FFmpeg's own WAV
        // muxer.
        s->wav = std::make_unique<WavFileWriter>();
        opened =
            s->wav->open(s->temporary, sampleRate, channels,
                         format->encoding == AudioEncoding::Int16 ? WavFileWriter::Sample::Int16
                                                                  : WavFileWriter::Sample::Float32);
    } else {
        opened = s->openFfmpeg();
    }
    // Leaving here destroys the State, which closes what was opened and removes the temporary
    // file.
    if (!opened) return R::failure(opened.message());
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<AudioFileWriter>(new AudioFileWriter(std::move(s)));
}

AudioFileWriter::AudioFileWriter(std::unique_ptr<State> state) : d(std::move(state)) {}
// Defined here because unique_ptr can delete State only where the type is complete.
AudioFileWriter::~AudioFileWriter() = default;

int AudioFileWriter::sampleRate() const
{
    return d->rate;
}
int AudioFileWriter::channels() const
{
    return d->channels;
}
AudioFileFormat AudioFileWriter::format() const
{
    return d->format;
}
// Some of these frames may still wait in the fifo or inside the encoder until finish().
int64_t AudioFileWriter::framesWritten() const
{
    return d->written;
}

fnd::Status AudioFileWriter::write(const float* interleaved, int64_t frames)
{
    if (d->finished || d->failed)
        return fnd::Status::failure("the writer of " + d->path + " is closed");
    if (frames <= 0) return fnd::Status::success();
    // LAME gets the same pointer twice because `right` goes unused for interleaved stereo and for
    // mono.
    fnd::Status s = d->wav    ? d->wav->write(interleaved, frames)
                    : d->lame ? d->writeLame(interleaved, interleaved, true, frames)
                              : d->writeFfmpeg(interleaved, frames);
    // Errors from WavFileWriter do not pass through State::fail(), so the flag is set here for
    // every route.
    if (s)
        d->written += frames;
    else
        d->failed = true;
    return s;
}

// The FFmpeg route goes through write(), which does the checking and counting. The other two take
// separate channels directly and do both here.
fnd::Status AudioFileWriter::writePlanar(const float* const* planes, int64_t frames)
{
    if (!d->wav && !d->lame) {
        // Interleaved a piece at a time for the encoders.
        constexpr int64_t piece = 4096;
        std::vector<float>& v = d->interleaved;
        v.resize(size_t(piece) * d->channels);
        for (int64_t at = 0; at < frames; at += piece) {
            const int64_t n = std::min(piece, frames - at);
            // Frame 3 of channel 1 in stereo lands at 3 * 2 + 1 = 7.
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < d->channels; ++c)
                    v[size_t(i) * d->channels + c] = planes[c][at + i];
            if (fnd::Status s = write(v.data(), n); !s) return s;
        }
        return fnd::Status::success();
    }
    if (d->finished || d->failed)
        return fnd::Status::failure("the writer of " + d->path + " is closed");
    if (frames <= 0) return fnd::Status::success();
    // The last plane is the right channel in stereo and the only channel in mono.
    fnd::Status s = d->wav ? d->wav->writePlanar(planes, frames)
                           : d->writeLame(planes[0], planes[d->channels - 1], false, frames);
    if (s)
        d->written += frames;
    else
        d->failed = true;
    return s;
}

fnd::Status AudioFileWriter::finish()
{
    if (d->finished) return fnd::Status::success();
    // A writer that failed is not put in place, so the target keeps its earlier content.
    if (d->failed) return fnd::Status::failure("the writer of " + d->path + " failed");
    fnd::Status s = d->wav ? d->wav->close() : d->lame ? d->finishLame() : d->finishFfmpeg();
    if (!s) {
        d->failed = true;
        return s;
    }
    d->out.reset();
    s = placeFile(d->temporary, d->path);
    d->finished = true; // the temporary is gone either way
    return s;
}

} // namespace media
