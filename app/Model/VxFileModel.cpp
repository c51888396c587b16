/*
 * Creates, copies, saves and restores the sound items that the library and the tracks share.
 * Construction draws a new id from one process-wide counter; deepCopy and decode then replace it
 * with the id of the source or the archive, so that the edit history still finds its clip. The
 * field lists of deepCopy, encode and decode are kept by hand: a new lasting field has to be added
 * to all three.
 */
#include "Model/VxFileModel.h"

#include "Common/VxTools.h"
#include "Model/ModelCoding.h"

#include "foundation/Log.h"

IdGenerater& IdGenerater::shared()
{
    // Built on the first call, which C++ makes thread-safe, so even an item constructed during
    // static initialisation finds a working counter.
    static IdGenerater instance;
    return instance;
}

// The counter starts at 1 and next() returns the raised value, so the first item gets 2. Items
// whose id is replaced afterwards still use one up, which leaves gaps.
VxFileModel::VxFileModel() : id(IdGenerater::shared().next()) {}

VxFileModelPtr VxFileModel::make(std::optional<std::string> title,
                                 std::optional<std::string> filePath,
                                 std::optional<std::string> duration,
                                 std::optional<std::string> size,
                                 std::optional<std::string> createTime, BtnDataList buttonInfo,
                                 bool showMore, bool selected)
{
    auto item = std::make_shared<VxFileModel>();
    item->title = std::move(title);
    item->filePath = std::move(filePath);
    item->duration = std::move(duration);
    item->size = std::move(size);
    item->createTime = std::move(createTime);
    item->buttonInfo = std::move(buttonInfo);
    item->showMore = showMore;
    item->selected = selected;
    // The plain make() leaves these times absent; here they are a real 0. endTime and initEndTime
    // stay absent until initTimeParams or the caller sets them.
    item->startTime = 0;
    item->initStartTime = 0;
    item->posOnTrack = 0;
    item->initPosOnTrack = 0;
    // Differs from the construction default of 1.0, which decode falls back to for a missing key.
    item->delayTime = 0;
    item->dataSource = VxDataSource::dsImport;
    item->trackNum = 1;
    item->index = VxTools::nowSeconds();
    return item;
}

// For a file of 12.5 seconds the used part becomes 0 to 12.5 and totalTime 12.5. Any earlier trim
// is lost, while initPosOnTrack is left as it was.
void VxFileModel::initTimeParams(double length)
{
    posOnTrack = 0;
    startTime = 0;
    initStartTime = 0;
    totalTime = length;
    endTime = length;
    initEndTime = length;
}

VxFileModelPtr VxFileModel::deepCopy() const
{
    // Each button record is duplicated, so changing a field of one in the copy leaves this item's
    // record alone. Null entries are dropped, so the copy's list can be shorter.
    BtnDataList buttons;
    for (const auto& b : buttonInfo) {
        if (!b) continue;
        auto copy = std::make_shared<BtnData>(*b);
        buttons.push_back(copy);
    }
    // make() gives a new id, the current time as index and zero positions; the assignments below
    // must follow it to put this item's values back.
    auto c =
        make(title, filePath, duration, size, createTime, std::move(buttons), showMore, selected);
    // Keeping the id lets a copy held by an edit command be matched with the clip on the track.
    c->id = id;
    c->fileName = fileName;
    c->artist = artist;
    // The picture itself is shared by both items, not duplicated.
    if (image) c->image = image;
    c->startTime = startTime;
    c->endTime = endTime;
    c->initStartTime = initStartTime;
    c->initEndTime = initEndTime;
    c->initPosOnTrack = initPosOnTrack;
    c->posOnTrack = posOnTrack;
    // The effects get records of their own, so a later fade, rate or volume change on one item
    // does not reach the other. All four pointers are dereferenced here and in encode, so they
    // must not be null.
    c->fadeInEffectItem = std::make_shared<FadeEffect>(*fadeInEffectItem);
    c->fadeOutEffectItem = std::make_shared<FadeEffect>(*fadeOutEffectItem);
    c->rateEffectItem = std::make_shared<PlayRateEffect>(*rateEffectItem);
    c->volumeEffectItem = std::make_shared<VolumeEffect>(*volumeEffectItem);
    c->videoUrl = videoUrl;
    c->textColor = textColor;
    c->downLoaded = downLoaded;
    c->rendered = rendered;
    c->totalTime = totalTime;
    c->index = index;
    c->startX = startX;
    c->scale = scale;
    c->solo = solo;
    c->mute = mute;
    c->pan = pan;
    c->scene = scene;
    c->pitch = pitch;
    c->pitchRate = pitchRate;
    c->reverbsDryWetMix = reverbsDryWetMix;
    c->distortion = distortion;
    c->distortionDryWetMix = distortionDryWetMix;
    c->delayTime = delayTime;
    c->delayFeedback = delayFeedback;
    c->delayDryWetMix = delayDryWetMix;
    c->equalizerValues = equalizerValues;
    c->equalizerType = equalizerType;
    c->commonFlag = commonFlag;
    c->reverbFlag = reverbFlag;
    c->distortionFlag = distortionFlag;
    c->delayFlag = delayFlag;
    c->equalizerFlag = equalizerFlag;
    c->dataSource = dataSource;
    c->fileSource = fileSource;
    c->trackNum = trackNum;
    c->videoFilePath = videoFilePath;
    c->newFlag = newFlag;
    // The engine nodes, played, isEditMode and the list row fields are not carried over: the copy
    // has them at their defaults, attached to no running engine.
    return c;
}

