#pragma once

// The effect records a clip owns. The clip archives one number of each (see VxFileModel);
// a record on its own codes as an empty keyed object and decodes to its defaults.

enum class EffectType
{
    none,
    fade,
    rate,
    volume,
};

class BaseEffectType
{
public:
    virtual ~BaseEffectType() = default;
};

class FadeEffect : public BaseEffectType
{
public:
    double duration = 0; // seconds of the source file; 0 means no fade
};

class PlayRateEffect : public BaseEffectType
{
public:
    double rate = 1.0; // 2.0 plays twice as fast
    double beginTime = 0;
    double endTime = 0;
};

class VolumeEffect : public BaseEffectType
{
public:
    double volume = 1.0; // 1.0 is unity gain
    double beginTime = 0;
    double endTime = 0;
};
