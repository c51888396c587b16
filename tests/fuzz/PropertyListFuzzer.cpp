// Property lists (binary or XML), as user defaults, Info.plist and archives are read.
// What reads is written as a binary list that reads back to the same value.
#include "fuzz/FuzzCheck.h"

#include "foundation/PropertyList.h"

#include <cmath>

namespace {

// Equal values; a date may move by the microsecond libplist rounds it to, and NaN is NaN.
bool same(const fnd::Value& a, const fnd::Value& b)
{
    using Kind = fnd::Value::Kind;
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Kind::Date:
        return std::abs(a.asDate()->secondsSince1970 - b.asDate()->secondsSince1970) <= 2e-6;
    case Kind::Real:
        return a == b || (std::isnan(*a.asReal()) && std::isnan(*b.asReal()));
    case Kind::Array: {
        const auto &x = *a.asArray(), &y = *b.asArray();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i])) return false;
        return true;
    }
    case Kind::Dictionary: {
        const auto &x = *a.asDictionary(), &y = *b.asDictionary();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !same(i->second, j->second)) return false;
        return true;
    }
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto value = fnd::detail::valueFromPropertyList(fnd::Data(data, data + size));
    if (!value) {
        fuzzCheck(!value.message().empty(), "a refused list says why");
        return 0;
    }
    auto written = fnd::detail::binaryPropertyList(*value);
    if (!written) {
        fuzzCheck(!written.message().empty(), "a value that cannot be stored says why");
        return 0;
    }
    auto back = fnd::detail::valueFromPropertyList(*written);
    fuzzCheck(back.ok(), "a written list reads: " + back.message());
    fuzzCheck(same(*back, *value), "a written list reads back as written");
    return 0;
}
