// Every drag surface follows the pointer from its first movement: the motion made before the
// pan recognises the drag counts, also when one fast move is all there is.
#include "TimelineFixture.h"

#include "Common/Widgets/VxHorizonSliderView.h"
#include "Common/Widgets/VxTrackVolumeSlideView.h"
#include "Common/Widgets/VxVerticalSliderView.h"
#include "EditAudio/VxSlideFadeView.h"
#include "Recording/VxRecordPageSliderView.h"

#include "ui/Label.h"

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

using ui::Point;
using ui::Rect;

namespace {

struct Drag;

// Where to press, and the value the drag changes expressed in points along the motion.
struct Probe
{
    Point press;
    std::function<double()> worth;
};

struct Surface
{
    const char* name;
    Point motion;
    std::function<Probe(Drag&)> make;
};

void PrintTo(const Surface& s, std::ostream* os)
{
    *os << s.name;
}

// A lane at window y 100 (ruler at x 15, 20 points a second), the other surfaces below it.
struct Drag : LaneFixture, ::testing::WithParamInterface<std::tuple<Surface, bool>>
{
};

// Clip A at posOnTrack 2 (x 55...155), 5 s.
std::shared_ptr<VxAudioPart> clipA(Drag& b)
{
    return b.add(makeClip("A", 2, 5));
}

const Surface kSurfaces[] = {
    {"clip move",
     {40, 0},
     [](Drag& b) {
         auto part = clipA(b);
         return Probe{Drag::at(105, 50), [part] { return *part->fileItem->posOnTrack * 20; }};
     }},
    {"left trim handle",
     {40, 0},
     [](Drag& b) {
         auto part = clipA(b);
         b.lane->showFocus(part);
         return Probe{Drag::at(55), [part] { return *part->fileItem->startTime * 20; }};
     }},
    {"right trim handle",
     {-40, 0},
     [](Drag& b) {
         auto part = clipA(b);
         b.lane->showFocus(part);
         return Probe{Drag::at(155), [part] { return *part->fileItem->endTime * 20; }};
     }},
    {"fade block on a clip",
     {40, 0},
     [](Drag& b) {
         auto clip = makeClip("A", 0, 10);
         clip->fadeInEffectItem->duration = 1; // block centred at x 15 + 20
         auto part = b.add(clip);
         part->isFocus = true;
         part->updateFadeBlocks();
         return Probe{Drag::at(35, 10), [clip] { return clip->fadeInEffectItem->duration * 20; }};
     }},
    {"fade-length knob",
     {41, 0}, // 20.5 points a second, lengths in tenths
     [](Drag& b) {
         auto row = ui::make<VxSlideFadeView>("Fade in", Rect(0, 300, 375, 42));
         row->totelTime = 30;
         row->setTime(1);
         b.h.show(row);
         return Probe{row->sliderBg->frame().center() + Point{0, 300},
                      [row] { return row->timeSecond * 20.5; }};
     }},
    {"horizontal slider",
     {40, 0}, // a point per unit
     [](Drag& b) {
         auto s = ui::make<VxHorizonSliderView>(Rect(0, 300, 200, 30),
                                                makeSliderParameters({}, 0, 170, 0));
         b.h.show(s);
         s->setValue(50);
         return Probe{{65, 315}, [s] { return s->currentValue(); }};
     }},
    {"vertical slider",
     {0, -50}, // 200 points for 24 units, the maximum at the top
     [](Drag& b) {
         auto s = ui::make<VxVerticalSliderView>(Rect(100, 300, 30, 230),
                                                 makeSliderParameters({}, -12, 12, 0));
         b.h.show(s);
         s->setValue(0);
         return Probe{{115, 415}, [s] { return -s->currentValue() * 200 / 24; }};
     }},
    {"stem fader",
     {0, -83}, // 332 points for 200 %, whole per cents
     [](Drag& b) {
         auto f = ui::make<VxTrackVolumeSlideView>("Vocals", Rect(0, 200, 80, 500));
         b.h.show(f);
         return Probe{{40, 200 + 64 + 178}, [f] {
                          return -std::stod(ui::test::UiHarness::labelText(*f->volumeLabel)) * 332 /
                                 200;
                      }};
     }},
    {"recording slider",
     {40, 0}, // 200 points for 200 units, in tenths; the knob 20 wide
     [](Drag& b) {
         auto s = ui::make<VxRecordPageSliderView>(Rect(20, 300, 240, 30));
         b.h.show(s);
         s->maxValue = 200;
         s->currentValue = 50;
         s->updateSliderPosition();
         b.h.runClock(0);
         return Probe{{20 + 10 + 50 + 10, 315}, [s] { return s->currentValue; }};
     }},
};

} // namespace

// A slow drag moves a point at a time, a fast one gets there in a single move.
TEST_P(Drag, MovesExactlyAsFarAsThePointer)
{
    const auto& [s, fast] = GetParam();
    Probe p = s.make(*this);
    h.window().layoutIfNeeded();
    const double before = p.worth();
    const double distance = std::abs(s.motion.x) + std::abs(s.motion.y);
    h.drag(p.press, p.press + s.motion, fast ? 1 : int(distance));
    h.runClock(0.05);
    EXPECT_NEAR(p.worth() - before, s.motion.x + s.motion.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(DragSurfaces, Drag,
                         ::testing::Combine(::testing::ValuesIn(kSurfaces), ::testing::Bool()),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name + (std::get<1>(info.param) ? "_fast" : "_slow");
                         });
