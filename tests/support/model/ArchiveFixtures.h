#pragma once

#include "Model/ModelCoding.h"
#include "foundation/Coding.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// A record that archives under another class's name with only the keys a test gives it,
// as an older or foreign writer would.
class PartialRecord : public fnd::Codable
{
public:
    PartialRecord(std::string className, std::function<void(fnd::KeyedArchiver&)> keys)
        : className(std::move(className)), keys(std::move(keys))
    {
    }
    std::string codingClassName() const override { return className; }
    void encode(fnd::KeyedArchiver& coder) const override { keys(coder); }

private:
    std::string className;
    std::function<void(fnd::KeyedArchiver&)> keys;
};

// Archives `root` and reads it back as the app reads its archives.
inline fnd::ArchiveValue roundTrip(const fnd::ArchiveValue& root)
{
    registerModelCodingClasses();
    auto bytes = fnd::KeyedArchiver::archive(root);
    if (!bytes) return {};
    auto back = fnd::KeyedUnarchiver::unarchive(*bytes, modelCodingClassNames());
    return back ? *back : fnd::ArchiveValue();
}

template <typename T>
std::shared_ptr<T> decodePartial(const std::string& className,
                                 std::function<void(fnd::KeyedArchiver&)> keys)
{
    return roundTrip(std::make_shared<PartialRecord>(className, std::move(keys))).asRecord<T>();
}

// Runs a Python snippet on a file; its standard output, trimmed.
inline std::string runPython(const std::string& script, const std::string& file)
{
    const std::string command = "python3 -c '" + script + "' '" + file + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}
