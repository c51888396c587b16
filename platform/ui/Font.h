#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;

namespace ui {

enum class FontWeight { UltraLight = 200, Light = 300, Regular = 400, Medium = 500,
                        Semibold = 600, Bold = 700, Heavy = 800, Black = 900 };

// A font by family, weight, slant and size in points. Names of the platform
// ("PingFangSC-Medium", "Helvetica-Bold") map onto installed families through fontconfig:
// PingFang and the system font become Noto Sans CJK SC at the matching weight, the display
// faces "YouSheBiaoTiHei" and "VxYouSheBiaoTiHei_font" a heavy DejaVu Sans (the system font at
// the same size when that family is missing), others their nearest match.
class Font
{
public:
    Font() = default;
    static Font named(std::string_view name, double size);
    // Whether `name` maps onto an installed family (the platform's own names always do).
    static bool hasMapping(std::string_view name);
    static Font system(double size, FontWeight weight = FontWeight::Regular);
    static Font boldSystem(double size) { return system(size, FontWeight::Bold); }

    // The same font slanted, when its first family has an italic or oblique face installed.
    std::optional<Font> italicVariant() const;
    bool isItalic() const { return italic; }
    const std::string& family() const { return familyName; }
    FontWeight weight() const { return fontWeight; }
    double size() const { return pointSize; }
    Font withSize(double size) const;
    bool operator==(const Font&) const = default;

    // Line height in points (ascent + descent of the installed face).
    double lineHeight() const;
    double ascent() const;

    // A new Pango description with an absolute size of size * scale pixels; caller frees it.
    PangoFontDescription* pangoDescription(double scale = 1) const;

private:
    std::string familyName = "Noto Sans CJK SC";
    FontWeight fontWeight = FontWeight::Regular;
    double pointSize = 17;
    bool italic = false;
};

} // namespace ui
