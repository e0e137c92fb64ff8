/*
 * Converts between ServerType and the words config.json stores. The four known words round-trip
 * exactly, while Unknown maps to an empty word, so the original word has to be kept elsewhere to
 * be written back.
 */
#include "config/servertype.h"

namespace kestrelux {

ServerType parseServerType(const std::string& word)
{
    if (word == "icecast2") return ServerType::Icecast2;
    // The plain "shoutcast" word means version 1; only "shoutcast2" selects version 2.
    if (word == "shoutcast") return ServerType::Shoutcast1;
    if (word == "shoutcast2") return ServerType::Shoutcast2;
    if (word == "rtmp") return ServerType::Rtmp;
    return ServerType::Unknown;
}

std::string serverTypeWord(ServerType type)
{
    switch (type) {
    case ServerType::Icecast2: return "icecast2";
    case ServerType::Shoutcast1: return "shoutcast";
    case ServerType::Shoutcast2: return "shoutcast2";
    case ServerType::Rtmp: return "rtmp";
    // Unknown and any value outside the enumerators leave the switch and get the empty word.
    case ServerType::Unknown: break;
    }
    return {};
}

bool isShoutcastType(ServerType type)
{
    return type == ServerType::Shoutcast1 || type == ServerType::Shoutcast2;
}

}  // namespace kestrelux
