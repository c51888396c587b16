#pragma once

#include "foundation/Value.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fnd {

class KeyedArchiver;
class KeyedUnarchiver;

// A record that keyed archives hold: it names its class and writes its fields by key.
// Reading is done by a factory registered under the class name (registerCodingClass).
class Codable
{
public:
    virtual ~Codable() = default;
    virtual std::string codingClassName() const = 0;
    // The class and its ancestors, most derived first, as stored in "$classes".
    virtual std::vector<std::string> codingClassChain() const { return {codingClassName(), "NSObject"}; }
    virtual void encode(KeyedArchiver& coder) const = 0;
};

// An object inside a keyed archive: a text, a number (integer, real or Boolean), bytes, a URL,
// an image, an array of objects, or a record. Null stands for no object.
//
// Images are stored as PNG bytes: an object of class "UIImage" whose key "UIImagePNGData"
// holds the bytes. An image object without that key reads as null. Decoding or encoding
// pixels is the caller's business.
class ArchiveValue
{
public:
    enum class Kind
    {
        Null,
        String,
        Integer,
        Real,
        Boolean,
        Data,
        Url,
        Image,
        Array,
        Record,
    };
    using Array = std::vector<ArchiveValue>;

    ArchiveValue() = default;
    ArchiveValue(std::nullptr_t) {}
    ArchiveValue(std::string s) : v(std::move(s)) {}
    ArchiveValue(std::string_view s) : v(std::string(s)) {}
    ArchiveValue(const char* s) : v(std::string(s)) {}
    ArchiveValue(bool b) : v(b) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    ArchiveValue(I i) : v(static_cast<std::int64_t>(i))
    {
    }
    ArchiveValue(double d) : v(d) {}
    ArchiveValue(float f) : v(static_cast<double>(f)) {}
    ArchiveValue(fnd::Data d) : v(std::move(d)) {}
    ArchiveValue(Array a) : v(std::move(a)) {}
    template <std::derived_from<Codable> T>
    ArchiveValue(std::shared_ptr<T> record)
    {
        if (record) v = std::shared_ptr<Codable>(std::move(record));
    }
    // An absent optional is no object.
    template <typename X>
    ArchiveValue(const std::optional<X>& o)
    {
        if (o) *this = ArchiveValue(*o);
    }
    // Any vector whose elements make archive values (records, numbers, texts, nested vectors).
    template <typename X>
        requires(!std::same_as<X, ArchiveValue> && !std::same_as<X, std::uint8_t> &&
                 std::constructible_from<ArchiveValue, const X&>)
    ArchiveValue(const std::vector<X>& xs)
    {
        Array a;
        a.reserve(xs.size());
        for (const auto& x : xs) a.emplace_back(x);
        v = std::move(a);
    }

    static ArchiveValue url(std::string text);
    static ArchiveValue image(fnd::Data png);

    Kind kind() const { return static_cast<Kind>(v.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const;

    // Any number, converted as a number object converts (a real is cut toward zero).
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    std::optional<bool> asBool() const;
    std::optional<std::string> asString() const;
    std::optional<fnd::Data> asData() const;
    std::optional<std::string> asUrl() const;
    std::optional<fnd::Data> asImagePNG() const;
    // Points into this value: keep the value while using it.
    const Array* asArray() const&;
    const Array* asArray() && = delete;

    template <typename T>
    std::shared_ptr<T> asRecord() const
    {
        const auto* p = std::get_if<std::shared_ptr<Codable>>(&v);
        return p ? std::dynamic_pointer_cast<T>(*p) : nullptr;
    }
    // The array's records when every element is a T; nothing otherwise.
    template <typename T>
    std::optional<std::vector<std::shared_ptr<T>>> asRecords() const
    {
        const Array* a = asArray();
        if (!a) return std::nullopt;
        std::vector<std::shared_ptr<T>> out;
        out.reserve(a->size());
        for (const auto& e : *a) {
            auto r = e.asRecord<T>();
            if (!r) return std::nullopt;
            out.push_back(std::move(r));
        }
        return out;
    }
    // An array of arrays of T records (tracks of clips, for example).
    template <typename T>
    std::optional<std::vector<std::vector<std::shared_ptr<T>>>> asRecordArrays() const
    {
        const Array* a = asArray();
        if (!a) return std::nullopt;
        std::vector<std::vector<std::shared_ptr<T>>> out;
        out.reserve(a->size());
        for (const auto& e : *a) {
            auto inner = e.asRecords<T>();
            if (!inner) return std::nullopt;
            out.push_back(std::move(*inner));
        }
        return out;
    }
    // The array's numbers when every element is a number; nothing otherwise.
    std::optional<std::vector<double>> asNumbers() const;
    std::optional<std::vector<std::int64_t>> asIntegers() const;

private:
    struct UrlText
    {
        std::string text;
    };
    struct ImagePng
    {
        fnd::Data png;
    };
    std::variant<std::monostate, std::string, std::int64_t, double, bool, fnd::Data, UrlText, ImagePng,
                 Array, std::shared_ptr<Codable>>
        v;
};

// Makes a record of a class from its archived keys; nullptr when the keys cannot make one.
using CodingFactory = std::function<std::shared_ptr<Codable>(KeyedUnarchiver&)>;

// Registers (or replaces) the factory of a record class. Any thread.
void registerCodingClass(const std::string& className, CodingFactory factory);

} // namespace fnd
