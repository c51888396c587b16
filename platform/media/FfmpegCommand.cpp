/*
 * Turns an ffmpeg command line into an argument vector, next to the text that shows it. One way
 * fills a template with values, the other splits a finished text. Both walk the characters once,
 * collect an argument until a blank outside quotes ends it, and carry a flag that tells an empty
 * quoted argument from no argument. Inserted values are not scanned for blanks or quotes. A
 * backslash escapes only in finished text; in a template it is an ordinary character.
 */
#include "media/FfmpegCommand.h"

namespace media {

namespace {

// The argument ffmpeg reads as exactly this file: the file protocol keeps a leading "-" or a
// "name:" prefix from being read as an option or another protocol.
std::string fileArgument(const std::string& path)
{
    return "file:" + path;
}

struct Token
{
    std::string value;
    bool started = false; // quotes make an empty argument
    int pieces = 0;       // placeholders inside
    bool onlyPath = true; // nothing but one path placeholder
    size_t pathPiece = 0;
};

} // namespace

FfmpegCommand FfmpegCommand::fromTemplate(std::string_view format,
                                          const std::vector<CommandPiece>& pieces)
{
    FfmpegCommand cmd;
    Token token;
    size_t next = 0;
    char quote = 0;
    auto finish = [&] {
        if (!token.started) return;
        // A quoted path placeholder counts as well, since quotes leave onlyPath alone. With the
        // path -a.mp4, %@ becomes file:-a.mp4, while x=%@ becomes x=-a.mp4. The count of 1 keeps
        // an empty quoted argument out of this branch.
        if (token.pieces == 1 && token.onlyPath)
            cmd.arguments.push_back(fileArgument(pieces[token.pathPiece].value));
        else
            cmd.arguments.push_back(token.value);
        token = Token{};
    };
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // Tested before the quote state, so placeholders are filled inside quotes too. One with no
        // piece left gives empty text but still makes an argument.
        if (c == '%' && i + 1 < format.size() && (format[i + 1] == '@' || format[i + 1] == 'd')) {
            ++i;
            const std::string value = next < pieces.size() ? pieces[next].value : std::string();
            cmd.text += value;
            token.value += value;
            token.started = true;
            if (next < pieces.size() && pieces[next].kind == CommandPiece::Kind::Path &&
                token.pieces == 0 && token.value.size() == value.size())
                token.pathPiece = next;
            else
                token.onlyPath = false;
            ++token.pieces;
            ++next;
            continue;
        }
        // %%d gives the literal text %d, as both percent signs are consumed here.
        if (c == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            cmd.text += '%';
            token.value += '%';
            token.onlyPath = false;
            token.started = true;
            continue;
        }
        cmd.text += c;
        if (quote) {
            if (c == quote)
                quote = 0;
            else {
                token.value += c;
                token.onlyPath = false;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            token.started = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
            continue;
        }
        token.value += c;
        token.onlyPath = false;
        token.started = true;
    }
    finish();
    return cmd;
}

FfmpegCommand FfmpegCommand::fromText(std::string_view text)
{
    FfmpegCommand cmd;
    cmd.text = std::string(text);
    std::string arg;
    bool started = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && quote != '\'') {
            arg += text[++i];
            started = true;
        } else if (quote) {
            if (c == quote)
                quote = 0;
            else
                arg += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            started = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (started) cmd.arguments.push_back(arg);
            arg.clear();
            started = false;
        } else {
            arg += c;
            started = true;
        }
    }
    if (started) cmd.arguments.push_back(arg);
    return cmd;
}

} // namespace media
