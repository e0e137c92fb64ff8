// Streams AAC through a stand-in connection that drops once, then stops: the encoder is opened,
// restarted for the second connection and closed. Prints nothing of its own, so whatever reaches
// standard error came from a codec library. Exit code 0 when the second connection got audio.

#include "output/streamoutput.h"
#include "tests/output/fakesink.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace kestrelux;

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint16_t kChannels = 2;
constexpr size_t kBlockFrames = 1152;
constexpr size_t kDropAfterBytes = 6000;

struct Connections {
    std::atomic<int> count{0};
    std::atomic<size_t> bytesOnSecond{0};
};

// The first connection goes dark after some audio; later ones take everything.
class DropOnceSink final : public qwtest::FakeSink {
public:
    explicit DropOnceSink(std::shared_ptr<Connections> connections) : m_connections(std::move(connections)) {}

    bool connect(const SinkConfig&) override
    {
        m_index = m_connections->count.fetch_add(1);
        m_bytes = 0;
        m_state = SinkState::Connected;
        return true;
    }
    size_t send(const char*, size_t length) override
    {
        m_bytes += length;
        if (m_index == 0 && m_bytes > kDropAfterBytes) {
            m_state = SinkState::Failed;
            return 0;
        }
        if (m_index > 0) m_connections->bytesOnSecond.fetch_add(length);
        return length;
    }
    bool updateTitle(const SinkConfig&, const StreamMetadata&, Message&) override { return false; }
    bool supportsTitles() const override { return false; }
    const char* typeName() const override { return "Probe"; }

private:
    std::shared_ptr<Connections> m_connections;
    int m_index = 0;
    size_t m_bytes = 0;
};

bool noListenerPolls(int, const ServerAddress&, int, const std::string&, const std::string&, int64_t,
                     ListenerCount&, Message&, const StatsCredentials&)
{
    return false;
}

}  // namespace

int main()
{
    auto connections = std::make_shared<Connections>();
    StreamOutput::Options options;
    options.makeSink = [connections](int) { return std::make_unique<DropOnceSink>(connections); };
    options.fetchListeners = noListenerPolls;
    StreamOutput output("probe", [](StreamStatus, const Message&) {}, std::move(options));

    StreamOutput::Config config;
    config.format = kFormatAac;
    config.encoder.sampleRate = kRate;
    config.encoder.channels = kChannels;
    config.encoder.bitrateKbps = 128;
    config.inputSampleRate = kRate;
    config.inputChannels = kChannels;
    config.sink.address.host = "127.0.0.1";
    config.sink.address.port = 8000;
    config.sink.address.path = "/live";
    if (!output.start(config, std::chrono::milliseconds(4000), nullptr)) return 1;

    std::vector<float> block(kBlockFrames * kChannels);
    size_t frame = 0;
    // Bounded only against a hang: the drop and the reconnect take a second or two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (connections->bytesOnSecond.load() < 4000 && std::chrono::steady_clock::now() < deadline) {
        for (size_t i = 0; i < kBlockFrames; ++i, ++frame)
            for (size_t c = 0; c < kChannels; ++c)
                block[i * kChannels + c] = 0.25f * static_cast<float>(std::sin(frame * 0.0575));
        output.pushAudio(block.data(), block.data(), kBlockFrames, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    output.stop();
    return connections->bytesOnSecond.load() >= 4000 ? 0 : 2;
}
