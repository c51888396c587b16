/*
 * Converts between Value trees and property lists through libplist. Reading chooses the binary or
 * XML parser by the first eight bytes; binary input must first pass checkBinaryPlist(), and
 * toValue() then copies the parsed tree. Writing builds a libplist tree with toPlist(), where one
 * part that cannot be stored fails the whole, and then serializes it. The libplist trees and
 * buffers are released here once their content is copied.
 */
#include "foundation/PropertyList.h"

#include "foundation/Utf8.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace fnd::detail {
namespace {

// Seconds between 1970 and 2001, the epoch of property-list dates.
constexpr double epoch2001 = 978307200.0;
// The root is depth 0, so depths 0 to 64 pass and 65 is refused.
constexpr int maxValueDepth = 64;

// A leaf counts as a level too: 63 nested arrays around a number make 64 levels and pass, 64
// around a number do not.
constexpr std::uint64_t maxPlistDepth = 64;    // containers inside each other in the plist
constexpr std::uint64_t maxPlistNodes = 16u << 20; // nodes once shared references are expanded

// The bytes 01 02 give 258. Callers keep n at 8 or less and check the bounds first.
std::uint64_t readBigEndian(const std::uint8_t* p, unsigned n)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

} // namespace

// libplist recurses once per nesting level and copies shared references, so deep nesting
// overflows its stack and shared references can expand exponentially. This check is
// iterative and linear in the file.
Status checkBinaryPlist(const Data& b)
{
    const auto bad = [](const char* why) { return Status::failure(std::string("damaged property list: ") + why); };
    // Also keeps the size subtractions below from wrapping.
    if (b.size() < 8 + 32 || std::memcmp(b.data(), "bplist00", 8) != 0) {
        return Status::failure("not a binary property list");
    }
    const std::uint8_t* t = b.data() + b.size() - 32;
    const unsigned offsetSize = t[6], refSize = t[7];
    const std::uint64_t numObjects = readBigEndian(t + 8, 8);
    const std::uint64_t topObject = readBigEndian(t + 16, 8);
    const std::uint64_t tableOffset = readBigEndian(t + 24, 8);
    const std::uint64_t dataEnd = b.size() - 32;
    // A width of zero would divide by zero below, and one above 8 would not fit the 64-bit result.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return bad("bad trailer");
    if (numObjects == 0 || topObject >= numObjects) return bad("bad trailer");
    // Dividing avoids the overflow that numObjects * offsetSize could have. With 10 bytes of table
    // and 2-byte offsets, at most 5 objects pass. This also ties the size of the vectors below to
    // the file size.
    if (tableOffset < 8 || tableOffset > dataEnd || numObjects > (dataEnd - tableOffset) / offsetSize) {
        return bad("bad offset table");
    }

    // Children of object i as (first reference position, number of references).
    const auto children = [&](std::uint64_t i, std::uint64_t& first, std::uint64_t& n) -> bool {
        // Stays inside the file only for i below numObjects, so indexes are checked before this is
        // called.
        const std::uint64_t off = readBigEndian(b.data() + tableOffset + i * offsetSize, offsetSize);
        if (off < 8 || off >= tableOffset) return false;
        const std::uint8_t marker = b[off];
        const unsigned type = marker >> 4;
        n = 0;
        first = off + 1;
        // Other types are leaves here: they hold no references to follow.
        if (type != 0xA && type != 0xB && type != 0xC && type != 0xD) return true;
        std::uint64_t c = marker & 0xF;
        // A count of 15 or more follows as an integer object. AF 11 01 00 is an array of 256: 11
        // announces two bytes, 01 00 is the count, and first moves on by three.
        if (c == 0xF) {
            if (first >= tableOffset) return false;
            const std::uint8_t im = b[first];
            if ((im >> 4) != 0x1 || (im & 0xF) > 3) return false;
            const unsigned len = 1u << (im & 0xF);
            if (first + 1 + len > tableOffset) return false;
            c = readBigEndian(b.data() + first + 1, len);
            first += 1 + len;
        }
        // A dictionary stores all key references, then all value references, so 3 entries take 6.
        const std::uint64_t refs = type == 0xD ? c * 2 : c;
        // The first test refuses a count so large that doubling it wrapped; the second keeps the
        // references in front of the offset table.
        if (c > tableOffset || refs > (tableOffset - first) / refSize) return false;
        n = refs;
        return true;
    };

    // Whether object i is a UTF-16 text holding a NUL: libplist aborts on such a key (an ASCII
    // one it cuts at the NUL).
    const auto utf16HoldsNul = [&](std::uint64_t i) -> bool {
        // Malformed texts answer false, which means only that no NUL was found; a bad offset is
        // still refused when the walk enters the child.
        const std::uint64_t off =
            readBigEndian(b.data() + tableOffset + i * offsetSize, offsetSize);
        if (off < 8 || off >= tableOffset || (b[off] >> 4) != 0x6) return false;
        std::uint64_t units = b[off] & 0xF, start = off + 1;
        if (units == 0xF) {
            if (start >= tableOffset || (b[start] >> 4) != 0x1 || (b[start] & 0xF) > 3)
                return false;
            const unsigned len = 1u << (b[start] & 0xF);
            if (start + 1 + len > tableOffset) return false;
            units = readBigEndian(b.data() + start + 1, len);
            start += 1 + len;
        }
        if (units > (tableOffset - start) / 2) return false;
        // Steps by whole units: 01 00 00 41 holds two zero bytes side by side but no NUL, as they
        // belong to different units.
        for (std::uint64_t k = 0; k < units; ++k) {
            if (b[start + 2 * k] == 0 && b[start + 2 * k + 1] == 0) return true;
        }
        return false;
    };

    // Depth-first walk with its own stack. A done object keeps its depth and node count, so a
    // shared one is walked once and its totals are added again for each reference.
    std::vector<std::uint8_t> colour(numObjects, 0); // 0 new, 1 on the path, 2 done
    std::vector<std::uint64_t> depth(numObjects, 0), nodes(numObjects, 0);
    struct Frame
    {
        // next is the index of the reference to follow next; the first `keys` references are
        // dictionary keys.
        std::uint64_t object, first, n, next, keys;
    };
    std::vector<Frame> path;
    const auto enter = [&](std::uint64_t i) -> bool {
        Frame f{i, 0, 0, 0, 0};
        if (!children(i, f.first, f.n)) return false;
        // children() has just accepted this offset, so b[off] is within the file.
        const std::uint64_t off =
            readBigEndian(b.data() + tableOffset + i * offsetSize, offsetSize);
        if ((b[off] >> 4) == 0xD) f.keys = f.n / 2;
        colour[i] = 1;
        depth[i] = 1;
        nodes[i] = 1;
        path.push_back(f);
        return true;
    };
    if (!enter(topObject)) return bad("bad object");
    while (!path.empty()) {
        // enter() may reallocate path, so f must not be used after that call.
        Frame& f = path.back();
        if (f.next == f.n) {
            colour[f.object] = 2;
            const std::uint64_t done = f.object;
            path.pop_back();
            if (!path.empty()) {
                const std::uint64_t parent = path.back().object;
                depth[parent] = std::max(depth[parent], depth[done] + 1);
                // Capping at one above the limit rules out overflow and still shows that the limit
                // was passed.
                nodes[parent] = std::min(nodes[parent] + nodes[done], maxPlistNodes + 1);
                if (depth[parent] > maxPlistDepth) return bad("nested too deeply");
                if (nodes[parent] > maxPlistNodes) return bad("too many objects");
            }
            continue;
        }
        const std::uint64_t child = readBigEndian(b.data() + f.first + f.next * refSize, refSize);
        ++f.next;
        if (child >= numObjects) return bad("reference out of range");
        // next has already moved on, hence <=: with 3 keys, the values 1 to 3 are keys.
        if (f.next <= f.keys && utf16HoldsNul(child)) return bad("a key holds a NUL");
        // The child is still on the path, so following it would never end.
        if (colour[child] == 1) return bad("an object contains itself");
        if (colour[child] == 2) {
            const std::uint64_t parent = f.object;
            // A shared child is not entered again, so path.size() misses its levels and the stored
            // depth has to count. For nodes, arrays that each hold the next one twice double the
            // total: 24 levels make 16777215 and pass, 25 are refused.
            depth[parent] = std::max(depth[parent], depth[child] + 1);
            nodes[parent] = std::min(nodes[parent] + nodes[child], maxPlistNodes + 1);
            if (depth[parent] > maxPlistDepth) return bad("nested too deeply");
            if (nodes[parent] > maxPlistNodes) return bad("too many objects");
            continue;
        }
        if (path.size() >= maxPlistDepth) return bad("nested too deeply");
        if (!enter(child)) return bad("bad object");
    }
    return Status::success();
}

