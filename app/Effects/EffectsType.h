#pragma once

// The one-shot tools of the audio tools page, in table order.
enum class Effects_Type
{
    Noise_reduction = 0,
    Enhanced_vocals = 1,
    Volumn_gain = 2,
    Stereo = 3,
    Reverse = 4,
    Metadata = 5,
};
