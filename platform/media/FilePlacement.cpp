/*
 * Passes the naming of a temporary file and its move into place on to fnd::FileManager, returning
 * its status unchanged.
 */
#include "media/FilePlacement.h"

#include "foundation/FileManager.h"

namespace media {

std::string temporaryPathBeside(const std::string& path)
{
    return fnd::FileManager::temporaryPathBeside(path).string();
}

fnd::Status placeFile(const std::string& temporary, const std::string& path)
{
    return fnd::FileManager::placeTemporaryFile(temporary, path);
}

} // namespace media