void VxFileModel::encode(fnd::KeyedArchiver& coder) const
{
    // The key differs from the member: title is stored as "name", and decode has to use the same
    // word.
    coder.encodeObject("name", title);
    coder.encodeObject("artist", artist);
    coder.encodeObject("filePath", filePath);
    coder.encodeObject("videoFilePath", videoFilePath);
    coder.encodeObject("duration", duration);
    coder.encodeObject("size", size);
    coder.encodeObject("image", coding::imageObject(image));
    coder.encodeObject("createTime", createTime);
    coder.encodeObject("index", index);
    coder.encodeInteger("clipId", id);
    coder.encodeObject("startTime", startTime);
    coder.encodeObject("endTime", endTime);
    coder.encodeObject("initStartTime", initStartTime);
    coder.encodeObject("initEndTime", initEndTime);
    coder.encodeObject("initPosOnTrack", initPosOnTrack);
    coder.encodeObject("posOnTrack", posOnTrack);
    // The address is dereferenced to build the value, so an absent one must skip the key.
    if (videoUrl) coder.encodeObject("videoUrl", fnd::ArchiveValue::url(*videoUrl));
    // Of each effect record only its one number is stored; "fadeEffect" is the fade-in. decode
    // puts the numbers into the records the new item already has.
    coder.encodeDouble("fadeEffect", fadeInEffectItem->duration);
    coder.encodeDouble("fadeOutEffect", fadeOutEffectItem->duration);
    coder.encodeDouble("rateEffect", rateEffectItem->rate);
    coder.encodeDouble("volumeEffect", volumeEffectItem->volume);
    coder.encodeInteger("solo", solo);
    coder.encodeInteger("mute", mute);
    coder.encodeObject("pan", pan);
    coder.encodeInteger("scene", scene);
    coder.encodeDouble("pitch", pitch);
    coder.encodeDouble("pitchRate", pitchRate);
    coder.encodeDouble("reverbsDryWetMix", reverbsDryWetMix);
    coder.encodeInteger("distortion", distortion);
    coder.encodeDouble("distortionDryWetMix", distortionDryWetMix);
    coder.encodeFloat("delayTime", delayTime);
    coder.encodeFloat("delayFeedback", delayFeedback);
    coder.encodeFloat("delayDryWetMix", delayDryWetMix);
    coder.encodeObject("equalizerValues", equalizerValues);
    coder.encodeInteger("equalizerType", int64_t(equalizerType));
    coder.encodeInteger("commonFlag", commonFlag);
    coder.encodeInteger("reverbFlag", reverbFlag);
    coder.encodeInteger("distortionFlag", distortionFlag);
    coder.encodeInteger("delayFlag", delayFlag);
    coder.encodeInteger("equalizerFlag", equalizerFlag);
    coder.encodeInteger("dataSource", int64_t(dataSource));
    coder.encodeObject("fileSource", fileSource);
    coder.encodeInteger("trackNum", trackNum);
    // totalTime is not written, so a decoded item has 1.0 there until something sets it.
    coder.encodeInteger("newFlag", newFlag);
}

