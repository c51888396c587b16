/*
 * Reads the app's sources as plain text, collects the string literals used as picture names and
 * loads each one, so that a misspelt name fails here with the place that asks for it. appSources()
 * strips the comments, nameTakers() learns which functions take a picture's name, and askedNames()
 * combines that with assignments and table rows. There is no C++ parser behind it: the scan goes
 * by brackets, regular expressions and the wording of identifiers, so a new way of naming pictures
 * may need a new rule. The other tests compare the shapes of loaded pictures through inkMask().
 */
#include "ui/Image.h"

#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The pictures the app names in its sources: each loads, and an on/off control's two pictures
// tell its states apart.

namespace fs = std::filesystem;

namespace {

bool isIdent(char c)
{
    // The character functions are undefined for negative values, which a plain char can have for
    // bytes above 127, hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Index after the string or character literal that starts at i.
size_t skipLiteral(const std::string& t, size_t i)
{
    // In a raw string backslashes escape nothing, so the end is found by its delimiter: for
    // R"re(ab)re" the text between the quote and the parenthesis is re, and the search is for
    // )re". An unclosed literal runs to the end of the text.
    if (t[i] == '"' && i > 0 && t[i - 1] == 'R') { // R"delimiter(...)delimiter"
        const std::string close = ")" + t.substr(i + 1, t.find('(', i) - i - 1) + "\"";
        const size_t end = t.find(close, i);
        return end == std::string::npos ? t.size() : end + close.size();
    }
    const char quote = t[i];
    // A backslash also skips the character after it, so an escaped quote does not end the literal.
    for (++i; i < t.size() && t[i] != quote; ++i)
        if (t[i] == '\\') ++i;
    // The index can pass the end when the literal is unclosed or ends in a backslash, so it is
    // clamped.
    return std::min(i + 1, t.size());
}

// The source without its comments (literals kept whole).
std::string withoutComments(const std::string& t)
{
    std::string out;
    for (size_t i = 0; i < t.size();) {
        // A single quote after an identifier character is a digit separator, as in 1'000, and does
        // not start a literal. Literals are copied whole so that "//" inside a string is not taken
        // for a comment.
        if (t[i] == '"' || (t[i] == '\'' && (i == 0 || !isIdent(t[i - 1])))) {
            const size_t end = skipLiteral(t, i);
            out.append(t, i, end - i);
            i = end;
        } else if (t.compare(i, 2, "//") == 0) {
            // Stops on the line break and not after it, so the break is still copied and the lines
            // stay apart.
            i = t.find('\n', i);
            if (i == std::string::npos) break;
        } else if (t.compare(i, 2, "/*") == 0) {
            // For an unclosed comment find() gives npos; the minimum then picks size - 2, and
            // adding 2 lands exactly on the end.
            i = std::min(t.find("*/", i), t.size() - 2) + 2;
            // The space keeps the words on both sides of the comment from joining into one
            // identifier.
            out += ' ';
        } else {
            out += t[i++];
        }
    }
    return out;
}

// Index of the bracket that closes the one at open (or the end).
size_t closing(const std::string& t, size_t open)
{
    // All three bracket kinds share one counter, and text[open] itself raises it to 1. Brackets
    // inside literals are jumped over.
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"' || c == '\'') {
            // One less than the end, because the loop's own increment follows.
            i = skipLiteral(t, i) - 1;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) return i;
        }
    }
    return t.size();
}

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The comma-separated parts of a bracket's inside, at its own depth.
std::vector<std::string> topLevelParts(const std::string& inside)
{
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (size_t i = 0; i < inside.size(); ++i) {
        const char c = inside[i];
        // Copied whole, so a comma or bracket in a string splits nothing: the inside of f("a,b",
        // c) gives "a,b" and c.
        if (c == '"' || c == '\'') {
            const size_t end = skipLiteral(inside, i);
            current.append(inside, i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(trimmed(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part has no comma after it. A blank rest adds nothing, so empty brackets give no
    // parts and a trailing comma gives no extra one.
    if (!trimmed(current).empty()) parts.push_back(trimmed(current));
    return parts;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A variable, member, parameter or field that holds a picture's name.
bool namesAPicture(const std::string& identifier)
{
    // The word may stand anywhere, but the ending can rule it out: selectedIcon and imageName
    // count, while iconView and imagePath do not, since they hold a view and a path.
    static const std::regex word("image|icon|img|picture");
    static const std::regex other("(type|url|path|size|view|btn|button|data|frame|rect|width|"
                                  "height|count|index|label|layer|color|colour|offset|mode)$");
    const std::string s = lower(identifier);
    return std::regex_search(s, word) && !std::regex_search(s, other);
}

// The re delimiter is needed because the pattern contains a parenthesis followed by a quote, which
// would end an undelimited raw string. The one group captures the name without its quotes.
const std::string nameLiteral = R"re("([A-Za-z][A-Za-z0-9_]*)")re";

// The picture names of an expression made only of names: "a", c ? "a" : "b", {"a", "b"},
// std::string("a"). Anything else (a name built at run time, a call) gives none.
std::vector<std::string> namesOf(const std::string& expression)
{
    static const std::regex one(nameLiteral);
    // The condition may contain neither a quote nor a question mark, so nested choices and string
    // comparisons do not match. For on ? "a" : "b" the groups are a and b.
    static const std::regex choice(R"re([^"?]*\?\s*)re" + nameLiteral + R"re(\s*:\s*)re" +
                                   nameLiteral);
    static const std::regex list(
        R"re(\{\s*"[A-Za-z][A-Za-z0-9_]*"(\s*,\s*"[A-Za-z][A-Za-z0-9_]*")*\s*,?\s*\})re");
    static const std::regex wrapped(R"re(std::string\(\s*)re" + nameLiteral + R"re(\s*\))re");
    const std::string e = trimmed(expression);
    // An expression without a quote cannot hold a name, so the regular expressions are spared.
    if (e.empty() || e.find('"') == std::string::npos) return {};
    std::smatch m;
    if (std::regex_match(e, m, one) || std::regex_match(e, m, wrapped)) return {m[1]};
    if (std::regex_match(e, m, choice)) return {m[1], m[2]};
    std::vector<std::string> out;
    // A repeated group keeps just its last match, so the whole list is checked first and the names
    // are then picked out one at a time.
    if (std::regex_match(e, list))
        for (std::sregex_iterator it(e.begin(), e.end(), one), end; it != end; ++it)
            out.push_back((*it)[1]);
    return out;
}

// The name a parameter declaration declares ("const char* image" -> "image",
// "void (T::*action)()" -> "action"); empty for what is not a declaration.
std::string declaredName(const std::string& part)
{
    // At least one space, star or ampersand must stand between type and name. A lone argument such
    // as image therefore does not match, which is how calls are told from declarations.
    static const std::regex plain(
        R"((?:const\s+)?[\w:]+(?:<.*>)?[\s*&]+(?:const\s+)?[*&]?\s*(\w+)(?:\[\w*\])?(?:\s*=.*)?)");
    static const std::regex pointer(R"([\w:]+\s*\(\s*[\w:]*\*\s*(\w+)\)\s*\(.*\))");
    std::smatch m;
    if (part.empty() || part[0] == '"') return {};
    if (std::regex_match(part, m, plain) || std::regex_match(part, m, pointer)) return m[1];
    return {};
}

// A source file's path, used in failure messages and as a key, and its text with the comments
// already removed.
struct Source
{
    std::string path;
    std::string text;
};

std::vector<Source> appSources()
{
    std::vector<Source> out;
    for (const auto& [path, text] : test::sourceFiles({"app"}))
        out.push_back({path, withoutComments(text)});
    return out;
}

// Each name with the first place that asks for it.
using Asked = std::map<std::string, std::string>;

// Functions and lambdas that take a picture's name, with the positions of those parameters
// (by file, and under "" for any file).
std::map<std::pair<std::string, std::string>, std::set<size_t>>
nameTakers(const std::vector<Source>& sources)
{
    // What may follow the closing parenthesis of a declaration. A call statement also ends in a
    // semicolon, so this is a first sieve, and declaredName() has to accept every argument as
    // well.
    static const std::regex declEnd(R"(^\s*(const\b|->|\{|;|override|noexcept|mutable))");
    std::map<std::pair<std::string, std::string>, std::set<size_t>> takers;
    for (const auto& src : sources) {
        const std::string& t = src.text;
        // Each opening parenthesis is tried as the start of a parameter list, and the name is then
        // read backwards from it.
        for (size_t open = t.find('('); open != std::string::npos; open = t.find('(', open + 1)) {
            // name( or name = [captures](
            size_t end = open;
            while (end > 0 && t[end - 1] == ' ')
                --end;
            // A lambda: for setIcon = [this](const char* icon) this steps back over the captures,
            // counting nested brackets, then over the equals sign, and ends up behind setIcon.
            if (end > 0 && t[end - 1] == ']') {
                size_t depth = 0, i = end;
                while (i > 0) {
                    --i;
                    if (t[i] == ']') ++depth;
                    if (t[i] == '[' && --depth == 0) break;
                }
                end = i;
                while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == '='))
                    --end;
            }
            size_t begin = end;
            while (begin > 0 && isIdent(t[begin - 1]))
                --begin;
            // No name in front, as with a parenthesised expression.
            if (begin == end) continue;
            const std::string fn = t.substr(begin, end - begin);
            const size_t close = closing(t, open);
            if (close + 1 >= t.size() || !std::regex_search(t.substr(close + 1, 30), declEnd))
                continue;
            const auto parts = topLevelParts(t.substr(open + 1, close - open - 1));
            std::set<size_t> positions;
            // One part that does not read as a declaration discards the whole list, and so does an
            // empty one.
            bool declaration = !parts.empty();
            for (size_t k = 0; k < parts.size() && declaration; ++k) {
                const std::string name = declaredName(parts[k]);
                declaration = !name.empty();
                // A parameter counts by its own name, or by ending in "name" when the function's
                // name speaks of a picture: setIcon(const std::string& name) takes one at position
                // 0.
                if (namesAPicture(name) || (namesAPicture(fn) && lower(name).ends_with("name")))
                    positions.insert(k);
            }
            if (!declaration || positions.empty()) continue;
            // The entry under the file's path keeps its own functions exact; the one under ""
            // merges the positions of all functions of that name and serves callers in other
            // files.
            takers[{src.path, fn}].insert(positions.begin(), positions.end());
            takers[{"", fn}].insert(positions.begin(), positions.end());
        }
    }
    return takers;
}

// Fields of a struct that hold picture names, by position; empty when none does.
std::vector<size_t> pictureFields(const std::string& structName, const std::string& body,
                                  size_t& fieldCount)
{
    // The last group takes the rest of the statement, line breaks included, which a dot would not
    // match.
    static const std::regex declaration(R"((?:const\s+)?[\w:]+(?:<.*?>)?[\s*&]+([\s\S]*))");
    static const std::regex declarator(R"(^\s*[*&]?\s*(\w+))");
    static const std::regex notPicture("title|name|text|key", std::regex::icase);
    std::vector<std::string> fields;
    std::istringstream statements(body);
    for (std::string st; std::getline(statements, st, ';');) {
        st = trimmed(st);
        std::smatch m;
        // A parenthesis before any equals sign marks a function, not a field. One in an
        // initializer is allowed.
        if (st.empty() || st.substr(0, st.find('=')).find('(') != std::string::npos ||
            !std::regex_match(st, m, declaration))
            continue;
        // One statement can declare several fields: const char *icon, *title; gives icon and
        // title.
        std::istringstream names(m[1].str());
        for (std::string d; std::getline(names, d, ',');) {
            std::smatch n;
            if (std::regex_search(d, n, declarator)) fields.push_back(n[1]);
        }
    }
    // Counts all fields, not just the picture ones, because the caller recognises a table row by
    // its number of values.
    fieldCount = fields.size();
    std::vector<size_t> out;
    // In a struct whose own name speaks of pictures each field counts, except those whose name
    // contains title, name, text or key.
    for (size_t k = 0; k < fields.size(); ++k)
        if (namesAPicture(fields[k]) ||
            (namesAPicture(structName) && !std::regex_search(fields[k], notPicture)))
            out.push_back(k);
    return out;
}

// Every picture name the sources ask for: the arguments of Image::named, what is given to a
// variable, member, parameter or field that holds a picture's name, and table rows of such
// fields.
Asked askedNames(const std::vector<Source>& sources)
{
    Asked asked;
    // emplace() leaves an existing entry alone, so a name keeps the first place found for it.
    auto add = [&](const std::vector<std::string>& names, const std::string& where) {
        for (const auto& n : names)
            asked.emplace(n, where);
    };
    const auto takers = nameTakers(sources);
    for (const auto& src : sources) {
        const std::string& t = src.text;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '"') {
                // Words inside a string are not identifiers, so the scan goes on behind it.
                i = skipLiteral(t, i) - 1;
                continue;
            }
            if (!isIdent(t[i]) || (i > 0 && isIdent(t[i - 1]))) continue;
            size_t e = i;
            while (e < t.size() && isIdent(t[e]))
                ++e;
            const std::string id = t.substr(i, e - i);
            size_t next = t.find_first_not_of(" \t\r\n", e);
            if (next == std::string::npos) break;
            // Steps over the subscript so that the equals sign after an array's name is seen.
            if (t[next] == '[' && namesAPicture(id)) // images[] = {...}
                next = t.find_first_not_of(" \t\r\n", closing(t, next) + 1);
            const std::string where = src.path + ": " + id;
            if (t[next] == '(') {
                const size_t close = closing(t, next);
                const auto parts = topLevelParts(t.substr(next + 1, close - next - 1));
                // Fonts are also looked up with named(), and their names are not pictures. Other
                // calls go by the table of takers.
                if (id == "named" && t.compare(i >= 6 ? i - 6 : 0, 6, "Font::") != 0) {
                    if (parts.size() == 1) add(namesOf(parts[0]), where);
                } else {
                    auto taker = takers.find({src.path, id});
                    // A function of the same file wins over one of the same name elsewhere.
                    if (taker == takers.end()) taker = takers.find({"", id});
                    if (taker != takers.end())
                        for (size_t k : taker->second)
                            if (k < parts.size()) add(namesOf(parts[k]), where);
                    // Covers setters and constructor initializers that nameTakers() did not
                    // record, such as icon("a").
                    if (namesAPicture(id) && parts.size() == 1) add(namesOf(parts[0]), where);
                }
            } else if (namesAPicture(id) && (t[next] == '{' || t[next] == ':' || t[next] == '=') &&
                       t.compare(next, 2, "==") != 0 && t.compare(next, 2, "::") != 0) {
                // With a brace the value starts at the brace itself, otherwise behind the sign.
                size_t from = t[next] == '{' ? next : t.find_first_not_of(" \t\r\n", next + 1);
                if (from == std::string::npos) break;
                size_t to = from;
                if (t[from] == '{') {
                    to = closing(t, from) + 1;
                } else {
                    // The value ends at the first semicolon, comma or closing bracket outside a
                    // literal.
                    while (to < t.size() && !std::strchr(";,)}", t[to]))
                        to = t[to] == '"' ? skipLiteral(t, to) : to + 1;
                }
                add(namesOf(t.substr(from, to - from)), where);
            }
            // Resumes right behind the identifier and not behind its arguments, so calls nested in
            // them are scanned too.
            i = e - 1;
        }
        // Tables: rows of a struct with picture fields, in its file and the files including it.
        static const std::regex structHead(R"(struct\s+(\w+)\s*\{)");
        for (std::sregex_iterator it(t.begin(), t.end(), structHead), end; it != end; ++it) {
            // The pattern ends in the brace, so the last character of the match is the opening
            // one.
            const size_t open = size_t(it->position() + it->length() - 1);
            size_t fieldCount = 0;
            const auto fields = pictureFields(
                (*it)[1], t.substr(open + 1, closing(t, open) - open - 1), fieldCount);
            if (fields.empty()) continue;
            const std::string header = fs::path(src.path).filename().string();
            for (const auto& user : sources) {
                // Other files count when they include this one by a path with a directory, which
                // leaves a slash before the file name and a quote after it.
                if (&user != &src && user.text.find("/" + header + "\"") == std::string::npos)
                    continue;
                const std::string& u = user.text;
                for (size_t b = u.find('{'); b != std::string::npos; b = u.find('{', b + 1)) {
                    const auto row = topLevelParts(u.substr(b + 1, closing(u, b) - b - 1));
                    // Any brace may open a row; the number of values decides. With struct Item {
                    // const char* title; const char* icon; } the row {"Cut", "cut_icon"} has two
                    // values, and position 1 gives cut_icon.
                    if (row.size() != fieldCount) continue;
                    for (size_t k : fields)
                        if (row[k].starts_with('"'))
                            add(namesOf(row[k]), user.path + ": row of " + (*it)[1].str());
                }
            }
        }
    }
    return asked;
}

