#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fnd {

using Data = std::vector<std::uint8_t>;

// A point in wall-clock time: seconds since 1 January 1970, with fraction.
struct Timestamp
{
    double secondsSince1970 = 0;
    bool operator==(const Timestamp&) const = default;
};

// A property-list value. Kinds stay distinct: the integer 1, the real 1.0, the Boolean true
// and the text "1" are four different values.
class Value
{
public:
    enum class Kind
    {
        Null,
        Boolean,
        Integer,
        Real,
        String,
        Data,
        Date,
        Array,
        Dictionary,
    };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value, std::less<>>;

    Value() = default;
    Value(bool b) : v(b) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    Value(I i) : v(static_cast<std::int64_t>(i))
    {
    }
    Value(double d) : v(d) {}
    Value(float f) : v(static_cast<double>(f)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(std::string_view s) : v(std::string(s)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(fnd::Data d) : v(std::move(d)) {}
    Value(Timestamp t) : v(t) {}
    Value(Array a) : v(std::move(a)) {}
    Value(Dictionary d) : v(std::move(d)) {}

    Kind kind() const { return static_cast<Kind>(v.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // Each gives the value only when it is of that exact kind.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asReal() const;
    // An integer or a real, as a double (never a Boolean).
    std::optional<double> asNumber() const;
    std::optional<std::string> asString() const;
    std::optional<fnd::Data> asData() const;
    std::optional<Timestamp> asDate() const;
    // These point into this value: keep the value while using them.
    const Array* asArray() const&;
    Array* asArray() &;
    const Array* asArray() && = delete;
    const Dictionary* asDictionary() const&;
    Dictionary* asDictionary() &;
    const Dictionary* asDictionary() && = delete;

    // The member of a dictionary, or nullptr (also when this is no dictionary).
    const Value* find(std::string_view key) const&;
    const Value* find(std::string_view key) && = delete;

    bool operator==(const Value& other) const { return v == other.v; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, fnd::Data, Timestamp,
                 Array, Dictionary>
        v;
};

} // namespace fnd
