#pragma once

#include "ui/Geometry.h"
#include "ui/Screen.h"

#include <string>

// App-wide constants, each computed once on first use (safe from any thread) and never updated.
// Lengths are in points.
const std::string& appVersion();     // "CFBundleShortVersionString" of the main bundle
const std::string& appBuildNumber(); // "CFBundleVersion" of the main bundle
const std::string& systemVersion();  // the system's version text
double screenWidth();
double screenHeight();
bool isNotchScreen();
double statusBarHeight();
double navigationBarHeight(); // status bar and navigation bar together
double tabBarHeight();
double bottomSafeHeight();
double widthScale();
inline constexpr double pageMargin = 15;
inline constexpr double trackScrollBaseHeight = 104;

// widthScale() of a screen this wide: its width over the 375-point design width.
double widthScaleFor(double screenWidth);

// Makes every label text and button title in the process go through the main bundle's string
// table before it is shown. Main thread only.
void installLocalizedTexts();
// The main string table's text for `text`, or `text` itself when the table has none.
std::string localizedString(const std::string& text);
