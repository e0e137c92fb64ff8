/*
 * Frames eight settings pages in a navigation list beside a stacked widget and edits a working
 * copy of the configuration. The constructor builds each page from m_working, wires the pages'
 * hooks back into the dialog, then snapshots the pages as read back before the user does anything.
 * On OK, accept() may copy changed station details into every server, warns about RTMP servers
 * whose statistics have nothing to look up by, and only then closes. editedConfig() merges the
 * stored values, that first snapshot and a fresh read-back of every page.
 */
#include "gui/settings/settingsdialog.h"

#include "config/configstore.h"
#include "config/credentialstore.h"
#include "config/unchangedvalues.h"
#include "gui/common/ask.h"
#include "gui/settings/pageutils.h"
#include "gui/settings/programpage.h"
#include "gui/settings/recordingpage.h"
#include "gui/settings/schedulepage.h"
#include "gui/settings/serverspage.h"
#include "gui/settings/soundpage.h"
#include "gui/settings/stationpage.h"
#include "gui/settings/titlespage.h"
#include "gui/settings/videoeditor.h"
#include "gui/settings/videopage.h"
#include "gui/settings/wheelguard.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

namespace kestrelux::gui {

namespace {

// The dialog never shrinks below this; kWantedSize is what resizeToScreen is asked for at the end
// of construction.
constexpr QSize kMinimumSize(640, 400);
constexpr QSize kWantedSize(860, 660);
// Extra pixels added to the navigation list's width beyond its frame and its widest entry.
constexpr int kNavigationPadding = 12;

}  // namespace

// m_stored is the configuration as passed and never changes; m_working is what the pages are built
// from and what accept() edits.
SettingsDialog::SettingsDialog(const AppConfig& config, const QList<DeviceChoice>& devices, QWidget* parent)
    : QDialog(parent), m_stored(config), m_working(config)
{
    setWindowTitle(tr("Settings"));
    setMinimumSize(kMinimumSize);

    m_navigation = new QListWidget(this);
    m_navigation->setObjectName(QStringLiteral("settingsNavigation"));
    m_navigation->setFrameShape(QFrame::NoFrame);
    m_navigation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_navigation->setFocusPolicy(Qt::StrongFocus);
    m_stack = new QStackedWidget(this);

    // Pages are added to the list and to the stack in the same order, so list row i and stack
    // index i are the same page; the row-to-index connection and showPage depend on that.
    m_station = buildStationTab();
    addPage(m_station, QStringLiteral("station"), tr("Station"), true);
    m_sound = buildSoundTab(devices);
    addPage(m_sound, QStringLiteral("sound"), tr("Sound"), true);
    m_servers = buildServersTab();
    addPage(m_servers, QStringLiteral("servers"), tr("Servers"), true);
    m_titles = buildTitlesTab();
    addPage(m_titles, QStringLiteral("titles"), tr("Titles"), true);
    m_video = buildVideoTab();
    addPage(m_video, QStringLiteral("video"), tr("Video"), true);
    m_recording = buildRecordingTab();
    addPage(m_recording, QStringLiteral("recording"), tr("Recording"), true);
    m_schedule = buildScheduleTab();
    // Only the Schedule page goes into the stack without a scroll area.
    addPage(m_schedule, QStringLiteral("schedule"), tr("Schedule"), false);
    m_program = buildProgramTab();
    addPage(m_program, QStringLiteral("program"), tr("Program"), true);

    connect(m_navigation, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // Computed after every entry is added: both frame sides, the widest entry and the padding,
    // e.g. 2 * 1 + 90 + 12 = 104 pixels.
    m_navigation->setFixedWidth(2 * m_navigation->frameWidth() + m_navigation->sizeHintForColumn(0) +
                                kNavigationPadding);
    // Needs only the list and the stack, which exist by now; the dialog opens on Servers.
    showPage(QStringLiteral("servers"));
    // Called once by hand because the Station page connects its text signals only after filling
    // its fields, and the Video page did not exist while the Station page was built.
    updateVideoStationDefaults();

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("settingsButtons"));
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_navigation, 0);
    row->addWidget(m_stack, 1);
    layout->addLayout(row, 1);
    layout->addWidget(m_buttons);

    resizeToScreen(this, kWantedSize);
    WheelGuard::guard(m_stack);
    m_servers->fillList();
    // The snapshot is taken before any user input, so editedConfig() can tell values the pages
    // merely show differently from values the user changed.
    m_shown = readPages();
    // The station question asks about changes the user made, not about spaces the page trimmed.
    m_working.station = m_shown.station;
}

SettingsDialog::~SettingsDialog() = default;

// The object name goes on the widget actually in the stack (the scroll area when scrolled), which
// is what showPage matches against.
void SettingsDialog::addPage(QWidget* page, const QString& objectName, const QString& listText, bool scrolled)
{
    QWidget* inStack = scrolled ? scrollPage(page) : page;
    inStack->setObjectName(objectName);
    m_stack->addWidget(inStack);
    m_navigation->addItem(listText);
}

StationPage* SettingsDialog::buildStationTab()
{
    StationPage::Hooks hooks;
    // The Station page is built before the Servers and Video pages, so these hooks go through null
    // checks.
    hooks.stationTextChanged = [this] { updateVideoStationDefaults(); };
    hooks.listenerFileChanged = [this] {
        if (m_servers) m_servers->updateListenerFileCheck();
    };
    hooks.openHistory = [this] { openListenerHistory(); };
    return new StationPage(m_working, std::move(hooks));
}

SoundPage* SettingsDialog::buildSoundTab(const QList<DeviceChoice>& devices)
{
    return new SoundPage(m_working, devices);
}

