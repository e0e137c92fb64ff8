// stream_cpu: streams an input to the servers named on the command line for a number of seconds,
// then prints the CPU time and peak memory of the whole process and what each output sent and
// dropped. See bench/README.md for the arguments and the output format.

#include "engine/encoderconfig.h"
#include "engine/pulse/pulsecapturedevice.h"
#include "engine/streamsession.h"
#include "engine/videorenderer.h"
#include "engine/videostreamer.h"
#include "metadata/listenerstats.h"
#include "output/serveraddress.h"

#include <QGuiApplication>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <optional>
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
    std::fprintf(stderr, "usage: stream_cpu [--input demo|pulse[:SOURCE]] [--fragment-ms MS] [--seconds N]\n"
                         "                  [--video KBPS] [--title-every SECONDS]\n"
                         "                  --server TYPE,ADDRESS,FORMAT,KBPS,RATE,CHANNELS [--server ...]\n"
                         "  TYPE     icecast2 | shoutcast1 | shoutcast2 | rtmp\n"
                         "  ADDRESS  as typed in the program, e.g. http://source:secret@127.0.0.1:8000/live\n"
                         "  FORMAT   mp3 | opus | vorbis | aac\n"
                         "  RATE and CHANNELS: 0 = the input's\n"
                         "  --video: rtmp servers also get the NOW PLAYING picture in H.264 at KBPS\n"
                         "  --title-every: a new demo title (and picture) every SECONDS (default 5)\n"
                         "  --save-picture FILE: also write the first video picture as PNG to FILE\n");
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

// CPU seconds of this process's threads with the given name (threads they start inherit it).
double threadCpuSeconds(const std::string& name)
{
    double total = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::string comm;
        std::getline(std::ifstream(dir + "/comm"), comm);
        if (comm != name) continue;
        std::string stat;
        std::getline(std::ifstream(dir + "/stat"), stat);
        // fields after the parenthesised name: state is field 3, utime 14, stime 15
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int index = 3; index <= 15 && rest >> field; ++index) {
            if (index == 14) utime = std::stoull(field);
            if (index == 15) stime = std::stoull(field);
        }
        total += static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    ::closedir(tasks);
    return total;
}

VideoPicture demoPicture(int index)
{
    static const char* const titles[] = {"Morning Light", "Zebras Vanish at Dusk", "Harbour Lights",
                                         "The Long Way Round"};
    VideoPicture picture;
    picture.stationTitle = QStringLiteral("Radio Quillon");
    picture.metadata = {"The Night Owls", titles[index % 4], "Long Evenings", "", "2024"};
    return picture;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string input = "demo";
    long duration = 10;
    unsigned videoKbps = 0;
    long fragmentMs = 0;  // 0: the capture's own
    long titleEvery = 5;
    std::string picturePath;
    std::vector<Server> servers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--input" && hasValue) {
            input = argv[++i];
        } else if (arg == "--fragment-ms" && hasValue) {
            fragmentMs = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--seconds" && hasValue) {
            duration = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--video" && hasValue) {
            videoKbps = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--save-picture" && hasValue) {
            picturePath = argv[++i];
        } else if (arg == "--title-every" && hasValue) {
            titleEvery = std::strtol(argv[++i], nullptr, 10);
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
    if (servers.empty() || duration <= 0 || titleEvery <= 0) {
        usage();
        return 2;
    }

    StreamSession::Config sessionConfig;
    if (input == "demo") {
        ::setenv("KESTRELUX_TEST_AUDIO", "demo", 1);
    } else if (input.rfind("pulse", 0) == 0) {
        ::unsetenv("KESTRELUX_TEST_AUDIO");
        if (input.size() > 6 && input[5] == ':') sessionConfig.device.id = input.substr(6);
        if (fragmentMs > 0) {
            sessionConfig.makeInput = [fragmentMs]() -> std::unique_ptr<IAudioInput> {
                return std::make_unique<pulse::PulseCaptureDevice>(pulse::PulseServer{},
                                                                   std::chrono::milliseconds(fragmentMs));
            };
        }
    } else {
        usage();
        return 2;
    }

    // The video picture is drawn with Qt's painter and fonts, which need a GUI application; an audio-only
    // run goes without, so that it measures the streams alone.
    std::optional<QGuiApplication> application;
    int qtArgc = 1;
    if (videoKbps > 0) {
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application.emplace(qtArgc, argv);
    }

    StreamSession session;
    // The outputs poll their listener counts, as the program's do.
    StreamOutput::Options outputOptions;
    outputOptions.fetchListeners = fetchListenerStats;
    session.setOutputOptions(std::move(outputOptions));
    const auto onStatus = [](const std::string& id, StreamStatus status, const Message& message) {
        std::fprintf(stderr, "[%s] %s: %s\n", id.empty() ? "session" : id.c_str(), statusName(status),
                     message.render().c_str());
    };
    if (!session.start(sessionConfig, onStatus)) return 1;
    session.setMetadata(demoPicture(0).metadata);
    std::vector<std::unique_ptr<VideoStreamer>> streamers;
    for (size_t i = 0; i < servers.size(); ++i) {
        StreamOutput::Config& config = servers[i].config;
        const bool video = videoKbps > 0 && config.serverType == 3;
        config.sink.withVideo = video;
        if (video) config.sink.videoBitrateKbps = static_cast<int32_t>(videoKbps);
        if (!session.startStream(std::to_string(i + 1), config)) {
            session.stop();
            return 1;
        }
        if (video)
            streamers.push_back(std::make_unique<VideoStreamer>(
                session.videoFrame(std::to_string(i + 1)), session.spectrumTap(), videoKbps,
                [](const QString& text) { std::fprintf(stderr, "[video] %s\n", qPrintable(text)); }));
    }
    const auto started = std::chrono::steady_clock::now();
    for (int title = 0;; ++title) {
        if (!streamers.empty()) {
            const QImage picture = renderVideoPicture(demoPicture(title));
            if (title == 0 && !picturePath.empty()) picture.save(QString::fromStdString(picturePath), "PNG");
            for (const auto& streamer : streamers)
                streamer->setPicture(picture, true);
        }
        if (title > 0) session.setMetadata(demoPicture(title).metadata);
        const auto next = started + std::chrono::seconds(titleEvery * (title + 1));
        const auto end = started + std::chrono::seconds(duration);
        if (next >= end) {
            std::this_thread::sleep_until(end);
            break;
        }
        std::this_thread::sleep_until(next);
    }
    const double videoCpu = threadCpuSeconds("qw-video");
    const auto outputs = session.outputStats();
    streamers.clear();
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
        // the bitrate the encoder settled on (LAME, for one, caps what it is asked for)
        std::printf("output %s %s %s %s %d status=%s bytes_sent=%llu chunks_dropped=%llu reconnects=%d\n",
                    id.c_str(), server.type.c_str(), server.config.sink.address.path.c_str(),
                    server.format.c_str(), stats.bitrateKbps, statusName(stats.status),
                    static_cast<unsigned long long>(stats.bytesSent),
                    static_cast<unsigned long long>(stats.chunksDropped), stats.reconnects);
    }
    std::printf("video_cpu_s %.3f\n", videoCpu);
    return 0;
}
