#pragma once

#include "config/serverprofile.h"
#include "config/videosettings.h"
#include "engine/message.h"
#include "output/sinkconfig.h"
#include "output/sinkfailurekind.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrelux::gui {

class OneOffThreads;

// One login to a server with the editor's values, to tell the user before going on air whether the
// server takes the stream. Nothing is ever sent. Planning and display run on the GUI thread; the login
// runs on a one-off thread of its own.
struct ConnectionTestPlan {
    int serverType = 0;  // the sink factory's code
    SinkConfig sink;
};

struct ConnectionTestResult {
    SinkFailureKind kind = SinkFailureKind::None;
    Message error;
};

// What the result label shows.
struct ConnectionTestDisplay {
    QString text;
    QString colour;  // style-sheet colour
    QString toolTip;
};

// The login a server's test makes. editedSecret is the password (stream key for RTMP) typed in this
// dialog; when it is empty the stored one is used. Nothing when the test cannot start: error then says
// why (translated), and no connection is made.
std::optional<ConnectionTestPlan> planConnectionTest(const ServerProfile& server,
                                                     const VideoSettings& defaultVideo,
                                                     const QString& editedSecret, QString& error);

// Starts the login on a thread of threads. done runs on the GUI thread once the login is over, unless
// the threads were stopped first, which gives the login up at once. The plan's secrets are wiped from the
// caller's copy.
void startConnectionTest(OneOffThreads& threads, ConnectionTestPlan& plan,
                         std::function<void(const ConnectionTestResult&)> done);

ConnectionTestDisplay describeConnectionTest(const ConnectionTestPlan& plan,
                                             const ConnectionTestResult& result);

}  // namespace kestrelux::gui
