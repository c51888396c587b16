#include "Model/VxProjectModel.h"

#include "Model/ModelCoding.h"

void VxProjectModel::encode(fnd::KeyedArchiver& coder) const
{
    coder.encodeObject("name", name);
    coder.encodeObject("index", index);
    coder.encodeInteger("projectType", int64_t(projectType));
    coder.encodeObject("trackDataArray", trackDataArray);
    coder.encodeObject("cmdQueue", cmdQueue);
    coder.encodeInteger("sampleRate", sampleRate);
    coder.encodeObject("image", coding::imageObject(image));
}

VxProjectModelPtr VxProjectModel::decode(fnd::KeyedUnarchiver& coder)
{
    using namespace coding;
    auto p = make();
    p->name = textOrEmpty(coder, "name");
    p->index = coder.decodeObject("index").asInteger().value_or(0);
    // A missing kind is a project of the editor, not an empty placeholder.
    p->projectType =
        coder.containsValue("projectType")
            ? projectTypeFromRaw(coder.decodeInteger("projectType")).value_or(ProjectType::draft)
            : ProjectType::draft;
    if (auto tracks = coder.decodeObject("trackDataArray").asRecordArrays<VxFileModel>())
        p->trackDataArray = std::move(*tracks);
    if (auto queue = coder.decodeObject("cmdQueue").asRecord<VxEditCmdQueue>()) p->cmdQueue = queue;
    p->sampleRate = coder.decodeObject("sampleRate").asInteger().value_or(44100);
    p->image = imageOr(coder, "image", "p_audio");
    return p;
}
