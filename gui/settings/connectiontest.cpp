/*
 * Prepares, runs and describes a one-off login to a streaming server. planConnectionTest builds
 * the sink settings on the GUI thread. startConnectionTest gives a copy of them to a worker of
 * OneOffThreads and wipes the caller's secrets. The worker connects, disconnects, wipes its own
 * copy and stores the outcome in a block shared under a mutex. The completion passes a copy of
 * that outcome to done, and describeConnectionTest turns it into the label's text, colour and tool
 * tip.
 */
#include "gui/settings/connectiontest.h"

#include "app/translations.h"
#include "config/credentialstore.h"
#include "engine/iencoder.h"
#include "gui/common/oneoffthreads.h"
#include "gui/enginesettings.h"
#include "output/failurehints.h"
#include "output/istreamsink.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <memory>
#include <mutex>

namespace kestrelux::gui {

namespace {

// Shorter than the stream outputs' 10 s: the user waits for this answer.
constexpr int64_t kTestTimeoutMs = 5000;
// The RTMP test announces this fixed format, whatever the profile holds.
constexpr uint32_t kRtmpTestSampleRateHz = 48000;
constexpr uint16_t kRtmpTestChannels = 2;


// The type the real stream announces: its encoder's, so that a server refusing the stream refuses the
// test too.
std::string contentTypeOf(const std::string& format)
{
    // An unknown format gives no encoder, and the test then announces audio/mpeg.
    const std::unique_ptr<IEncoder> encoder = createEncoder(encoderFormatCode(format));
    return encoder ? encoder->mimeType() : std::string("audio/mpeg");
}

}  // namespace

std::optional<ConnectionTestPlan> planConnectionTest(const ServerProfile& server,
                                                     const VideoSettings& defaultVideo,
                                                     const QString& editedSecret, QString& error)
{
    ConnectionTestPlan plan;
    plan.serverType = serverTypeCode(server.type);
    SinkConfig& sink = plan.sink;
    Message loginError;
    // On failure the login's own message is translated into error, and no plan is returned.
    if (!serverLogin(server, defaultVideo, editedSecret.toStdString(), credentialStore(), sink, loginError)) {
        error = translateMessage(loginError);
        return std::nullopt;
    }
    if (plan.serverType == kServerRtmp) {
        sink.sampleRateHz = kRtmpTestSampleRateHz;
        sink.channels = kRtmpTestChannels;
    }
    sink.contentType = contentTypeOf(server.format);
    // A negative bitrate in the profile becomes 0 rather than wrapping round to a huge unsigned
    // value.
    sink.bitrateKbps = static_cast<uint32_t>(std::max(0, server.bitrateKbps));
    sink.connectTimeoutMs = kTestTimeoutMs;
    sink.sendTimeoutMs = kTestTimeoutMs;

    // Checked after serverLogin, so a secret from the store counts as well as one typed in; RTMP
    // needs the stream key, other servers the password.
    if (plan.serverType == kServerRtmp && sink.streamKey.empty()) {
        error =
            QCoreApplication::translate("kestrelux::gui::SettingsDialog", "Fill in the stream key first.");
        return std::nullopt;
    }
    if (plan.serverType != kServerRtmp && sink.address.password.empty()) {
        error = QCoreApplication::translate("kestrelux::gui::SettingsDialog", "Fill in the password first.");
        return std::nullopt;
    }
    return plan;
}

void startConnectionTest(OneOffThreads& threads, ConnectionTestPlan& plan,
                         std::function<void(const ConnectionTestResult&)> done)
{
    // The worker writes the result once before it ends and the display reads it after the thread
    // finished; the lock makes that order visible without relying on Qt's signal delivery.
    struct Shared {
        std::mutex mutex;
        ConnectionTestResult result;
    };
    auto shared = std::make_shared<Shared>();
    // Captures its own copy of the sink, secrets included; mutable so that wipeSecret can clear
    // that copy.
    auto login = [sink = plan.sink, type = plan.serverType, shared](Cancellation& cancellation) mutable {
        ConnectionTestResult result;
        if (std::unique_ptr<IStreamSink> streamSink = createStreamSink(type)) {
            // While wake lives, cancelling the thread aborts the sink, so a blocking connect gives
            // up at once.
            const Cancellation::Wake wake(&cancellation, [&streamSink] { streamSink->abort(); });
            if (!streamSink->connect(sink)) {
                result.kind = streamSink->failureKind();
                result.error = streamSink->failureMessage();
            }
            // Runs after a failed connect as well as after a successful one.
            streamSink->disconnect();
        } else {
            // Never "Connection works" for a server that the program cannot stream to.
            result.kind = SinkFailureKind::Other;
            result.error = Message(KX_MSG("Quillonwave cannot connect to this type of server."));
        }
        wipeSecret(sink.address.password);
        wipeSecret(sink.streamKey);
        // The result is built outside the lock and moved in under it, so the lock is held only for
        // the store.
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
    };
    threads.start(std::move(login), [shared, done = std::move(done)] {
        ConnectionTestResult result;
        {
            const std::lock_guard lock(shared->mutex);
            // Copied out so that done runs without holding the mutex.
            result = shared->result;
        }
        done(result);
    });
    // The worker's lambda made its own copy when it was created, so the caller's copy can be wiped
    // right after start.
    wipeSecret(plan.sink.address.password);
    wipeSecret(plan.sink.streamKey);
}

ConnectionTestDisplay describeConnectionTest(const ConnectionTestPlan& plan,
                                             const ConnectionTestResult& result)
{
    // Success carries no tool tip.
    if (result.kind == SinkFailureKind::None)
        return {QCoreApplication::translate("kestrelux::gui::SettingsDialog",
                                            "Connection works. You can go on air."),
                QStringLiteral("#2e7d32"), QString()};
    // Hints that translate to empty text are dropped and the rest are joined with single spaces;
    // the tool tip carries the server's error, translated.
    QStringList parts;
    for (const Message& hint :
         explainConnectionFailure(plan.serverType, static_cast<int>(result.kind), result.error,
                                  plan.sink.address, plan.sink.streamId)) {
        const QString text = translateMessage(hint);
        if (!text.isEmpty()) parts.append(text);
    }
    return {parts.join(QLatin1Char(' ')), QStringLiteral("#c62828"), translateMessage(result.error)};
}

}  // namespace kestrelux::gui
