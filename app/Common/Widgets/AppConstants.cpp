/*
 * Supplies version texts, screen measures and localised texts to the rest of the app. The screen
 * measures all come from one stored device profile, so they agree with each other. The version
 * texts are kept in function-local statics, which is why they can be returned by reference.
 */
#include "Common/Widgets/AppConstants.h"

#include "Network/VxHostDescription.h"

#include "foundation/Bundle.h"
#include "ui/Button.h"
#include "ui/Strings.h"
#include "ui/app/DeviceProfile.h"

namespace {

// A key the bundle does not have gives an empty text.
std::string infoText(const char* key)
{
    return fnd::Bundle::main().infoString(key).value_or("");
}

// The main screen's profile, as it was on first use.
const ui::DeviceProfile& profile()
{
    static const ui::DeviceProfile p = ui::DeviceProfile::current();
    return p;
}

} // namespace

double widthScaleFor(double screenWidth)
{
    // A 375-point screen gives 1 and a 390-point screen gives 1.04.
    return screenWidth / 375;
}

const std::string& appVersion()
{
    static const std::string v = infoText("CFBundleShortVersionString");
    return v;
}

const std::string& appBuildNumber()
{
    static const std::string v = infoText("CFBundleVersion");
    return v;
}

const std::string& systemVersion()
{
    static const std::string v = VxHostDescription::systemVersion();
    return v;
}

double screenWidth()
{
    return profile().screenSize.width;
}
double screenHeight()
{
    return profile().screenSize.height;
}
bool isNotchScreen()
{
    return profile().hasNotch;
}
double statusBarHeight()
{
    return profile().statusBarHeight;
}
double navigationBarHeight()
{
    return profile().navigationBarHeight;
}
double tabBarHeight()
{
    return profile().tabBarHeight;
}
double bottomSafeHeight()
{
    return profile().bottomInset;
}
double widthScale()
{
    return widthScaleFor(screenWidth());
}

std::string localizedString(const std::string& text)
{
    return fnd::Bundle::main().localizedString(text);
}

void installLocalizedTexts()
{
    // The lookup captures nothing and asks for the main bundle at each call, so it has no lifetime
    // to look after.
    ui::setStringLookup(
        [](std::string_view text) { return fnd::Bundle::main().localizedString(text); });
    // Localised button titles shrink to fit their buttons.
    ui::Button::setTitlesShrinkToFitWhenSet(true);
}
