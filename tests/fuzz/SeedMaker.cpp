// Writes the seed corpus of the archive and server targets, from records and replies as the
// tests make them: `SeedMaker <tests/fuzz/corpus>`. The sound, zip and request seeds are
// made by hand or with ffmpeg (README.md).
#include "Model/ModelCoding.h"
#include "Model/VxFileModel.h"
#include "Model/VxMessageModel.h"
#include "Model/VxPlayListModel.h"
#include "Model/VxProjectModel.h"
#include "Network/EnvelopeCodec.h"
#include "Network/VxServerSettings.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/Paths.h"
#include "media/StillImage.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Replaces a file of the same name. An output stream does not make missing folders, so the
// target's folder is made first; one that exists already is left as it is.
void write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A root that will not archive ends the whole run with status 1 and the file's name on stderr.
// Seeds written before it stay on disk.
void archive(const fs::path& file, const fnd::ArchiveValue& root)
{
    auto bytes = fnd::KeyedArchiver::archive(root);
    if (!bytes) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), bytes.message().c_str());
        std::exit(1);
    }
    write(file, std::string(bytes->begin(), bytes->end()));
}

// The dates and lengths are fixed text, so only the title and the range differ between clips:
// clip("voice", 0.25, 3) names voice.m4a, runs from 0.25 to 3, and still says "0:07".
VxFileModelPtr clip(const std::string& title, double start, double end)
{
    auto m = VxFileModel::make();
    m->title = title;
    m->fileName = title + ".m4a";
    m->filePath = "Documents/" + title + ".m4a";
    m->duration = "0:07";
    m->createTime = "2024-05-01";
    m->startTime = start;
    m->endTime = end;
    m->posOnTrack = 1.5;
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    const fs::path corpus = argv[1];
    // Comes before the first archive, since the roots below hold model objects.
    registerModelCodingClasses();

    // Two pixels of four bytes each; the second ends in 128 where the first has 255, so the
    // picture is not uniform in its last channel either.
    media::Image pixel{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
    auto withPicture = clip("歌 song", 0, 7);
    withPicture->image = VxImage::withData(*media::encodePng(pixel));
    archive(corpus / "KeyedArchive/library.archive",
            VxFileModelList{withPicture, clip("voice", 0.25, 3)});
    auto project = VxProjectModel::make(ProjectType::draft, std::string("My mix"));
    project->trackDataArray = {{clip("a", 0, 2), clip("b", 1, 3)}, {clip("c", 0, 1)}};
    archive(corpus / "KeyedArchive/project.archive", std::vector{project});
    auto list = VxPlayListModel::make();
    list->name = "Favourites";
    list->index = 3;
    list->songCount = 2;
    archive(corpus / "KeyedArchive/playlists.archive", std::vector{list});
    archive(corpus / "KeyedArchive/messages.archive",
            std::vector{VxMessageModel::make("Hello", "Text of a message", true)});
    archive(corpus / "KeyedArchive/text.archive", "just text");
    // Found by the fuzzer: the largest id there is, which the id counter cannot pass.
    auto largestId = clip("z", 0, 1);
    // One more than this overflows a signed 64-bit integer, which is undefined behaviour in C++.
    largestId->id = INT64_MAX;
    archive(corpus / "KeyedArchive/largest-clip-id.archive", VxFileModelList{largestId});

    const fs::path home = fs::temp_directory_path() / "tembrix-seeds";
    // Set before the key is asked for, as the reply target does too, so the settings work under a
    // temporary home that is removed at the end.
    fnd::Paths::setHome(home);
    const std::string key = VxServerSettings::envelopeKey();
    const std::pair<const char*, const char*> replies[] = {
        {"music",
         R"({"code":200,"msg":"ok","data":[{"id":7,"sourceName":"Rain","coverUrl":)"
         R"("https://example.com/c.png","author":"A","sourceFrom":"lib",)"
         R"("musicSourceUrl":"https://example.com/r.mp3","fileSize":"1.2M","duration":"0:31"}]})"},
        {"tags", R"({"code":200,"data":[{"id":1,"tagName":"Nature"},{"id":2,"tagName":"城市"}]})"},
        {"failure", R"({"code":500,"msg":"服务器错误"})"},
        {"text", R"({"code":200,"data":"https://example.com/task/42"})"},
    };
    // Each reply gives two seeds: "music" becomes ServerReply/music.json, left plain because that
    // target seals its input itself, and Envelope/music.envelope, sealed here.
    for (const auto& [name, json] : replies) {
        write(corpus / "ServerReply" / (std::string(name) + ".json"), json);
        auto sealed = EnvelopeCodec::encrypt(json, key);
        write(corpus / "Envelope" / (std::string(name) + ".envelope"),
              std::string(sealed->begin(), sealed->end()));
    }
    fs::remove_all(home);
    return 0;
}
