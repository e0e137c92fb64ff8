/*
 * Builds the Station page: the station's name, slogan, website, tags and logo, the listener
 * history options and the listeners-file option, all filled from the configuration. Hooks from the
 * dialog are called when the name, slogan or logo text changes, when the listeners-file box or
 * folder changes and when the history button is pressed; each hook is checked before it is called.
 * editedStation and writeTo read the fields back trimmed, with backslashes in the logo path turned
 * into forward slashes.
 */
#include "gui/settings/stationpage.h"

#include "gui/settings/pageutils.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrelux::gui {

namespace {

// Range of the keep-days box; a stored value outside it is clamped when shown.
constexpr int kMinKeepDays = 1;
constexpr int kMaxKeepDays = 3650;

// QString::fromStdString reads the bytes as UTF-8.
QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Cuts leading and trailing whitespace only, e.g. "  Radio One  " becomes "Radio One".
std::string trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

QLineEdit* lineEdit(const QString& objectName, const std::string& text, QWidget* parent)
{
    auto* edit = new QLineEdit(fromUtf8(text), parent);
    edit->setObjectName(objectName);
    return edit;
}

}  // namespace

StationPage::StationPage(const AppConfig& config, Hooks hooks, QWidget* parent)
    : SettingsPage(parent), m_hooks(std::move(hooks))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        tr("Who you are on air. Listeners see this in their player and on the directories of Icecast and "
           "Shoutcast."),
        this));

    auto* stationBox = new QGroupBox(tr("Station"), this);
    auto* stationForm = new QFormLayout(stationBox);
    // Fields get their text before any signal is connected at the end of the constructor, so
    // filling them calls no hook.
    m_name = lineEdit(QStringLiteral("stationName"), config.station.name, stationBox);
    m_name->setPlaceholderText(tr("e.g. Radio Sunshine"));
    stationForm->addRow(tr("Station name:"), m_name);
    m_slogan = lineEdit(QStringLiteral("stationSlogan"), config.station.slogan, stationBox);
    m_slogan->setPlaceholderText(tr("e.g. The best house, all day"));
    stationForm->addRow(tr("Slogan:"), m_slogan);
    m_website = lineEdit(QStringLiteral("stationWebsite"), config.station.website, stationBox);
    m_website->setPlaceholderText(QStringLiteral("https://"));
    stationForm->addRow(tr("Website:"), m_website);
    m_tags = lineEdit(QStringLiteral("stationTags"), config.station.tags, stationBox);
    m_tags->setPlaceholderText(tr("e.g. House, Deep house"));
    m_tags->setToolTip(tr("Separate the tags with commas, e.g. House, Deep house. Icecast and Shoutcast show "
                          "them to listeners as the genre."));
    stationForm->addRow(tr("Tags:"), m_tags);

    auto* logoRow = new QHBoxLayout;
    m_logo = lineEdit(QStringLiteral("stationLogo"), config.station.logo, stationBox);
    m_logo->setPlaceholderText(tr("PNG or JPEG, square works best"));
    m_logo->setToolTip(tr("Shoutcast 2 servers show it as the station artwork (up to 511 KB). The video uses "
                          "it too, unless the video has its own logo."));
    auto* logoBrowse = new QPushButton(tr("Browse..."), stationBox);
    logoBrowse->setObjectName(QStringLiteral("stationLogoBrowse"));
    logoRow->addWidget(m_logo, 1);
    logoRow->addWidget(logoBrowse);
    stationForm->addRow(tr("Logo:"), logoRow);
    stationForm->addRow(
        wrappedLabel(tr("New servers start with these. Icecast and Shoutcast show them to "
                        "listeners; the name and slogan also go on the video. Shoutcast 2 also "
                        "shows the logo."),
                     stationBox));
    layout->addWidget(stationBox);

    auto* historyBox = new QGroupBox(tr("Listener history"), this);
    auto* historyForm = new QFormLayout(historyBox);
    m_history = new QCheckBox(tr("Save listener history"), historyBox);
    m_history->setObjectName(QStringLiteral("historyEnabled"));
    m_history->setChecked(config.historyEnabled);
    m_history->setToolTip(tr("Every minute Quillonwave records how many people listen to each server, so you "
                             "can see how a show went. Only while streaming."));
    historyForm->addRow(QString(), m_history);
    m_keepDays = new QSpinBox(historyBox);
    m_keepDays->setObjectName(QStringLiteral("historyKeepDays"));
    m_keepDays->setRange(kMinKeepDays, kMaxKeepDays);
    m_keepDays->setSuffix(tr(" days"));
    // Clamped into 1 to 3650, e.g. a stored 0 shows as 1 and 5000 as 3650, and writeTo then stores
    // the clamped value.
    m_keepDays->setValue(std::clamp(config.historyKeepDays, kMinKeepDays, kMaxKeepDays));
    historyForm->addRow(tr("Delete older than:"), m_keepDays);
    auto* historyButton = new QPushButton(tr("Listener history..."), historyBox);
    historyButton->setObjectName(QStringLiteral("listenerHistoryButton"));
    historyForm->addRow(QString(), historyButton);
    layout->addWidget(historyBox);

    auto* fileBox = new QGroupBox(tr("Listeners in a file"), this);
    auto* fileForm = new QFormLayout(fileBox);
    m_listenerFile = new QCheckBox(tr("Write the number of listeners to listeners.txt"), fileBox);
    m_listenerFile->setObjectName(QStringLiteral("listenerFileEnabled"));
    m_listenerFile->setChecked(config.listenerFile.enabled);
    m_listenerFile->setToolTip(tr("One number in a file, for your website or another program. Which servers "
                                  "are added up, you set per server under Servers."));
    fileForm->addRow(QString(), m_listenerFile);
    auto* folderRow = new QHBoxLayout;
    m_listenerFolder =
        lineEdit(QStringLiteral("listenerFileDirectory"), config.listenerFile.directory, fileBox);
    m_listenerFolder->setToolTip(
        tr("The folder the file is written to. Quillonwave makes the file listeners.txt in it."));
    // The folder is editable only while the box is ticked; the toggled handler below keeps the two
    // in step.
    m_listenerFolder->setEnabled(config.listenerFile.enabled);
    auto* folderBrowse = new QPushButton(tr("Browse..."), fileBox);
    folderBrowse->setObjectName(QStringLiteral("listenerFileBrowse"));
    folderRow->addWidget(m_listenerFolder, 1);
    folderRow->addWidget(folderBrowse);
    fileForm->addRow(tr("Folder:"), folderRow);
    fileForm->addRow(wrappedLabel(tr("The file holds one number: how many people are listening right now. "
                                     "Nothing is streaming: the file says 0."),
                                  fileBox));
    layout->addWidget(fileBox);
    layout->addStretch(1);

    // The file dialog opens at the current text; Cancel returns an empty path and the field stays
    // as it was.
    connect(logoBrowse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Station logo"), m_logo->text(),
                                                          tr("Images (*.png *.jpg *.jpeg *.gif *.bmp)"));
        // Native separators are shown; editedStation turns backslashes back into forward slashes.
        if (!path.isEmpty()) m_logo->setText(QDir::toNativeSeparators(path));
    });
    auto stationChanged = [this] {
        if (m_hooks.stationTextChanged) m_hooks.stationTextChanged();
    };
    // Only the three texts the video editor takes as defaults notify the dialog; website and tags
    // do not.
    for (QLineEdit* edit : {m_name, m_slogan, m_logo})
        connect(edit, &QLineEdit::textChanged, this, stationChanged);
    connect(historyButton, &QPushButton::clicked, this, [this] {
        if (m_hooks.openHistory) m_hooks.openHistory();
    });
    connect(folderBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Folder"), m_listenerFolder->text(),
                                                                 QFileDialog::ShowDirsOnly);
        if (!folder.isEmpty()) m_listenerFolder->setText(QDir::toNativeSeparators(folder));
    });
    auto listenerFileChanged = [this] {
        if (m_hooks.listenerFileChanged) m_hooks.listenerFileChanged();
    };
    // The folder field is enabled or disabled before the hook runs, so the hook sees the new
    // state.
    connect(m_listenerFile, &QCheckBox::toggled, this, [this, listenerFileChanged](bool on) {
        m_listenerFolder->setEnabled(on);
        listenerFileChanged();
    });
    // Every keystroke in the folder field calls the hook.
    connect(m_listenerFolder, &QLineEdit::textChanged, this, listenerFileChanged);
}

