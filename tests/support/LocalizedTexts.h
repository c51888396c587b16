#pragma once

#include "Common/Widgets/AppConstants.h"
#include "ui/Button.h"
#include "ui/Strings.h"

// The app's string table on labels and button titles while it lives; texts show as given again
// afterwards, so later tests in the same process see them untranslated.
struct LocalizedTexts
{
    LocalizedTexts() { installLocalizedTexts(); }
    ~LocalizedTexts()
    {
        ui::setStringLookup(nullptr);
        ui::Button::setTitlesShrinkToFitWhenSet(false);
    }
    LocalizedTexts(const LocalizedTexts&) = delete;
    LocalizedTexts& operator=(const LocalizedTexts&) = delete;
};
