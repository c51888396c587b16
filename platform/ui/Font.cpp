/*
 * Maps platform font names onto installed families and measures the result through Pango.
 * Font::named splits a name into family and style, picks the weight and stores a family or a
 * comma-separated fallback list, which pangoDescription later hands to Pango. Line height and
 * ascent come from metrics cached per family, weight and slant and multiplied by the point size.
 * Both the list of installed families and the metrics are built on first use and kept while the
 * process runs, so a font installed later is not noticed.
 */
#include "ui/Font.h"
#include "ui/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace ui {

namespace {

const char* const cjkFamily = "Noto Sans CJK SC";
// The heavy display face stands in for the app's own title fonts.
const char* const displayFamily = "DejaVu Sans";
// The humanist sans with an oblique face that stands in for Trebuchet.
const char* const trebuchetFamily = "DejaVu Sans";

struct WeightName
{
    std::string_view suffix;
    FontWeight weight;
};

// Compared with the whole lower-cased style, so "Medium" matches but "BoldItalic" matches nothing
// and leaves the weight Regular.
const WeightName weightNames[] = {
    {"ultralight", FontWeight::UltraLight}, {"thin", FontWeight::UltraLight},
    {"light", FontWeight::Light},           {"regular", FontWeight::Regular},
    {"roman", FontWeight::Regular},         {"medium", FontWeight::Medium},
    {"semibold", FontWeight::Semibold},     {"demibold", FontWeight::Semibold},
    {"boldmt", FontWeight::Bold},           {"bold", FontWeight::Bold},
    {"heavy", FontWeight::Heavy},           {"black", FontWeight::Black},
};

std::string lower(std::string_view s)
{
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII names can have as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Installed families, lower-cased, and whether each has an italic or oblique face.
const std::map<std::string, bool>& installedFamilies()
{
    // The initialiser runs once, on the first call. Keys are lower-cased, so lookups have to
    // lower-case the name too.
    static const std::map<std::string, bool> families = [] {
        std::map<std::string, bool> out;
        PangoFontFamily** list = nullptr;
        int count = 0;
        pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
        for (int i = 0; i < count; ++i) {
            bool slanted = false;
            PangoFontFace** faces = nullptr;
            int faceCount = 0;
            pango_font_family_list_faces(list[i], &faces, &faceCount);
            for (int j = 0; j < faceCount; ++j) {
                // Pango also lists slanted faces it would only synthesise.
                if (pango_font_face_is_synthesized(faces[j])) continue;
                PangoFontDescription* d = pango_font_face_describe(faces[j]);
                // One real slanted face is enough to mark the whole family.
                slanted = slanted || pango_font_description_get_style(d) != PANGO_STYLE_NORMAL;
                pango_font_description_free(d);
            }
            // Only the array is freed; the faces in it, like the families in the outer list,
            // belong to Pango.
            g_free(faces);
            out[lower(pango_font_family_get_name(list[i]))] = slanted;
        }
        g_free(list);
        return out;
    }();
    return families;
}

bool isInstalled(std::string_view family)
{
    return installedFamilies().count(lower(family)) > 0;
}

// Lower-cases and drops spaces, so "Trebuchet MS" and "TrebuchetMS" compare equal. The name tests
// below expect this form.
std::string compact(std::string_view family)
{
    std::string fam = lower(family);
    fam.erase(std::remove(fam.begin(), fam.end(), ' '), fam.end());
    return fam;
}

bool isSystemName(const std::string& fam)
{
    // An empty family counts as the system font, which covers both "" and a bare style such as
    // "-Bold".
    return fam.starts_with("pingfang") || fam.starts_with(".sfui") || fam == "system" ||
           fam.starts_with("sfpro") || fam.starts_with("heiti") || fam.empty();
}

bool isDisplayName(const std::string& fam)
{
    return fam == "youshebiaotihei" || fam == "vxyoushebiaotihei_font";
}

bool isTrebuchetName(const std::string& fam)
{
    return fam == "trebuchetms" || fam == "trebuchet";
}

} // namespace

bool Font::hasMapping(std::string_view name)
{
    // Without a hyphen rfind returns npos, and substr then takes the whole name.
    const std::string fam = compact(name.substr(0, name.rfind('-')));
    if (isSystemName(fam)) return true;
    if (isDisplayName(fam)) return isInstalled(displayFamily);
    if (isTrebuchetName(fam) && isInstalled(trebuchetFamily)) return true;
    return isInstalled(name.substr(0, name.rfind('-')));
}

std::optional<Font> Font::italicVariant() const
{
    // The family may be a fallback list: "DejaVu Sans,Noto Sans CJK SC" is looked up as "dejavu
    // sans".
    const std::string first = lower(familyName.substr(0, familyName.find(',')));
    auto it = installedFamilies().find(first);
    if (it == installedFamilies().end() || !it->second) return std::nullopt;
    Font f = *this;
    f.italic = true;
    return f;
}

Font Font::named(std::string_view name, double size)
{
    Font f;
    f.pointSize = size;
    std::string_view family = name, style;
    // Splits at the last hyphen, so a family name may contain hyphens itself. Without one the
    // style stays empty and the weight Regular.
    if (auto dash = name.rfind('-'); dash != std::string_view::npos) {
        family = name.substr(0, dash);
        style = name.substr(dash + 1);
    }
    std::string key = lower(style);
    for (auto& w : weightNames)
        if (key == w.suffix) {
            f.fontWeight = w.weight;
            break;
        }
    const std::string fam = compact(family);
    if (isSystemName(fam)) {
        f.familyName = cjkFamily;
    } else if (isDisplayName(fam)) {
        // Falling back to the system font also drops the parsed weight, giving Regular. With the
        // display family present the weight is Heavy whatever the style said.
        if (!isInstalled(displayFamily)) return system(size);
        f.familyName = std::string(displayFamily) + "," + cjkFamily;
        f.fontWeight = FontWeight::Heavy;
    } else if (isTrebuchetName(fam) && !isInstalled(family) && isInstalled(trebuchetFamily)) {
        f.familyName = std::string(trebuchetFamily) + "," + cjkFamily;
    } else {
        // Nearest installed face for the Latin letters, the CJK family for the rest.
        f.familyName = std::string(family) + "," + cjkFamily;
    }
    return f;
}

Font Font::system(double size, FontWeight weight)
{
    Font f;
    f.pointSize = size;
    f.fontWeight = weight;
    return f;
}

Font Font::withSize(double size) const
{
    Font f = *this;
    f.pointSize = size;
    return f;
}

// The caller owns the returned description. Its size is absolute, in Pango units of 1/1024 pixel:
// 17 points at scale 2 become 34 pixels, or 34816 units, independent of the screen resolution.
PangoFontDescription* Font::pangoDescription(double scale) const
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, familyName.c_str());
    // The cast works because FontWeight uses the same numeric scale as PangoWeight, so values
    // added to the enum must stay on it.
    pango_font_description_set_weight(d, PangoWeight(int(fontWeight)));
    if (italic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
    pango_font_description_set_absolute_size(d, pointSize * scale * PANGO_SCALE);
    return d;
}

namespace {

// Both values are per point of font size, and ascent is the distance from the top of the line to
// its baseline.
struct Metrics
{
    double ascent = 0, height = 0;
};

Metrics metricsOf(const Font& font)
{
    static std::map<std::tuple<std::string, int, bool>, Metrics> cache;
    // Measured at a fixed size and scaled: metrics are linear in the size.
    auto key = std::make_tuple(font.family(), int(font.weight()), font.isItalic());
    auto it = cache.find(key);
    if (it == cache.end()) {
        PangoLayout* layout = makeTextLayout(nullptr, "Ag", TextStyle{font.withSize(100)});
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        Metrics m{pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE) / 100,
                  logical.height / double(PANGO_SCALE) / 100};
        pango_layout_iter_free(iter);
        g_object_unref(layout);
        it = cache.emplace(key, m).first;
    }
    return it->second;
}

} // namespace

double Font::lineHeight() const
{
    return metricsOf(*this).height * pointSize;
}

double Font::ascent() const
{
    return metricsOf(*this).ascent * pointSize;
}

} // namespace ui
