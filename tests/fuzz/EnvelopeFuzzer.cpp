// The server envelope and its steps (percent coding, base64, AES). What opens, sealed again,
// opens to the same bytes.
#include "fuzz/FuzzCheck.h"

#include "Network/EnvelopeCodec.h"
#include "Network/VxServerSettings.h"

#include "foundation/Paths.h"

// Each of the three checks starts from what decoding gave, not from the input: different texts can
// decode alike, as "%41" and "A" do, so the input itself need not come back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, and sets the home before the key is asked for.
    static const std::string key = [] {
        fnd::Paths::setHome(fuzzFolder("envelope"));
        return VxServerSettings::envelopeKey();
    }();
    const std::string_view text = fuzzText(data, size);

    if (auto decoded = EnvelopeCodec::percentDecode(text)) {
        // Both sides are optionals, so a failed second decoding also breaks the check.
        auto back = EnvelopeCodec::percentDecode(EnvelopeCodec::percentEncode(*decoded));
        fuzzCheck(back == decoded, "percent coding gives back the text");
    }
    if (auto bytes = EnvelopeCodec::base64Decode(text); bytes && !bytes->empty()) {
        auto encoded = EnvelopeCodec::base64Encode(*bytes);
        fuzzCheck(encoded && EnvelopeCodec::base64Decode(*encoded) == bytes,
                  "base64 gives back the bytes");
    }
    if (auto plain = EnvelopeCodec::decrypt(text, key)) {
        const std::string p(plain->begin(), plain->end());
        auto sealed = EnvelopeCodec::encrypt(p, key);
        // Must hold before sealed is dereferenced below; fuzzCheck aborts otherwise.
        fuzzCheck(sealed.has_value(), "an opened envelope seals again");
        const std::string s(sealed->begin(), sealed->end());
        fuzzCheck(EnvelopeCodec::decrypt(s, key) == plain, "a sealed envelope opens to its text");
    }
    return 0;
}
