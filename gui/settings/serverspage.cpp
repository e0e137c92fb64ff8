/*
 * Runs the Servers page of the settings dialog: a list whose items carry server ids in
 * Qt::UserRole, and a ServerEditor that shows the current server. Switching, adding, duplicating
 * and the sound and video dialogs first read the form back into the working configuration, then
 * load the next server. Typed secrets, copy origins and typed addresses are kept in hashes by
 * server id, apart from the configuration. m_shownServers records each server as stored and as the
 * form first read it back, so that readCurrentServer can keep stored values the form only displays
 * differently.
 */
#include "gui/settings/serverspage.h"

#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "config/rtmpservice.h"
#include "config/serverrules.h"
#include "config/unchangedvalues.h"
#include "gui/common/ask.h"
#include "gui/settings/connectiontest.h"
#include "gui/settings/servereditor.h"
#include "gui/settings/serversounddialog.h"
#include "gui/settings/servervideodialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace kestrelux::gui {

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// An empty string counts as nothing stored.
bool holdsSecret(const std::optional<std::string>& secret)
{
    return secret && !secret->empty();
}

}  // namespace

ServersPage::ServersPage(AppConfig& working, Hooks hooks, QWidget* parent)
    : SettingsPage(parent), m_working(working), m_hooks(std::move(hooks))
{
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("serverList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(tr("Servers"));
    left->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_buttonRow = buttons;
    m_add = new QPushButton(tr("Add"), this);
    m_add->setObjectName(QStringLiteral("addServer"));
    m_duplicate = new QPushButton(tr("Duplicate"), this);
    m_duplicate->setObjectName(QStringLiteral("duplicateServer"));
    m_delete = new QPushButton(tr("Delete"), this);
    m_delete->setObjectName(QStringLiteral("deleteServer"));
    for (QPushButton* button : {m_add, m_duplicate, m_delete})
        buttons->addWidget(button);
    left->addLayout(buttons);
    layout->addLayout(left, 2);

    ServerEditor::Hooks editorHooks;
    editorHooks.listenerFileUsable = [this] {
        // Without the hook the listener file counts as unusable.
        return m_hooks.listenerFileUsable && m_hooks.listenerFileUsable();
    };
    editorHooks.nameEdited = [this](const QString& text) {
        if (QListWidgetItem* item = m_list->currentItem()) item->setText(text);
    };
    editorHooks.passwordEdited = [this](const QString& text) {
        // Edits made while no server is current are dropped. An emptied field is still recorded,
        // as an empty text.
        if (!m_currentServerId.empty()) m_editedPasswords.insert(fromUtf8(m_currentServerId), text);
    };
    editorHooks.streamKeyEdited = [this](const QString& text) {
        if (!m_currentServerId.empty()) m_editedStreamKeys.insert(fromUtf8(m_currentServerId), text);
    };
    editorHooks.soundSetupRequested = [this] { editServerSound(); };
    editorHooks.videoSetupRequested = [this] { editServerVideo(); };
    editorHooks.testRequested = [this] { onTestConnection(); };
    m_editor = new ServerEditor(fromUtf8(working.twitchClientId), std::move(editorHooks), this);
    m_editor->setObjectName(QStringLiteral("serverEditor"));
    layout->addWidget(m_editor, 5);

    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { onCurrentServerChanged(current); });
    connect(m_add, &QPushButton::clicked, this, [this] { onAddServer(); });
    connect(m_duplicate, &QPushButton::clicked, this, [this] { onDuplicateServer(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { onDeleteServer(); });
    // Starts with an empty form. fillList, called separately, fills the list and selects a server.
    loadServer({});
    updateListButtons();
}

ServersPage::~ServersPage() = default;

void ServersPage::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    // The parent's width is the room the page has, so the filter watches the parent. The buttons
    // are also arranged once here for the current width.
    if (QWidget* room = parentWidget()) {
        room->removeEventFilter(this);
        room->installEventFilter(this);
        arrangeListButtons(room->width());
    }
}

bool ServersPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the parent are acted on, and every event is still passed on.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        arrangeListButtons(static_cast<QResizeEvent*>(event)->size().width());
    return SettingsPage::eventFilter(watched, event);
}

