#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrelux {

// Samples are always interleaved 32-bit floats, nominally in -1..1.
struct AudioFormat {
    uint32_t sampleRate = 48000;
    uint16_t channels = 2;

    bool operator==(const AudioFormat&) const = default;
};

// One capture source as the user chooses it.
struct AudioDevice {
    std::string id;    // empty: the default device of the kind chosen by loopback
    std::string name;  // the device's own name; where it is shown, a loopback device gets "(loopback)"
    bool isDefault = false;
    bool loopback = false;  // capture what a playback device plays
};

// Why an input stopped. The session shows the number as "(code %1)"; 0 and 2 are never reported.
enum class CaptureError : int32_t {
    DeviceLost = 1,
    UnsupportedFormat = 3,
    Other = 4,
};

// Counted since the last start.
struct CaptureCounters {
    uint64_t discontinuities = 0;  // gaps in the captured stream, not counting the first packet
    uint64_t silentBuffers = 0;
};

// A source of interleaved float blocks delivered from its own thread once started.
// Every method except the callbacks is called from the owner's thread.
class IAudioInput {
public:
    using DataCallback = std::function<void(const float* samples, uint32_t frames)>;
    using ErrorCallback = std::function<void(CaptureError error)>;

    virtual ~IAudioInput() = default;

    // True when samples will flow; false at once while running. onData runs only on the input's
    // thread, with frames > 0 and a pointer valid during the call; onError runs at most once per start,
    // after which nothing more is delivered.
    virtual bool start(const AudioDevice& device, const AudioFormat& requested, DataCallback onData,
                       ErrorCallback onError) = 0;
    // Joins the input's thread; after it returns no callback runs. Never from the input's own thread.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The format onData delivers; for a device known only after a successful start.
    virtual AudioFormat format() const = 0;
    virtual CaptureCounters counters() const = 0;
};

// The silent or demo input when KESTRELUX_TEST_AUDIO is set (not empty, not "0"), else the capture device.
std::unique_ptr<IAudioInput> createAudioInput();

}  // namespace kestrelux
