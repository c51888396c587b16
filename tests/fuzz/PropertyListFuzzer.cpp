// Property lists (binary or XML), as user defaults, Info.plist and archives are read.
// What reads is written as a binary list that reads back to the same list.
#include "fuzz/FuzzCheck.h"

#include "foundation/PropertyList.h"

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
    auto again = fnd::detail::binaryPropertyList(*back);
    fuzzCheck(again.ok() && *again == *written, "a written list reads back as written");
    return 0;
}