void ServersPage::arrangeListButtons(int availableWidth)
{
    int rowWidth = 0;
    for (QPushButton* button : {m_add, m_duplicate, m_delete})
        rowWidth += button->sizeHint().width();
    // Three buttons have two gaps between them.
    rowWidth += 2 * m_buttonRow->spacing();
    const QMargins margins = layout()->contentsMargins();
    // Example: buttons 80, 100 and 70 wide with spacing 6 make a row of 262. With margins 9 and 9,
    // page spacing 6 and an editor minimum of 500, the buttons stay in a row only when the room is
    // at least 786 wide.
    const int needed = margins.left() + margins.right() + layout()->spacing() + rowWidth +
                       m_editor->minimumSizeHint().width();
    m_buttonRow->setDirection(availableWidth >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ServersPage::fillList()
{
    // The list is not cleared here; items are appended to whatever it holds.
    for (const ServerProfile& server : m_working.servers)
        addServerItem(server);
    if (m_working.servers.empty()) {
        // onAddServer also selects the new first server.
        onAddServer();
        return;
    }
    // Adding items selects nothing. Selecting the active server emits currentItemChanged, and that
    // loads it into the form.
    if (const ServerProfile* active = m_working.activeServer()) selectServer(active->id);
}

void ServersPage::writeTo(AppConfig& config) const
{
    if (!m_currentServerId.empty()) {
        readCurrentServer(config);
        // The active server changes only when a server is current.
        config.activeServerId = m_currentServerId;
    }
    config.twitchClientId = m_editor->twitchClientId().toStdString();
}

void ServersPage::readCurrentServer(AppConfig& config, bool asShown) const
{
    if (m_currentServerId.empty()) return;
    ServerProfile* server = config.findServer(m_currentServerId);
    if (!server) return;
    ServerProfile edited = *server;
    // Video defaults come from the Video page when that hook is set, and from the working
    // configuration otherwise.
    m_editor->readInto(edited, m_hooks.defaultVideo ? m_hooks.defaultVideo() : m_working.video);
    // An address the form shows otherwise than stored stays as stored until the user edits it.
    for (const Shown& shown : m_shownServers) {
        // With asShown the reconciliation below is skipped, and the form's values are taken as
        // they stand.
        if (asShown) break;
        if (shown.form.id == m_currentServerId) {
            *server = keepUnchangedValues(shown.stored, shown.form, edited);
            return;
        }
    }
    *server = std::move(edited);
}

void ServersPage::reloadCurrentServer()
{
    loadServer(m_currentServerId);
}

void ServersPage::updateListenerFileCheck()
{
    m_editor->updateStatsRows();
}

QString ServersPage::editedTwitchClientSecret() const
{
    return m_editor->editedTwitchClientSecret();
}

QString ServersPage::editedYouTubeApiKey() const
{
    return m_editor->editedYouTubeApiKey();
}

void ServersPage::addServerItem(const ServerProfile& server)
{
    auto* item = new QListWidgetItem(fromUtf8(server.name), m_list);
    // Lookups go by the id in Qt::UserRole, because two servers may share a name.
    item->setData(Qt::UserRole, fromUtf8(server.id));
}

void ServersPage::selectServer(const std::string& id)
{
    const QString wanted = fromUtf8(id);
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->data(Qt::UserRole).toString() == wanted) {
            // setCurrentRow emits currentItemChanged, which loads the server. An unknown id leaves
            // the selection as it is.
            m_list->setCurrentRow(row);
            return;
        }
    }
}

void ServersPage::loadServer(const std::string& id)
{
    // The id is set before the editor loads, so edit hooks fired during the load record under this
    // server.
    m_currentServerId = id;
    const ServerProfile* server = id.empty() ? nullptr : m_working.findServer(id);
    ServerEditor::Secrets secrets;
    if (server) {
        // Only whether something is stored: the stored secret itself is never shown. A copy takes its
        // original's when the dialog's result is stored.
        ServerProfile owner = *server;
        // A copy's stored secrets still sit under its original's id until storeServerSecrets
        // copies them.
        if (const auto source = m_copiedFrom.constFind(fromUtf8(id)); source != m_copiedFrom.cend())
            owner.id = source.value().toStdString();
        std::optional<std::string> password = readCredential(passwordTarget(owner));
        std::optional<std::string> streamKey = ConfigStore::readStreamKey(owner);
        secrets.passwordStored = holdsSecret(password);
        secrets.streamKeyStored = holdsSecret(streamKey);
        // Only presence is needed, so each secret is wiped straight away.
        if (password) wipeSecret(*password);
        if (streamKey) wipeSecret(*streamKey);
        // Text typed earlier for this server comes back into the form; it is empty when nothing
        // was typed.
        secrets.password = m_editedPasswords.value(fromUtf8(id));
        secrets.streamKey = m_editedStreamKeys.value(fromUtf8(id));
    }
    const auto typed = m_typedAddresses.constFind(fromUtf8(id));
    // The address rows left on this server's last visit are restored, the rows of the other server
    // type included.
    m_editor->load(server, secrets, typed != m_typedAddresses.cend() ? &typed.value() : nullptr);
    // Only the first showing is recorded, so a later visit cannot replace the snapshot with
    // already-edited values.
    if (!server || shownServer(id)) return;
    ServerProfile form = *server;
    // The form is read back right after loading, before any edit, so this captures how the form
    // represents the stored server.
    m_editor->readInto(form, m_hooks.defaultVideo ? m_hooks.defaultVideo() : m_working.video);
    m_shownServers.push_back({*server, std::move(form)});
}

