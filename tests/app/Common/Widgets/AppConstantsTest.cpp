/*
 * Checks the layout numbers derived from the screen, the values read once per process, and the
 * labels that show translated text. Bar heights come from a device profile built for a given kind
 * and size, so they can be tested without such a screen. The label test switches the language by
 * an environment variable and restores it at the end.
 */
#include "Common/Widgets/AppConstants.h"

#include "support/LocalizedTexts.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/app/DeviceProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

TEST(AppConstants, BarHeightsFollowTheDevice)
{
    struct Case
    {
        ui::DeviceKind kind;
        ui::Size screen;
        bool notch;
        // With a notch the bars grow by the insets: navigation is 44 + 44 = 88 and the tab bar 49
        // + 34 = 83. The scale is the width over 375, so 414 gives 1.104.
        double status, navigation, tab, bottom, scale;
    } cases[] = {
        {ui::DeviceKind::Phone, {375, 812}, true, 44, 88, 83, 34, 1.0},
        {ui::DeviceKind::Phone, {414, 896}, true, 44, 88, 83, 34, 1.104},
        {ui::DeviceKind::Phone, {375, 667}, false, 20, 64, 49, 0, 1.0},
        {ui::DeviceKind::Tablet, {810, 1080}, false, 20, 64, 49, 0, 2.16},
    };
    for (const auto& c : cases) {
        auto p = ui::DeviceProfile::forScreen(c.kind, c.screen);
        SCOPED_TRACE(c.screen.height);
        EXPECT_EQ(p.hasNotch, c.notch);
        EXPECT_EQ(p.statusBarHeight, c.status);
        EXPECT_EQ(p.navigationBarHeight, c.navigation);
        EXPECT_EQ(p.tabBarHeight, c.tab);
        EXPECT_EQ(p.bottomInset, c.bottom);
        EXPECT_NEAR(widthScaleFor(c.screen.width), c.scale, 1e-9);
    }
}

TEST(AppConstants, ProcessValuesComeFromTheBundleAndTheMainScreen)
{
    EXPECT_FALSE(appVersion().empty());
    EXPECT_FALSE(appBuildNumber().empty());
    EXPECT_FALSE(systemVersion().empty());
    EXPECT_EQ(screenWidth(), ui::Screen::main().bounds().size.width);
    EXPECT_EQ(&appVersion(), &appVersion()); // computed once
    EXPECT_EQ(pageMargin, 15);
    EXPECT_EQ(trackScrollBaseHeight, 104);
}

TEST(Localized, LabelsShowTheStringTableText)
{
    const char* was = std::getenv("LANGUAGE");
    // Copied, because setenv may invalidate the pointer from getenv.
    const std::optional<std::string> language =
        was ? std::optional<std::string>(was) : std::nullopt;
    setenv("LANGUAGE", "en", 1);
    {
        // The inner block ends this object's life before the language is put back.
        LocalizedTexts localized;
        installLocalizedTexts(); // again: the same table
        ui::Label label;
        label.setText("媒体库");
        EXPECT_EQ(label.shownText(), "Library");
        // Only the shown text is translated; text() still returns the key that was set.
        EXPECT_EQ(label.text(), "媒体库");
        label.setText("no such key in the table");
        EXPECT_EQ(label.shownText(), "no such key in the table");
        label.setText("");
        EXPECT_EQ(label.shownText(), "");
        EXPECT_EQ(localizedString("更多"), "More");
    }
    if (language)
        setenv("LANGUAGE", language->c_str(), 1);
    else
        unsetenv("LANGUAGE");
}
