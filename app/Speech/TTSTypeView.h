#pragma once

#include "Speech/SpeechVoiceModel.h"

#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class ScrollView;
} // namespace ui

// One row of voice choices: a title at the left and a scrolling list of entries, the chosen
// one underlined. Make with ui::make<TTSTypeView>(titleKey, models, frame). Main thread only.
class TTSTypeView : public ui::View
{
public:
    TTSTypeView(const std::string& titleKey, std::vector<SpeechVoiceModelPtr> models,
                const ui::Rect& frame);
    void setupViews() override;

    std::optional<std::string> title;
    std::vector<std::shared_ptr<ui::Button>> itemBtns;
    std::vector<SpeechVoiceModelPtr> speechVoiceModels;
    std::function<void(int index)> typeSelected;

    virtual void clearItems();
    virtual void buildItems();
    virtual void buttonAction(ui::Button& button);

    ui::Label& titleView();
    ui::ScrollView& typeScrollView();
    ui::View& currentFlagView();

private:
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::View> flag;
};
