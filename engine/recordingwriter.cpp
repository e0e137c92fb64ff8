/*
 * Carries audio from the pump thread to a Recorder on a thread of its own. push copies samples
 * into a fixed ring of blocks under m_mutex and counts the frames that find the ring full as lost.
 * run waits on m_wake, takes title changes that are due and the head block, and writes the block
 * with the lock released, resampling it first when needed. Progress is copied into m_state under
 * m_stateMutex by publish, so state() never calls the recorder. finish only sets a flag: run
 * drains the ring, and close then stops the recorder and reports.
 */
#include "engine/recordingwriter.h"

#include "engine/textformat.h"
#include "engine/vectorstate.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <pthread.h>
#include <system_error>
#include <utility>

namespace kestrelux {

RecordingWriter::RecordingWriter(std::unique_ptr<Recorder> recorder, const AudioFormat& pushed,
                                 const AudioFormat& recorded, std::chrono::milliseconds queueTime,
                                 Report report, SoundTime soundTime)
    : m_recorder(std::move(recorder)), m_pushed(pushed), m_report(std::move(report)),
      m_soundTime(std::move(soundTime))
{
    // A shared clock without a now function falls back to whole seconds of system time.
    if (m_soundTime.current && !m_soundTime.now)
        m_soundTime.now = [] { return static_cast<long long>(std::time(nullptr)); };
    // A resampler exists only when the formats differ; otherwise blocks go to the recorder as
    // pushed.
    if (!(pushed == recorded)) {
        m_resampler = std::make_unique<Resampler>();
        m_resampler->configure(pushed.sampleRate, pushed.channels, recorded.sampleRate, recorded.channels);
    }
    // A negative queueTime counts as 0. Example: 48000 Hz and 500 ms give 24000 frames, which is
    // ceil(24000 / 1152) = 21 blocks; there are never fewer than 2 blocks.
    const auto queueMs = static_cast<uint64_t>(std::max<int64_t>(queueTime.count(), 0));
    const uint64_t frames = uint64_t{pushed.sampleRate} * queueMs / 1000;
    m_blocks.resize(std::max<size_t>(2, (frames + kBlockFrames - 1) / kBlockFrames));
    for (Block& block : m_blocks)
        block.samples.resize(kBlockFrames * pushed.channels);
    // A recorder that is already inactive makes push drop everything from the start.
    m_active.store(m_recorder->isActive());
    publish(true);
}

RecordingWriter::~RecordingWriter()
{
    // finish keeps the Ending of any earlier call. join blocks until the thread has written what
    // is queued and closed the recorder, and it returns at once when no thread was started.
    finish(Ending::Report);
    join();
}

bool RecordingWriter::start(Message& error)
{
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& failure) {
        // No thread will run close, so the recorder is stopped here and m_done is set, which makes
        // isDone true without a thread.
        m_recorder->stop();
        m_active.store(false);
        publish(true);
        m_done.store(true);
        error = Message::fromText(failure.code().message());
        return false;
    }
    return true;
}

void RecordingWriter::push(const float* samples, size_t frames)
{
    const size_t channels = m_pushed.channels;
    // Read once per call, so every block cut from this call carries the same time.
    const long long cameIn = m_soundTime.current ? m_soundTime.now() : 0;
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        // an ended recording takes nothing more, and nothing of it is lost to the disk
        if (m_finishing || !m_active.load()) return;
        // The input is cut into pieces of kBlockFrames. Example: 3000 frames become 1152, 1152 and
        // 696; with two free slots, the last 696 frames are lost. Lost pieces do not advance
        // m_queued, so title numbers stay in step with m_taken.
        while (frames > 0) {
            const size_t n = std::min(frames, kBlockFrames);
            if (m_count == m_blocks.size()) {
                m_unreportedLoss += n;
                m_lostFrames += n;
            } else {
                // The tail slot: the first one past the m_count blocks that start at m_head.
                Block& block = m_blocks[(m_head + m_count) % m_blocks.size()];
                std::copy(samples, samples + n * channels, block.samples.begin());
                block.frames = n;
                block.cameIn = cameIn;
                ++m_count;
                ++m_queued;
                queued = true;
            }
            samples += n * channels;
            frames -= n;
        }
    }
    // Notified after unlocking and only when a block went in.
    if (queued) m_wake.notify_one();
}

void RecordingWriter::setTitle(std::string artist, std::string title)
{
    {
        std::lock_guard lock(m_mutex);
        // m_queued is the number the next queued block will get, so the title takes effect from
        // that block.
        m_titles.push_back({m_queued, std::move(artist), std::move(title)});
    }
    m_wake.notify_one();
}

void RecordingWriter::finish(Ending ending)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the first call counts, with its Ending.
        if (m_finishing) return;
        m_finishing = true;
        m_ending = ending;
    }
    m_wake.notify_one();
}

void RecordingWriter::join()
{
    if (m_thread.joinable()) m_thread.join();
}

RecordingWriter::State RecordingWriter::state() const
{
    // The two locks are taken one after the other, never together.
    State state;
    {
        std::lock_guard lock(m_stateMutex);
        state = m_state;
    }
    std::lock_guard lock(m_mutex);
    state.lostFrames = m_lostFrames;
    return state;
}

