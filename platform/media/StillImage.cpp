/*
 * Decodes one picture of a media file into RGBA pixels, and scales such pictures or encodes them
 * as PNG. Both loading functions go through firstPicture(), which chooses a stream, feeds its
 * decoder until a frame comes out, converts it with toRgba() and turns video frames upright. Rows
 * of an Image are width × 4 bytes with no padding, and the strides and offsets here rely on that.
 * Loading and encoding fail with a message, while converting and scaling answer with an empty
 * Image.
 */
#include "media/StillImage.h"

#include "foundation/FileManager.h"

#include "media/Ffmpeg.h"
#include "media/FilePlacement.h"

extern "C" {
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace media {

namespace {

using R = fnd::Result<Image>;

struct SwsDeleter
{
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Changes the pixel format and keeps the size. Without a scaler context the image stays empty,
// which the caller turns into a failure.
Image toRgba(const AVFrame* f)
{
    Image img;
    std::unique_ptr<SwsContext, SwsDeleter> sws(
        sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                       AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws) return img;
    img.width = f->width;
    img.height = f->height;
    img.rgba.resize(size_t(img.width) * img.height * 4);
    // swscale takes up to four planes; packed RGBA uses the first and the others stay null.
    uint8_t* dst[4] = {img.rgba.data()};
    int stride[4] = {img.width * 4};
    sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, stride);
    return img;
}

// Turns the picture clockwise by 90, 180 or 270 degrees.
Image turned(const Image& in, int clockwise)
{
    if (clockwise == 0) return in;
    Image out;
    const bool swap = clockwise != 180;
    out.width = swap ? in.height : in.width;
    out.height = swap ? in.width : in.height;
    out.rgba.resize(in.rgba.size());
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            // Finds where each source pixel lands. In a picture 3 wide and 2 high, a turn by 90
            // sends the top left (0, 0) to (1, 0), the top right of a result 2 wide and 3 high.
            int nx = x, ny = y;
            if (clockwise == 90) nx = in.height - 1 - y, ny = x;
            if (clockwise == 180) nx = in.width - 1 - x, ny = in.height - 1 - y;
            if (clockwise == 270) nx = y, ny = in.width - 1 - x;
            const uint8_t* s = &in.rgba[(size_t(y) * in.width + x) * 4];
            std::copy(s, s + 4, &out.rgba[(size_t(ny) * out.width + nx) * 4]);
        }
    return out;
}

// A matrix that is absent, too short or without a usable angle means no turn.
int clockwiseTurn(const AVStream* st)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    // The matrix gives the counter-clockwise angle the picture must be turned by.
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle)) return 0;
    // Snaps to the nearest quarter turn, then brings it into 0 to 270: 88 becomes 90, and -90
    // becomes 270.
    int turn = int(std::lround(angle / 90.0)) * 90 % 360;
    return turn < 0 ? turn + 360 : turn;
}

// Decodes the first picture of the stream chosen by `pick`.
R firstPicture(const std::string& path, bool attached)
{
    std::string error;
    ff::Input fmt = ff::openInput(path, error);
    if (!fmt) return R::failure(error);
    int index = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        // Keeps the two kinds apart, so a song's cover is never returned as a video frame, nor a
        // video frame as a cover.
        if (bool(st->disposition & AV_DISPOSITION_ATTACHED_PIC) != attached) continue;
        index = int(i);
        break;
    }
    if (index < 0) return R::failure((attached ? "no cover picture in " : "no video in ") + path);
    AVStream* st = fmt->streams[index];
    ff::Codec dec = ff::openDecoder(st, error);
    if (!dec) return R::failure(error);
    ff::Frame frame = ff::makeFrame();
    auto finish = [&]() -> R {
        Image img = toRgba(frame.get());
        if (img.rgba.empty()) return R::failure("cannot convert the picture of " + path);
        return turned(img, attached ? 0 : clockwiseTurn(st));
    };
    if (attached) {
        // The cover's packet is already held by the stream, so nothing is read from the file. The
        // null packet flushes the decoder, so a picture it holds back comes out at once.
        if (avcodec_send_packet(dec.get(), &st->attached_pic) >= 0 &&
            avcodec_send_packet(dec.get(), nullptr) >= 0 &&
            avcodec_receive_frame(dec.get(), frame.get()) == 0)
            return finish();
        return R::failure("cannot decode the cover picture of " + path);
    }
    // Lets the demuxer skip packets of the other streams.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (int(i) != index) fmt->streams[i]->discard = AVDISCARD_ALL;
    ff::Packet packet = ff::makePacket();
    bool draining = false;
    // Asks for a frame first and feeds a packet only when the decoder wants more. The bound counts
    // packets of the chosen stream, so one that yields no picture is given up after 2000.
    for (int packets = 0; packets < 2000;) {
        const int rc = avcodec_receive_frame(dec.get(), frame.get());
        if (rc == 0) return finish();
        // While draining there is nothing left to feed, so any answer but a frame ends the search.
        if (rc != AVERROR(EAGAIN) || draining) break;
        if (av_read_frame(fmt.get(), packet.get()) < 0) {
            // The end of the file and a read error are treated alike: the null packet makes the
            // decoder release frames it still holds.
            avcodec_send_packet(dec.get(), nullptr);
            draining = true;
            continue;
        }
        if (packet->stream_index == index) {
            // The result is not checked, so a packet that fails to decode is passed over and the
            // next one tried.
            avcodec_send_packet(dec.get(), packet.get());
            ++packets;
        }
        // Runs for packets of other streams too; each read hands over a reference that has to be
        // released.
        av_packet_unref(packet.get());
    }
    return R::failure("no picture could be decoded from " + path);
}

} // namespace

