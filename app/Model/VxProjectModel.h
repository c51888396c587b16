#pragma once

#include "Model/RawValue.h"

#include "Model/BtnData.h"
#include "Model/VxBaseCellModel.h"
#include "Model/VxEditCmdQueue.h"
#include "Model/VxFileModel.h"
#include "Model/VxImage.h"
#include "foundation/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Kind of project, stored as its raw value.
enum class ProjectType : int32_t
{
    blank = 0,
    draft = 1,
    release = 2,
    edit = 3,
    separator = 4,
};

inline std::optional<ProjectType> projectTypeFromRaw(int64_t raw)
{
    return caseFromRaw(raw, ProjectType::separator);
}

class VxProjectModel;
using VxProjectModelPtr = std::shared_ptr<VxProjectModel>;

// A multitrack project: its tracks of clips and its edit history.
class VxProjectModel : public VxBaseCellModel, public fnd::Codable
{
public:
    static VxProjectModelPtr decode(fnd::KeyedUnarchiver& coder);
    std::string codingClassName() const override { return "VxProjectModel"; }
    std::vector<std::string> codingClassChain() const override
    {
        return {"VxProjectModel", "VxBaseCellModel", "NSObject"};
    }
    void encode(fnd::KeyedArchiver& coder) const override;

    static VxProjectModelPtr make() { return std::make_shared<VxProjectModel>(); }
    static VxProjectModelPtr make(ProjectType type, std::optional<std::string> name)
    {
        auto p = make();
        p->projectType = type;
        p->name = std::move(name);
        return p;
    }

    std::optional<std::string> name;
    std::shared_ptr<VxEditCmdQueue> cmdQueue = std::make_shared<VxEditCmdQueue>();
    std::vector<VxFileModelList> trackDataArray; // top to bottom, each the clips of one track
    ProjectType projectType = ProjectType::draft;
    int64_t sampleRate = 44100;
    BtnDataList buttonInfo;
    bool showMore = false;
    std::shared_ptr<VxImage> image;
    std::optional<int64_t> index; // seconds since 1970, assigned on the first save
};
