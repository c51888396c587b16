#pragma once

// What a clip value editor edits: the clip panel's modes and the kinds of the volume and pan
// pop-up. `blank` is reserved and has no controls.
enum class EditViewType
{
    fade,
    volum,
    speed,
    blank,
    pan
};
