#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

// While it lives, the process has no file descriptor left: every open fails with EMFILE, as
// it does for a program that holds too many files. The limit is lowered first, so only a few
// descriptors are taken.
class NoFileDescriptors
{
public:
    NoFileDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            held.push_back(fd);
    }
    ~NoFileDescriptors()
    {
        for (int fd : held)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    NoFileDescriptors(const NoFileDescriptors&) = delete;
    NoFileDescriptors& operator=(const NoFileDescriptors&) = delete;

private:
    rlimit saved{};
    std::vector<int> held;
};
