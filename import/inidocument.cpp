/*
 * Parses INI bytes into offset spans without copying any text. forEachLine trims and classifies
 * each line. The constructor runs it once to count lines and once to record headers and entries.
 * mergeSections then folds headers of equal name into one section, and a sort groups the entries
 * by section. Lookups go through sectionIndex, a binary search over m_byName, and then read that
 * section's [begin, end) range of m_entries; only decode and sectionName turn spans into QString.
 */
#include "import/inidocument.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace kestrelux::SettingsImport {

namespace {

// The same six characters that isspace accepts in the C locale, with no dependence on the current
// locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Byte order, shorter first on a common start.
bool before(QByteArrayView a, QByteArrayView b)
{
    // memcmp is skipped when either side is empty, since an empty view's data() may be null. Sizes
    // alone then decide, so an empty name sorts before every other name.
    const qsizetype common = std::min(a.size(), b.size());
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), static_cast<size_t>(common));
    return order < 0 || (order == 0 && a.size() < b.size());
}

// One meaningful line, as offsets into the buffer before they are narrowed to 32-bit spans;
// valueBegin and valueEnd stay 0 for headers.
struct Line {
    enum Kind { Header, Entry } kind;
    qsizetype begin;  // the header's name, or the key
    qsizetype end;
    qsizetype valueBegin;  // entries only
    qsizetype valueEnd;
};

// Calls visit(Line) for every header and every key line, in file order.
template <typename Visit> void forEachLine(const char* bytes, qsizetype size, Visit visit)
{
    qsizetype lineStart = 0;
    while (lineStart < size) {
        // Lines end at '\n' only. A '\r' before it is trimmed as blank below, so CRLF files read
        // the same, and the last line needs no newline.
        const void* newline = std::memchr(bytes + lineStart, '\n', static_cast<size_t>(size - lineStart));
        const qsizetype lineEnd = newline ? static_cast<const char*>(newline) - bytes : size;
        qsizetype begin = lineStart;
        qsizetype end = lineEnd;
        lineStart = lineEnd + 1;
        while (begin < end && isBlank(bytes[begin]))
            ++begin;
        while (end > begin && isBlank(bytes[end - 1]))
            --end;
        // A comment is recognised only as the first non-blank character; a '#' or ';' after a
        // value stays part of the value.
        if (begin == end || bytes[begin] == '#' || bytes[begin] == ';') continue;
        // The trimmed line must both start with '[' and end with ']'. "[]" gives an empty name,
        // which later merges with the section of keys that stand before any header. A lone "["
        // fails the length test and, having no '=', is dropped.
        if (bytes[begin] == '[' && bytes[end - 1] == ']' && end - begin >= 2) {
            visit(Line{Line::Header, begin + 1, end - 1, 0, 0});
            continue;
        }
        // Only the first '=' splits: "a = b = c" gives key "a" and value "b = c"; "=x" gives an
        // empty key and "a=" an empty value.
        const void* equals = std::memchr(bytes + begin, '=', static_cast<size_t>(end - begin));
        if (!equals) continue;
        qsizetype keyEnd = static_cast<const char*>(equals) - bytes;
        qsizetype valueBegin = keyEnd + 1;
        while (keyEnd > begin && isBlank(bytes[keyEnd - 1]))
            --keyEnd;
        while (valueBegin < end && isBlank(bytes[valueBegin]))
            ++valueBegin;
        visit(Line{Line::Entry, begin, keyEnd, valueBegin, end});
    }
}

}  // namespace

IniDocument::IniDocument(const QByteArray& data) : m_data(data)
{
    // Offsets are 32-bit; settings files are refused long before that.
    const qsizetype size = std::min<qsizetype>(m_data.size(), std::numeric_limits<uint32_t>::max());
    const char* const bytes = m_data.constData();

    // Counted first, so that nothing grows by doubling.
    size_t headerCount = 0;
    size_t entryCount = 0;
    forEachLine(bytes, size,
                [&](const Line& line) { ++(line.kind == Line::Header ? headerCount : entryCount); });
    std::vector<Span> headers;
    // The extra slot leaves room for the unnamed section that may be added for keys before the
    // first header.
    headers.reserve(headerCount + 1);
    m_entries.reserve(entryCount);

    const auto span = [](qsizetype begin, qsizetype end) {
        return Span{static_cast<uint32_t>(begin), static_cast<uint32_t>(end - begin)};
    };
    std::optional<uint32_t> current;  // the section "" exists only once a key stands before any header
    forEachLine(bytes, size, [&](const Line& line) {
        if (line.kind == Line::Header) {
            // Until mergeSections runs, an entry's section field holds the index of the header
            // above it, not a section number.
            current = static_cast<uint32_t>(headers.size());
            headers.push_back(span(line.begin, line.end));
            return;
        }
        if (!current) {
            current = static_cast<uint32_t>(headers.size());
            // The unnamed section is an empty span at offset 0. It can only be header 0, since no
            // header has been seen yet.
            headers.push_back(Span{});
        }
        m_entries.push_back({*current, span(line.begin, line.end), span(line.valueBegin, line.valueEnd)});
    });
    mergeSections(std::move(headers));

    // By section, and by place in the file within one (a repeated key's last value counts).
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        // Key offsets are unique, so this order is total. The unstable std::sort therefore still
        // keeps file order inside a section, which lastValue and value rely on for the last repeat
        // to win.
        return a.section != b.section ? a.section < b.section : a.key.offset < b.key.offset;
    });
    // Sections that hold no key keep {0, 0}, an empty range.
    m_sectionEntries.assign(m_sectionNames.size(), {0, 0});
    for (size_t i = 0; i < m_entries.size();) {
        size_t j = i;
        while (j < m_entries.size() && m_entries[j].section == m_entries[i].section)
            ++j;
        m_sectionEntries[m_entries[i].section] = {static_cast<uint32_t>(i), static_cast<uint32_t>(j)};
        i = j;
    }
}