// The picture's alpha drawn into side x side pixels, as a mask of inked pixels.
std::vector<bool> inkMask(const ui::Image& image, int side)
{
    // A new image surface starts fully transparent, so what the mask shows comes from the picture
    // alone. Colour is not looked at: two pictures that differ in tint have equal masks.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    image.draw(cr, ui::Rect(0, 0, side, side));
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<bool> mask;
    // Rows lie stride bytes apart, which may exceed side * 4. Byte 3 of a pixel is its alpha on a
    // little-endian machine, and values from 128 up count as ink.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            mask.push_back(d[y * stride + x * 4 + 3] > 127);
    // The pixel data belongs to the surface, so it is released after the mask is complete.
    cairo_surface_destroy(s);
    return mask;
}

} // namespace

TEST(ImageNames, EveryPictureTheAppAsksForLoads)
{
    // Emptied so that a picture cached by an earlier test cannot hide a failed load.
    ui::Image::clearCache();
    const Asked asked = askedNames(appSources());
    // Names from the several ways the sources ask: a call, a slider's block, a table row.
    for (const char* known : {"sort_desc", "sort_asc", "slider_block_white", "edit_cut_invalid",
                              "ic_Guitar_gray", "tts_pitch_max_icon", "Add_Music_Icon",
                              "product_music_icon", "app_guide_3", "sep_detail_stop"})
        EXPECT_TRUE(asked.count(known)) << known << " is not found in the sources";
    // A floor for the scan itself: if a rule stopped matching, few names would be found and the
    // loop below would pass with little checked.
    EXPECT_GT(asked.size(), 200u);
    for (const auto& [name, where] : asked)
        EXPECT_TRUE(ui::Image::named(name)) << "\"" << name << "\" (" << where << ") does not load";
}

