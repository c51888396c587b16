// The memory-speed floor of a plain mix: reads 16-bit stereo WAV files in blocks that stay in
// the cache, sums every input into one float block and writes each block once into a float
// WAV. No engine, no checks beyond the header: what the job costs at least.
// mix-floor OUT.wav IN.wav...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 8192; // samples per block: 16 KiB of each input, 32 KiB of output

struct Input
{
    int fd = -1;
    off_t at = 0;     // where the samples start
    size_t count = 0; // samples
};

bool readAll(int fd, void* to, size_t bytes, off_t at)
{
    auto* p = static_cast<unsigned char*>(to);
    while (bytes > 0) {
        const ssize_t n = pread(fd, p, bytes, at);
        if (n <= 0) return false;
        p += n;
        at += n;
        bytes -= size_t(n);
    }
    return true;
}

bool openInput(const char* path, Input& in)
{
    in.fd = open(path, O_RDONLY);
    if (in.fd < 0) return false;
    posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const off_t size = lseek(in.fd, 0, SEEK_END);
    for (off_t at = 12; at + 8 <= size;) {
        unsigned char chunk[8];
        if (!readAll(in.fd, chunk, 8, at)) return false;
        uint32_t len;
        std::memcpy(&len, chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            in.at = at + 8;
            in.count = size_t(std::min<off_t>(len, size - in.at)) / 2;
            return true;
        }
        at += 8 + off_t(len) + (len & 1);
    }
    return false;
}

void put32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mix-floor OUT.wav IN.wav...\n");
        return 2;
    }
    std::vector<Input> inputs(static_cast<size_t>(argc - 2));
    size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        if (!openInput(argv[i], inputs[size_t(i - 2)])) return 1;
        count = std::max(count, inputs[size_t(i - 2)].count);
    }

    unsigned char h[44] = {};
    const uint32_t bytes = static_cast<uint32_t>(count * 4);
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    const uint16_t fmt[4] = {3, 2, 0, 0}; // float, 2 channels
    std::memcpy(h + 20, fmt, 4);
    put32(h + 24, 44100);
    put32(h + 28, 44100 * 8);
    const uint16_t align[2] = {8, 32};
    std::memcpy(h + 32, align, 4);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, bytes);
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || write(out, h, 44) != 44) return 1;

    alignas(64) static int16_t in[kBlock];
    alignas(64) static float mix[kBlock];
    for (size_t from = 0; from < count; from += kBlock) {
        const size_t n = std::min(kBlock, count - from);
        std::fill_n(mix, n, 0.0f);
        for (const Input& input : inputs) {
            if (from >= input.count) continue;
            const size_t m = std::min(n, input.count - from);
            if (!readAll(input.fd, in, m * 2, input.at + off_t(from * 2))) return 1;
            for (size_t i = 0; i < m; ++i)
                mix[i] += float(in[i]) * (1.0f / 32768);
        }
        if (write(out, mix, n * 4) != ssize_t(n * 4)) return 1;
    }
    return close(out) == 0 ? 0 : 1;
}
