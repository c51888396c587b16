// Keyed archives as the app reads its library and projects: every record class allowed.
// What reads is written again, and that archive reads back to the same archive.
#include "fuzz/FuzzCheck.h"

#include "Model/ModelCoding.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerModelCodingClasses(), true);
    (void)registered;
    const auto& classes = modelCodingClassNames();
    auto read = fnd::KeyedUnarchiver::unarchive(fnd::Data(data, data + size), classes);
    if (!read) {
        fuzzCheck(!read.message().empty(), "a refused archive says why");
        return 0;
    }
    auto written = fnd::KeyedArchiver::archive(*read);
    fuzzCheck(written.ok(), "what was read is written again: " + written.message());
    auto back = fnd::KeyedUnarchiver::unarchive(*written, classes);
    fuzzCheck(back.ok(), "a written archive reads: " + back.message());
    auto again = fnd::KeyedArchiver::archive(*back);
    fuzzCheck(again.ok() && *again == *written, "a written archive reads back as written");
    return 0;
}
