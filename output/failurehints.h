#pragma once

#include "engine/message.h"
#include "output/serveraddress.h"

#include <vector>

namespace kestrelux {

// Plain-words hints for a failed connection test, in display order; may be empty. serverType and
// failureKind are the codes of the sink interface; error is the sink's own message.
std::vector<Message> explainConnectionFailure(int serverType, int failureKind, const Message& error,
                                              const ServerAddress& address, int streamId);

// "Use the source password ..."
Message makeSourcePasswordHint();

}  // namespace kestrelux
