/*
 * Ties the class names found in archives to the decode functions that rebuild the records.
 * Registration has to run before an archive holding these records is read. The list of names
 * repeats the registered ones, so a new record class goes into both.
 */
#include "Model/ModelCoding.h"

#include "Model/SystemSettingModel.h"
#include "Model/VxEditCmd.h"
#include "Model/VxEditCmdQueue.h"
#include "Model/VxFileModel.h"
#include "Model/VxMessageModel.h"
#include "Model/VxModel.h"
#include "Model/VxPlayListModel.h"
#include "Model/VxProjectModel.h"

#include <mutex>

namespace {

template <typename T> void registerClass(const std::string& name)
{
    // The written return type turns each class's own pointer into a pointer to Codable, the one
    // signature the registry gets.
    fnd::registerCodingClass(name,
                             [](fnd::KeyedUnarchiver& coder) -> std::shared_ptr<fnd::Codable> {
                                 return T::decode(coder);
                             });
}

} // namespace

void registerModelCodingClasses()
{
    static std::once_flag once;
    // A second thread calling meanwhile waits here until all eight classes are registered.
    std::call_once(once, [] {
        registerClass<VxFileModel>("VxFileModel");
        registerClass<VxProjectModel>("VxProjectModel");
        registerClass<VxEditCmd>("VxEditCmd");
        registerClass<VxEditCmdQueue>("VxEditCmdQueue");
        registerClass<SystemSettingModel>("SystemSettingModel");
        registerClass<VxModel>("VxModel");
        registerClass<VxMessageModel>("VxMessageModel");
        registerClass<VxPlayListModel>("VxPlayListModel");
    });
}

const std::vector<std::string>& modelCodingClassNames()
{
    static const std::vector<std::string> names = {
        "VxFileModel",        "VxProjectModel", "VxEditCmd",      "VxEditCmdQueue",
        "SystemSettingModel", "VxModel",        "VxMessageModel", "VxPlayListModel",
    };
    return names;
}