TEST(ImageNames, OnAndOffPicturesOfAControlHaveDifferentShapes)
{
    // Check boxes and radio buttons: off never shows the on picture's mark.
    const std::pair<const char*, const char*> pairs[] = {
        {"unselect", "selected"},
        {"radio_normal", "radio_selected"},
        {"fx_check_out", "fx_check_on"},
        {"sep_radiobutton_uncheck", "sep_radiobutton_check"},
        {"video_audio_check", "video_audio_check_selected"},
        {"video_format_check", "video_format_check_selected"},
    };
    ui::Image::clearCache();
    for (const auto& [off, on] : pairs) {
        SCOPED_TRACE(std::string(off) + " / " + on);
        auto offImage = ui::Image::named(off);
        auto onImage = ui::Image::named(on);
        ASSERT_TRUE(offImage && onImage);
        // The masks hold alpha alone, so a pair that differs just in colour fails.
        EXPECT_NE(inkMask(*offImage, 48), inkMask(*onImage, 48));
    }
}

TEST(ImageNames, TheMixPlayersLoopButtonShowsTheLoopPicture)
{
    // The mix player's loop button and the editor's repeat button show one kind of picture.
    ui::Image::clearCache();
    auto editorRepeat = ui::Image::named("tb_repeat");
    ASSERT_TRUE(editorRepeat);
    for (const char* loop : {"sep_recycle", "sep_recycle_selected"}) {
        auto image = ui::Image::named(loop);
        ASSERT_TRUE(image) << loop;
        // Both states must have the editor's outline; their colours may differ, since the mask
        // ignores them.
        EXPECT_EQ(inkMask(*image, 48), inkMask(*editorRepeat, 48)) << loop;
    }
}