namespace {

// On false, out may be partly filled and the caller must drop it. The depth limit also bounds the
// recursion.
bool toValue(plist_t node, Value& out, int depth)
{
    if (depth > maxValueDepth) return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = Value(b != 0);
        return true;
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        out = Value(static_cast<std::int64_t>(u));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = Value(d);
        return true;
    }
    case PLIST_STRING: {
        std::uint64_t len = 0;
        // The pointer belongs to the node, so the text is copied and not freed.
        const char* p = plist_get_string_ptr(node, &len);
        out = Value(p ? storableTextOf(std::string_view(p, len)) : std::string());
        return true;
    }
    case PLIST_DATA: {
        std::uint64_t len = 0;
        const char* p = plist_get_data_ptr(node, &len);
        out = Value(p ? Data(p, p + len) : Data());
        return true;
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist cuts the seconds toward zero and gives the fraction without its sign.
        const double fraction = std::abs(double(usec)) / 1e6;
        out = Value(Timestamp{(sec < 0 ? sec - fraction : sec + fraction) + epoch2001});
        return true;
    }
    case PLIST_ARRAY: {
        Value::Array a;
        const std::uint32_t n = plist_array_get_size(node);
        a.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (!toValue(plist_array_get_item(node, i), a[i], depth + 1)) return false;
        }
        out = Value(std::move(a));
        return true;
    }
    case PLIST_DICT: {
        Value::Dictionary d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // A null item ends the walk. The iterator and each key are the caller's to free, on the
        // failing way out too.
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                free(key);
                break;
            }
            Value v;
            const bool ok = toValue(item, v, depth + 1);
            // A later entry replaces an earlier one whose key converts to the same text.
            if (ok) d[key ? utf8OrLatin1(key) : std::string()] = std::move(v);
            free(key);
            if (!ok) {
                free(it);
                return false;
            }
        }
        free(it);
        out = Value(std::move(d));
        return true;
    }
    // Refuses node types without a Value counterpart, such as the UIDs of keyed archives.
    default:
        return false;
    }
}