StationDetails StationPage::editedStation() const
{
    StationDetails station;
    station.name = trimmed(m_name);
    station.slogan = trimmed(m_slogan);
    station.website = trimmed(m_website);
    station.tags = trimmed(m_tags);
    // The logo alone is normalised: "C:\img\logo.png" becomes "C:/img/logo.png".
    station.logo = m_logo->text().trimmed().replace(QLatin1Char('\\'), QLatin1Char('/')).toStdString();
    return station;
}

bool StationPage::listenerFileUsable() const
{
    // Usable means ticked with a folder that is not blank; whether the folder exists is not
    // checked here.
    return m_listenerFile->isChecked() && !m_listenerFolder->text().trimmed().isEmpty();
}

QString StationPage::nameText() const
{
    return m_name->text().trimmed();
}

QString StationPage::sloganText() const
{
    return m_slogan->text().trimmed();
}

QString StationPage::logoText() const
{
    // Unlike editedStation, this keeps the logo path's separators as typed.
    return m_logo->text().trimmed();
}

void StationPage::writeTo(AppConfig& config) const
{
    config.station = editedStation();
    config.historyEnabled = m_history->isChecked();
    config.historyKeepDays = m_keepDays->value();
    config.listenerFile.enabled = m_listenerFile->isChecked();
    // The folder is trimmed but keeps its separators as shown in the field.
    config.listenerFile.directory = trimmed(m_listenerFolder);
}

}  // namespace kestrelux::gui
