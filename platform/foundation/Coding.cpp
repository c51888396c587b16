/*
 * Archive values are read back as plain types, and the factories that rebuild records are kept by
 * class name. Each accessor tests the variant for the alternatives it accepts and returns nothing
 * for the rest: numbers and Booleans convert into one another, while texts, bytes, URLs and images
 * do not. The factory table is shared by all threads under one mutex.
 */
#include "foundation/Coding.h"

#include "foundation/CodingRegistry.h"

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace fnd {
namespace {

std::mutex registryMutex;
std::map<std::string, CodingFactory, std::less<>>& registry()
{
    // Created on first use, so static initializers elsewhere can register classes, and never
    // deleted, so lookups still work while statics are destroyed.
    static auto* r = new std::map<std::string, CodingFactory, std::less<>>();
    return *r;
}

// Casting a double that does not fit is undefined, so such values are pinned first: -2.7 gives -2,
// 1e300 the largest integer, NaN 0.
std::int64_t truncated(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

} // namespace

void registerCodingClass(const std::string& className, CodingFactory factory)
{
    std::lock_guard lock(registryMutex);
    registry()[className] = std::move(factory);
}

namespace detail {
CodingFactory codingFactory(std::string_view className)
{
    std::lock_guard lock(registryMutex);
    auto it = registry().find(className);
    // The factory is copied under the lock, so a later replacement does not affect the caller's
    // copy. An unknown name gives an empty function, which must be tested before it is called.
    return it == registry().end() ? CodingFactory() : it->second;
}
} // namespace detail

ArchiveValue ArchiveValue::url(std::string text)
{
    ArchiveValue a;
    a.v = UrlText{std::move(text)};
    return a;
}

ArchiveValue ArchiveValue::image(fnd::Data png)
{
    ArchiveValue a;
    a.v = ImagePng{std::move(png)};
    return a;
}

bool ArchiveValue::isNumber() const
{
    // kind() is the variant's index, so the Kind list and the variant's alternatives must stay in
    // the same order.
    const Kind k = kind();
    return k == Kind::Integer || k == Kind::Real || k == Kind::Boolean;
}

std::optional<std::int64_t> ArchiveValue::asInteger() const
{
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    if (auto p = std::get_if<double>(&v)) return truncated(*p);
    if (auto p = std::get_if<bool>(&v)) return *p ? 1 : 0;
    return std::nullopt;
}

std::optional<double> ArchiveValue::asDouble() const
{
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<bool>(&v)) return *p ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<bool> ArchiveValue::asBool() const
{
    if (auto p = std::get_if<bool>(&v)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v)) return *p != 0;
    // No cut toward zero comes first: 0.5 is true here although asInteger() gives 0 for it.
    if (auto p = std::get_if<double>(&v)) return *p != 0;
    return std::nullopt;
}

std::optional<std::string> ArchiveValue::asString() const
{
    if (auto p = std::get_if<std::string>(&v)) return *p;
    return std::nullopt;
}

std::optional<fnd::Data> ArchiveValue::asData() const
{
    if (auto p = std::get_if<fnd::Data>(&v)) return *p;
    return std::nullopt;
}

std::optional<std::string> ArchiveValue::asUrl() const
{
    if (auto p = std::get_if<UrlText>(&v)) return p->text;
    return std::nullopt;
}

std::optional<fnd::Data> ArchiveValue::asImagePNG() const
{
    if (auto p = std::get_if<ImagePng>(&v)) return p->png;
    return std::nullopt;
}

const ArchiveValue::Array* ArchiveValue::asArray() const& { return std::get_if<Array>(&v); }

std::optional<std::vector<double>> ArchiveValue::asNumbers() const
{
    const Array* a = asArray();
    if (!a) return std::nullopt;
    std::vector<double> out;
    out.reserve(a->size());
    for (const auto& e : *a) {
        // One element that is no number rejects the whole array, while an empty array gives an
        // empty vector.
        auto d = e.asDouble();
        if (!d) return std::nullopt;
        out.push_back(*d);
    }
    return out;
}

std::optional<std::vector<std::int64_t>> ArchiveValue::asIntegers() const
{
    const Array* a = asArray();
    if (!a) return std::nullopt;
    std::vector<std::int64_t> out;
    out.reserve(a->size());
    for (const auto& e : *a) {
        // Elements convert singly, so 1, 2.9 and true become 1, 2 and 1.
        auto i = e.asInteger();
        if (!i) return std::nullopt;
        out.push_back(*i);
    }
    return out;
}

} // namespace fnd
