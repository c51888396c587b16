/*
 * Checks how ffmpeg commands are built from a template or from a finished text, and how programs
 * run and report back. A template and its pieces give two results side by side: the text with the
 * pieces put in as they are, and an argument list in which path pieces get a file: prefix. That
 * list goes to runFfmpeg, whose result tells a program that could not start from one that ended
 * with an error code, and media::probe reads the output to confirm the encoding.
 */
#include "media/FfmpegCommand.h"
#include "media/CommandRunner.h"
#include "media/MediaProbe.h"

#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using media::CommandPiece;
using media::FfmpegCommand;

TEST(FfmpegCommand, TemplateTextKeepsQuotesWhileEachPieceIsOneArgument)
{
    struct Case
    {
        const char* format;
        std::vector<CommandPiece> pieces;
        std::string text;
        std::vector<std::string> arguments;
    };
    // Quotes in the template group an argument and drop out of it, while quotes and blanks inside
    // a piece stay in its one argument. Text next to a placeholder joins the piece, so %@k with
    // 192 gives 192k. The file: prefix keeps -rv.mp4 from reading as an option and concat:x|y from
    // reading as a protocol.
    const Case cases[] = {
        {"-i \"%@\" -vcodec copy -an  \"%@\"",
         {CommandPiece::path("/d/my film.mp4"), CommandPiece::path("-rv.mp4")},
         "-i \"/d/my film.mp4\" -vcodec copy -an  \"-rv.mp4\"",
         {"-i", "file:/d/my film.mp4", "-vcodec", "copy", "-an", "file:-rv.mp4"}},
        {"-y -i %@ -af \"highpass=f=%d, lowpass=f=%d, volume=1.5\" %@",
         {CommandPiece::path("/d/a \"b\".wav"), CommandPiece::number(300),
          CommandPiece::number(2500), CommandPiece::path("/d/out.wav")},
         "-y -i /d/a \"b\".wav -af \"highpass=f=300, lowpass=f=2500, volume=1.5\" /d/out.wav",
         {"-y", "-i", "file:/d/a \"b\".wav", "-af", "highpass=f=300, lowpass=f=2500, volume=1.5",
          "file:/d/out.wav"}},
        {"-y -i %@ -c:a %@ -ar %@ -ab %@k -ac %@ %@",
         {CommandPiece::path("concat:x|y"), CommandPiece::text("mp3"), CommandPiece::text("44100"),
          CommandPiece::text("192"), CommandPiece::text("2"), CommandPiece::path("o.mp3")},
         "-y -i concat:x|y -c:a mp3 -ar 44100 -ab 192k -ac 2 o.mp3",
         {"-y", "-i", "file:concat:x|y", "-c:a", "mp3", "-ar", "44100", "-ab", "192k", "-ac", "2",
          "file:o.mp3"}},
    };
    for (const Case& c : cases) {
        const FfmpegCommand cmd = FfmpegCommand::fromTemplate(c.format, c.pieces);
        EXPECT_EQ(cmd.text, c.text);
        EXPECT_EQ(cmd.arguments, c.arguments);
    }
}

TEST(FfmpegCommand, CompleteTextSplitsAtBlanksWithQuotesGrouping)
{
    // The double blank makes no empty argument, but the quoted nothing does, and a backslash keeps
    // its blank in the word. Paths get no file: prefix here.
    const FfmpegCommand cmd = FfmpegCommand::fromText("-i 'a b.wav'  -af \"x=1, y=2\" \"\" c\\ d");
    EXPECT_EQ(cmd.arguments,
              (std::vector<std::string>{"-i", "a b.wav", "-af", "x=1, y=2", "", "c d"}));
}

TEST(CommandRunner, RunsFfmpegWithAwkwardPathsAndReportsExitCodes)
{
    TempHome home;
    const std::filesystem::path dir = home.path / "Documents";
    std::filesystem::create_directories(dir);
    const std::string input = (dir / "-my \"odd\" tone.wav").string();
    ASSERT_TRUE(fixtures::tone(home.path / "t.wav", 1));
    std::filesystem::copy_file(home.path / "t.wav", input);
    // A relative output that starts with "-" stays a file name.
    std::filesystem::current_path(dir);
    const FfmpegCommand cmd = FfmpegCommand::fromTemplate(
        "-y -i %@ -c:a %@ -ar %@ -ab %@k -ac %@ %@",
        {CommandPiece::path(input), CommandPiece::text("libmp3lame"), CommandPiece::text("44100"),
         CommandPiece::text("192"), CommandPiece::text("2"), CommandPiece::path("-out put.mp3")});
    auto rc = media::runFfmpeg(cmd.arguments);
    // The working directory belongs to the whole process, so it leaves Documents before a failed
    // assertion can end the test.
    std::filesystem::current_path(home.path);
    ASSERT_TRUE(rc.succeeded()) << rc.message;
    auto info = media::probe((dir / "-out put.mp3").string());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->firstAudio()->codecName, "mp3");
    EXPECT_TRUE(std::filesystem::exists(media::ffmpegLogPath()));

    // Not media: ffmpeg fails with its own code; a missing program fails to start.
    std::ofstream(dir / "junk.wav") << "junk";
    auto bad = media::runFfmpeg(
        {"-i", "file:" + (dir / "junk.wav").string(), "file:" + (dir / "x.wav").string()});
    // exitCode is optional and is dereferenced below; it stays empty for a program ended by a
    // signal.
    ASSERT_TRUE(bad.started && bad.exitCode);
    EXPECT_NE(*bad.exitCode, 0);
    auto missing = media::runProgram("tembrix-no-such-program", {"-h"}, "");
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.succeeded());
    EXPECT_NE(missing.message.find("cannot start"), std::string::npos);
}
