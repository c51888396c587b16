#pragma once

#include <string>

// The receiver of the export dialog and of the project-name dialog. The format is one of
// "AAC", "MP3", "FLAC" and "WAV"; the name is the text exactly as typed.
class NameAndFormatDelegate
{
public:
    virtual ~NameAndFormatDelegate() = default;
    // "Save to library".
    virtual void makeFile(const std::string& name, const std::string& format) = 0;
    // "Share".
    virtual void shareFile(const std::string& name, const std::string& format) = 0;
    // A name-only dialog confirmed a name.
    virtual void saveName(const std::string& name) = 0;
    // The dialog asks to be hidden; it never hides itself.
    virtual void closeView() = 0;
};
