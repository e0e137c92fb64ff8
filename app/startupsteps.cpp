/*
 * Start-up steps that read settings from the configuration file: the interface language, the
 * locale for number formats, and the warning a second start shows when the running one does not
 * answer.
 */
#include "app/startupsteps.h"

#include "app/translations.h"
#include "config/configstore.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace kestrelux {

void installInterfaceLanguage(const QString& configPath)
{
    const QString folder = gui::translationsFolder();
    const QString code = gui::chooseLanguage(ConfigStore::readSetting(configPath, QStringLiteral("language")),
                                             gui::availableLanguages(folder), gui::preferredUiLanguages());
    gui::installTranslations(code, folder);
}

void installNumberFormat(const QString& configPath)
{
    QLocale::setDefault(
        numberFormatLocale(ConfigStore::readSetting(configPath, QStringLiteral("formatLocale"))));
}

int endSecondStart(SingleInstance::Start start, const QString& configPath)
{
    // Alone and HandedOver both end with 0 and no message; only NoAnswer warns and returns 1.
    if (start != SingleInstance::Start::NoAnswer) return 0;
    // This start ends before main installs the language, so it is installed here for the box's
    // translated text.
    installInterfaceLanguage(configPath);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillonwave"),
                    QCoreApplication::translate("Startup", "Quillonwave is still running or still ending, "
                                                           "and it does not answer."),
                    QMessageBox::Ok);
    box.setInformativeText(
        QCoreApplication::translate("Startup", "Start Quillonwave again once it has ended."));
    box.exec();
    return 1;
}

QLocale numberFormatLocale(const QString& setting)
{
    QLocale locale =
        setting == QLatin1String("auto") || setting.isEmpty() ? QLocale::system() : QLocale(setting);
    // Whatever the setting, group separators are dropped: 12345 prints as 12345, not 12,345.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace kestrelux
