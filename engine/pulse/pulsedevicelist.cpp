/*
 * Opens a short-lived connection, asks the server for its default source and sink names, then
 * lists sources and sinks, all three requests sharing one deadline taken after connecting. The
 * callbacks fill a Listing passed as user data; finish runs each request to its end on this
 * thread, so the Listing outlives every callback. Default flags come from comparing names against
 * the defaults, which is why the server-info request must finish first.
 */
#include "engine/pulse/pulsedevicelist.h"

#include "engine/pulse/pulseconnection.h"

#include <string>

namespace kestrelux::pulse {

namespace {

struct Listing {
    std::string defaultSource;
    std::string defaultSink;
    std::vector<AudioDevice> sources;
    std::vector<AudioDevice> sinks;
};

// Null texts from the server become empty strings, so std::string never receives a null pointer.
std::string text(const char* s)
{
    return s ? s : "";
}

}  // namespace

std::vector<AudioDevice> listAudioDevices(const PulseServer& server)
{
    PulseConnection connection;
    if (!connection.connect(server)) return {};
    const auto deadline = std::chrono::steady_clock::now() + server.timeout;
    Listing listing;
    pa_context* context = connection.context();

    const bool haveDefaults = connection.finish(pa_context_get_server_info(
                                                    context,
                                                    [](pa_context*, const pa_server_info* info, void* data) {
                                                        auto* l = static_cast<Listing*>(data);
                                                        if (info) {
                                                            l->defaultSource =
                                                                text(info->default_source_name);
                                                            l->defaultSink = text(info->default_sink_name);
                                                        }
                                                    },
                                                    &listing),
                                                deadline);
    // Without the defaults no device could be flagged as default, so the list is abandoned as if
    // no server answered.
    if (!haveDefaults) return {};
    // A failed listing is not checked: whatever entries arrived before the failure are still
    // returned.
    connection.finish(pa_context_get_source_info_list(
                          context,
                          [](pa_context*, const pa_source_info* info, int eol, void* data) {
                              auto* l = static_cast<Listing*>(data);
                              // Monitors of sinks are skipped; their sinks are offered as loopback
                              // devices below instead. The final call has eol set and no info.
                              if (eol || !info || !info->name || info->monitor_of_sink != PA_INVALID_INDEX)
                                  return;
                              l->sources.push_back({info->name, text(info->description),
                                                    l->defaultSource == info->name, false});
                          },
                          &listing),
                      deadline);
    connection.finish(pa_context_get_sink_info_list(
                          context,
                          [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                              auto* l = static_cast<Listing*>(data);
                              if (eol || !info || !info->name) return;
                              l->sinks.push_back(
                                  {info->name, text(info->description), l->defaultSink == info->name, true});
                          },
                          &listing),
                      deadline);
    std::vector<AudioDevice> devices = std::move(listing.sources);
    devices.insert(devices.end(), listing.sinks.begin(), listing.sinks.end());
    return devices;
}

}  // namespace kestrelux::pulse
