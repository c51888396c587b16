#pragma once

#include "audio/device/AudioSession.h"

#include <cstdint>
#include <optional>
#include <string>

namespace audio {

// What the sound server (PulseAudio, or PipeWire's pulse server) says of the default output.
struct SinkDescription
{
    std::string sinkName;
    std::string bus; // the sink's "device.bus": "pci", "usb", "bluetooth" ...
    std::string portName;
    std::string portDescription;
    uint32_t portType = 0; // pa_device_port_type of the active port
};

// Asks the server about its default sink, waiting at most `timeoutSeconds`; nothing when no
// server answers. Never starts a server. Any thread.
std::optional<SinkDescription> queryDefaultSink(double timeoutSeconds = 1.0);

// The output the session reports for the sink: "Headphones" for a headphone or headset port,
// "BluetoothA2DPOutput" (or "BluetoothHFP" for a hands-free profile) for a Bluetooth sink,
// "Speaker" otherwise.
SessionPort sessionPortFor(const SinkDescription& sink);

} // namespace audio
