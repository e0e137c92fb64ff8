#include "app/crashhandler.h"
#include "app/quitsignals.h"
#include "app/singleinstance.h"
#include "app/startupsteps.h"
#include "app/updatechecker.h"
#include "config/configstore.h"
#include "gui/mainwindow/mainwindowfactory.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <memory>

using namespace kestrelux;

int main(int argc, char** argv)
{
    // With shared-memory images every repaint first waits for the X server to finish reading the last
    // one: a round trip at each tick of the level meter. The window's repaints are small, so sending
    // them through the X connection costs both sides less. Qt reads the setting as it connects; the
    // programs this one opens (a browser, a file manager) keep their own choice.
    const bool ownShmChoice = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (ownShmChoice) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (ownShmChoice) qunsetenv("QT_XCB_NO_MITSHM");
    QCoreApplication::setOrganizationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QW_RUNNING_VERSION));

    installCrashHandler(crashDumpFolder());

    const QStringList arguments = app.arguments().mid(1);
    const QString configPath = ConfigStore::defaultPath();
    SingleInstance instance;
    // After an update the previous program is ending and must not be asked to show its window.
    const SingleInstance::Start start = arguments.contains(QLatin1String("--restarted"))
                                            ? instance.acquireAfterRestart()
                                            : instance.acquireOrHandOver();
    if (start != SingleInstance::Start::Alone) return endSecondStart(start, configPath);

    installInterfaceLanguage(configPath);
    installNumberFormat(configPath);

    std::unique_ptr<QWidget> window = gui::makeMainWindow();
    QObject::connect(&instance, &SingleInstance::showRequested, window.get(),
                     [&window] { gui::bringToFront(*window); });
    // A start after this finds no one and waits for the lock instead of handing its request to a window
    // that is going.
    gui::onShutDownBegun(*window, &instance, [&instance] { instance.stopListening(); });
    // From here a logout, a shutdown or Ctrl+C ends the program through the window's own shutdown; before,
    // there is nothing to lose.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, window.get(),
                     [&window](int signal) { gui::exitOnSignal(*window, QuitSignals::name(signal)); });
    if (!arguments.contains(QLatin1String("--autostart")) || !QSystemTrayIcon::isSystemTrayAvailable())
        window->show();
    instance.listen();

    const int result = app.exec();
    // The event loop ends only after the window's shutdown: the rest of the end is just as orderly.
    quitSignals.keepCaughtToTheEnd();

    gui::startPendingInstaller();
    window.reset();
    return result;
}
