#include "Model/VxFileModel.h"

#include "Common/VxTools.h"
#include "Engine/VxAESUtilsDuration.h"
#include "foundation/Log.h"

IdGenerater& IdGenerater::shared()
{
    static IdGenerater instance;
    return instance;
}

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
    item->startTime = 0;
    item->initStartTime = 0;
    item->posOnTrack = 0;
    item->initPosOnTrack = 0;
    item->delayTime = 0;
    item->dataSource = VxDataSource::dsImport;
    item->trackNum = 1;
    item->index = VxTools::nowSeconds();
    return item;
}

VxFileModelPtr VxFileModel::makeFromFile(const std::string& path, const std::string& title,
                                         VxDataSource source)
{
    const float d = VxAESUtils::audioDurationSeconds(path);
    if (d == 0) return nullptr;
    auto item = make(title, path, VxAESUtils::audioDurationFromUrl(path, 1.0),
                     VxTools::fileSizeText(path), VxTools::dateText(), {}, false, false);
    item->videoFilePath = path;
    item->endTime = d;
    item->initEndTime = d;
    item->initTimeParams();
    item->dataSource = source;
    return item;
}

void VxFileModel::initTimeParams()
{
    const bool hasVideo = videoFilePath && !videoFilePath->empty();
    const bool hasFile = filePath.has_value();
    if (!hasVideo && !hasFile) {
        fnd::log("ℹ️initTimeParams filePath is nil");
        return;
    }
    const std::string& path = hasVideo ? *videoFilePath : *filePath;
    const double d = VxAESUtils::audioDurationSeconds(path, 1.0);
    posOnTrack = 0;
    startTime = 0;
    initStartTime = 0;
    totalTime = d;
    endTime = d;
    initEndTime = d;
}

VxFileModelPtr VxFileModel::deepCopy() const
{
    BtnDataList buttons;
    for (const auto& b : buttonInfo) {
        if (!b) continue;
        auto copy = std::make_shared<BtnData>(*b);
        buttons.push_back(copy);
    }
    auto c =
        make(title, filePath, duration, size, createTime, std::move(buttons), showMore, selected);
    c->id = id;
    c->fileName = fileName;
    c->artist = artist;
    if (image) c->image = image;
    c->startTime = startTime;
    c->endTime = endTime;
    c->initStartTime = initStartTime;
    c->initEndTime = initEndTime;
    c->initPosOnTrack = initPosOnTrack;
    c->posOnTrack = posOnTrack;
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
    return c;
}
