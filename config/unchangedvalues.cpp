#include "config/unchangedvalues.h"

namespace kestrelux {

AppConfig keepUnchangedValues(const AppConfig& stored, const AppConfig& shown, const AppConfig& edited)
{
    AppConfig result = edited;
    // The dialog opens on the active server, or the first one for an empty or unknown id.
    if (edited.activeServerId == shown.activeServerId) result.activeServerId = stored.activeServerId;
    return result;
}

ServerProfile keepUnchangedValues(const ServerProfile& stored, const ServerProfile& shown,
                                  const ServerProfile& edited)
{
    ServerProfile result = edited;
    // The form splits an address into host, port and mount and writes "http://host:port/mount" back.
    // An address it cannot split (shown whole in the host field), and one it joins in another spelling
    // (https://, no port, upper case, a user in it, encryption on a type that hides the box), stays as
    // stored until the user edits the address. An RTMP address is shown as it stands.
    const bool splitAddress = stored.type != ServerType::Rtmp && edited.type != ServerType::Rtmp;
    if (splitAddress && edited.url == shown.url && edited.useTls == shown.useTls) {
        result.url = stored.url;
        result.useTls = stored.useTls;
    }
    return result;
}

}  // namespace kestrelux
