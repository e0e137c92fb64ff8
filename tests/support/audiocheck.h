#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qwtest {

// Interleaved float sine tones, one frequency per channel, starting at phase 0.
std::vector<float> sineTones(const std::vector<double>& frequenciesHz, double amplitude, uint32_t sampleRate,
                             size_t frames);

// What ffprobe says about a file's first stream and its container, flattened: "codec_name",
// "sample_rate", "channels", "profile", "format_name", "duration" and "tag:<name>" (names in lower case,
// stream and container tags together). Empty when ffprobe fails.
std::map<std::string, std::string> probeAudio(const std::string& path);

// Decodes a file with ffmpeg into interleaved floats at the file's own rate and channel count.
// Returns false (and ffmpeg's output in log) when ffmpeg fails or reports anything.
bool decodeAudio(const std::string& path, const std::string& workFolder, std::vector<float>& samples,
                 std::string& log);

// What ffmpeg reports while decoding a whole file: empty when it decodes cleanly, else its messages
// (after "exit N: " when ffmpeg failed).
std::string decodeErrors(const std::string& path);

// Frequency of a steady tone in one channel, from its zero crossings between the given frames.
double toneFrequency(const std::vector<float>& samples, size_t channels, size_t channel, uint32_t sampleRate,
                     size_t firstFrame, size_t endFrame);

// Root mean square of one channel between the given frames.
double rmsLevel(const std::vector<float>& samples, size_t channels, size_t channel, size_t firstFrame,
                size_t endFrame);

}  // namespace qwtest
