/*
 * Keeps a process-wide pointer to the shell object made last.
 */
#include "ScreenBase/ShellState.h"

namespace {
ShellState* newest = nullptr;
}

ShellState::ShellState()
{
    newest = this;
}

ShellState::~ShellState()
{
    // Destroying an older shell must leave the newer one registered.
    if (newest == this) newest = nullptr;
}

ShellState* ShellState::active()
{
    return newest;
}
