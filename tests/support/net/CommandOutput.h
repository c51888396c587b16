#pragma once

#include <cstdio>
#include <string>

// The standard output of a shell command line built by the test itself (fixed programs and
// hex or path arguments), such as the openssl command that gives known answers.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}
