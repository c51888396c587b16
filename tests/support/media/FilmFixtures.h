#pragma once

// Short films made at test time with the ffmpeg program: 64 × 48 at 25 frames a second, a
// white 16 × 12 marker in the top-left corner, every frame grey at level 5 × its number.

#include "support/media/MediaFixtures.h"

#include <cstdint>
#include <string>

namespace fixtures {

inline const char* kNumberedPicture =
    "color=c=black:s=64x48:r=25:d=2,format=rgb24,geq=r='N*5':g='N*5':b='N*5',"
    "drawbox=x=0:y=0:w=16:h=12:color=white:t=fill";

// 2 s of numbered frames (a keyframe every 12) with a 440 Hz stereo sine in AAC of
// `soundSeconds` (none at 0).
inline bool numberedFilm(const std::string& path, double soundSeconds = 2)
{
    const bool withSound = soundSeconds > 0;
    std::vector<std::string> args = {"-f", "lavfi", "-i", kNumberedPicture};
    if (withSound)
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=44100:duration=" +
                                     std::to_string(soundSeconds)});
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12"});
    if (withSound) args.insert(args.end(), {"-ac", "2", "-c:a", "aac"});
    args.push_back(path);
    return ffmpeg(args);
}

// The numbered film with a rotation of 90 in its display matrix (copied, so the stored
// picture is unchanged).
inline bool rotatedFilm(const std::string& path)
{
    const std::string plain = path + ".plain.mp4";
    const bool ok = numberedFilm(plain) &&
                    ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", path});
    std::remove(plain.c_str());
    return ok;
}

// The numbered picture as VP8 in WebM, without sound.
inline bool webmFilm(const std::string& path)
{
    return ffmpeg({"-f", "lavfi", "-i", kNumberedPicture, "-c:v", "libvpx", "-b:v", "1M", path});
}

// 2 s of black with frame 25 white, and silence with one click (10 samples at 0.9) at 1.00 s,
// as 16-bit PCM at 44.1 kHz stereo.
inline bool clickFilm(const std::string& path)
{
    return ffmpeg({"-f", "lavfi", "-i",
                   "color=c=black:s=64x48:r=25:d=2,format=rgb24,"
                   "geq=r='255*eq(N,25)':g='255*eq(N,25)':b='255*eq(N,25)'",
                   "-f", "lavfi", "-i", "aevalsrc='0.9*between(n,44100,44109)':s=44100:d=2", "-ac",
                   "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", path});
}

// The grey level of a BGRA pixel.
inline int greyAt(const uint8_t* bgra, int stride, int x, int y)
{
    const uint8_t* p = bgra + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
    return (p[0] + p[1] + p[2]) / 3;
}

} // namespace fixtures
