// File > Import: takes the servers (with their secrets) and some settings over from another
// broadcasting program's settings file, after showing what will change.
#include "gui/mainwindow/mainwindow.h"

#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "engine/streamsession.h"
#include "gui/common/nameonlyfileiconprovider.h"
#include "gui/mainwindow/importpreview.h"
#include "import/settingsfile.h"
#include "import/settingsimport.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

namespace kestrelux::gui {

namespace {

// The dialog that asks which program the settings come from; -1 when cancelled.
int chooseImportSource(QWidget* parent, const std::vector<SettingsImport::Source>& sources)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(MainWindow::tr("Import settings"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(
        new QLabel(MainWindow::tr("Which program do you want to take the settings from?"), &dialog));
    auto* group = new QButtonGroup(&dialog);
    group->setExclusive(true);
    for (size_t i = 0; i < sources.size(); ++i) {
        auto* button = new QRadioButton(sources[i].program, &dialog);
        group->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
        auto* description = new QLabel(sources[i].description, &dialog);
        description->setWordWrap(true);
        description->setContentsMargins(24, 0, 0, 6);
        layout->addWidget(description);
        if (i == 0) button->setChecked(true);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    buttons->addButton(MainWindow::tr("Choose file..."), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return -1;
    return group->checkedId();
}

QString chooseImportFile(QWidget* parent, const SettingsImport::Source& source)
{
    // The settings file may lie on a slow network share: the dialog must not read it.
    NameOnlyFileIconProvider icons;
    QFileDialog dialog(parent, MainWindow::tr("Import from %1").arg(source.program), source.startFolder,
                       source.fileFilter);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // butt on Linux writes ~/.buttrc: when the dialog starts at a hidden file, hidden files are listed.
    if (QFileInfo(source.startFolder).fileName().startsWith(u'.'))
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// Shared by the reading thread and the window. The thread may outlive the window: an exit gives the
// reading up and does not wait for a read that the disk holds.
struct ImportRead {
    Cancellation cancellation;
    std::atomic<bool> done{false};
    SettingsImport::FileContents contents;  // written before done is set
};

// Reads on a thread of its own while the window goes on handling its events; a note with Cancel appears
// when the reading takes longer than a moment. Empty when the user cancelled or the window is ending: the
// reading is then given up and left to end on its thread, which touches nothing but its ImportRead.
std::optional<SettingsImport::FileContents> readWhileAnswering(QWidget* parent,
                                                               const MainWindow::ImportReader& reader,
                                                               const QString& path,
                                                               const std::function<bool()>& ending)
{
    constexpr int kShowAfterMs = 400;
    constexpr int kLookMs = 20;
    auto read = std::make_shared<ImportRead>();
    try {
        std::thread([reader, path, read] {
            ::pthread_setname_np(::pthread_self(), "qw-import");
            SettingsImport::FileContents contents = reader(path, read->cancellation);
            read->contents = std::move(contents);
            read->done = true;
        }).detach();
    } catch (const std::system_error& failure) {
        SettingsImport::FileContents refused;
        refused.failure = SettingsImport::FileFailure::CannotRead;
        refused.systemError = failure.code().value();
        return refused;
    }
    QProgressDialog progress(MainWindow::tr("Reading %1\u2026").arg(QFileInfo(path).fileName()),
                             MainWindow::tr("Cancel"), 0, 0, parent);
    progress.setWindowTitle(MainWindow::tr("Import settings"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kShowAfterMs);
    QTimer::singleShot(kShowAfterMs, &progress, [&progress] {
        if (!progress.wasCanceled()) progress.show();
    });
    QEventLoop untilRead;
    // The thread cannot post to the window, which may be gone when it ends: the window looks.
    QTimer look;
    look.setInterval(kLookMs);
    QObject::connect(&look, &QTimer::timeout, &untilRead, [&untilRead, &read, &ending] {
        if (read->done || ending()) untilRead.quit();
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &untilRead, &QEventLoop::quit);
    look.start();
    // The program's end leaves this loop too.
    if (!read->done && !ending()) untilRead.exec();
    if (!read->done || progress.wasCanceled() || ending()) {
        read->cancellation.cancel();
        return std::nullopt;
    }
    return std::move(read->contents);
}

// Names and notes come from the file: any length. The preview shows the start of a long one.
QString shortened(const QString& text, qsizetype length)
{
    return text.size() <= length ? text : text.left(length - 1) + u'\u2026';
}

}  // namespace

void MainWindow::onImport()
{
    const std::vector<SettingsImport::Source> sources = SettingsImport::sources();
    const int chosen = chooseImportSource(this, sources);
    if (chosen < 0 || chosen >= static_cast<int>(sources.size())) return;
    const SettingsImport::Source& source = sources[static_cast<size_t>(chosen)];

    const QString path = chooseImportFile(this, source);
    if (path.isEmpty()) return;
    const ImportReader reader = m_services.readImport
                                    ? m_services.readImport
                                    : [](const QString& file, const Cancellation& cancellation) {
                                          return SettingsImport::readSettingsFile(file, &cancellation);
                                      };
    const std::optional<SettingsImport::FileContents> read =
        readWhileAnswering(this, reader, path, [this] { return m_shuttingDown; });
    if (!read) return;
    SettingsImport::Result result = SettingsImport::recognise(path, *read);
    if (!result.error.isEmpty()) {
        QMessageBox::warning(this, tr("Import settings"), result.error, QMessageBox::Ok);
        return;
    }

    constexpr qsizetype kLongestName = 64;
    constexpr qsizetype kLongestPath = 240;
    constexpr qsizetype kLongestNote = 400;
    // A server counts as present when address and type match one already configured.
    std::vector<const SettingsImport::ImportedServer*> toAdd;
    QStringList addNames;
    QStringList skipped;
    for (const SettingsImport::ImportedServer& imported : result.servers) {
        const bool present =
            std::any_of(m_config.servers.begin(), m_config.servers.end(), [&](const ServerProfile& s) {
                return s.url == imported.profile.url && s.type == imported.profile.type;
            });
        const QString name = shortened(QString::fromStdString(imported.profile.name), kLongestName);
        if (present) {
            skipped << name;
        } else {
            toAdd.push_back(&imported);
            addNames << name;
        }
    }
    QStringList changes;
    const QString comma = QStringLiteral(", ");
    if (!toAdd.empty())
        changes
            << tr("Add %n server(s): %1", nullptr, static_cast<int>(toAdd.size())).arg(addNames.join(comma));
    if (!skipped.isEmpty()) changes << tr("Already present, skipped: %1").arg(skipped.join(comma));
    if (result.recording)
        changes << tr("Replace the recording settings (folder %1)")
                       .arg(shortened(QString::fromStdString(result.recording->directory), kLongestPath));
    if (result.processing) changes << tr("Replace the default AGC with the imported compressor");
    if (result.titles)
        changes << tr("Read titles from %1")
                       .arg(shortened(QString::fromStdString(result.titles->filePath), kLongestPath));
    if (changes.isEmpty()) {
        QMessageBox::information(this, tr("Import settings"), tr("Nothing new to import."), QMessageBox::Ok);
        return;
    }

    QStringList notes;
    for (const QString& note : result.notes)
        notes << shortened(note, kLongestNote);
    ImportPreview confirm(
        this, tr("Import from %1").arg(result.program),
        tr("This will:\n\n- %1").arg(changes.join(QStringLiteral("\n- "))),
        notes.isEmpty() ? QString() : tr("Good to know:\n\n- %1").arg(notes.join(QStringLiteral("\n- "))));
    if (confirm.exec() != QDialog::Accepted) return;

    for (const SettingsImport::ImportedServer* imported : toAdd) {
        ServerProfile copy = imported->profile;
        const std::string id = m_config.addServer(std::move(copy))->id;
        const ServerProfile* added = m_config.findServer(id);
        if (!added) continue;
        const QString name = QString::fromStdString(added->name);
        std::string error;
        if (!imported->password.empty() &&
            !writeCredential(passwordTarget(*added), imported->password, error)) {
            const QString why = QString::fromStdString(error);
            log([name, why] { return tr("[%1] Password not saved: %2").arg(name, why); });
        }
        error.clear();
        if (!imported->streamKey.empty() &&
            !writeCredential(streamKeyTarget(*added), imported->streamKey, error)) {
            const QString why = QString::fromStdString(error);
            log([name, why] { return tr("[%1] Stream key not saved: %2").arg(name, why); });
        }
    }
    if (result.recording) m_config.recording = *result.recording;
    if (result.processing) m_config.processing = *result.processing;
    if (result.titles) m_config.metadata = *result.titles;

    saveConfig();
    refreshServerList();
    m_session->processing().setParams(toProcessingParams(m_config.processing));
    rebuildTitleSource();
    const int added = static_cast<int>(toAdd.size());
    const QString program = result.program;
    log([program, added] { return tr("Imported from %1: %n server(s).", nullptr, added).arg(program); });
    for (const QString& note : result.notes)
        log([note] { return tr("Import: %1").arg(note); });
}

}  // namespace kestrelux::gui
