#pragma once

#include "Model/VxFileModel.h"

// What a clip view tells the lane that holds it. Main thread only.
class AudioPartDelegate
{
public:
    virtual ~AudioPartDelegate() = default;
    // The clip's focus after a tap, or after a fade-block drag took the focus (true).
    virtual void partFocused(const VxFileModelPtr& clip, bool focused) = 0;
    // A fade-block drag that changed the clip's fades ended; before is the clip as it was.
    virtual void partFadeChanged(const VxFileModelPtr& /*clip*/, const VxFileModelPtr& /*before*/)
    {
    }
};