void RecordingWriter::run()
{
    ::pthread_setname_np(::pthread_self(), "qw-recorder");
    clearUpperVectorState();
    std::vector<TitleChange> titles;
    std::unique_lock lock(m_mutex);
    // A title is due once every block queued before it has been taken.
    const auto titleDue = [this] { return !m_titles.empty() && m_titles.front().fromBlock <= m_taken; };
    for (;;) {
        m_wake.wait(lock, [&] { return m_count > 0 || m_finishing || titleDue(); });
        titles.clear();
        while (titleDue()) {
            titles.push_back(std::move(m_titles.front()));
            m_titles.pop_front();
        }
        const Block* block = m_count > 0 ? &m_blocks[m_head] : nullptr;
        // Titles that are not yet due when the ring runs dry at finish are not applied.
        if (!block && titles.empty()) break;  // finishing, and everything is written
        // The pump fills only free slots: the head block stays ours until it is given back below.
        lock.unlock();
        // Titles go first, so the block written next already carries the new title.
        for (TitleChange& change : titles)
            m_recorder->setTitle(std::move(change.artist), std::move(change.title));
        if (block) record(*block);
        lock.lock();
        if (!block) continue;
        m_head = (m_head + 1) % m_blocks.size();
        --m_count;
        // m_taken moves only after the write, and that is what makes later titles due.
        ++m_taken;
        // Loss is reported only once the ring is empty, giving one notice per stretch instead of
        // one per dropped block.
        if (m_count == 0 && m_unreportedLoss > 0) {
            lock.unlock();
            reportLoss();  // caught up: the loss of this stretch is known now
            lock.lock();
        }
    }
    lock.unlock();
    close();
    // Set last, so a true isDone means join only waits for the thread to return.
    m_done.store(true);
}

void RecordingWriter::record(const Block& block)
{
    // The ring is still drained after a failure, but its blocks are discarded.
    if (!m_recorder->isActive()) return;  // ended by a failure: the rest has nowhere to go
    if (m_soundTime.current) m_soundTime.current->store(block.cameIn);
    const float* samples = block.samples.data();
    size_t frames = block.frames;
    if (m_resampler) {
        // frames becomes the resampled count, which can differ from the block's.
        frames = m_resampler->process(samples, frames, m_resampled);
        samples = m_resampled.data();
    }
    const bool written = m_recorder->write(samples, frames);
    const Message pending = m_recorder->takeMessage();
    m_active.store(m_recorder->isActive());
    publish(!written);
    // A failed write reports the loss at once rather than waiting for the ring to empty.
    if (!written) reportLoss();
    // The recorder's own message is preferred; the generic notice is given at most once.
    if (!pending.isEmpty()) {
        m_report(pending);
        if (!written) m_failureReported = true;
    } else if (!written && !m_failureReported) {
        m_report(Message(KX_MSG("Recording stopped: %1"), {m_recorder->lastMessage()}));
        m_failureReported = true;
    }
}

void RecordingWriter::publish(bool all)
{
    // A negative byte count shows as 0.
    const int64_t bytes = std::max<int64_t>(m_recorder->bytesWritten(), 0);
    const bool active = m_recorder->isActive();
    const uint64_t files = m_recorder->finishedFiles().size();
    std::lock_guard lock(m_stateMutex);
    // The names change only with a new file or the end: not worth a copy for every block.
    if (all || active != m_state.active || files != m_state.finishedFiles) {
        m_state.currentFile = pathToUtf8(m_recorder->currentFile());
        m_state.lastMessage = m_recorder->lastMessage().render();
    }
    m_state.active = active;
    m_state.bytesWritten = bytes;
    m_state.finishedFiles = files;
}

void RecordingWriter::reportLoss()
{
    uint64_t frames = 0;
    {
        std::lock_guard lock(m_mutex);
        // Takes the count and zeroes it in one step under the lock; nothing lost since the last
        // notice means no notice.
        if (std::exchange(m_unreportedLoss, 0) == 0) return;
        // all the recording has lost so far: a user reads the last notice, not the sum of them all
        frames = m_lostFrames;
    }
    // in tenths, rounded up: a loss never reads as "0.0 s"
    const uint64_t rate = std::max<uint32_t>(m_pushed.sampleRate, 1);
    // Example at 48000 Hz: 1000 lost frames give (10000 + 47999) / 48000 = 1, which is 0.1 s;
    // 48000 frames give exactly 1.0 s. The rate is clamped to 1, so there is no division by zero.
    const double seconds = static_cast<double>((frames * 10 + rate - 1) / rate) / 10.0;
    m_report(Message(KX_MSG("The recording fell behind the disk: %1 of sound is missing from it."),
                     {Message::Arg::decimal(formatOneDecimal(seconds, "s"))}, 1));
}

void RecordingWriter::close()
{
    // Loss is reported before the stop, so it comes ahead of any "Recording saved".
    reportLoss();
    const bool stopped = m_recorder->stop();
    m_active.store(false);
    publish(true);
    Ending ending = Ending::Report;
    {
        std::lock_guard lock(m_mutex);
        ending = m_ending;
    }
    // Quiet skips both the stop failure and the saved notice; loss notices were already sent.
    if (ending == Ending::Quiet) return;
    // finishing the last file can fail too; that file is not saved
    if (!stopped) m_report(Message(KX_MSG("Recording stopped: %1"), {m_recorder->lastMessage()}));
    // Only the last finished file is named.
    if (!m_recorder->finishedFiles().empty())
        m_report(Message(KX_MSG("Recording saved: %1"), {pathToUtf8(m_recorder->finishedFiles().back())}));
}

}  // namespace kestrelux