VxFileModelPtr VxFileModel::decode(fnd::KeyedUnarchiver& coder)
{
    using namespace coding;
    auto m = make(); // its construction values are the defaults of missing keys
    m->title = textOrEmpty(coder, "name");
    m->artist = textOrEmpty(coder, "artist");
    m->filePath = textOrEmpty(coder, "filePath");
    m->videoFilePath = textOrEmpty(coder, "videoFilePath");
    m->createTime = textOrEmpty(coder, "createTime");
    m->duration = textOrEmpty(coder, "duration");
    m->size = textOrEmpty(coder, "size");
    m->image = imageOr(coder, "image", "product_music_icon");
    // A missing index becomes 0, not absent, so all such items count as equal in
    // appendFileModelsExcept.
    m->index = coder.decodeObject("index").asInteger().value_or(0);
    // An id the counter cannot pass is not kept: the item takes the new one it was made with.
    if (auto stored = coder.decodeObject("clipId").asInteger(); stored && *stored > 0) {
        // The counter is raised before the id is kept, so later items cannot receive it again:
        // with the counter at 5 and a stored 40, the next new item gets 41. A stored 0 or negative
        // id does not get this far, and the item keeps its new one without a log line.
        if (IdGenerater::shared().raisePast(*stored)) {
            m->id = *stored;
            m->idFromArchive = true;
        } else {
            fnd::log("an archived item's id " + std::to_string(*stored) +
                     " is out of range: the item takes a new one");
        }
    }
    // Missing times become a real 0 here, whereas a newly constructed item has them absent.
    m->startTime = numberOrZero(coder, "startTime");
    m->endTime = numberOrZero(coder, "endTime");
    m->initStartTime = numberOrZero(coder, "initStartTime");
    m->initEndTime = numberOrZero(coder, "initEndTime");
    m->initPosOnTrack = numberOrZero(coder, "initPosOnTrack");
    m->posOnTrack = numberOrZero(coder, "posOnTrack");
    m->videoUrl = coder.decodeObject("videoUrl").asUrl();
    m->fadeInEffectItem->duration = coder.decodeDouble("fadeEffect");
    m->fadeOutEffectItem->duration = coder.decodeDouble("fadeOutEffect");
    m->rateEffectItem->rate = doubleOr(coder, "rateEffect", m->rateEffectItem->rate);
    m->volumeEffectItem->volume = doubleOr(coder, "volumeEffect", m->volumeEffectItem->volume);
    m->solo = coder.decodeInteger("solo");
    m->mute = coder.decodeInteger("mute");
    m->pan = numberOrZero(coder, "pan");
    m->scene = integerOr(coder, "scene", m->scene);
    m->pitch = coder.decodeDouble("pitch");
    m->pitchRate = doubleOr(coder, "pitchRate", m->pitchRate);
    m->reverbsDryWetMix = doubleOr(coder, "reverbsDryWetMix", m->reverbsDryWetMix);
    m->distortion = coder.decodeInt32("distortion");
    m->distortionDryWetMix = doubleOr(coder, "distortionDryWetMix", m->distortionDryWetMix);
    m->delayTime = floatOr(coder, "delayTime", m->delayTime);
    m->delayFeedback = floatOr(coder, "delayFeedback", m->delayFeedback);
    m->delayDryWetMix = floatOr(coder, "delayDryWetMix", m->delayDryWetMix);
    // A raw value outside the enumeration falls back to None, for example 6, since Rock is 5.
    // dataSource is handled the same way and falls back to dsImport.
    m->equalizerType =
        equalizerTypeFromRaw(coder.decodeInt32("equalizerType")).value_or(EqualizerType::None);
    m->commonFlag = coder.decodeInteger("commonFlag");
    m->reverbFlag = coder.decodeInteger("reverbFlag");
    m->distortionFlag = coder.decodeInteger("distortionFlag");
    m->delayFlag = coder.decodeInteger("delayFlag");
    m->equalizerFlag = coder.decodeInteger("equalizerFlag");
    m->dataSource =
        dataSourceFromRaw(coder.decodeInt32("dataSource")).value_or(VxDataSource::dsImport);
    m->fileSource = textOrEmpty(coder, "fileSource");
    m->trackNum = integerOr(coder, "trackNum", m->trackNum);
    m->newFlag = coder.decodeInteger("newFlag");
    // Without a stored list the ten zeros from construction stay. A list of 8 gains two zeros at
    // its end, and one of 12 loses its last two.
    if (auto gains = coder.decodeObject("equalizerValues").asNumbers()) {
        // The engine has ten bands: a stored list of another length is cut or padded.
        gains->resize(m->equalizerValues.size(), 0.0);
        m->equalizerValues.assign(gains->begin(), gains->end());
    }
    return m;
}

void appendFileModelsExcept(VxFileModelList& into, const VxFileModel& except,
                            const VxFileModelList& from)
{
    // Every model with the matching index is left out, not just the first, and null entries are
    // skipped. The kept pointers are shared with the source list. The two lists must be different
    // objects, because appending to the one being walked would invalidate the loop.
    for (const auto& model : from)
        if (model && model->index != except.index) into.push_back(model);
}
