#pragma once

#include "config/processingsettings.h"

#include <string>

namespace kestrelux {

// The settings of a named preset ("light", "normal", "loud", "radio"; exact, case-sensitive). Any
// other name, "custom" and the empty name included, gives "normal".
ProcessingSettings processingPreset(const std::string& name);

}  // namespace kestrelux
