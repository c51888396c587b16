#pragma once

#include "foundation/Coding.h"
#include "foundation/Result.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace fnd {

// Writes keyed archives: binary property lists in the NSKeyedArchiver layout ("$archiver",
// "$version", "$top" with "root", "$objects" starting with "$null"; objects referenced by UID;
// records as dictionaries with a "$class" reference to {"$classname", "$classes"}).
// Scalars encoded with encodeInteger and friends stay inline in the record; objects go to
// "$objects" and the same record or text is stored once.
class KeyedArchiver
{
public:
    // The whole archive of `root`. Fails when a record holds itself, directly or deeper.
    static Result<Data> archive(const ArchiveValue& root);

    // For Codable::encode. A null object writes nothing under the key.
    void encodeObject(std::string_view key, const ArchiveValue& object);
    void encodeInteger(std::string_view key, std::int64_t value);
    void encodeInt32(std::string_view key, std::int32_t value);
    void encodeInt64(std::string_view key, std::int64_t value);
    void encodeDouble(std::string_view key, double value);
    void encodeFloat(std::string_view key, float value);
    void encodeBool(std::string_view key, bool value);

    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

private:
    KeyedArchiver();
    std::uint64_t add(void* node);
    std::uint64_t reference(const ArchiveValue& object);
    std::uint64_t classReference(const std::vector<std::string>& chain);
    std::uint64_t container(const char* className, const char* key, void* value);
    void set(std::string_view key, void* node);

    void* objects = nullptr; // plist array, owned by `top`
    void* top = nullptr;
    void* current = nullptr; // the record being encoded
    std::uint64_t count = 0;
    int depth = 0;
    std::string error;
    std::map<std::string, std::uint64_t, std::less<>> strings;
    std::map<std::string, std::uint64_t, std::less<>> classes;
    std::map<const Codable*, std::uint64_t> records;
    std::set<const Codable*> encoding;
};

} // namespace fnd
