/*
 * Compiles a title template into regular-expression text once, in the constructor, and evaluates
 * it with QRegularExpression in match(). The constructor walks the template left to right, turning
 * blank runs into blank or line-break parts, known placeholders into numbered capture groups and
 * everything else into literals. match() maps the recorded group numbers back to the fields.
 */
#include "metadata/titlepattern.h"

#include "metadata/nowplaying.h"

#include <QRegularExpression>
#include <QString>

#include <array>

namespace kestrelux::metadata {

namespace {

enum class Placeholder { Artist, Title, Album, Cover, Any };

struct PlaceholderRow {
    std::string_view text;
    Placeholder kind;
};

constexpr std::array<PlaceholderRow, 5> kPlaceholders = {{{"%artist%", Placeholder::Artist},
                                                          {"%title%", Placeholder::Title},
                                                          {"%album%", Placeholder::Album},
                                                          {"%cover%", Placeholder::Cover},
                                                          {"%any%", Placeholder::Any}}};

constexpr std::string_view kSpecialCharacters = "\\^$.|?*+()[]{}";
// Placeholders before the end of the template match lazily, so the next literal ends them; a field
// never crosses a line.
constexpr std::string_view kLazyField = R"(([^\r\n]*?))";
// The last placeholder of the template takes the rest of its line, since nothing follows it to
// stop a lazy match.
constexpr std::string_view kLastField = R"(([^\r\n]*))";
constexpr std::string_view kBlanks = R"(\s+)";
constexpr std::string_view kLineBreak = R"([ \t]*\r?\n\s*)";

bool isTemplateSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A backslash followed by "n", as typed into a one-line settings field, stands for a line break.
bool isTypedLineBreak(std::string_view text, size_t at)
{
    return text[at] == '\\' && at + 1 < text.size() && text[at + 1] == 'n';
}

std::string groupText(const QRegularExpressionMatch& found, int group)
{
    if (group <= 0) return {};
    return trimWhitespace(found.captured(group).toStdString());
}

}  // namespace

TitlePattern::TitlePattern(std::string pattern) : m_pattern(std::move(pattern))
{
    const std::string_view text = m_pattern;
    m_xml = text.find('<') != std::string_view::npos;
    int groups = 0;
    size_t at = 0;
    while (at < text.size()) {
        // A run of spaces, tabs, line breaks and typed "\n" becomes one part. One real or typed
        // break in the run makes it require a line break in the text; otherwise it matches any
        // blanks.
        if (isTemplateSpace(text[at]) || isTypedLineBreak(text, at)) {
            bool lineBreak = false;
            while (at < text.size()) {
                if (isTypedLineBreak(text, at)) {
                    lineBreak = true;
                    at += 2;
                } else if (isTemplateSpace(text[at])) {
                    lineBreak = lineBreak || text[at] == '\n';
                    ++at;
                } else {
                    break;
                }
            }
            m_regexText += lineBreak ? kLineBreak : kBlanks;
            continue;
        }
        if (text[at] == '%') {
            const PlaceholderRow* found = nullptr;
            for (const PlaceholderRow& row : kPlaceholders) {
                // A "%" that starts no known placeholder falls through and is copied as a literal.
                if (text.substr(at, row.text.size()) == row.text) {
                    found = &row;
                    break;
                }
            }
            if (found) {
                // Every placeholder, %any% included, takes the next group number, so groups follow
                // the template's order.
                ++groups;
                int* slot = nullptr;
                switch (found->kind) {
                case Placeholder::Artist:
                    slot = &m_artistGroup;
                    break;
                case Placeholder::Title:
                    slot = &m_titleGroup;
                    break;
                case Placeholder::Album:
                    slot = &m_albumGroup;
                    break;
                case Placeholder::Cover:
                    slot = &m_coverGroup;
                    break;
                case Placeholder::Any:
                    break;
                }
                // A placeholder used twice keeps the group of its first use; the later one still
                // matches but is not read.
                if (slot && *slot == 0) *slot = groups;
                at += found->text.size();
                m_regexText += at == text.size() ? kLastField : kLazyField;
                continue;
            }
        }
        // Example: "%artist% - %title%" becomes ([^\r\n]*?)\s+-\s+([^\r\n]*) with artist group 1
        // and title group 2; the dash needs no escape.
        if (kSpecialCharacters.find(text[at]) != std::string_view::npos) m_regexText += '\\';
        m_regexText += text[at];
        ++at;
    }
}

std::optional<StreamMetadata> TitlePattern::match(std::string_view text) const
{
    // PCRE2, not std::regex: std::regex recurses per character and overflows the stack on a long
    // line. An expression that fails on a text (a match limit reached) gives no match.
    const QRegularExpression expression(QString::fromUtf8(m_regexText.data(), qsizetype(m_regexText.size())));
    if (!expression.isValid()) return std::nullopt;
    const QRegularExpressionMatch found =
        expression.match(QString::fromUtf8(text.data(), qsizetype(text.size())));
    if (!found.hasMatch()) return std::nullopt;
    StreamMetadata tags;
    tags.artist = groupText(found, m_artistGroup);
    tags.title = groupText(found, m_titleGroup);
    tags.album = groupText(found, m_albumGroup);
    // A group number of 0 means the template lacks that placeholder, so the field stays empty.
    tags.cover = groupText(found, m_coverGroup);
    // A template containing any "<" is taken as XML, so entities in every captured field are
    // decoded after trimming.
    if (m_xml) {
        for (std::string* field : {&tags.artist, &tags.title, &tags.album, &tags.cover})
            *field = decodeXmlEntities(std::move(*field));
    }
    return tags;
}

std::string trimWhitespace(std::string text)
{
    static constexpr std::string_view kWhitespace = " \t\r\n";
    const size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

}  // namespace kestrelux::metadata
