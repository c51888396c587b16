/*
 * Reads a keyed archive back into values, following references from the root and decoding an
 * object when it is first reached. The property-list tree stays owned by the instance while raw
 * pointers into it serve as the object table. Decoding is recursive: a record's factory calls back
 * into the decode methods, which read from the current record and may lead to further objects. The
 * first error is kept, later lookups of objects return null, and the caller gets that error
 * instead of a value.
 */
#include "foundation/KeyedUnarchiver.h"

#include "foundation/CodingRegistry.h"
#include "foundation/PropertyList.h"
#include "foundation/Utf8.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fnd {
namespace {

// Texts and numbers count as a level too, since the depth is raised for each object being decoded.
// The limit keeps a deeply nested archive from exhausting the stack.
constexpr int maxObjectDepth = 100;            // records and arrays inside each other
// The elements of a plist array in one pass (indexing one by one walks the list each time).
std::vector<void*> items(plist_t array)
{
    std::vector<void*> out;
    out.reserve(plist_array_get_size(array));
    plist_array_iter it = nullptr;
    plist_array_new_iter(array, &it);
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, it, &item);
        if (!item) break;
        out.push_back(item);
    }
    // libplist allocates the iterator and leaves it to the caller to free. The nodes collected
    // still belong to the tree.
    free(it);
    return out;
}

// Accepts a null node, so the result of a dictionary lookup can be passed without a check of its
// own.
bool isString(plist_t node, const char* text)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING) return false;
    std::uint64_t len = 0;
    const char* p = plist_get_string_ptr(node, &len);
    return p && std::string_view(p, len) == text;
}

std::string stringOf(plist_t node)
{
    std::uint64_t len = 0;
    const char* p = plist_get_string_ptr(node, &len);
    return p ? storableTextOf(std::string_view(p, len)) : std::string();
}

Data dataOf(plist_t node)
{
    std::uint64_t len = 0;
    const char* p = plist_get_data_ptr(node, &len);
    return p ? Data(reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + len) : Data();
}

// Leaves `uid` untouched when the node is missing or of another type; callers must look at the
// result first.
bool uidOf(plist_t node, std::uint64_t& uid)
{
    if (!node || plist_get_node_type(node) != PLIST_UID) return false;
    plist_get_uid_val(node, &uid);
    return true;
}

// A scalar stored inline: integer (signed, as the format stores it), real or Boolean.
ArchiveValue scalar(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // Restores the sign: 2^64-1 becomes -1.
        return ArchiveValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return ArchiveValue(d);
    }
    case PLIST_BOOLEAN: {
        std::uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return ArchiveValue(v != 0);
    }
    default:
        // Other types read as null, so a text placed directly under a key, rather than referenced,
        // is not returned.
        return {};
    }
}

} // namespace

KeyedUnarchiver::~KeyedUnarchiver()
{
    // `objects` and `current` point into this tree, so it may be freed only when decoding is over.
    if (root) plist_free(root);
}

Result<ArchiveValue> KeyedUnarchiver::unarchive(const Data& bytes, const std::vector<std::string>& allowedClasses)
{
    // plist_from_bin takes a 32-bit length; a larger size would be cut by the cast below.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Result<ArchiveValue>::failure("cannot read archive: too large");
    }
    // Runs before libplist sees the bytes, so input that this check rejects is never parsed.
    if (Status s = detail::checkBinaryPlist(bytes); !s) return Result<ArchiveValue>::failure("cannot read archive: " + s.message());

    KeyedUnarchiver u;
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root) return Result<ArchiveValue>::failure("cannot read archive: damaged property list");
    // From here the destructor frees the tree, whichever return is taken.
    u.root = root;
    const auto fault = [](const char* why) { return Result<ArchiveValue>::failure(std::string("cannot read archive: ") + why); };
    if (plist_get_node_type(root) != PLIST_DICT) return fault("the root is not a dictionary");
    if (!isString(plist_dict_get_item(root, "$archiver"), "NSKeyedArchiver")) return fault("not a keyed archive");
    plist_t objs = plist_dict_get_item(root, "$objects");
    plist_t top = plist_dict_get_item(root, "$top");
    if (!objs || plist_get_node_type(objs) != PLIST_ARRAY) return fault("no object table");
    if (!top || plist_get_node_type(top) != PLIST_DICT) return fault("no top object");
    std::uint64_t rootUid = 0;
    if (!uidOf(plist_dict_get_item(top, "root"), rootUid)) return fault("no root object");

    u.objects = items(objs);
    u.count = u.objects.size();
    // One state per object: 0 not reached, 1 being decoded, 2 decoded and held in `cache`.
    u.state.assign(u.count, 0);
    u.cache.resize(u.count);
    u.allowed.insert(allowedClasses.begin(), allowedClasses.end());
    ArchiveValue value = u.object(rootUid);
    if (!u.error.empty()) return Result<ArchiveValue>::failure("cannot read archive: " + u.error);
    return value;
}

