#pragma once

#include "ScreenBase/VxBaseViewController.h"

#include <memory>
#include <string>

// The dark page of a screen that is not built yet: its title, a close button and one line
// naming what it was given. Returns the line.
std::shared_ptr<ui::Label> setupPlaceholderPage(VxBaseViewController& page,
                                                const std::string& title, const std::string& line);