ServersPage::Shown* ServersPage::shownServer(const std::string& id)
{
    for (Shown& shown : m_shownServers)
        if (shown.form.id == id) return &shown;
    return nullptr;
}

void ServersPage::onCurrentServerChanged(QListWidgetItem* current)
{
    if (!m_currentServerId.empty()) {
        // The server being left is saved, together with its address rows, before the next one
        // loads.
        readCurrentServer(m_working);
        m_typedAddresses.insert(fromUtf8(m_currentServerId), m_editor->address());
    }
    // A null current item loads an empty form.
    loadServer(current ? current->data(Qt::UserRole).toString().toStdString() : std::string());
    updateListButtons();
}

void ServersPage::onAddServer()
{
    if (!m_currentServerId.empty()) readCurrentServer(m_working);
    ServerProfile profile;
    // Example: with two servers the new one is named "Server 3"; the first server of an empty list
    // is named "My radio".
    profile.name = m_working.servers.empty()
                       ? tr("My radio").toStdString()
                       : tr("Server %1").arg(m_working.servers.size() + 1).toStdString();
    profile.url.clear();
    if (m_hooks.station) applyStationDetails(m_hooks.station(), profile);
    const ServerProfile* added = m_working.addServer(std::move(profile));
    // When addServer returns null, neither the list nor the form changes.
    if (!added) return;
    const std::string id = added->id;
    addServerItem(*added);
    selectServer(id);
    // selectServer has already loaded the new server through currentItemChanged; only then is the
    // form prepared as a new server.
    m_editor->prepareNewServer();
}

void ServersPage::onDuplicateServer()
{
    if (m_currentServerId.empty()) return;
    // The current form goes into the working configuration first, so the copy includes unsaved
    // edits.
    readCurrentServer(m_working);
    const ServerProfile* copy = m_working.duplicateServer(m_currentServerId);
    if (!copy) return;
    const std::string id = copy->id;
    // A complete copy: what was typed for the original, and else what is stored for it.
    const QString original = fromUtf8(m_currentServerId);
    const QString copyId = fromUtf8(id);
    if (m_editedPasswords.contains(original))
        m_editedPasswords.insert(copyId, m_editedPasswords.value(original));
    if (m_editedStreamKeys.contains(original))
        m_editedStreamKeys.insert(copyId, m_editedStreamKeys.value(original));
    // Chains collapse to the server whose secrets are stored. Example: C duplicated from B, itself
    // duplicated from A, maps to A.
    m_copiedFrom.insert(copyId, m_copiedFrom.value(original, original));
    // The address rows of the other server type too, as the original's form holds them.
    m_typedAddresses.insert(copyId, m_editor->address());
    addServerItem(*copy);
    selectServer(id);
}

void ServersPage::onDeleteServer()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || m_currentServerId.empty()) return;
    if (!ask(this, tr("Delete server"),
             tr("Delete server \"%1\"? The saved password will also be deleted.").arg(item->text())))
        return;
    const std::string id = m_currentServerId;
    // The id is cleared before the item is deleted. A current-item change fired by the deletion
    // then reads nothing back into the server being removed.
    m_currentServerId.clear();
    m_editedPasswords.remove(fromUtf8(id));
    m_editedStreamKeys.remove(fromUtf8(id));
    m_copiedFrom.remove(fromUtf8(id));
    delete item;
    m_working.removeServer(id);
    // When no other item became current, the form is emptied here.
    if (!m_list->currentItem()) loadServer({});
    updateListButtons();
}

void ServersPage::updateListButtons()
{
    // Both buttons need a current server.
    m_duplicate->setEnabled(!m_currentServerId.empty());
    m_delete->setEnabled(!m_currentServerId.empty());
}

void ServersPage::editServerSound()
{
    ServerProfile* server = m_working.findServer(m_currentServerId);
    if (!server) return;
    // A server that uses the default processing starts from the Sound page's settings when that
    // hook is set.
    const ProcessingSettings start = server->useDefaultProcessing && m_hooks.defaultProcessing
                                         ? m_hooks.defaultProcessing()
                                         : server->processing;
    ServerSoundDialog dialog(m_editor->nameText(), start, window());
    if (dialog.exec() != QDialog::Accepted) return;
    // The server may be gone if the list changed while the dialog ran; look it up again.
    if (ServerProfile* still = m_working.findServer(m_currentServerId)) {
        still->processing = dialog.settings();
        if (Shown* shown = shownServer(m_currentServerId))
            shown->stored.processing = shown->form.processing = still->processing;
        m_editor->giveUpDefaultProcessing();
    }
}

