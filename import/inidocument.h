#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <utility>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrelux::SettingsImport {

// An INI text read leniently: trimmed lines, '#' and ';' comments, the first '=' splits key and value,
// a repeated key replaces the earlier value, lines without '=' are ignored; keys before the first
// header are in the section "". Names and keys compare with exact case.
//
// It keeps the file's bytes and only the places of the names, keys and values in them, so that a file
// of a hundred thousand tiny sections costs a few times its own size, not a hash table per section.
// Building it takes two passes over the bytes and two sorts, no allocation per line.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(const QByteArray& data);

    bool contains(const QString& section) const;
    // The number of sections, also those that hold no key.
    qsizetype size() const { return static_cast<qsizetype>(m_sectionNames.size()); }
    // Empty when the section or the key is missing; a key without value gives an empty text.
    std::optional<QString> text(const QString& section, const QString& key) const;
    // The same with the key's ASCII letters in any case; of keys that differ only in case the last
    // in the file counts.
    std::optional<QString> textAnyCase(const QString& section, const QString& key) const;
    // The whole section (a copy); empty when it is missing.
    QHash<QString, QString> value(const QString& section) const;
    // Section i, in the order of their first header (or key, for the section "").
    QString sectionName(qsizetype index) const;
    // The key lines of section i, repeated keys counted each time.
    qsizetype entryCount(qsizetype index) const;

private:
    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    struct Entry {
        uint32_t section = 0;
        Span key;
        Span value;
    };

    QByteArrayView view(Span span) const { return QByteArrayView(m_data).sliced(span.offset, span.length); }
    QString decode(Span span) const;
    std::optional<uint32_t> sectionIndex(const QString& name) const;
    std::optional<QString> lastValue(const QString& section, const QString& key,
                                     Qt::CaseSensitivity cs) const;
    // Gives every header its own section, then merges those of the same name.
    void mergeSections(std::vector<Span>&& headers);

    QByteArray m_data;                                            // shared with the caller's copy
    std::vector<Span> m_sectionNames;                             // by section index: first header first
    std::vector<uint32_t> m_byName;                               // section indexes sorted by name
    std::vector<Entry> m_entries;                                 // by section, file order within one
    std::vector<std::pair<uint32_t, uint32_t>> m_sectionEntries;  // [begin, end) in m_entries
};

}  // namespace kestrelux::SettingsImport
