#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace media {

// One value for a placeholder of a command template.
struct CommandPiece
{
    enum class Kind
    {
        Text, // put in as it is
        Path, // a file: always one argument, never read as an option or a protocol
    };
    Kind kind = Kind::Text;
    std::string value;

    static CommandPiece path(std::string p) { return {Kind::Path, std::move(p)}; }
    static CommandPiece text(std::string t) { return {Kind::Text, std::move(t)}; }
    static CommandPiece number(long long n) { return {Kind::Text, std::to_string(n)}; }
};

// An ffmpeg command line made from a template in the command-line tool's own syntax, with
// "%@" and "%d" placeholders filled in order. `text` is the template filled as written (for the
// console); `arguments` splits the template at blanks, with quotes grouping, and puts each
// piece into its argument whole, so blanks, quotes or a leading "-" inside a piece never change
// what the command does.
struct FfmpegCommand
{
    std::string text;
    std::vector<std::string> arguments;

    static FfmpegCommand fromTemplate(std::string_view format,
                                      const std::vector<CommandPiece>& pieces);
    // A complete command text, split as the command-line tool would (quotes group, a backslash
    // escapes the next character).
    static FfmpegCommand fromText(std::string_view text);
};

} // namespace media
