// stream_cpu: streams an input to the servers named on the command line for a number of seconds,
// then prints the CPU time and peak memory of the whole process and what each output sent and
// dropped. See bench/README.md for the arguments and the output format.

#include "engine/encoderconfig.h"
#include "engine/streamsession.h"
#include "output/serveraddress.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace kestrelux;

namespace {

struct Server {
    std::string type;
    std::string address;
    std::string format;
    StreamOutput::Config config;
};

void usage()
{
    std::fprintf(stderr, "usage: stream_cpu [--input demo|pulse[:SOURCE]] [--seconds N]\n"
                         "                  --server TYPE,ADDRESS,FORMAT,KBPS,RATE,CHANNELS [--server ...]\n"
                         "  TYPE     icecast2 | shoutcast1 | shoutcast2 | rtmp\n"
                         "  ADDRESS  as typed in the program, e.g. http://source:secret@127.0.0.1:8000/live\n"
                         "  FORMAT   mp3 | opus | vorbis | aac\n"
                         "  RATE and CHANNELS: 0 = the input's\n");
}

bool parseServer(const std::string& text, Server& server)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');)
        parts.push_back(part);
    if (parts.size() != 6) return false;
    static const std::map<std::string, int> types = {
        {"icecast2", 0}, {"shoutcast1", 1}, {"shoutcast2", 2}, {"rtmp", 3}};
    static const std::map<std::string, int> formats = {
        {"mp3", kFormatMp3}, {"opus", kFormatOpus}, {"vorbis", kFormatVorbis}, {"aac", kFormatAac}};
    if (!types.count(parts[0]) || !formats.count(parts[2])) return false;
    server.type = parts[0];
    server.address = parts[1];
    server.format = parts[2];
    StreamOutput::Config& config = server.config;
    config.serverType = types.at(parts[0]);
    config.format = formats.at(parts[2]);
    Message error;
    if (!parseServerAddress(parts[1], config.sink.address, error)) {
        std::fprintf(stderr, "%s: %s\n", parts[1].c_str(), error.render().c_str());
        return false;
    }
    if (config.serverType == 3) {
        // the last path element of an RTMP address is the stream key
        const std::string& path = config.sink.address.path;
        const size_t slash = path.rfind('/');
        if (slash != 0 && slash != std::string::npos) {
            config.sink.streamKey = path.substr(slash + 1);
            config.sink.address.path = path.substr(0, slash);
        }
    }
    try {
        config.encoder.bitrateKbps = static_cast<uint32_t>(std::stoul(parts[3]));
        config.sampleRate = static_cast<uint32_t>(std::stoul(parts[4]));
        config.channels = static_cast<uint16_t>(std::stoul(parts[5]));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

double seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string input = "demo";
    long duration = 10;
    std::vector<Server> servers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--input" && hasValue) {
            input = argv[++i];
        } else if (arg == "--seconds" && hasValue) {
            duration = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--server" && hasValue) {
            Server server;
            if (!parseServer(argv[++i], server)) {
                std::fprintf(stderr, "bad server: %s\n", argv[i]);
                usage();
                return 2;
            }
            servers.push_back(server);
        } else {
            usage();
            return 2;
        }
    }
    if (servers.empty() || duration <= 0) {
        usage();
        return 2;
    }

    StreamSession::Config sessionConfig;
    if (input == "demo") {
        ::setenv("KESTRELUX_TEST_AUDIO", "demo", 1);
    } else if (input.rfind("pulse", 0) == 0) {
        ::unsetenv("KESTRELUX_TEST_AUDIO");
        if (input.size() > 6 && input[5] == ':') sessionConfig.device.id = input.substr(6);
    } else {
        usage();
        return 2;
    }

    StreamSession session;
    const auto onStatus = [](const std::string& id, StreamStatus status, const Message& message) {
        std::fprintf(stderr, "[%s] %s: %s\n", id.empty() ? "session" : id.c_str(), statusName(status),
                     message.render().c_str());
    };
    if (!session.start(sessionConfig, onStatus)) return 1;
    for (size_t i = 0; i < servers.size(); ++i)
        if (!session.startStream(std::to_string(i + 1), servers[i].config)) {
            session.stop();
            return 1;
        }
    std::this_thread::sleep_for(std::chrono::seconds(duration));
    const auto outputs = session.outputStats();
    session.stop();

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double user = seconds(usage.ru_utime);
    const double system = seconds(usage.ru_stime);
    std::printf("seconds %ld\n", duration);
    std::printf("cpu_user_s %.3f\n", user);
    std::printf("cpu_system_s %.3f\n", system);
    std::printf("cpu_total_s %.3f\n", user + system);
    std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const auto& [id, stats] = outputs[i];
        const Server& server = servers[std::stoul(id) - 1];
        std::printf("output %s %s %s %s %u status=%s bytes_sent=%llu chunks_dropped=%llu reconnects=%d\n",
                    id.c_str(), server.type.c_str(), server.config.sink.address.path.c_str(),
                    server.format.c_str(), server.config.encoder.bitrateKbps, statusName(stats.status),
                    static_cast<unsigned long long>(stats.bytesSent),
                    static_cast<unsigned long long>(stats.chunksDropped), stats.reconnects);
    }
    return 0;
}
