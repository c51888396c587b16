#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace media {

// A bounded byte queue between one writer (a network stream) and one reader (a decoder), on
// any two threads. The writer offers whole chunks; the reader waits for bytes, the end of
// input or an abort. Not seekable.
class BytePipe
{
public:
    explicit BytePipe(std::size_t capacity = 256 * 1024);

    // --- writer
    // Takes the whole chunk when it fits (a chunk larger than the capacity fits an empty
    // pipe); false when it does not fit yet or the pipe is closed. After a refusal `onSpace`
    // runs once, on the reader's thread, when the pipe is half empty again.
    bool offer(std::string_view chunk);
    void setOnSpace(std::function<void()> callback);
    // The input is complete; the reader drains what is held, then sees the end.
    void finish();
    // The input broke off; the reader sees the end with the reason.
    void fail(std::string reason);

    // --- reader
    // Waits until bytes arrive and copies up to `size` of them; 0 at the end of input or after
    // abort(). While it waits on an empty open pipe, `whileDry` runs about every 10 ms.
    std::size_t read(std::uint8_t* out, std::size_t size, const std::function<void()>& whileDry);
    // Any thread: wakes the reader and the writer; everything afterwards reads as the end.
    void abort();

    bool aborted() const;
    // Why the input ended early; empty after finish() or while it runs.
    std::string failure() const;
    std::size_t buffered() const;

private:
    const std::size_t capacity;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<char> bytes;
    bool ended = false;
    bool stopped = false;
    bool writerRefused = false;
    std::string reason;
    std::function<void()> onSpace;
};

} // namespace media
