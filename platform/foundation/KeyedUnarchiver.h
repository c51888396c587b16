#pragma once

#include "foundation/Coding.h"
#include "foundation/Result.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

// Reads keyed archives written by KeyedArchiver or by the platform's NSKeyedArchiver.
// Archives are outside input: size, nesting depth and references are checked, cycles and
// classes outside the allow-list are refused, and every fault is an error, never a crash.
class KeyedUnarchiver
{
public:
    // Decodes the archive's root object. Records must be of a registered class named in
    // `allowedClasses`; texts, numbers, bytes, URLs, images and arrays are always allowed.
    static Result<ArchiveValue> unarchive(const Data& bytes, const std::vector<std::string>& allowedClasses);

    // For a record's factory: the keys of the record being decoded.
    bool containsValue(std::string_view key) const;
    // The object under the key; an inline scalar comes back as a number. Null when missing.
    ArchiveValue decodeObject(std::string_view key);
    // Scalars: 0 or false when the key is missing or holds no number.
    std::int64_t decodeInteger(std::string_view key);
    std::int32_t decodeInt32(std::string_view key);
    std::int64_t decodeInt64(std::string_view key);
    double decodeDouble(std::string_view key);
    float decodeFloat(std::string_view key);
    bool decodeBool(std::string_view key);
    // Marks the whole archive as damaged; unarchive() then fails with this message.
    void fail(std::string message);

    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

private:
    KeyedUnarchiver() = default;
    ArchiveValue object(std::uint64_t uid);
    ArchiveValue objectFrom(void* node);
    ArchiveValue decodeDictionaryObject(void* node);
    void* member(std::string_view key) const;
    std::optional<double> number(std::string_view key);

    void* root = nullptr;
    std::vector<void*> objects; // the object table, indexed by UID
    std::uint64_t count = 0;
    void* current = nullptr;
    int depth = 0;
    std::string error;
    std::set<std::string, std::less<>> allowed;
    std::vector<std::uint8_t> state; // per object: 0 unread, 1 being read, 2 read
    std::vector<ArchiveValue> cache;
};

} // namespace fnd