fnd::Result<Image> firstVideoFrame(const std::string& path)
{
    return firstPicture(path, false);
}
fnd::Result<Image> attachedPicture(const std::string& path)
{
    return firstPicture(path, true);
}

Image scaledToFit(const Image& image, int width, int height)
{
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return {};
    // The smaller ratio fits both sides: 400 × 200 into 100 × 100 gives 0.25 and so 100 × 50. A
    // ratio above 1 enlarges a small picture.
    const double k = std::min(double(width) / image.width, double(height) / image.height);
    Image out;
    // Very thin pictures would round to nothing: 1000 × 2 into 100 × 100 gives a height of 0.2,
    // kept at 1.
    out.width = std::max(1, int(std::lround(image.width * k)));
    out.height = std::max(1, int(std::lround(image.height * k)));
    std::unique_ptr<SwsContext, SwsDeleter> sws(
        sws_getContext(image.width, image.height, AV_PIX_FMT_RGBA, out.width, out.height,
                       AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!sws) return {};
    out.rgba.resize(size_t(out.width) * out.height * 4);
    const uint8_t* src[4] = {image.rgba.data()};
    int srcStride[4] = {image.width * 4};
    uint8_t* dst[4] = {out.rgba.data()};
    int dstStride[4] = {out.width * 4};
    sws_scale(sws.get(), src, srcStride, 0, image.height, dst, dstStride);
    return out;
}

fnd::Result<std::vector<uint8_t>> encodePng(const Image& image)
{
    using P = fnd::Result<std::vector<uint8_t>>;
    // The row copy below trusts width and height, so the pixel buffer has to match them exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != size_t(image.width) * image.height * 4)
        return P::failure("not a picture");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) return P::failure("no PNG encoder");
    ff::Codec enc(avcodec_alloc_context3(codec));
    enc->width = image.width;
    enc->height = image.height;
    enc->pix_fmt = AV_PIX_FMT_RGBA;
    // FFmpeg wants a time base to open a video encoder, even for a single picture.
    enc->time_base = AVRational{1, 25};
    if (int rc = avcodec_open2(enc.get(), codec, nullptr); rc < 0)
        return P::failure("cannot open the PNG encoder: " + ff::errorText(rc));
    ff::Frame frame = ff::makeFrame();
    frame->width = image.width;
    frame->height = image.height;
    frame->format = AV_PIX_FMT_RGBA;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return P::failure("out of memory");
    // Copied row by row because FFmpeg may pad the frame's rows for alignment, making linesize
    // larger than width × 4.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&image.rgba[size_t(y) * image.width * 4], size_t(image.width) * 4,
                    frame->data[0] + size_t(y) * frame->linesize[0]);
    ff::Packet packet = ff::makePacket();
    // The null frame ends the input, so the single receive gets the finished packet.
    if (avcodec_send_frame(enc.get(), frame.get()) < 0 ||
        avcodec_send_frame(enc.get(), nullptr) < 0 ||
        avcodec_receive_packet(enc.get(), packet.get()) < 0)
        return P::failure("cannot encode the picture");
    // Copies the bytes out, because the packet releases its data when this function returns.
    return std::vector<uint8_t>(packet->data, packet->data + packet->size);
}

fnd::Status writePng(const Image& image, const std::string& path)
{
    // Encoding finishes before any file is touched, so a failed encode leaves a file at path as it
    // was.
    auto png = encodePng(image);
    if (!png) return png.status();
    return fnd::FileManager::writeFileAtomically(path, *png);
}

} // namespace media
