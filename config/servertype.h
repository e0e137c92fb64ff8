#pragma once

#include <string>

namespace kestrelux {

// The kinds of server a stream can go to. config.json names them by word; the program reads the word
// once, when the file is read.
enum class ServerType { Icecast2, Shoutcast1, Shoutcast2, Rtmp, Unknown };

// "icecast2", "shoutcast", "shoutcast2", "rtmp"; every other word (they are case-sensitive) is Unknown.
ServerType parseServerType(const std::string& word);

// The word config.json stores; empty for Unknown.
std::string serverTypeWord(ServerType type);

bool isShoutcastType(ServerType type);

}  // namespace kestrelux