void ServersPage::editServerVideo()
{
    ServerProfile* server = m_working.findServer(m_currentServerId);
    // Video setup exists only for RTMP servers.
    if (!server || m_editor->serverType() != ServerType::Rtmp) return;
    // The service preset matched from the RTMP address supplies the bitrate limit and whether
    // video is required.
    const RtmpService& preset = rtmpServiceForUrl(m_editor->rtmpAddress().toStdString());

    const StationDetails station = m_hooks.station ? m_hooks.station() : m_working.station;
    ServerVideoDialog::StationDefaults defaults;
    defaults.name = m_editor->stationNameText();
    // The station name falls back from this form's field to the Station page's value.
    if (defaults.name.isEmpty()) defaults.name = fromUtf8(station.name).trimmed();
    defaults.slogan = fromUtf8(station.slogan).trimmed();
    defaults.logo = fromUtf8(station.logo).trimmed();
    const VideoSettings start =
        server->useDefaultVideo && m_hooks.defaultVideo ? m_hooks.defaultVideo() : server->video;

    ServerVideoDialog dialog(m_editor->nameText(), start, preset.maxVideoKbps, defaults, window());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The server is looked up again after the dialog closes, whether it was accepted or cancelled.
    ServerProfile* still = m_working.findServer(m_currentServerId);
    if (!still) return;
    if (accepted) {
        still->video = dialog.settings();
        // Video stays on when the preset requires it, even if the check box is off.
        still->video.enabled = m_editor->sendVideoChecked() || preset.needsVideo;
        still->useDefaultVideo = false;
        if (Shown* shown = shownServer(m_currentServerId))
            shown->stored.video = shown->form.video = still->video;
        m_editor->giveUpDefaultVideo();
    } else if (still->useDefaultVideo) {
        m_editor->restoreDefaultVideo();
    }
}

void ServersPage::onTestConnection()
{
    if (m_currentServerId.empty()) return;
    // A copy, so that the test does not change the working configuration.
    AppConfig copy = m_working;
    readCurrentServer(copy, true);  // the test logs in with what the form shows
    const ServerProfile* server = copy.findServer(m_currentServerId);
    if (!server) return;

    const QString id = fromUtf8(m_currentServerId);
    const bool rtmp = server->type == ServerType::Rtmp;
    QString typed = rtmp ? m_editedStreamKeys.value(id) : m_editedPasswords.value(id);
    // The secret the server has after OK: a copy without a typed one takes its original's.
    if ((rtmp ? typed.trimmed() : typed).isEmpty()) {
        if (const auto source = m_copiedFrom.constFind(id); source != m_copiedFrom.cend()) {
            ServerProfile original;
            original.id = source.value().toStdString();
            std::optional<std::string> stored =
                rtmp ? ConfigStore::readStreamKey(original) : readCredential(passwordTarget(original));
            if (stored) {
                typed = QString::fromStdString(*stored);
                wipeSecret(*stored);
            }
        }
    }
    QString error;
    std::optional<ConnectionTestPlan> plan = planConnectionTest(
        *server, m_hooks.defaultVideo ? m_hooks.defaultVideo() : m_working.video, typed, error);
    if (!plan) {
        m_editor->showTestResult(error, QStringLiteral("#c62828"), QString());
        return;
    }
    m_editor->setTestRunning();
    // The QPointer becomes null if the editor is destroyed before the result arrives.
    const QPointer<ServerEditor> editor = m_editor;
    // The callback captures this copy without secrets, not the plan, so no password or key stays
    // in the closure.
    ConnectionTestPlan shown = *plan;  // what the display needs: address and stream id, no secret
    wipeSecret(shown.sink.address.password);
    wipeSecret(shown.sink.streamKey);
    // The threads end with the page, so the page outlives every result.
    const std::string tested = m_currentServerId;
    startConnectionTest(m_tests, *plan, [this, editor, shown, tested](const ConnectionTestResult& result) {
        if (!editor) return;
        // The user may have gone on to another server: its form is no place for this result.
        if (tested != m_currentServerId) {
            editor->endTestUnseen();
            return;
        }
        const ConnectionTestDisplay display = describeConnectionTest(shown, result);
        editor->showTestResult(display.text, display.colour, display.toolTip);
    });
}

}  // namespace kestrelux::gui
