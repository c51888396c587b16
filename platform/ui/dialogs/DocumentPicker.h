#pragma once

#include "ui/dialogs/PickerList.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class DocumentKind
{
    Audio,
    Video,
    Image
};

// The document picker: opens files of the chosen kinds (or extensions) from the user's
// folders, or exports copies of files into a folder the user goes to. A choice closes it and
// reports the picked files (opening) or the copies made (exporting), once; Cancel reports
// onCancel.
class DocumentPickerController : public PickerListController
{
public:
    enum class Mode
    {
        Open,
        ExportCopy
    };
    struct Options
    {
        Mode mode = Mode::Open;
        std::vector<std::string> extensions; // lower case, without the dot; empty: any file
        std::vector<std::string> files;      // the files to export
        bool allowsMultipleSelection = false;
    };
    static Options openFiles(const std::vector<DocumentKind>& kinds, bool multiple = false);
    static Options openExtensions(std::vector<std::string> extensions, bool multiple = false);
    static Options exportCopies(std::vector<std::string> files);
    static std::vector<std::string> extensionsOf(DocumentKind k);

    explicit DocumentPickerController(Options options);
    const Options& options() const { return opts; }

    std::function<void(const std::vector<std::string>& paths)> onPick;

    // The folder shown; starts in the user's documents folder (else the home).
    const std::filesystem::path& directory() const { return dir; }
    void showDirectory(std::filesystem::path d);
    // As if the user chose these files (opening) or this folder (exporting).
    void choose(const std::vector<std::string>& paths);

    void viewDidLoad() override;

protected:
    void didTapRow(size_t i) override;
    void didTapDone() override;

private:
    bool accepts(const std::filesystem::path& p) const;
    Options opts;
    std::filesystem::path dir;
    std::vector<std::filesystem::path> entries; // per row
};

// Copies a file, or a folder with all it holds, into a folder under its own name, or
// "name 2.ext", "name 3.ext"... when taken; the copy's path, or empty when it failed.
std::string copyIntoFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

} // namespace ui
