#pragma once

#include "engine/audioinput.h"
#include "engine/message.h"
#include "engine/recorder.h"
#include "engine/resampler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrelux {

// Runs one recording on a thread of its own: the pump hands it blocks through a bounded queue and
// never waits for the disk. When the disk cannot keep up, blocks that find the queue full are lost
// to the recording, and it says so, with all it has lost so far, when it has caught up again or ends.
// Threads: push from the pump thread; everything else from the thread that owns the writer.
class RecordingWriter {
public:
    // Called on the writer's thread, under no lock of the writer.
    using Report = std::function<void(const Message&)>;

    // What the window shows of the recording; a copy, never waiting for the disk.
    struct State {
        bool active = false;
        int64_t bytesWritten = 0;
        std::string currentFile;  // UTF-8
        std::string lastMessage;  // English
        uint64_t finishedFiles = 0;
        uint64_t lostFrames = 0;  // frames of the pushed format lost because the disk was too slow
    };

    enum class Ending { Report, Quiet };  // Quiet: no "Recording saved" (a recording replaced by another)

    // The time each block came in, handed to the recorder's clock before the block is written, so that
    // split rules, names and tags follow the sound, not the moment a slow disk got to it.
    struct SoundTime {
        Recorder::Clock now;                              // read by push; empty: the system time
        std::shared_ptr<std::atomic<long long>> current;  // what the recorder's clock reads
    };

    // recorder: started, with its encoder at the recording's format. pushed: the format of the
    // blocks that push() gets; they are resampled on the writer's thread where the two differ.
    RecordingWriter(std::unique_ptr<Recorder> recorder, const AudioFormat& pushed,
                    const AudioFormat& recorded, std::chrono::milliseconds queueTime, Report report,
                    SoundTime soundTime = {});
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Starts the thread. False when the system refuses one; the recording is then closed and
    // error says why.
    bool start(Message& error);
    // Pump thread: queues up to one block of interleaved samples; a block that does not fit is lost.
    void push(const float* samples, size_t frames);
    // The title from the next pushed block on, so that split and tags follow the sound.
    void setTitle(std::string artist, std::string title);
    // Asks the thread to write what is queued, close the file and report; returns at once.
    void finish(Ending ending);
    // The thread has ended; join() then returns at once.
    bool isDone() const { return m_done.load(); }
    void join();

    // Any thread.
    bool isActive() const { return m_active.load(); }
    State state() const;

    static constexpr size_t kBlockFrames = 1152;

private:
    struct Block {
        std::vector<float> samples;
        size_t frames = 0;
        long long cameIn = 0;  // seconds since the epoch
    };
    struct TitleChange {
        uint64_t fromBlock = 0;  // the number of the first block it applies to
        std::string artist;
        std::string title;
    };

    void run();
    void record(const Block& block);
    void publish(bool all);
    void reportLoss();
    void close();

    std::unique_ptr<Recorder> m_recorder;  // writer thread only once started
    AudioFormat m_pushed;
    std::unique_ptr<Resampler> m_resampler;
    std::vector<float> m_resampled;
    Report m_report;
    SoundTime m_soundTime;
    bool m_failureReported = false;  // writer thread only

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Block> m_blocks;  // a ring; the writer reads the head outside the lock
    size_t m_head = 0;            // guarded by m_mutex, as are the fields up to m_ending
    size_t m_count = 0;
    uint64_t m_queued = 0;  // blocks queued so far
    uint64_t m_taken = 0;   // blocks taken out so far
    std::deque<TitleChange> m_titles;
    uint64_t m_unreportedLoss = 0;  // frames lost since the last notice
    uint64_t m_lostFrames = 0;
    bool m_finishing = false;
    Ending m_ending = Ending::Report;

    mutable std::mutex m_stateMutex;  // leaf: never held while writing
    State m_state;

    std::atomic<bool> m_active{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

}  // namespace kestrelux
