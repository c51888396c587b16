/*
 * Holds the process-wide function that turns a route into a screen, and finds the editor interface
 * of a screen.
 */
#include "ScreenBase/Navigator.h"

#include "ui/controllers/ViewController.h"

namespace {
navigator::Opener& opener()
{
    // A function-local static is constructed on first use, so setOpener can be called at any point
    // of start-up.
    static navigator::Opener current;
    return current;
}
} // namespace

namespace navigator {

void setOpener(Opener o)
{
    opener() = std::move(o);
}

std::shared_ptr<ui::ViewController> open(const Route& route)
{
    return opener() ? opener()(route) : nullptr;
}

OpensInEditor* editorOf(const std::shared_ptr<ui::ViewController>& screen)
{
    return dynamic_cast<OpensInEditor*>(screen.get());
}

} // namespace navigator
