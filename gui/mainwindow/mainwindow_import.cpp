// File > Import: takes the servers (with their secrets) and some settings over from another
// broadcasting program's settings file, after showing what will change.
#include "gui/mainwindow/mainwindow.h"

#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "engine/streamsession.h"
#include "import/settingsfile.h"
#include "import/settingsimport.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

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

}  // namespace

void MainWindow::onImport()
{
    const std::vector<SettingsImport::Source> sources = SettingsImport::sources();
    const int chosen = chooseImportSource(this, sources);
    if (chosen < 0 || chosen >= static_cast<int>(sources.size())) return;
    const SettingsImport::Source& source = sources[static_cast<size_t>(chosen)];

    const QString path = QFileDialog::getOpenFileName(this, tr("Import from %1").arg(source.program),
                                                      source.startFolder, source.fileFilter);
    if (path.isEmpty()) return;
    SettingsImport::FileContents file = SettingsImport::readSettingsFile(path);
    if (!file.error.isEmpty()) {
        QMessageBox::warning(this, tr("Import settings"), file.error, QMessageBox::Ok);
        return;
    }
    SettingsImport::Result result = SettingsImport::read(file.data);
    file.data.clear();
    if (!result.error.isEmpty()) {
        QMessageBox::warning(this, tr("Import settings"), result.error, QMessageBox::Ok);
        return;
    }

    // A server counts as present when address and type match one already configured.
    std::vector<const SettingsImport::ImportedServer*> toAdd;
    QStringList addNames;
    QStringList skipped;
    for (const SettingsImport::ImportedServer& imported : result.servers) {
        const bool present =
            std::any_of(m_config.servers.begin(), m_config.servers.end(), [&](const ServerProfile& s) {
                return s.url == imported.profile.url && s.type == imported.profile.type;
            });
        if (present) {
            skipped << QString::fromStdString(imported.profile.name);
        } else {
            toAdd.push_back(&imported);
            addNames << QString::fromStdString(imported.profile.name);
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
                       .arg(QString::fromStdString(result.recording->directory));
    if (result.processing) changes << tr("Replace the default AGC with the imported compressor");
    if (result.titles)
        changes << tr("Read titles from %1").arg(QString::fromStdString(result.titles->filePath));
    if (changes.isEmpty()) {
        QMessageBox::information(this, tr("Import settings"), tr("Nothing new to import."), QMessageBox::Ok);
        return;
    }

    QMessageBox confirm(QMessageBox::Question, tr("Import from %1").arg(result.program),
                        tr("This will:\n\n- %1").arg(changes.join(QStringLiteral("\n- "))),
                        QMessageBox::NoButton, this);
    if (!result.notes.isEmpty())
        confirm.setInformativeText(
            tr("Good to know:\n\n- %1").arg(result.notes.join(QStringLiteral("\n- "))));
    QPushButton* importButton = confirm.addButton(tr("Import"), QMessageBox::AcceptRole);
    confirm.addButton(tr("Cancel"), QMessageBox::RejectRole);
    confirm.exec();
    if (confirm.clickedButton() != importButton) return;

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
