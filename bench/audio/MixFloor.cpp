// The memory-speed floor of a plain mix: maps 16-bit stereo WAV files, sums them into floats
// and writes one float WAV. No engine, no checks beyond the header: what the job costs at least.
// mix-floor OUT.wav IN.wav...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Input
{
    const int16_t* samples = nullptr;
    size_t count = 0;
};

bool mapInput(const char* path, Input& in)
{
    const int fd = open(path, O_RDONLY);
    struct stat st
    {
    };
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    const auto* p = static_cast<const unsigned char*>(map);
    for (size_t at = 12; at + 8 <= size;) {
        uint32_t len;
        std::memcpy(&len, p + at + 4, 4);
        if (std::memcmp(p + at, "data", 4) == 0) {
            in.samples = reinterpret_cast<const int16_t*>(p + at + 8);
            in.count = std::min<size_t>(len, size - at - 8) / 2;
            return true;
        }
        at += 8 + len + (len & 1);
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
        if (!mapInput(argv[i], inputs[size_t(i - 2)])) return 1;
        count = std::max(count, inputs[size_t(i - 2)].count);
    }
    std::vector<float> mix(count, 0.0f);
    for (const Input& in : inputs)
        for (size_t i = 0; i < in.count; ++i)
            mix[i] += static_cast<float>(in.samples[i]) * (1.0f / 32768);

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
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    const bool ok = std::fwrite(h, 1, 44, out) == 44 &&
                    std::fwrite(mix.data(), 4, count, out) == count && std::fclose(out) == 0;
    return ok ? 0 : 1;
}
