/*
 * Manages start at login through one XDG desktop entry file. Turning it on writes a fresh entry
 * whose Exec is this executable's quoted path followed by "--autostart". Turning it off deletes
 * the file, and checking reads the entry back. The Exec value is escaped twice on the way out:
 * commandLineFor does the command-line quoting and escapeValue the file-format escaping. readEntry
 * undoes only the second through unescapeValue, so isEnabled compares like with like against
 * commandLine(). An empty entry path stands for defaultEntryPath() throughout, and any read or
 * write failure ends as a false result.
 */
#include "app/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kestrelux::gui::Autostart {

namespace {

// Only this many bytes of an entry are read; keys past the first 64 KiB are ignored.
constexpr int kLargestEntryBytes = 65536;

QString entryPathOrDefault(const QString& entryPath)
{
    return entryPath.isEmpty() ? defaultEntryPath() : entryPath;
}

// A value as the desktop entry format stores it: backslash and control characters escaped.
QString escapeValue(const QString& value)
{
    QString out;
    // Spaces are left as they are and no "\s" is ever written, though unescapeValue still accepts
    // it.
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end is kept as it is rather than read as the start of an
        // escape.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Unknown escapes keep both characters, so "\$" comes back as "\$" and the quoting made by
        // commandLineFor survives the round trip.
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + next;
    }
    return out;
}

// What readEntry found in the [Desktop Entry] group: found is set by any Exec key, and hidden by
// either of the two switch-off keys.
struct EntryFields {
    bool found = false;
    QString exec;
    bool hidden = false;
};

// A file that cannot be opened gives found false, so isEnabled reports off. Keys count only inside
// the [Desktop Entry] group, and any other group header ends it until it appears again. A repeated
// Exec keeps the last value, while hidden, once set, stays set for the rest of the file.
EntryFields readEntry(const QString& path)
{
    EntryFields fields;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fields;
    const QString text = QString::fromUtf8(file.read(kLargestEntryBytes));
    bool inMainGroup = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Exec")) {
            fields.found = true;
            fields.exec = value;
        } else if (key == QLatin1String("Hidden")) {
            fields.hidden = fields.hidden || value == QLatin1String("true");
        } else if (key == QLatin1String("X-GNOME-Autostart-enabled")) {
            // What GNOME's list of start-up programs writes when the user switches the entry off.
            fields.hidden = fields.hidden || value == QLatin1String("false");
        }
    }
    return fields;
}

QString failureText()
{
    return QCoreApplication::translate("Autostart", "The startup list could not be changed.");
}

}  // namespace

QString commandLine()
{
    // Always built from the running executable, so an entry written by a program at another path
    // reads as not enabled.
    return commandLineFor(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

QString commandLineFor(const QString& programPath)
{
    QString quoted;
    for (const QChar c : programPath) {
        // Example: /opt/a$b%c becomes "/opt/a\$b%%c" --autostart, with the double quotes around
        // the path.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    return QStringLiteral("\"%1\" %2").arg(quoted, QStringLiteral("--autostart"));
}

QString defaultEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/Quillonwave.desktop");
}

QByteArray entryText(const QString& execValue)
{
    // Only Exec varies; it is escaped a second time here, so each backslash from commandLineFor is
    // written to the file as two.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=Quillonwave\n"
                          "Comment=Sends the sound of a sound device to internet radio servers\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escapeValue(execValue))
        .toUtf8();
}

bool isEnabled(const QString& entryPath)
{
    const EntryFields fields = readEntry(entryPathOrDefault(entryPath));
    // Example: for /opt/a$b the file holds Exec="/opt/a\\$b" --autostart, and unescaping gives
    // back "/opt/a\$b" --autostart, equal to commandLine().
    return fields.found && !fields.hidden && fields.exec == commandLine();
}

bool setEnabled(bool enabled, QString& error, const QString& entryPath)
{
    const QString path = entryPathOrDefault(entryPath);
    bool done = false;
    if (enabled) {
        QSaveFile file(path);
        // QSaveFile replaces the target only on commit, so a failed write leaves any old entry
        // untouched; the autostart folder is created first, as it may not exist yet.
        done = QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
               file.write(entryText(commandLine())) >= 0 && file.commit();
    } else {
        // Turning off an entry that does not exist counts as success.
        done = !QFileInfo::exists(path) || QFile::remove(path);
    }
    if (!done) {
        // Every failure gives the same translated text; the causes are not told apart.
        error = failureText();
        return false;
    }
    error.clear();
    return true;
}

}  // namespace kestrelux::gui::Autostart
