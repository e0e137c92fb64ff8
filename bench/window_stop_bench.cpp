// The main window's event-loop lateness while three outputs stop whose servers took the login and then
// stopped reading: Connect off, then a 5 ms timer's worst lateness until every output has stopped.
// Reported as the manual time of each iteration (and the stop's whole duration as a counter).
#include "config/appconfig.h"
#include "config/configstore.h"
#include "engine/silentaudioinput.h"
#include "engine/streamsession.h"
#include "gui/mainwindow/mainwindow.h"
#include "tests/support/nowaitclock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kReceiveBufferBytes = 4096;  // the server's buffers fill after little audio
constexpr int kTimerMs = 5;

// Listens on 127.0.0.1; each connection gets its login read and answered and is then never read
// again, until the client hangs up or the server ends. One thread per connection, joined at the end.
class BlackHoleServer {
public:
    BlackHoleServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::listen(m_fd, 16);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~BlackHoleServer()
    {
        m_ending = true;
        m_thread.join();
        for (std::thread& connection : m_connections)
            connection.join();
        ::close(m_fd);
    }
    BlackHoleServer(const BlackHoleServer&) = delete;
    BlackHoleServer& operator=(const BlackHoleServer&) = delete;
    uint16_t port() const { return m_port; }

private:
    void run()
    {
        while (!m_ending) {
            pollfd listening{m_fd, POLLIN, 0};
            if (::poll(&listening, 1, 50) <= 0) continue;
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) m_connections.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client)
    {
        std::string login;
        char c = 0;
        while (login.find("\r\n\r\n") == std::string::npos && ::recv(client, &c, 1, 0) == 1)
            login += c;
        const char answer[] = "HTTP/1.0 200 OK\r\n\r\n";
        ::send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
        while (!m_ending) {
            pollfd peer{client, POLLRDHUP, 0};
            if (::poll(&peer, 1, 50) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
        }
        ::close(client);
    }

    int m_fd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_ending{false};
    std::thread m_thread;
    std::vector<std::thread> m_connections;  // the accepting thread's own, joined after it
};

bool runUntil(const std::function<bool()>& condition, int deadlineMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void lateness_whileThreeOutputsStop(benchmark::State& state)
{
    char folder[] = "/tmp/qwbench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::unique_ptr<BlackHoleServer>> servers;
    kestrelux::AppConfig config;
    for (int i = 0; i < 3; ++i) {
        servers.push_back(std::make_unique<BlackHoleServer>());
        kestrelux::ServerProfile server;
        server.id = server.name = "s" + std::to_string(i);
        server.url = "http://127.0.0.1:" + std::to_string(servers.back()->port()) + "/live";
        server.bitrateKbps = 320;
        server.enabled = true;
        config.servers.push_back(server);
    }
    const QString settingsPath = QString::fromLatin1(folder) + QStringLiteral("/config.json");
    QString error;
    if (!kestrelux::ConfigStore::save(settingsPath, config, error)) {
        state.SkipWithError("config not saved");
        return;
    }
    kestrelux::gui::MainWindow::Services services;
    services.settingsPath = settingsPath;
    services.makeAudioInput = [] {
        return std::make_unique<kestrelux::SilentAudioInput>(true, std::make_unique<qwtest::NoWaitClock>());
    };
    kestrelux::gui::MainWindow window(nullptr, services);
    auto* connect = window.findChild<QPushButton*>(QStringLiteral("connectButton"));
    kestrelux::StreamSession& session = window.streamSession();

    double stopMs = 0;
    for (auto _ : state) {
        connect->click();
        const bool onAir = runUntil(
            [&] {
                const auto outputs = session.outputStats();
                return outputs.size() == 3 && std::all_of(outputs.begin(), outputs.end(), [](const auto& o) {
                           return o.second.status == kestrelux::StreamStatus::Streaming;
                       });
            },
            20000);
        if (!onAir) {
            for (auto* view : window.findChildren<QPlainTextEdit*>())
                std::fprintf(stderr, "%s\n", view->toPlainText().toLocal8Bit().constData());
            state.SkipWithError("the outputs did not connect");
            break;
        }
        // Until the servers have stopped taking audio.
        uint64_t sent = 0;
        for (uint64_t now = 1; now != sent;) {
            sent = now;
            runUntil([] { return false; }, 300);
            now = 0;
            for (const auto& [id, stats] : session.outputStats())
                now += stats.bytesSent;
        }

        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 worst = 0;
        QTimer ticker;
        ticker.setInterval(kTimerMs);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - lastTick - kTimerMs);
            lastTick = now;
        });
        clock.start();
        ticker.start();
        QTimer::singleShot(0, connect, &QPushButton::click);
        runUntil([&] { return clock.elapsed() > kTimerMs && session.outputsStopping() == 0; }, 20000);
        stopMs += static_cast<double>(clock.elapsed());
        ticker.stop();
        state.SetIterationTime(static_cast<double>(std::max<qint64>(worst, 0)) / 1000.0);
    }
    state.counters["stop_ms"] = benchmark::Counter(stopMs, benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(folder);
}
BENCHMARK(lateness_whileThreeOutputsStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Its own folders, the offscreen platform and the file credential store: nothing of the user's.
    char home[] = "/tmp/qwbench-home-XXXXXX";
    if (!::mkdtemp(home)) return 1;
    ::setenv("HOME", home, 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string path = std::string(home) + "/" + name;
        ::mkdir(path.c_str(), 0700);
        ::setenv(name, path.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillonwave"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
