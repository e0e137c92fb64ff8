#pragma once

#include <cstdint>
#include <string>

namespace kestrelux {

// Why a recording starts a new file; the recorder only tells zero from non-zero.
enum class SplitReason : int {
    None = 0,
    Time = 1,
    Size = 2,
    Title = 3,
    WholeHour = 4,
    TitleNearHour = 5,
    EndOfHourWindow = 6,
};

// The split fields of the recording options.
struct SplitSettings {
    int64_t splitSeconds = 0;  // 0 or less: off
    int64_t maxFileBytes = 0;  // 0: off
    bool splitOnTitleChange = false;
    bool splitOnWholeHour = false;
    bool splitNearHourOnTitle = false;
    int64_t hourBeforeSeconds = 120;  // used up to 1800
    int64_t hourAfterSeconds = 300;   // used up to 1800
    std::string splitHourTitle;       // when set, only titles containing it count near the hour
};

// Decides when a recording starts a new file. Times are local seconds (the local calendar time read as
// if it were UTC), so hours fall on the local clock's whole hours. Used by one thread at a time.
class SplitPolicy {
public:
    explicit SplitPolicy(SplitSettings settings = {}) : m_settings(std::move(settings)) {}

    void beginFile(int64_t localSeconds, std::string titleText);
    SplitReason check(int64_t nowLocalSeconds, int64_t bytesInFile, const std::string& titleText);
    SplitReason nearHourReason(int64_t nowLocalSeconds, bool titleChanged,
                               const std::string& titleText) const;

private:
    SplitSettings m_settings;
    int64_t m_fileStart = 0;
    std::string m_startTitle;
    bool m_fileBegun = false;
    std::string m_lastTitle;
    bool m_lastTitleKnown = false;
};

}  // namespace kestrelux