// Keeps the first message, which is closest to the cause. An empty message is replaced, because an
// empty `error` means success throughout the class.
void KeyedUnarchiver::fail(std::string message)
{
    if (error.empty()) error = message.empty() ? "a record could not be decoded" : std::move(message);
}

// Returns the cached value on later visits, so a record referenced from two places is decoded
// once. State 1 on entry means a cycle: if object 5 is an array that lists 5, the second visit
// fails instead of recursing forever. The range check must come first, as `uid` comes straight
// from the archive and indexes three tables.
ArchiveValue KeyedUnarchiver::object(std::uint64_t uid)
{
    if (!error.empty()) return {};
    if (uid >= count) {
        fail("reference " + std::to_string(uid) + " out of range");
        return {};
    }
    if (state[uid] == 2) return cache[uid];
    if (state[uid] == 1) {
        fail("object " + std::to_string(uid) + " refers to itself");
        return {};
    }
    if (depth >= maxObjectDepth) {
        fail("objects nested too deeply");
        return {};
    }
    state[uid] = 1;
    ++depth;
    plist_t node = objects[uid];
    // "$null" means null only at index 0; the same text elsewhere in the table is an ordinary
    // string.
    ArchiveValue value = (uid == 0 && isString(node, "$null")) ? ArchiveValue() : objectFrom(node);
    --depth;
    state[uid] = 2;
    cache[uid] = value;
    return value;
}

ArchiveValue KeyedUnarchiver::objectFrom(void* node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_STRING:
        return ArchiveValue(stringOf(node));
    case PLIST_DATA:
        return ArchiveValue(dataOf(node));
    case PLIST_UINT:
    case PLIST_REAL:
    case PLIST_BOOLEAN:
        return scalar(node);
    case PLIST_DICT:
        return decodeDictionaryObject(node);
    default:
        fail("unexpected object in the object table");
        return {};
    }
}

