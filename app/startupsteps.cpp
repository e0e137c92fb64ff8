#include "app/startupsteps.h"

#include "app/translations.h"
#include "config/configstore.h"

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

QLocale numberFormatLocale(const QString& setting)
{
    QLocale locale =
        setting == QLatin1String("auto") || setting.isEmpty() ? QLocale::system() : QLocale(setting);
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace kestrelux
