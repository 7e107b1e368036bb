#pragma once

#include "platform/recording/MediaSource.h"

#include <string>

namespace zorv {

// Sound from the PulseAudio server (PipeWire answers the same protocol): the default output's
// monitor for the computer's sound, the default input for the microphone. Read in 10 ms blocks of
// 48 kHz float samples on the source's own thread; each block is stamped with the host time its
// first sample was heard, the server's latency taken off.
class PulseAudioSource final : public AudioSource {
public:
    enum class Device { systemAudio, microphone };

    explicit PulseAudioSource(Device device);

    int channels() const override { return device_ == Device::systemAudio ? 2 : 1; }
    Expected<std::unique_ptr<SourceConnection>, std::string> connect(SourceCallbacks<AudioBlock> callbacks) override;

private:
    class Connection;

    Device device_;
};

} // namespace zorv