// Picks the decoding by class name. The Foundation classes handled first need no entry in the
// allowed list; other names must be both allowed by the caller and registered.
ArchiveValue KeyedUnarchiver::decodeDictionaryObject(void* node)
{
    std::uint64_t classUid = 0;
    if (!uidOf(plist_dict_get_item(node, "$class"), classUid) || classUid >= count) {
        fail("an object has no class");
        return {};
    }
    // The class description is read straight from the table, not through object(), which would
    // reject it for having no "$class" of its own.
    plist_t cls = objects[classUid];
    plist_t nameNode = cls && plist_get_node_type(cls) == PLIST_DICT ? plist_dict_get_item(cls, "$classname") : nullptr;
    if (!nameNode || plist_get_node_type(nameNode) != PLIST_STRING) {
        fail("an object has no class name");
        return {};
    }
    const std::string name = stringOf(nameNode);
    // A value of the wrong type is treated like a missing one.
    const auto field = [&](const char* key, plist_type type) -> plist_t {
        plist_t v = plist_dict_get_item(node, key);
        return v && plist_get_node_type(v) == type ? v : nullptr;
    };
    const auto referenced = [&](const char* key) -> ArchiveValue {
        std::uint64_t uid = 0;
        if (!uidOf(plist_dict_get_item(node, key), uid)) return {};
        return object(uid);
    };

    if (name == "NSArray" || name == "NSMutableArray") {
        plist_t list = field("NS.objects", PLIST_ARRAY);
        if (!list) {
            fail("an array has no elements list");
            return {};
        }
        const std::vector<void*> elements = items(list);
        ArchiveValue::Array values;
        values.reserve(elements.size());
        for (void* element : elements) {
            std::uint64_t uid = 0;
            if (!uidOf(element, uid)) {
                fail("an array element is not a reference");
                return {};
            }
            values.push_back(object(uid));
            // Stops at the first bad element instead of running through the rest of a long list.
            if (!error.empty()) return {};
        }
        return ArchiveValue(std::move(values));
    }
    // KeyedArchiver stores texts and data as bare nodes; this dictionary form, and the one for
    // data below, is accepted in reading only.
    if (name == "NSString" || name == "NSMutableString") {
        if (plist_t s = field("NS.string", PLIST_STRING)) return ArchiveValue(stringOf(s));
        fail("a text object has no text");
        return {};
    }
    if (name == "NSData" || name == "NSMutableData") {
        if (plist_t d = field("NS.data", PLIST_DATA)) return ArchiveValue(dataOf(d));
        fail("a data object has no bytes");
        return {};
    }
    if (name == "NSURL") {
        const ArchiveValue base = referenced("NS.base");
        const ArchiveValue relative = referenced("NS.relative");
        const std::optional<std::string> rel = relative.asString();
        if (!rel) {
            fail("a URL has no text");
            return {};
        }
        // A colon marks the relative part as a full URL that stands alone. Otherwise the two are
        // joined as plain text: base "a:b/" and relative "c" give "a:b/c", and a "../" would not
        // be resolved.
        if (const auto b = base.asUrl(); b && rel->find(':') == std::string::npos) {
            return ArchiveValue::url(*b + *rel);
        }
        return ArchiveValue::url(*rel);
    }
    if (name == "UIImage") {
        // An image stored some other way reads as no image; the rest of the archive stays good.
        if (plist_t d = field("UIImagePNGData", PLIST_DATA)) return ArchiveValue::image(dataOf(d));
        return {};
    }

    // Tested before the registry is asked, so a name in the archive cannot bring in a registered
    // class that this caller did not expect.
    if (!allowed.count(name)) {
        fail("class " + name + " is not allowed here");
        return {};
    }
    CodingFactory factory = detail::codingFactory(name);
    if (!factory) {
        fail("unknown class " + name);
        return {};
    }
    // The factory reads its keys from `current`. Nested records change it, so the outer node is
    // restored afterwards, also when the factory threw.
    void* outer = current;
    current = node;
    std::shared_ptr<Codable> record;
    try {
        record = factory(*this);
    } catch (const std::exception& e) {
        fail("a " + name + " could not be decoded: " + e.what());
    }
    current = outer;
    // A factory may return a record although something inside it failed to decode; such a record
    // is dropped. This test precedes the one for null so that the inner cause is the one reported.
    if (!error.empty()) return {};
    if (!record) {
        fail("a " + name + " could not be decoded");
        return {};
    }
    return ArchiveValue(std::move(record));
}

void* KeyedUnarchiver::member(std::string_view key) const
{
    if (!current) return nullptr;
    return plist_dict_get_item(current, std::string(key).c_str());
}

// Tells a missing key from a stored zero or false, which the scalar methods below cannot do. A key
// that refers to "$null" counts as present.
bool KeyedUnarchiver::containsValue(std::string_view key) const { return member(key) != nullptr; }

ArchiveValue KeyedUnarchiver::decodeObject(std::string_view key)
{
    plist_t v = member(key);
    if (!v) return {};
    std::uint64_t uid = 0;
    // A number may sit directly under the key or be a reference into the object table; both are
    // read alike, so the scalar methods accept either form.
    if (uidOf(v, uid)) return object(uid);
    return scalar(v);
}

std::optional<double> KeyedUnarchiver::number(std::string_view key)
{
    return decodeObject(key).asDouble();
}

std::int64_t KeyedUnarchiver::decodeInteger(std::string_view key)
{
    return decodeObject(key).asInteger().value_or(0);
}

std::int32_t KeyedUnarchiver::decodeInt32(std::string_view key)
{
    const std::int64_t v = decodeInteger(key);
    // Out-of-range values stop at the nearest limit instead of wrapping: 3000000000 reads as
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int64_t KeyedUnarchiver::decodeInt64(std::string_view key) { return decodeInteger(key); }
// This and the methods beside it fall back to zero or false when the key is missing or holds no
// usable value, without recording an error.
double KeyedUnarchiver::decodeDouble(std::string_view key) { return number(key).value_or(0); }
float KeyedUnarchiver::decodeFloat(std::string_view key) { return static_cast<float>(number(key).value_or(0)); }
bool KeyedUnarchiver::decodeBool(std::string_view key) { return decodeObject(key).asBool().value_or(false); }

} // namespace fnd
