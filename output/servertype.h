#pragma once

namespace kestrelux {

// Server type codes: the keys of createStreamSink and of the connection-failure hints.
constexpr int kServerIcecast2 = 0;
constexpr int kServerShoutcast1 = 1;
constexpr int kServerShoutcast2 = 2;
constexpr int kServerRtmp = 3;

}  // namespace kestrelux
