#include "app/crashhandler.h"
#include "app/mainwindowfactory.h"
#include "app/singleinstance.h"
#include "app/translations.h"
#include "app/updatechecker.h"
#include "config/configstore.h"

#include <QApplication>
#include <QLocale>
#include <QProcess>
#include <QSystemTrayIcon>

#include <memory>

namespace {

using namespace kestrelux;

// Before any window exists: the program's and Qt's translations for the configured "language".
void installInterfaceLanguage(const QString& configPath)
{
    const QString folder = gui::translationsFolder();
    const QString code = gui::chooseLanguage(ConfigStore::readSetting(configPath, QStringLiteral("language")),
                                             gui::availableLanguages(folder), gui::preferredUiLanguages());
    gui::installTranslations(code, folder);
}

// Numbers and dates in the configured "formatLocale", or the system's; never with group separators.
void installNumberFormat(const QString& configPath)
{
    const QString name = ConfigStore::readSetting(configPath, QStringLiteral("formatLocale"));
    QLocale locale = name == QLatin1String("auto") || name.isEmpty() ? QLocale::system() : QLocale(name);
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QW_RUNNING_VERSION));

    installCrashHandler(crashDumpFolder());

    const QStringList arguments = app.arguments().mid(1);
    SingleInstance instance;
    const bool restarted = arguments.contains(QLatin1String("--restarted"));
    if (!instance.acquire(restarted ? SingleInstance::Wait::ForPrevious : SingleInstance::Wait::No)) {
        instance.askRunningInstanceToShow();
        return 0;
    }

    const QString configPath = ConfigStore::defaultPath();
    installInterfaceLanguage(configPath);
    installNumberFormat(configPath);

    std::unique_ptr<QWidget> window = gui::makeMainWindow();
    QObject::connect(&instance, &SingleInstance::showRequested, window.get(),
                     [&window] { gui::bringToFront(*window); });
    if (!arguments.contains(QLatin1String("--autostart")) || !QSystemTrayIcon::isSystemTrayAvailable())
        window->show();
    instance.listen();

    const int result = app.exec();

    const QString installer = gui::takePendingInstaller();
    if (!installer.isEmpty()) QProcess::startDetached(installer, {});
    window.reset();
    return result;
}
