#pragma once

#include "Model/VxImage.h"
#include "foundation/Coding.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Registers the factories of every archived record class. Safe to call often, from any thread.
void registerModelCodingClasses();

// The class names every archive of the app may hold.
const std::vector<std::string>& modelCodingClassNames();

// Reading helpers shared by the records' decoders. A missing key gives the record's
// construction default where the text says "Or"; texts of another kind read as missing.
namespace coding {

inline std::string textOrEmpty(fnd::KeyedUnarchiver& coder, std::string_view key)
{
    return coder.decodeObject(key).asString().value_or(std::string());
}

inline std::optional<std::string> textOrNone(fnd::KeyedUnarchiver& coder, std::string_view key)
{
    return coder.decodeObject(key).asString();
}

inline int64_t integerOr(fnd::KeyedUnarchiver& coder, std::string_view key, int64_t fallback)
{
    return coder.containsValue(key) ? coder.decodeInteger(key) : fallback;
}

inline double doubleOr(fnd::KeyedUnarchiver& coder, std::string_view key, double fallback)
{
    return coder.containsValue(key) ? coder.decodeDouble(key) : fallback;
}

inline float floatOr(fnd::KeyedUnarchiver& coder, std::string_view key, float fallback)
{
    return coder.containsValue(key) ? coder.decodeFloat(key) : fallback;
}

// A number object as a double, or 0 when missing or of another kind.
inline double numberOrZero(fnd::KeyedUnarchiver& coder, std::string_view key)
{
    return coder.decodeObject(key).asDouble().value_or(0);
}

// PNG bytes are archived as an image; a named resource picture is not written (the readers
// fall back to their standard picture).
inline fnd::ArchiveValue imageObject(const std::shared_ptr<VxImage>& image)
{
    if (!image || image->data.empty()) return {};
    return fnd::ArchiveValue::image(image->data);
}

inline std::shared_ptr<VxImage> imageOr(fnd::KeyedUnarchiver& coder, std::string_view key,
                                        const char* fallbackName)
{
    if (auto png = coder.decodeObject(key).asImagePNG()) return VxImage::withData(*png);
    return VxImage::named(fallbackName);
}

} // namespace coding
