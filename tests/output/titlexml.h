#pragma once

#include <string>

namespace qwtest {

// The in-band title document a Shoutcast 2 server should receive: the given elements (each
// "<NAME>value</NAME>\n") and the encoder's name.
inline std::string xmlFor(const std::string& elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<metadata>\n" + elements +
           "<TENC>Quillonwave</TENC>\n</metadata>\n";
}

}  // namespace qwtest
