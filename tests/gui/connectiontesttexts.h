/*
 * Builds every explanation the connection test can give, for one long address, and returns them
 * longest first. It pairs each server type 0 to 3 with each failure kind 1 to 8, always attaching
 * the same server answer as the error. Only the text of each description is kept.
 */
#pragma once

#include "gui/settings/connectiontest.h"

#include <QStringList>

#include <algorithm>
#include <string>

namespace qwtest {

// Every failure explanation the connection test can show for a long address, longest first.
inline QStringList connectionTestFailureTexts()
{
    QStringList texts;
    // Four types times eight kinds gives 32 texts. Type 3 gets the rtmp scheme and the others
    // http, so each description sees an address that fits its type.
    for (int type = 0; type <= 3; ++type) {
        for (int kind = 1; kind <= 8; ++kind) {
            kestrelux::gui::ConnectionTestPlan plan;
            plan.serverType = type;
            plan.sink.address.scheme = type == 3 ? "rtmp" : "http";
            plan.sink.address.host = "stream.radio-example-provider.com";
            plan.sink.address.port = 8000;
            plan.sink.address.path = "/live-stream-with-a-long-name.mp3";
            plan.sink.streamId = 1;
            kestrelux::gui::ConnectionTestResult result;
            result.kind = static_cast<kestrelux::SinkFailureKind>(kind);
            result.error =
                kestrelux::Message("The server answered: %1", {std::string("HTTP/1.0 401 Unauthorized")});
            texts.append(kestrelux::gui::describeConnectionTest(plan, result).text);
        }
    }
    // stable_sort keeps texts of equal length in the order they were built, so the list is the
    // same on every run.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return texts;
}

}  // namespace qwtest
