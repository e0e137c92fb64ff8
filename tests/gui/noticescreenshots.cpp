// Takes pictures of the main window's notices and of File > Import, on the offscreen platform, into the
// folder given as the first argument: the crash notice, the what's-new box, the program choice, the
// import preview (also of a file with a hundred servers, at its first and its smallest size), the window
// after the import at its normal size and at its smallest, its log with texts put together from parts (a
// preset name, an amount of sound), and the box of a settings save that fails at exit. A language code as
// the second argument takes the pictures in that language.
#include "app/crashhandler.h"
#include "app/translations.h"
#include "config/configstore.h"
#include "engine/textformat.h"
#include "gui/mainwindow/mainwindow.h"
#include "output/rtmpsink.h"
#include "tests/gui/modalanswers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

namespace {

QString s_folder;
QString s_prefix;

// A button's caption in the installed language.
QString caption(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

void save(QWidget* widget, const QString& name)
{
    QTest::qWait(50);
    const QString path = s_folder + u'/' + s_prefix + name +
                         QStringLiteral("-%1x%2.png").arg(widget->width()).arg(widget->height());
    if (!widget->grab().save(path)) std::fprintf(stderr, "could not save %s\n", qPrintable(path));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillonwave"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.49"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: noticescreenshots FOLDER [LANGUAGE]\n");
        return 2;
    }
    s_folder = QString::fromLocal8Bit(argv[1]);
    if (argc > 2) {
        const QString language = QString::fromLocal8Bit(argv[2]);
        if (!kestrelux::gui::installTranslations(language, QStringLiteral(QW_TRANSLATIONS_DIR))) {
            std::fprintf(stderr, "no translation %s\n", argv[2]);
            return 1;
        }
        s_prefix = language + u'-';
        QLocale::setDefault(QLocale(language));  // numbers as a user of the language writes them
    }
    const QString work = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/qw-notices";
    QDir(work).removeRecursively();

    writeFile(kestrelux::crashDumpFolder() + "/Quillonwave-1.0.48-20261211-203512.dmp", "report");
    QSettings().setValue("ui/lastRunVersion", "1.0.48");
    writeFile(work + "/WHATS_NEW.md",
              "## 1.0.49\n- Takes over the servers of butt, Mixxx, OBS Studio, Edcast and "
              "Rocket Broadcaster\n- Shows a notice after a crash\n- Faster start\n");
    kestrelux::AppConfig config;
    kestrelux::ServerProfile server;
    server.id = "0123456789ab";
    server.name = "Main stream";
    server.url = "http://127.0.0.1:8000/live.mp3";
    config.servers.push_back(server);
    QString error;
    kestrelux::ConfigStore::save(work + "/config.json", config, error);

    kestrelux::gui::MainWindow::Services services;
    services.settingsPath = work + "/config.json";
    services.whatsNewPath = work + "/WHATS_NEW.md";
    kestrelux::gui::MainWindow window(nullptr, services);
    window.show();
    const QSize normalSize = window.size();

    window.reportPreviousCrash();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            save(box, "notice-crash");
            box->close();
        }
    }
    {
        qwtest::ModalAnswers answers({[](QWidget* box) {
            save(box, "notice-whatsnew");
            qwtest::clickLater(box, caption("QPlatformTheme", "OK"));
        }});
        window.showWhatsNewOnce();
    }
    {
        const QString file = QStringLiteral(QW_IMPORT_FIXTURES "/butt/three-servers.buttrc");
        qwtest::ModalAnswers answers({
            [](QWidget* dialog) {
                save(dialog, "import-program");
                qwtest::clickLater(dialog, caption("kestrelux::gui::MainWindow", "Choose file..."));
            },
            [file](QWidget* dialog) {
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            },
            [](QWidget* box) {
                save(box, "import-preview");
                qwtest::clickLater(box, caption("kestrelux::gui::MainWindow", "Import"));
            },
        });
        window.onImport();
    }
    save(&window, "import-result");
    window.resize(window.minimumSize());
    save(&window, "import-result");
    {
        // A file with as many servers as the import takes, long names and a note or two for each: the
        // preview scrolls, at its first size and at its smallest.
        QByteArray list, sections;
        for (int i = 1; i <= 100; ++i) {
            const QByteArray name = "Friday night relay number " + QByteArray::number(i) + " of the show";
            list += name + ';';
            sections += '[' + name + "]\naddress=relay" + QByteArray::number(i) +
                        ".example.org\nport=8000\npassword=p\ntype=0\ntls=1\n";
        }
        const QString file = work + "/long.buttrc";
        writeFile(file, "[main]\nserver=" + list + "\n[audio]\ncodec=opus\n[dsp]\ncompressor=1\n" + sections);
        qwtest::ModalAnswers answers({
            [](QWidget* dialog) {
                qwtest::clickLater(dialog, caption("kestrelux::gui::MainWindow", "Choose file..."));
            },
            [file](QWidget* dialog) {
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            },
            [](QWidget* box) {
                save(box, "import-preview-long");
                box->resize(box->minimumSizeHint());
                save(box, "import-preview-long");
                qwtest::clickLater(box, caption("kestrelux::gui::MainWindow", "Cancel"));
            },
        });
        window.onImport();
    }

    // Log lines as an RTMP server and a slow disk put them together.
    window.resize(normalSize);
    kestrelux::SinkConfig rtmp;
    rtmp.address.scheme = "rtmp";
    rtmp.address.host = "127.0.0.1";
    const kestrelux::RtmpSink sink;
    window.handleSessionStatus("0123456789ab", kestrelux::StreamStatus::Connecting,
                               sink.connectingMessage(rtmp));
    window.handleSessionStatus("0123456789ab", kestrelux::StreamStatus::Streaming,
                               kestrelux::Message("Connected to %1", {kestrelux::Message("RTMP server")}));
    window.handleSessionStatus(
        "", kestrelux::StreamStatus::Stopped,
        kestrelux::Message("The recording fell behind the disk: %1 of sound is missing from it.",
                           {kestrelux::Message::Arg::decimal(kestrelux::formatOneDecimal(22.4, "s"))}));
    save(&window, "log-composed");
    window.resize(window.minimumSize());
    save(&window, "log-composed");

    // The box of a save that fails at exit: a folder stands where config.json goes.
    QFile::remove(work + "/config.json");
    QDir().mkpath(work + "/config.json/in-the-way");
    {
        qwtest::ModalAnswers answers({[](QWidget* box) {
            save(box, "exit-save-failed");
            qwtest::clickLater(box, caption("kestrelux::gui::MainWindow", "Exit anyway"));
        }});
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == caption("kestrelux::gui::MainWindow", "&Exit")) action->trigger();
    }
    return 0;
}
