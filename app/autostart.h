#pragma once

#include <QString>

namespace kestrelux::gui::Autostart {

// Start at login is the XDG autostart entry itself; no other setting holds it. GUI thread only.

// The entry's Exec value: the program's own path in double quotes, a space and "--autostart".
QString commandLine();
// The same for a program at another path; '"', '`', '$', '\' are escaped inside the quotes and '%'
// is doubled, as the desktop entry format wants.
QString commandLineFor(const QString& programPath);

// "autostart/Quillonwave.desktop" in the per-user configuration folder.
QString defaultEntryPath();

// The whole desktop entry for an Exec value.
QByteArray entryText(const QString& execValue);

// True when the entry exists, is neither hidden nor switched off by the desktop, and its Exec value is
// commandLine() exactly. An empty
// path means defaultEntryPath().
bool isEnabled(const QString& entryPath = {});

// Writes the entry (on) or removes it (off). On failure error is the translated reason and the result
// false; on success error is cleared.
bool setEnabled(bool enabled, QString& error, const QString& entryPath = {});

}  // namespace kestrelux::gui::Autostart
