#pragma once

#include "engine/message.h"

#include <QPointer>
#include <QString>
#include <QStringList>

namespace kestrelux::gui {

class Translator;

// Where the program's translation files lie: "translations" beside the program.
QString translationsFolder();

// The user's interface languages, most preferred first, as dash-separated tags ("de-DE"): the entries of
// $LANGUAGE, then the system locale's list, each once (compared without case).
QStringList preferredUiLanguages();

// "en" first, then every code that has a "kestrelux_CODE.qm" in the folder, by file name.
QStringList availableLanguages(const QString& folder);

// The code to install for the "language" setting ("auto" or a code).
QString chooseLanguage(const QString& setting, const QStringList& available, const QStringList& preferred);

// Replaces what an earlier call installed by the program's and Qt's translation for the code, and sets
// layout direction and font for it. True when the program's translation was installed. GUI thread only.
bool installTranslations(const QString& code, const QString& folder);

// Loads the file into a new translator of the application and installs it; the slot then holds it.
bool loadTranslator(const QString& path, QPointer<Translator>& slot);

// The installed language, "en" when none is.
QString interfaceLanguage();

// Whether Qt's own translation of its dialogs is installed.
bool hasQtTranslation();

// The name of a language as its speakers write it ("Deutsch"), or the code when none is known.
QString languageDisplayName(const QString& code);

// The GUI's text of an engine message: translated in the context "Message", its arguments (nested
// messages translated too) put into the placeholders in one pass, so that an argument's own "%2" stays.
QString translateMessage(const Message& message);

}  // namespace kestrelux::gui
