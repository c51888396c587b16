#pragma once

#include "Model/BaseEffectType.h"
#include "Model/BtnData.h"
#include "Model/EqualizerType.h"
#include "Model/VxBaseCellModel.h"
#include "Model/VxDataSource.h"
#include "Model/VxImage.h"
#include "foundation/Coding.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VxFileModel;
using VxFileModelPtr = std::shared_ptr<VxFileModel>;
using VxFileModelList = std::vector<VxFileModelPtr>;

// Process-wide source of VxFileModel ids: starts at 1, each new item takes the raised value.
// Safe from any thread.
class IdGenerater
{
public:
    // The largest id taken from a file: far beyond what any run counts to, and far enough
    // below the counter's end that new ids stay positive and unique after it.
    static constexpr int64_t largestStoredId = int64_t(1) << 62;

    static IdGenerater& shared();
    int64_t next() { return counter.fetch_add(1) + 1; }
    // Makes every later id larger than this one (an id read from an archive). False, with the
    // counter unchanged, for an id outside 1 to largestStoredId: it cannot be kept.
    bool raisePast(int64_t id)
    {
        if (id < 1 || id > largestStoredId) return false;
        int64_t seen = counter.load();
        while (seen < id && !counter.compare_exchange_weak(seen, id)) {
        }
        return true;
    }

private:
    std::atomic<int64_t> counter{1};
};

// One piece of sound: a library item, a works or playlist entry, a clip on a track, a stem,
// a recording, a download. Its lasting identity is `index`; `id` tells the clips of a project
// apart and is archived with them, so that the project's edit history finds them again.
class VxFileModel : public VxBaseCellModel, public fnd::Codable
{
public:
    // Every field at its default, with a new id.
    VxFileModel();

    // The plain initialiser.
    static VxFileModelPtr make() { return std::make_shared<VxFileModel>(); }

    // The designated initialiser: start and position 0, delay time 0, index = now in seconds.
    static VxFileModelPtr make(std::optional<std::string> title,
                               std::optional<std::string> filePath,
                               std::optional<std::string> duration, std::optional<std::string> size,
                               std::optional<std::string> createTime, BtnDataList buttonInfo,
                               bool showMore, bool selected);

    // The item read from an archive. Missing keys give the construction defaults where a 0
    // would silence or stop the clip.
    static VxFileModelPtr decode(fnd::KeyedUnarchiver& coder);
    std::string codingClassName() const override { return "VxFileModel"; }
    std::vector<std::string> codingClassChain() const override
    {
        return {"VxFileModel", "VxBaseCellModel", "NSObject"};
    }
    void encode(fnd::KeyedArchiver& coder) const override;

    // The item plays the whole `length` seconds of its file from the start of its lane
    // (VxMediaDuration::initTimeParams measures the file).
    void initTimeParams(double length);

    // A new item with the persistent state of this one, the same id and new effect records.
    virtual VxFileModelPtr deepCopy() const;

    std::optional<std::string> fileName;
    std::optional<std::string> title; // "name"
    std::optional<std::string> artist;
    std::optional<std::string> duration; // display text
    std::optional<std::string> size;     // display text
    std::optional<std::string> createTime;
    BtnDataList buttonInfo;
    bool showMore = false;
    bool selected = false;
    bool played = false;
    std::optional<std::string> filePath;
    std::optional<std::string> videoFilePath; // measured in preference to filePath
    std::shared_ptr<VxImage> image;
    int64_t id = 0;
    // Not archived: whether decode found a stored id (older archives have none).
    bool idFromArchive = false;
    std::optional<double> startTime; // used part of the file, seconds of the file
    std::optional<double> endTime;
    std::optional<double> initStartTime;
    std::optional<double> initEndTime;
    std::optional<double> initPosOnTrack;
    std::shared_ptr<FadeEffect> fadeInEffectItem = std::make_shared<FadeEffect>();
    std::shared_ptr<FadeEffect> fadeOutEffectItem = std::make_shared<FadeEffect>();
    std::shared_ptr<PlayRateEffect> rateEffectItem = std::make_shared<PlayRateEffect>();
    std::shared_ptr<VolumeEffect> volumeEffectItem = std::make_shared<VolumeEffect>();
    std::optional<double> posOnTrack; // start of the clip on its track, seconds of the track
    std::optional<std::string> videoUrl;
    std::optional<std::string> textColor;
    bool downLoaded = false;
    bool rendered = false;
    double totalTime = 1.0;       // full length of the file, set by initTimeParams
    std::optional<int64_t> index; // seconds since 1970
    double startX = 0;
    double scale = 1.0;
    int64_t solo = 0;
    int64_t mute = 0;
    double pan = 0;
    int64_t scene = 11; // reverb preset raw value
    double pitch = 0;
    double pitchRate = 1.0;
    double reverbsDryWetMix = 0.5;
    int64_t distortion = 0; // distortion preset raw value
    double distortionDryWetMix = 50.0;
    float delayTime = 1.0f;
    float delayFeedback = 50.0f;
    float delayDryWetMix = 50.0f;
    std::vector<float> equalizerValues = std::vector<float>(10, 0.0f); // 32 Hz .. 16 kHz
    EqualizerType equalizerType = EqualizerType::None;
    int64_t commonFlag = 0; // pitch and tempo on
    int64_t reverbFlag = 0;
    int64_t distortionFlag = 0;
    int64_t delayFlag = 0;
    int64_t equalizerFlag = 0;
    VxDataSource dataSource = VxDataSource::dsImport;
    std::optional<std::string> fileSource;
    int64_t trackNum = 1;
    int64_t newFlag = 0;
    bool isEditMode = false;

    // Engine nodes while a project engine plays the clip; the engine owns their types.
    std::shared_ptr<void> graphSubMixer;
    std::shared_ptr<void> graphPlayer;
    std::shared_ptr<void> graphPanner;
    std::shared_ptr<void> graphDistortion;
    std::shared_ptr<void> graphReverb;
    std::shared_ptr<void> graphTimePitch;
    std::optional<std::vector<std::shared_ptr<void>>> graphEqualizer;
    std::shared_ptr<void> graphDelay;
    std::shared_ptr<void> graphFader;
};

// Appends to `into` every model of `from` whose `index` differs from `except`'s (two absent
// indexes count as equal): the one rule behind every delete by index.
void appendFileModelsExcept(VxFileModelList& into, const VxFileModel& except,
                            const VxFileModelList& from);