// The caller owns the returned node. Null means that some part cannot be stored, and it travels up
// so that nothing is dropped silently.
plist_t toPlist(const Value& v, int depth)
{
    if (depth > maxValueDepth) return nullptr;
    switch (v.kind()) {
    case Value::Kind::Null:
        // Property lists have no null, so an empty value inside an array or dictionary fails the
        // whole conversion.
        return nullptr;
    case Value::Kind::Boolean:
        return plist_new_bool(*v.asBool());
    case Value::Kind::Integer:
        // The cast keeps the bits: -1 is passed as 2^64 - 1, and the cast in toValue() turns that
        // back into -1.
        return plist_new_uint(static_cast<std::uint64_t>(*v.asInteger()));
    case Value::Kind::Real:
        return plist_new_real(*v.asReal());
    case Value::Kind::String:
        // libplist would cut the text at its first invalid byte or NUL.
        if (!isStorableText(*v.asString())) return nullptr;
        return plist_new_string(v.asString()->c_str());
    case Value::Kind::Data: {
        const Data d = *v.asData();
        return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Kind::Date: {
        // libplist takes whole seconds since 2001 in 32 bits (1933 to 2069) and adds the
        // microseconds, of either sign.
        const double s = v.asDate()->secondsSince1970 - epoch2001;
        // 10.25 seconds after the epoch become 10 and 250000 microseconds; 1.5 seconds before it
        // become -1 and -500000.
        const double whole = std::trunc(s);
        // Written as a negation so that NaN, for which every comparison is false, is refused too.
        // The cast below would be undefined outside this range.
        if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
              whole <= std::numeric_limits<std::int32_t>::max())) {
            return nullptr;
        }
        return plist_new_date(static_cast<std::int32_t>(whole),
                              static_cast<std::int32_t>(std::lround((s - whole) * 1e6)));
    }
    case Value::Kind::Array: {
        plist_t a = plist_new_array();
        for (const Value& e : *v.asArray()) {
            plist_t n = toPlist(e, depth + 1);
            if (!n) {
                // Frees the elements appended so far as well, since the array owns them.
                plist_free(a);
                return nullptr;
            }
            plist_array_append_item(a, n);
        }
        return a;
    }
    case Value::Kind::Dictionary: {
        plist_t d = plist_new_dict();
        for (const auto& [key, e] : *v.asDictionary()) {
            // The key is tested first, so a bad one leaves no child node to free. It is passed as
            // a C string, which would end at a NUL.
            plist_t n = isStorableText(key) ? toPlist(e, depth + 1) : nullptr;
            if (!n) {
                plist_free(d);
                return nullptr;
            }
            plist_dict_set_item(d, key.c_str(), n);
        }
        return d;
    }
    }
    return nullptr;
}

} // namespace

Result<Value> valueFromPropertyList(const Data& bytes)
{
    // libplist takes 32-bit lengths, and the cast below would cut a larger size.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return Result<Value>::failure("property list too large");
    plist_t root = nullptr;
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // Input without the binary header is tried as XML. Empty input reaches no parser, leaves root
    // null and is reported as damaged.
    if (bytes.size() >= 8 && std::memcmp(p, "bplist00", 8) == 0) {
        if (Status s = checkBinaryPlist(bytes); !s) return Result<Value>::failure(s.message());
        plist_from_bin(p, n, &root);
    } else if (n > 0) {
        plist_from_xml(p, n, &root);
    }
    if (!root) return Result<Value>::failure("damaged property list");
    Result<Value> out{Value()};
    const bool ok = toValue(root, *out, 0);
    // Freed before the result is tested, so both outcomes release the tree.
    plist_free(root);
    if (!ok) return Result<Value>::failure("damaged property list: unsupported or too deeply nested value");
    return out;
}

Result<Data> binaryPropertyList(const Value& value)
{
    plist_t root = toPlist(value, 0);
    if (!root)
        return Result<Data>::failure(
            "a value cannot be stored: it holds an empty value, a text that is not "
            "UTF-8 or holds a NUL, a date outside the years 1933 to 2069, or is nested too deeply");
    char* bin = nullptr;
    std::uint32_t len = 0;
    plist_to_bin(root, &bin, &len);
    plist_free(root);
    if (!bin) return Result<Data>::failure("the property list could not be written");
    // Copied first, because the buffer belongs to libplist and is released on the next line.
    Data d(bin, bin + len);
    plist_to_bin_free(bin);
    return d;
}

} // namespace fnd::detail
