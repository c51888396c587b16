#pragma once

// What the video page's source menu chooses: a film to compose over, or a sound to add.
enum class VideoMenuPageType
{
    import_video = 0,
    import_audio = 1,
};
