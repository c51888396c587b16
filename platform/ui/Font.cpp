#include "ui/Font.h"
#include "ui/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace ui {

namespace {

const char* const cjkFamily = "Noto Sans CJK SC";

struct WeightName
{
    std::string_view suffix;
    FontWeight weight;
};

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
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

} // namespace

Font Font::named(std::string_view name, double size)
{
    Font f;
    f.pointSize = size;
    std::string_view family = name, style;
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
    std::string fam = lower(family);
    fam.erase(std::remove(fam.begin(), fam.end(), ' '), fam.end());
    if (fam.starts_with("pingfang") || fam.starts_with(".sfui") || fam == "system" ||
        fam.starts_with("sfpro") || fam.starts_with("heiti") || fam.empty()) {
        f.familyName = cjkFamily;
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

PangoFontDescription* Font::pangoDescription(double scale) const
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, familyName.c_str());
    pango_font_description_set_weight(d, PangoWeight(int(fontWeight)));
    pango_font_description_set_absolute_size(d, pointSize * scale * PANGO_SCALE);
    return d;
}

namespace {

struct Metrics
{
    double ascent = 0, height = 0;
};

Metrics metricsOf(const Font& font)
{
    static std::map<std::pair<std::string, int>, Metrics> cache;
    // Measured at a fixed size and scaled: metrics are linear in the size.
    auto key = std::make_pair(font.family(), int(font.weight()));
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