TitlesPage* SettingsDialog::buildTitlesTab()
{
    return new TitlesPage(m_working, playerNames(), credentialStore());
}

VideoPage* SettingsDialog::buildVideoTab()
{
    return new VideoPage(m_working);
}

RecordingPage* SettingsDialog::buildRecordingTab()
{
    return new RecordingPage(m_working);
}

SchedulePage* SettingsDialog::buildScheduleTab()
{
    return new SchedulePage(m_working);
}

ProgramPage* SettingsDialog::buildProgramTab()
{
    return new ProgramPage(m_working);
}

StationDetails SettingsDialog::editedStation() const
{
    return m_station->editedStation();
}

void SettingsDialog::updateVideoStationDefaults()
{
    // The Station page is built first: its text changes start before the Video page exists.
    if (!m_video || !m_station) return;
    m_video->editor()->setStationDefaults(m_station->nameText(), m_station->sloganText(),
                                          m_station->logoText());
}

void SettingsDialog::showPage(const QString& name)
{
    if (!m_stack) return;
    // The match is exact and case-sensitive; an unknown name leaves the current row as it is.
    const QString wanted = name == QStringLiteral("processing") ? QStringLiteral("sound") : name;
    for (int i = 0; i < m_stack->count(); ++i) {
        if (m_stack->widget(i)->objectName() == wanted) {
            // Setting the row switches the stack page through the currentRowChanged connection.
            m_navigation->setCurrentRow(i);
            return;
        }
    }
}

void SettingsDialog::accept()
{
    // The constructor set m_working.station to the page's first read-back, so trimming alone never
    // counts as a change.
    const StationDetails before = m_working.station;
    const StationDetails after = editedStation();
    // The open server form is read into m_working first, because the check below looks at
    // m_working.servers.
    m_servers->readCurrentServer(m_working);

    // The question is asked only when at least one server would change; if the user declines, the
    // servers keep their own details while the station still takes the new ones.
    if (stationChangeAffectsServers(m_working.servers, before, after) &&
        ask(this, tr("Station details changed"),
            tr("You changed the station details under Station. Use the new details for all servers too?"))) {
        // Only the details that changed are copied: if only the slogan changed, every server's
        // description takes it and station names stay untouched.
        for (ServerProfile& server : m_working.servers) {
            if (before.name != after.name) server.stationName = after.name;
            if (before.slogan != after.slogan) server.description = after.slogan;
            if (before.website != after.website) server.homepage = after.website;
            if (before.tags != after.tags) server.genre = after.tags;
        }
        // The current server's form is reloaded so it shows the copied details before the pages
        // are read back.
        m_servers->reloadCurrentServer();
    }
    m_working.station = after;

    // As it would be saved: a service the form only guessed is not asked about.
    const AppConfig edited = editedConfig();
    // Collects RTMP servers with a statistics service but an empty lookup name; two such servers
    // "A" and "B" make the message read "A, B has viewer statistics...".
    QStringList unnamed;
    for (const ServerProfile& server : edited.servers)
        if (server.type == ServerType::Rtmp && !server.statsService.empty() && server.statsName.empty())
            unnamed.append(QString::fromStdString(server.name));
    if (!unnamed.isEmpty() &&
        !ask(
            this, tr("Listener statistics"),
            tr("%1 has viewer statistics turned on, but no channel or name to look them up with. Quillonwave "
               "will show no viewer counts for it. Save anyway?")
                .arg(unnamed.join(QStringLiteral(", ")))))
        return;

    // The dialog closes only after both checks have passed.
    QDialog::accept();
}

AppConfig SettingsDialog::editedConfig() const
{
    // Every page writes back what it shows; the Servers page keeps the addresses it cannot show itself
    // (its forms were shown at different times).
    return keepUnchangedValues(m_stored, m_shown, readPages());
}

AppConfig SettingsDialog::readPages() const
{
    // Starts from m_working, so keys no page writes, and server changes made in accept(), carry
    // into the result.
    AppConfig edited = m_working;
    for (const SettingsPage* page : std::initializer_list<const SettingsPage*>{
             m_recording, m_station, m_video, m_sound, m_program, m_servers, m_titles, m_schedule})
        page->writeTo(edited);
    return edited;
}

QString SettingsDialog::editedTuneInPartnerKey() const
{
    return m_titles->editedTuneInPartnerKey();
}

QString SettingsDialog::editedTwitchClientSecret() const
{
    return m_servers->editedTwitchClientSecret();
}

QString SettingsDialog::editedYouTubeApiKey() const
{
    return m_servers->editedYouTubeApiKey();
}

bool SettingsDialog::autostartChecked() const
{
    return m_program->autostartChecked();
}

void SettingsDialog::openListenerHistory()
{
    // The history file lies in the folder of the default config path; the result of reading it is
    // not checked, and whatever rows were filled are shown.
    const QString folder = QFileInfo(ConfigStore::defaultPath()).absolutePath();
    const std::string path = (folder + QStringLiteral("/listener-history.csv")).toStdString();
    std::vector<ListenerHistoryRow> rows;
    readListenerHistory(path, rows);
    showListenerHistory(std::move(rows), path);
}

bool stationChangeAffectsServers(const std::vector<ServerProfile>& servers, const StationDetails& before,
                                 const StationDetails& after)
{
    // A detail counts only if it changed and some server differs from the new value: name changed
    // from "A" to "B" with every server already "B" gives false. No servers also gives false.
    for (const ServerProfile& server : servers) {
        if ((before.name != after.name && server.stationName != after.name) ||
            (before.slogan != after.slogan && server.description != after.slogan) ||
            (before.website != after.website && server.homepage != after.website) ||
            (before.tags != after.tags && server.genre != after.tags))
            return true;
    }
    return false;
}

}  // namespace kestrelux::gui
