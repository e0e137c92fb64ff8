/*
 * Test helpers that generate, inspect and measure audio. sineTones builds interleaved float
 * samples. probeAudio and decodeErrors run ffprobe and ffmpeg on a file and report what those
 * tools say. decodeAudio turns a file back into interleaved floats by way of a raw file in a work
 * folder. toneFrequency and rmsLevel then measure one channel of such a buffer over a frame range,
 * and both clamp the range end to the frames actually present.
 */
#include "tests/support/audiocheck.h"

#include "tests/support/peerprocess.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

namespace qwtest {

std::vector<float> sineTones(const std::vector<double>& frequenciesHz, double amplitude, uint32_t sampleRate,
                             size_t frames)
{
    // The channel count is the number of frequencies, so an empty list yields an empty buffer.
    const size_t channels = frequenciesHz.size();
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            const double phase =
                2.0 * std::numbers::pi * frequenciesHz[c] * static_cast<double>(i) / sampleRate;
            samples[i * channels + c] = static_cast<float>(amplitude * std::sin(phase));
        }
    }
    return samples;
}

std::map<std::string, std::string> probeAudio(const std::string& path)
{
    const auto [code, output] = runCommand(
        {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=codec_name,sample_rate,channels,profile:stream_tags:format=format_name,duration:format_tags",
         "-of", "default=noprint_wrappers=1", path});
    std::map<std::string, std::string> fields;
    if (code != 0) return fields;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        // Only tag keys are lower-cased, after their prefix becomes "tag:"; a later line with the
        // same key replaces an earlier one.
        if (key.rfind("TAG:", 0) == 0) {
            key = "tag:" + key.substr(4);
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return std::tolower(c); });
        }
        fields[key] = line.substr(equals + 1);
    }
    return fields;
}

bool decodeAudio(const std::string& path, const std::string& workFolder, std::vector<float>& samples,
                 std::string& log)
{
    const std::string raw = workFolder + "/decoded.f32";
    const auto [code, output] =
        runCommand({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", "f32le", raw});
    log = output;
    // With -v error ffmpeg prints only errors, so any output at all counts as a failure even when
    // the exit code is 0.
    if (code != 0 || !output.empty()) return false;
    const std::string bytes = readFile(raw);
    // Trailing bytes that do not fill a whole float are dropped.
    samples.resize(bytes.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return true;
}

std::string decodeErrors(const std::string& path)
{
    const auto [code, output] =
        runCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    return code == 0 ? output : "exit " + std::to_string(code) + ": " + output;
}

double toneFrequency(const std::vector<float>& samples, size_t channels, size_t channel, uint32_t sampleRate,
                     size_t firstFrame, size_t endFrame)
{
    // Rising zero crossings, placed between samples by linear interpolation.
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    endFrame = std::min(endFrame, samples.size() / channels);
    for (size_t i = firstFrame + 1; i < endFrame; ++i) {
        const float before = samples[(i - 1) * channels + channel];
        const float after = samples[i * channels + channel];
        if (before < 0.0f && after >= 0.0f) {
            // Here before is negative and before - after is negative too, so the fraction lies in
            // [0, 1); for before -0.2 and after 0.6 the crossing sits at i - 1 + 0.25.
            const double at = static_cast<double>(i - 1) + before / static_cast<double>(before - after);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    // Fewer than two crossings leave no full period to measure.
    if (crossings == 0) return 0.0;
    // crossings counts whole periods between the first and last crossing; for a 1000 Hz tone at
    // 48000 Hz, first at 48 and last at 528 give 10 * 48000 / 480 = 1000.
    return crossings * static_cast<double>(sampleRate) / (last - first);
}

double rmsLevel(const std::vector<float>& samples, size_t channels, size_t channel, size_t firstFrame,
                size_t endFrame)
{
    endFrame = std::min(endFrame, samples.size() / channels);
    if (endFrame <= firstFrame) return 0.0;
    double sum = 0.0;
    for (size_t i = firstFrame; i < endFrame; ++i) {
        const double value = samples[i * channels + channel];
        sum += value * value;
    }
    // A sine of amplitude 0.5 measured over whole periods gives about 0.354, which is its
    // amplitude divided by the square root of 2.
    return std::sqrt(sum / static_cast<double>(endFrame - firstFrame));
}

}  // namespace qwtest
