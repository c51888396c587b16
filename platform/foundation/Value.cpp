/*
 * Reads a variant by the kind it holds, giving an empty result on a mismatch; asNumber() alone
 * converts, from integer to real. Scalars, text and bytes come back as copies, whereas arrays and
 * dictionaries come back as pointers into the value, which must outlive them and keep its kind.
 */
#include "foundation/Value.h"

namespace fnd {

std::optional<bool> Value::asBool() const
{
    if (auto p = std::get_if<bool>(&v)) return *p;
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const
{
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    return std::nullopt;
}

std::optional<double> Value::asReal() const
{
    if (auto p = std::get_if<double>(&v)) return *p;
    return std::nullopt;
}

std::optional<double> Value::asNumber() const
{
    // Integers beyond 2^53 in magnitude may lose their lowest digits here.
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    return asReal();
}

std::optional<std::string> Value::asString() const
{
    if (auto p = std::get_if<std::string>(&v)) return *p;
    return std::nullopt;
}

std::optional<fnd::Data> Value::asData() const
{
    if (auto p = std::get_if<fnd::Data>(&v)) return *p;
    return std::nullopt;
}

std::optional<Timestamp> Value::asDate() const
{
    if (auto p = std::get_if<Timestamp>(&v)) return *p;
    return std::nullopt;
}

const Value::Array* Value::asArray() const& { return std::get_if<Array>(&v); }
Value::Array* Value::asArray() & { return std::get_if<Array>(&v); }
const Value::Dictionary* Value::asDictionary() const& { return std::get_if<Dictionary>(&v); }
Value::Dictionary* Value::asDictionary() & { return std::get_if<Dictionary>(&v); }

// Gives null both for a missing key and for a value that is no dictionary. The pointer is good
// only while that entry exists.
const Value* Value::find(std::string_view key) const&
{
    const Dictionary* d = asDictionary();
    if (!d) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

} // namespace fnd
