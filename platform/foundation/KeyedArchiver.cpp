/*
 * Flattens a graph of values into one table of property-list nodes in which objects refer to each
 * other by table index. A one-shot instance walks the graph from the root; a record's encode calls
 * back into the encode methods, which write into the dictionary of the record being encoded.
 * Errors do not stop the walk: they are noted in a shared field, index 0 stands in for the failed
 * object, and the finished result is discarded at the end.
 */
#include "foundation/KeyedArchiver.h"

#include "foundation/Utf8.h"

#include <plist/plist.h>

#include <cstdlib>

namespace fnd {
namespace {

// Arrays and records share this count, which bounds the recursion through reference and encode.
constexpr int maxDepth = 200;
constexpr std::uint64_t archiveVersion = 100000;

} // namespace

KeyedArchiver::KeyedArchiver()
{
    // Attaching `objects` to `top` hands over ownership, so freeing `top` frees the table too.
    // "$null" must be added first: it takes index 0, which reference returns for a null value.
    top = plist_new_dict();
    objects = plist_new_array();
    plist_dict_set_item(top, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(top, "$version", plist_new_uint(archiveVersion));
    plist_dict_set_item(top, "$objects", objects);
    add(plist_new_string("$null"));
}

KeyedArchiver::~KeyedArchiver() { plist_free(top); }

Result<Data> KeyedArchiver::archive(const ArchiveValue& root)
{
    KeyedArchiver a;
    const std::uint64_t uid = a.reference(root);
    // Checked before "$top" is built, so a graph with any error produces no bytes.
    if (!a.error.empty()) return Result<Data>::failure("cannot archive: " + a.error);
    plist_t topDict = plist_new_dict();
    plist_dict_set_item(topDict, "root", plist_new_uid(uid));
    plist_dict_set_item(a.top, "$top", topDict);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(a.top, &bin, &length);
    if (!bin) return Result<Data>::failure("cannot archive: the property list could not be written");
    // The buffer belongs to libplist, so the bytes are copied out before it is freed.
    Data bytes(reinterpret_cast<std::uint8_t*>(bin), reinterpret_cast<std::uint8_t*>(bin) + length);
    plist_to_bin_free(bin);
    return bytes;
}

// `count` mirrors the length of the table, so the number returned is the index of the node just
// appended. Nodes must enter the table only through here, or later references would point at the
// wrong objects.
std::uint64_t KeyedArchiver::add(void* node)
{
    plist_array_append_item(objects, node);
    return count++;
}

// Describes each class once, looked up by the first name in the chain. The chain must not be
// empty, and it runs from the class itself to its ancestors, as in {"NSURL", "NSObject"}.
std::uint64_t KeyedArchiver::classReference(const std::vector<std::string>& chain)
{
    if (auto it = classes.find(chain.front()); it != classes.end()) return it->second;
    plist_t dict = plist_new_dict();
    plist_t list = plist_new_array();
    for (const auto& name : chain) plist_array_append_item(list, plist_new_string(name.c_str()));
    plist_dict_set_item(dict, "$classes", list);
    plist_dict_set_item(dict, "$classname", plist_new_string(chain.front().c_str()));
    const std::uint64_t uid = add(dict);
    classes.emplace(chain.front(), uid);
    return uid;
}

// The dictionary enters the table before its class, so it gets the lower index. It takes ownership
// of `value`, which the caller may go on filling. An array holding "a" twice as the root becomes
// index 1, its class 2 and the text 3, with elements 3 and 3.
std::uint64_t KeyedArchiver::container(const char* className, const char* key, void* value)
{
    plist_t dict = plist_new_dict();
    const std::uint64_t uid = add(dict);
    plist_dict_set_item(dict, key, static_cast<plist_t>(value));
    plist_dict_set_item(dict, "$class", plist_new_uid(classReference({className, "NSObject"})));
    return uid;
}

std::uint64_t KeyedArchiver::reference(const ArchiveValue& object)
{
    using Kind = ArchiveValue::Kind;
    switch (object.kind()) {
    case Kind::Null:
        return 0;
    case Kind::String: {
        const std::string s = *object.asString();
        if (auto it = strings.find(s); it != strings.end()) return it->second;
        // libplist would cut the text at its first invalid byte or NUL.
        if (!isStorableText(s)) {
            error = "a text is not valid UTF-8 or holds a NUL";
            return 0;
        }
        const std::uint64_t uid = add(plist_new_string(s.c_str()));
        strings.emplace(s, uid);
        return uid;
    }
    case Kind::Integer:
        // The cast keeps the bits: -1 is stored as 2^64-1, and KeyedUnarchiver casts it back to
        // -1.
        return add(plist_new_uint(static_cast<std::uint64_t>(*object.asInteger())));
    case Kind::Real:
        return add(plist_new_real(*object.asDouble()));
    case Kind::Boolean:
        return add(plist_new_bool(*object.asBool()));
    case Kind::Data: {
        const Data d = *object.asData();
        return add(plist_new_data(reinterpret_cast<const char*>(d.data()), d.size()));
    }
    case Kind::Url: {
        plist_t dict = plist_new_dict();
        const std::uint64_t uid = add(dict);
        plist_dict_set_item(dict, "NS.base", plist_new_uid(0));
        // The text goes through reference, so it is shared with an equal string elsewhere in the
        // archive. Base 0 points to "$null".
        plist_dict_set_item(dict, "NS.relative", plist_new_uid(reference(ArchiveValue(*object.asUrl()))));
        plist_dict_set_item(dict, "$class", plist_new_uid(classReference({"NSURL", "NSObject"})));
        return uid;
    }
    case Kind::Image: {
        const Data png = *object.asImagePNG();
        return container("UIImage", "UIImagePNGData",
                         plist_new_data(reinterpret_cast<const char*>(png.data()), png.size()));
    }
    case Kind::Array: {
        if (++depth > maxDepth) {
            error = "objects nested too deeply";
            --depth;
            return 0;
        }
        plist_t list = plist_new_array();
        const std::uint64_t uid = container("NSArray", "NS.objects", list);
        for (const auto& e : *object.asArray()) plist_array_append_item(list, plist_new_uid(reference(e)));
        --depth;
        return uid;
    }
    case Kind::Record: {
        const std::shared_ptr<Codable> held = object.asRecord<Codable>();
        const Codable* record = held.get();
        // Records are recognised by address: one record reached twice is stored once, while two
        // equal but separate records are stored twice. A record is listed here only once finished;
        // one met again while still in `encoding` therefore contains itself.
        if (auto it = records.find(record); it != records.end()) return it->second;
        if (encoding.count(record)) {
            error = "the record " + record->codingClassName() + " holds itself";
            return 0;
        }
        if (++depth > maxDepth) {
            error = "objects nested too deeply";
            --depth;
            return 0;
        }
        plist_t dict = plist_new_dict();
        const std::uint64_t uid = add(dict);
        encoding.insert(record);
        // Nested records replace `current`, so the outer one is put back for the keys that follow.
        void* outer = current;
        current = dict;
        record->encode(*this);
        current = outer;
        plist_dict_set_item(dict, "$class", plist_new_uid(classReference(record->codingClassChain())));
        encoding.erase(record);
        records.emplace(record, uid);
        --depth;
        return uid;
    }
    }
    return 0;
}

// Takes ownership of the node, and so must free it when there is no record to put it in.
void KeyedArchiver::set(std::string_view key, void* node)
{
    if (!current) {
        plist_free(node);
        error = "a key was encoded outside a record";
        return;
    }
    plist_dict_set_item(current, std::string(key).c_str(), node);
}

void KeyedArchiver::encodeObject(std::string_view key, const ArchiveValue& object)
{
    // Leaving the key out loses nothing, since decodeObject returns null for a missing key.
    if (object.isNull()) return;
    void* record = current; // reference() may encode nested records
    const std::uint64_t uid = reference(object);
    current = record;
    set(key, plist_new_uid(uid));
}

void KeyedArchiver::encodeInteger(std::string_view key, std::int64_t value)
{
    set(key, plist_new_uint(static_cast<std::uint64_t>(value)));
}

// Widening keeps the sign, so -5 goes through the 64-bit path and reads back as -5.
void KeyedArchiver::encodeInt32(std::string_view key, std::int32_t value) { encodeInteger(key, value); }
void KeyedArchiver::encodeInt64(std::string_view key, std::int64_t value) { encodeInteger(key, value); }
void KeyedArchiver::encodeDouble(std::string_view key, double value) { set(key, plist_new_real(value)); }
void KeyedArchiver::encodeFloat(std::string_view key, float value) { set(key, plist_new_real(value)); }
void KeyedArchiver::encodeBool(std::string_view key, bool value) { set(key, plist_new_bool(value)); }

} // namespace fnd