// Example: headers [b], [a], [b] are 0, 1, 2. order becomes 1, 0, 2 and sectionOf becomes {0, 1,
// 0}. The sections are b = 0 and a = 1, m_byName is {1, 0}, and entries under header 2 move to
// section 0.
void IniDocument::mergeSections(std::vector<Span>&& headers)
{
    // Headers by name, and in file order among equal names: the first of each run names the section.
    std::vector<uint32_t> order(headers.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const QByteArrayView nameA = view(headers[a]);
        const QByteArrayView nameB = view(headers[b]);
        if (before(nameA, nameB)) return true;
        if (before(nameB, nameA)) return false;
        // Breaking ties by index puts the lowest header of a name first in its run, so that header
        // names the section.
        return a < b;
    });
    std::vector<uint32_t> sectionOf(headers.size());  // first, the header that names each header's section
    for (size_t i = 0; i < order.size(); ++i)
        sectionOf[order[i]] = i > 0 && view(headers[order[i]]) == view(headers[order[i - 1]])
                                  ? sectionOf[order[i - 1]]
                                  : order[i];
    // Sections are numbered in the order of their first header.
    std::vector<uint32_t> number(headers.size(), 0);
    // Walking headers in file order numbers sections by first appearance. Later duplicates keep 0
    // in number, but it is never read for them, because every lookup goes through sectionOf.
    for (uint32_t i = 0; i < headers.size(); ++i) {
        if (sectionOf[i] != i) continue;
        number[i] = static_cast<uint32_t>(m_sectionNames.size());
        m_sectionNames.push_back(headers[i]);
    }
    m_byName.reserve(m_sectionNames.size());
    // order is sorted by name, so m_byName comes out sorted too, with one index per distinct name,
    // as sectionIndex's binary search needs.
    for (const uint32_t header : order)
        if (sectionOf[header] == header) m_byName.push_back(number[header]);
    // This must run after m_entries is filled: it turns each stored header index into its section
    // number.
    for (Entry& entry : m_entries)
        entry.section = number[sectionOf[entry.section]];
}

QString IniDocument::decode(Span span) const
{
    // Present but empty stays a non-null text: a null one would read as a missing key.
    if (span.length == 0) return QStringLiteral("");
    return QString::fromUtf8(view(span));
}

std::optional<uint32_t> IniDocument::sectionIndex(const QString& name) const
{
    // The name is encoded to UTF-8 so it compares byte for byte, in the same order that sorted
    // m_byName.
    const QByteArray utf8 = name.toUtf8();
    const QByteArrayView wanted(utf8);
    const auto found = std::lower_bound(
        m_byName.begin(), m_byName.end(), wanted,
        [&](uint32_t section, QByteArrayView value) { return before(view(m_sectionNames[section]), value); });
    // lower_bound only finds the first name not before the wanted one; the equality test tells a
    // hit from the next name up.
    if (found == m_byName.end() || view(m_sectionNames[*found]) != wanted) return std::nullopt;
    return *found;
}

bool IniDocument::contains(const QString& section) const
{
    return sectionIndex(section).has_value();
}

std::optional<QString> IniDocument::lastValue(const QString& section, const QString& key,
                                              Qt::CaseSensitivity cs) const
{
    const std::optional<uint32_t> index = sectionIndex(section);
    if (!index) return std::nullopt;
    const QByteArray wanted = key.toUtf8();
    const auto [begin, end] = m_sectionEntries[*index];
    // Counting down from end stops at the last matching key line. The byte lengths must be equal
    // before compare is asked.
    for (uint32_t i = end; i > begin; --i) {  // the last of a repeated key counts
        const QByteArrayView found = view(m_entries[i - 1].key);
        if (found.size() == wanted.size() && found.compare(wanted, cs) == 0)
            return decode(m_entries[i - 1].value);
    }
    return std::nullopt;
}

std::optional<QString> IniDocument::text(const QString& section, const QString& key) const
{
    return lastValue(section, key, Qt::CaseSensitive);
}

std::optional<QString> IniDocument::textAnyCase(const QString& section, const QString& key) const
{
    return lastValue(section, key, Qt::CaseInsensitive);
}

QHash<QString, QString> IniDocument::value(const QString& section) const
{
    QHash<QString, QString> result;
    const std::optional<uint32_t> index = sectionIndex(section);
    if (!index) return result;
    const auto [begin, end] = m_sectionEntries[*index];
    // Entries run in file order, so QHash::insert leaves the last value of a repeated key. Keys
    // match here with exact case only.
    for (uint32_t i = begin; i < end; ++i)
        result.insert(decode(m_entries[i].key), decode(m_entries[i].value));
    return result;
}

QString IniDocument::sectionName(qsizetype index) const
{
    // at() throws std::out_of_range for an index outside [0, size()).
    const Span name = m_sectionNames.at(static_cast<size_t>(index));
    // The unnamed section gives a null QString, unlike decode, which keeps empty values non-null.
    return name.length == 0 ? QString() : QString::fromUtf8(view(name));
}

qsizetype IniDocument::entryCount(qsizetype index) const
{
    // at() throws std::out_of_range here as well; a section that holds no key gives 0.
    const auto [begin, end] = m_sectionEntries.at(static_cast<size_t>(index));
    return static_cast<qsizetype>(end - begin);
}

}  // namespace kestrelux::SettingsImport
