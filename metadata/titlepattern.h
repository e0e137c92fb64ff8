#pragma once

#include "engine/streammetadata.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrelux::metadata {

// A title template such as "%artist% - %title%" turned into a regular expression that pulls artist,
// title, album and cover out of a now-playing text. Placeholders: "%artist%", "%title%", "%album%",
// "%cover%" and "%any%" (captured, not used). Immutable after construction; match() may run on any
// thread.
class TitlePattern {
public:
    explicit TitlePattern(std::string pattern);

    // The tags of the first place in text where the template fits; none when it fits nowhere or the
    // expression cannot be evaluated on this text. Fields are trimmed; the year stays empty.
    std::optional<StreamMetadata> match(std::string_view text) const;

    const std::string& pattern() const { return m_pattern; }
    const std::string& regexText() const { return m_regexText; }
    int artistGroup() const { return m_artistGroup; }
    int titleGroup() const { return m_titleGroup; }
    int albumGroup() const { return m_albumGroup; }
    int coverGroup() const { return m_coverGroup; }
    bool isXml() const { return m_xml; }

private:
    std::string m_pattern;
    std::string m_regexText;
    int m_artistGroup = 0;
    int m_titleGroup = 0;
    int m_albumGroup = 0;
    int m_coverGroup = 0;
    bool m_xml = false;
};

// The text without leading and trailing spaces, tabs, carriage returns and line feeds.
std::string trimWhitespace(std::string text);

}  // namespace kestrelux::metadata
