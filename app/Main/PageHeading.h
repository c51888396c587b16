#pragma once

#include "ui/Label.h"

#include <memory>
#include <string>

// A screen's large heading below the status bar, as the tab pages show it; its text goes
// through the string table.
std::shared_ptr<ui::Label> addPageHeading(ui::View& page, const std::string& title);
