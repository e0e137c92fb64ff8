// Notices shortly after start: a crash of the previous run and what is new after an update. Each is
// shown once; the settings store remembers what was shown.
#include "gui/mainwindow/mainwindow.h"

#include "app/crashhandler.h"
#include "app/updatechecker.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

namespace kestrelux::gui {

namespace {

// Key in the default QSettings store where showWhatsNewOnce keeps the version of the last run; an
// absent key reads as an empty string.
constexpr const char* kLastRunVersionKey = "ui/lastRunVersion";

}  // namespace

// The first path that takeNewCrashDumps returns is logged and named in the box; the button opens
// the dump folder rather than the file. When no new dumps come back, nothing is logged or shown.
void MainWindow::reportPreviousCrash()
{
    const QString folder = crashDumpFolder();
    const QStringList dumps = takeNewCrashDumps(folder);
    if (dumps.isEmpty()) return;
    const QString newest = QDir::toNativeSeparators(dumps.first());
    log([newest] { return tr("Quillonwave stopped unexpectedly last time. Crash report: %1").arg(newest); });

    const QString text = tr("Quillonwave stopped unexpectedly the last time it ran. Sorry about that.") +
                         QStringLiteral("\n\n") +
                         tr("A crash report was saved on this computer; nothing is sent by itself. If you "
                            "send it to us through "
                            "the contact page on %1, we can find out what went wrong.")
                             .arg(updateHost());
    // The box lives on the heap and is not modal, so show() returns at once and the window goes on
    // starting up; WA_DeleteOnClose frees the box when the user closes it.
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillonwave"), text, QMessageBox::Close, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    QPushButton* show = box->addButton(tr("Show crash report"), QMessageBox::ActionRole);
    connect(show, &QPushButton::clicked, this,
            [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    box->show();
}

// Compares the stored version with the running one. For example, stored 1.2 and running 1.3: the
// key becomes 1.3, then the items for 1.3 are listed. Running the same version again returns
// before anything is shown.
void MainWindow::showWhatsNewOnce()
{
    const QString version = QCoreApplication::applicationVersion();
    QString last;
    {
        QSettings settings;
        last = settings.value(kLastRunVersionKey).toString();
        if (last == version) return;
        // Stored first: whatever follows, the notice is not shown twice.
        settings.setValue(kLastRunVersionKey, version);
    }
    // No version was stored before, so this is the first run and there is nothing to call new; the
    // version is still recorded above.
    if (last.isEmpty()) return;
    const QStringList items = whatsNewItems(version, m_services.whatsNewPath);
    // When there are no items, no box appears, but the version stays stored, so this version is
    // not checked again.
    if (items.isEmpty()) return;
    QString text = tr("What's new in Quillonwave %1:").arg(version);
    for (const QString& item : items)
        text += QStringLiteral("\n\u2022 ") + item;
    QMessageBox box(QMessageBox::Information, tr("What's new"), text, QMessageBox::Ok, this);
    box.exec();
}

}  // namespace kestrelux::gui
