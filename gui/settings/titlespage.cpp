/*
 * Builds the settings page that chooses where song titles come from, how a title text is split
 * into artist and title, and the TuneIn upload, and writes the edited values back into AppConfig.
 * The constructor fills every field from the config and then calls updateRows, which shows only
 * the rows that the chosen source uses. Changing the source or the setup choice reruns updateRows,
 * and typing a pattern redraws the example label through titlePatternExample. The event filter on
 * the source combo keeps the two full-width help rows indented to the field column. The partner
 * key is not written by writeTo; it is only handed out by editedTuneInPartnerKey once the user has
 * typed into it.
 */
#include "gui/settings/titlespage.h"

#include "config/credentialstore.h"
#include "config/credentialtargets.h"
#include "gui/settings/pageutils.h"
#include "metadata/playerwindowsource.h"
#include "metadata/titlepattern.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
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

constexpr int kMinTcpPort = 1024;  // below it a listener needs root
constexpr int kMaxTcpPort = 65535;
// Must match the "up to 99,999 ms" in the settle tooltip below; changing one means changing the
// other.
constexpr int kMaxSettleMs = 99999;
// The step used by the arrow keys and buttons of the settle spin box.
constexpr int kSettleStepMs = 250;
constexpr int kHelpMarginPx = 8;
// Used as the pattern placeholder, as the pattern writeTo stores when the field is empty, and as
// the pattern titlePatternExample tests when given an empty one, so all three agree.
const char* const kDefaultPattern = "%artist% - %title%";

// Whitespace-only text becomes an empty string, which is what the config fields receive.
std::string trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

// A row of widgets without margins, so that a whole form row can be shown and hidden as one widget.
QWidget* rowWidget(QWidget* parent, std::initializer_list<std::pair<QWidget*, int>> parts)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // Zero margins keep the row's widgets flush with the plain fields of the form.
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [widget, stretch] : parts) layout->addWidget(widget, stretch);
    return row;
}

// A row that spans the form, its widget indented to the field column. A word-wrapped label in the field
// column itself would be as high as its size hint for a narrow width, whatever width it gets.
QWidget* indentedRow(QWidget* widget, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // The left margin starts at 0; eventFilter later sets it to the field column's offset once the
    // form has been laid out.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    return row;
}

QLabel* richLabel(const QString& text, QWidget* parent)
{
    QLabel* label = wrappedLabel(text, parent);
    // Forces rich text so that the <tt>, <b> and <br> markup of the example and help texts is
    // rendered rather than left to Qt's automatic detection.
    label->setTextFormat(Qt::RichText);
    return label;
}

void selectByData(QComboBox* combo, const QString& data)
{
    // findData returns -1 when no item has exactly this data (case-sensitive), and max turns that
    // into index 0, so an unknown stored value such as "Manual" selects the first item, "manual".
    combo->setCurrentIndex(std::max(0, combo->findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive)));
}

}  // namespace

TitlesPage::TitlesPage(const AppConfig& config, const QStringList& players, ICredentialStore& credentials,
                       QWidget* parent)
    : SettingsPage(parent)
{
    const TitleSourceSettings& titles = config.metadata;
    auto* page = new QVBoxLayout(this);
    m_form = new QFormLayout;
    // a long row (the TCP port with its check box) goes under its label rather than past the page
    m_form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    page->addLayout(m_form);
    // the slack of a tall page goes below the form, not into its wrapped labels
    page->addStretch(1);
    m_intro = wrappedLabel(tr("Quillonwave sends the song that is playing to your servers, the video and the "
                              "tracklist. Choose where it gets the titles from."),
                           this);
    m_form->addRow(m_intro);

    m_source = narrowCombo(QStringLiteral("titleSource"), this);
    m_source->addItem(tr("I type them in the main window"), QStringLiteral("manual"));
    m_source->addItem(tr("A text file that my playout program writes"), QStringLiteral("file"));
    m_source->addItem(tr("The window title of a media player"), QStringLiteral("player"));
    m_source->addItem(tr("My playout program sends them over the network (TCP)"), QStringLiteral("tcp"));
    // Selected before the signal connections at the end of the constructor, so no updateRows runs
    // while the later rows do not exist yet.
    selectByData(m_source, QString::fromStdString(titles.source));
    m_form->addRow(tr("Titles come from:"), m_source);

    m_filePath = new QLineEdit(QString::fromStdString(titles.filePath), this);
    m_filePath->setObjectName(QStringLiteral("titleFilePath"));
    m_filePath->setPlaceholderText(tr("for example /home/radio/nowplaying.txt"));
    auto* fileBrowse = new QPushButton(tr("Browse..."), this);
    fileBrowse->setObjectName(QStringLiteral("titleFileBrowse"));
    m_fileRow = rowWidget(this, {{m_filePath, 1}, {fileBrowse, 0}});
    m_form->addRow(tr("File:"), m_fileRow);

    m_tcpPort = new QSpinBox(this);
    m_tcpPort->setObjectName(QStringLiteral("titleTcpPort"));
    m_tcpPort->setRange(kMinTcpPort, kMaxTcpPort);
    // QSpinBox::setValue clamps into the range, so a stored port such as 80 shows as 1024 and is
    // saved as 1024 by writeTo.
    m_tcpPort->setValue(titles.tcpPort);
    m_tcpAnyInterface = new QCheckBox(tr("Also accept from other computers"), this);
    m_tcpAnyInterface->setObjectName(QStringLiteral("titleTcpAnyInterface"));
    m_tcpAnyInterface->setToolTip(tr("Off: only this computer can send titles (no firewall question)."));
    m_tcpAnyInterface->setChecked(titles.tcpAnyInterface);
    m_tcpRow = rowWidget(this, {{m_tcpPort, 0}, {m_tcpAnyInterface, 1}});
    m_form->addRow(tr("TCP port:"), m_tcpRow);

    m_player = narrowCombo(QStringLiteral("titlePlayer"), this);
    m_player->addItems(players);
    // A stored player name that is not in the list falls back to the first entry, which writeTo
    // would then save in its place.
    m_player->setCurrentIndex(std::max(0, m_player->findText(QString::fromStdString(titles.player),
                                                             Qt::MatchExactly | Qt::MatchCaseSensitive)));
    m_form->addRow(tr("Player:"), m_player);

    m_pattern = new QLineEdit(QString::fromStdString(titles.filePattern), this);
    m_pattern->setObjectName(QStringLiteral("titlePattern"));
    m_pattern->setPlaceholderText(QString::fromLatin1(kDefaultPattern));
    m_pattern->setToolTip(tr("Write the text as your program writes it, with %artist% and %title% where the artist "
                             "and title are. Also possible: %album%, %cover% (file name of the cover) and %any% "
                             "(text to skip). Type \\n for a new line, for example %artist%\\n%title%."));
    m_form->addRow(tr("How the title is written:"), m_pattern);
    // Uses the trimmed pattern, like the textChanged handler below, so the first example matches
    // the ones shown after typing.
    m_example = richLabel(titlePatternExample(m_pattern->text().trimmed()), this);
    m_example->setObjectName(QStringLiteral("titlePatternExample"));
    m_exampleRow = indentedRow(m_example, this);
    m_form->addRow(m_exampleRow);

    m_coverFolder = new QLineEdit(QString::fromStdString(titles.coverFolder), this);
    m_coverFolder->setObjectName(QStringLiteral("titleCoverFolder"));
    m_coverFolder->setPlaceholderText(tr("Only needed if your program sends just the file name or a relative path"));
    m_coverFolder->setToolTip(tr("Where Quillonwave looks for the cover images. Set it to the folder where your "
                                 "playout program keeps its images (for RadioDJ: the Images folder). A full path in "
                                 "the now-playing text is used as it is; a file name or a relative path is searched "
                                 "here first, and then in RadioDJ's own Images folder."));
    auto* coverBrowse = new QPushButton(tr("Browse..."), this);
    coverBrowse->setObjectName(QStringLiteral("titleCoverBrowse"));
    m_coverRow = rowWidget(this, {{m_coverFolder, 1}, {coverBrowse, 0}});
    auto* coverLabel = new QLabel(tr("Cover folder:"), this);
    coverLabel->setTextFormat(Qt::RichText);
    m_form->addRow(coverLabel, m_coverRow);
    m_coverHelp = richLabel(tr("Where the covers are kept; for RadioDJ that is the Images folder. Only needed if you "
                               "keep covers in folders of your own."),
                            this);
    m_coverHelpRow = indentedRow(m_coverHelp, this);
    m_form->addRow(m_coverHelpRow);

    m_settle = new QSpinBox(this);
    m_settle->setObjectName(QStringLiteral("titleSettleMs"));
    m_settle->setRange(0, kMaxSettleMs);
    m_settle->setSingleStep(kSettleStepMs);
    m_settle->setGroupSeparatorShown(true);
    m_settle->setSuffix(tr(" ms"));
    m_settle->setToolTip(tr("A title is only sent once it has stayed the same for this long (up to 99,999 ms). "
                            "Players often show a short in-between title when switching tracks. If a new title "
                            "comes in while Quillonwave is waiting, the waiting one is skipped and the new one "
                            "waits the full time."));
    // Clamped by the spin box to 0..99999 like any other value.
    m_settle->setValue(titles.settleMs);
    m_form->addRow(tr("Wait before sending:"), m_settle);

    // Not read from or written to the config: it starts at "Any program" and only chooses which
    // help text updateRows shows.
    m_setup = narrowCombo(QStringLiteral("titleSetup"), this);
    m_setup->addItem(tr("Any program"), QStringLiteral("any"));
    m_setup->addItem(QStringLiteral("RadioDJ"), QStringLiteral("radiodj"));
    m_setup->addItem(QStringLiteral("mAirList"), QStringLiteral("mairlist"));
    m_form->addRow(tr("How to set up:"), m_setup);

    m_setupHelp = richLabel(QString(), this);
    m_setupHelp->setObjectName(QStringLiteral("titleSetupHelp"));
    m_setupHelp->setFrameShape(QFrame::StyledPanel);
    m_setupHelp->setMargin(kHelpMarginPx);
    m_form->addRow(m_setupHelp);

    m_tuneIn = new QGroupBox(tr("Send now playing to TuneIn"), this);
    m_tuneIn->setObjectName(QStringLiteral("tuneInEnabled"));
    m_tuneIn->setCheckable(true);
    // A checkable group box disables its child fields while it is unchecked, so the IDs cannot be
    // edited with TuneIn off.
    m_tuneIn->setChecked(config.tunein.enabled);
    m_tuneIn->setToolTip(tr("TuneIn shows the title and looks up the cover itself from artist, title and album. "
                            "Get the IDs from your TuneIn broadcaster account."));
    auto* tuneInForm = new QFormLayout(m_tuneIn);
    m_stationId = new QLineEdit(QString::fromStdString(config.tunein.stationId), m_tuneIn);
    m_stationId->setObjectName(QStringLiteral("tuneInStationId"));
    m_stationId->setPlaceholderText(QStringLiteral("s123456"));
    tuneInForm->addRow(tr("Station ID:"), m_stationId);
    m_partnerId = new QLineEdit(QString::fromStdString(config.tunein.partnerId), m_tuneIn);
    m_partnerId->setObjectName(QStringLiteral("tuneInPartnerId"));
    tuneInForm->addRow(tr("Partner ID:"), m_partnerId);
    // The field never receives the stored key; it starts empty and its placeholder only says
    // whether a key is already saved.
    m_partnerKey = new QLineEdit(m_tuneIn);
    m_partnerKey->setObjectName(QStringLiteral("tuneInPartnerKey"));
    m_partnerKey->setEchoMode(QLineEdit::Password);
    // Only the presence of a stored key is used here; its value is not read into the page.
    const bool keyStored = readCredential(credentials, kTuneInTarget).has_value();
    m_partnerKey->setPlaceholderText(keyStored ? tr("saved — leave empty to keep it")
                                               : tr("from your TuneIn broadcaster account"));
    tuneInForm->addRow(tr("Partner key:"), m_partnerKey);
    m_form->addRow(m_tuneIn);

    // Runs after every row exists, because it toggles all of them; the indentation is set later,
    // when the first Move or Resize of the source combo reaches eventFilter.
    updateRows();
    m_source->installEventFilter(this);

    connect(m_source, &QComboBox::currentIndexChanged, this, [this] { updateRows(); });
    connect(m_setup, &QComboBox::currentIndexChanged, this, [this] { updateRows(); });
    connect(m_pattern, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_example->setText(titlePatternExample(text.trimmed())); });
    connect(fileBrowse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Now playing file"), m_filePath->text(),
                                                          tr("Text files (*.txt);;All files (*)"));
        // An empty path means the dialog was cancelled, and the field keeps its text.
        if (!path.isEmpty()) m_filePath->setText(path);
    });
    connect(coverBrowse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Cover folder"), m_coverFolder->text(),
                                                                 QFileDialog::ShowDirsOnly);
        if (!folder.isEmpty()) m_coverFolder->setText(folder);
    });
    // textEdited fires only on user input, not on setText, so the flag records that the user
    // typed; once set it stays set, even if the field is emptied again.
    connect(m_partnerKey, &QLineEdit::textEdited, this, [this] { m_partnerKeyEdited = true; });
}

// m_intro spans the whole form, so its x is the form's left edge, and the source combo's x is the
// start of the field column; their difference is the indent for the two spanning rows. For
// example, intro at x 11 and combo at x 131 give a left margin of 120. The event is always passed
// on to the base class afterwards.
bool TitlesPage::eventFilter(QObject* watched, QEvent* event)
{
    // The field column moves when the widest visible row label changes.
    if (watched == m_source && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // max guards against a negative indent while the widgets have not yet been placed.
        const int indent = std::max(0, m_source->x() - m_intro->x());
        for (QWidget* row : {m_exampleRow, m_coverHelpRow}) {
            // Set only when it changes, because setting margins invalidates the layout and causes
            // further geometry events.
            if (row->layout()->contentsMargins().left() != indent) row->layout()->setContentsMargins(indent, 0, 0, 0);
        }
    }
    return SettingsPage::eventFilter(watched, event);
}

// Shows the rows each source uses: "file" shows the file row, "tcp" the port row, "player" the
// player list; file and tcp both add the pattern, example, cover and setup rows; every source
// except "manual" shows the settle time and the setup help. For "player" that is the player list,
// settle time and help; for "manual" only the source combo and TuneIn remain besides the intro.
void TitlesPage::updateRows()
{
    const QString source = m_source->currentData().toString();
    const bool file = source == QLatin1String("file");
    const bool tcp = source == QLatin1String("tcp");
    const bool manual = source == QLatin1String("manual");
    m_form->setRowVisible(m_fileRow, file);
    m_form->setRowVisible(m_tcpRow, tcp);
    m_form->setRowVisible(m_player, source == QLatin1String("player"));
    // The casts give the initializer list one element type, QWidget*, for the mixed widget
    // pointers.
    for (QWidget* row : {static_cast<QWidget*>(m_pattern), m_exampleRow, m_coverRow, m_coverHelpRow,
                         static_cast<QWidget*>(m_setup)})
        m_form->setRowVisible(row, file || tcp);
    m_form->setRowVisible(m_settle, !manual);
    m_form->setRowVisible(m_setupHelp, !manual);
    // Recomputed on every call; for "manual" titleSetupHelp returns an empty string and the panel
    // is hidden anyway.
    m_setupHelp->setText(titleSetupHelp(source, m_setup->currentData().toString()));
}

// Every field is written whatever its visibility, so the values for sources not currently chosen
// are saved as they stand. The partner key is left to the caller through editedTuneInPartnerKey.
void TitlesPage::writeTo(AppConfig& config) const
{
    TitleSourceSettings& titles = config.metadata;
    titles.source = m_source->currentData().toString().toStdString();
    titles.filePath = trimmed(m_filePath);
    titles.tcpPort = m_tcpPort->value();
    titles.tcpAnyInterface = m_tcpAnyInterface->isChecked();
    // Saved as the displayed name, which the constructor matches again by exact text.
    titles.player = m_player->currentText().toStdString();
    titles.filePattern = trimmed(m_pattern);
    // An empty pattern is stored as the default, never as an empty string.
    if (titles.filePattern.empty()) titles.filePattern = kDefaultPattern;
    titles.coverFolder = trimmed(m_coverFolder);
    titles.settleMs = m_settle->value();
    config.tunein.enabled = m_tuneIn->isChecked();
    config.tunein.stationId = trimmed(m_stationId);
    config.tunein.partnerId = trimmed(m_partnerId);
}

QString TitlesPage::editedTuneInPartnerKey() const
{
    // Returned untrimmed, as typed; an untouched field gives an empty string.
    return m_partnerKeyEdited ? m_partnerKey->text() : QString();
}

QStringList playerNames()
{
    // Same names and order as metadata::playerProfiles, so the Player list and the stored player
    // name use these texts.
    QStringList names;
    for (const metadata::PlayerProfile& player : metadata::playerProfiles())
        names.append(QString::fromStdString(player.name));
    return names;
}

QString titlePatternExample(const QString& pattern)
{
    // An empty pattern is shown as the default one, matching what writeTo would save.
    const QString used = pattern.isEmpty() ? QString::fromLatin1(kDefaultPattern) : pattern;
    // Only a pattern with neither token gets the hint; one with just %artist% or just %title%
    // still gets a sample.
    if (!used.contains(QLatin1String("%title%")) && !used.contains(QLatin1String("%artist%")))
        return TitlesPage::tr("Put %artist% and %title% in it where your program writes the artist and the title.");

    QString sample = used;
    // Fills each placeholder with sample text, turns %any% into "..." and turns the two-character
    // sequence \n into a real line break, giving the text a program would write; with the default
    // pattern that is "The Sample Band - A Made-Up Song".
    sample.replace(QLatin1String("%artist%"), TitlesPage::tr("The Sample Band"))
        .replace(QLatin1String("%title%"), TitlesPage::tr("A Made-Up Song"))
        .replace(QLatin1String("%album%"), TitlesPage::tr("Demo Album"))
        .replace(QLatin1String("%cover%"), QLatin1String("sample-band-cover.jpg"))
        .replace(QLatin1String("%any%"), QLatin1String("..."))
        .replace(QLatin1String("\\n"), QLatin1String("\n"));

    // The pattern is compiled as typed, with \n still two characters, while the sample it is
    // tested against has real line breaks.
    const metadata::TitlePattern compiled(used.toStdString());
    const std::optional<StreamMetadata> match = compiled.match(sample.toStdString());
    // Escaped before the <br> tags are inserted, so characters such as < typed into the pattern
    // show literally in the rich-text label.
    const QString shown = sample.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // When the pattern does not parse its own sample, only the sample line is shown.
    if (!match) return TitlesPage::tr("Fits text like: <tt>%1</tt>").arg(shown);
    return TitlesPage::tr("Fits text like: <tt>%1</tt><br>Quillonwave then sends: artist <b>%2</b>, title <b>%3</b>")
        .arg(shown, QString::fromStdString(match->artist).toHtmlEscaped(),
             QString::fromStdString(match->title).toHtmlEscaped());
}

QString titleSetupHelp(const QString& source, const QString& setup)
{
    // Any setup value other than these two selects the generic help text for the source.
    const bool radioDj = setup == QLatin1String("radiodj");
    const bool mAirList = setup == QLatin1String("mairlist");
    // The player help does not depend on the setup choice.
    if (source == QLatin1String("player"))
        return TitlesPage::tr("Quillonwave reads the song from the window title of the player you choose (Spotify, "
                              "foobar2000, Winamp and others). The player has to be running; minimised is fine.");
    if (source == QLatin1String("file")) {
        if (radioDj)
            return TitlesPage::tr(
                "<b>RadioDJ, with a text file</b><ol><li>In RadioDJ, open the <i>Metadata Export</i> plugin and go "
                "to the tab <i>File Export</i>. Choose a file, for example "
                "<tt>/home/radio/RadioDJv3/NowPlaying.txt</tt>, and fill in this template: "
                "<tt>ARTIST=$artist$^TITLE=$title$</tt></li><li>In Quillonwave, choose <i>A text file that my "
                "playout program writes</i> and select the same file.</li><li>Play a song in RadioDJ. The title "
                "appears in Quillonwave. That is all the title needs.</li></ol><b>With album and cover</b><ol><li>In "
                "RadioDJ, extend the template to <tt>ARTIST=$artist$^TITLE=$title$^ALBUM=$album$^IMAGE=$image$</tt>."
                "</li><li><i>How the title is written</i> can stay as it is: Quillonwave recognises this template by "
                "itself.</li><li>Nothing to do for the cover. When you import an album, RadioDJ saves a picture for "
                "every track in its <i>Images</i> folder, and Quillonwave takes it from there.</li><li>Want one "
                "picture per album instead of one per track? Then save that picture in a folder inside "
                "<i>Images</i>, for example <tt>Artist/2026 - Cover.jpg</tt>, and give every track of the album that "
                "path as its picture in RadioDJ's <i>Tracks Manager</i>. Enter RadioDJ's <i>Images</i> folder as "
                "<i>Cover folder</i> here.</li></ol>A cover only goes to a Shoutcast 2 server, and only when "
                "<i>Send the cover image with the title</i> is ticked for that server.");
        if (mAirList)
            return TitlesPage::tr(
                "<b>mAirList</b><ol><li>Config &gt; Logging: add a text file logging.</li><li>Choose a file, and as "
                "template <tt>%a - %b</tt> (artist - title).</li><li>Here: choose the same file, and write the title "
                "as <tt>%artist% - %title%</tt>.</li></ol>The names of the menus can differ a little between "
                "versions.");
        return TitlesPage::tr(
            "<b>Any program that writes a text file</b><br>Most playout and DJ programs (RadioDJ, mAirList, SAM "
            "Broadcaster, PlayIt Live, StationPlaylist, ZaraRadio and others) can write the song that is playing to "
            "a text file. Look for an option like <i>Now playing</i>, <i>Text export</i> or <i>Title to file</i>."
            "<ol><li>Let your program write the artist and title to a file, for example <tt>Artist - Title</tt>."
            "</li><li>Here: choose that file.</li><li>Write the title the way your program writes it, with "
            "<tt>%artist%</tt> and <tt>%title%</tt> in place of the artist and title. The example below it shows "
            "whether it fits.</li></ol>Quillonwave reads the file again whenever it changes.");
    }
    if (source == QLatin1String("tcp")) {
        if (radioDj)
            return TitlesPage::tr(
                "<b>RadioDJ, over the network</b><ol><li>In RadioDJ, open the <i>Metadata Export</i> plugin and go "
                "to the tab <i>Network</i>: choose TCP/IP, address <tt>127.0.0.1</tt> and the port above.</li><li>"
                "Fill in this template: <tt>ARTIST=$artist$^TITLE=$title$</tt> — or the XML template (PAD_1.xml) "
                "with <tt>&lt;image&gt;</tt>.</li></ol><b>With album and cover</b><ol><li>In RadioDJ, extend the "
                "template to <tt>ARTIST=$artist$^TITLE=$title$^ALBUM=$album$^IMAGE=$image$</tt>.</li><li><i>How the "
                "title is written</i> can stay as it is: Quillonwave recognises this template by itself.</li><li>"
                "Nothing to do for the cover. When you import an album, RadioDJ saves a picture for every track in "
                "its <i>Images</i> folder, and Quillonwave takes it from there.</li><li>Want one picture per album "
                "instead of one per track? Then save that picture in a folder inside <i>Images</i>, for example "
                "<tt>Artist/2026 - Cover.jpg</tt>, and give every track of the album that path as its picture in "
                "RadioDJ's <i>Tracks Manager</i>. Enter RadioDJ's <i>Images</i> folder as <i>Cover folder</i> here."
                "</li></ol>A cover only goes to a Shoutcast 2 server, and only when <i>Send the cover image with "
                "the title</i> is ticked for that server.");
        if (mAirList)
            return TitlesPage::tr(
                "<b>mAirList</b><ol><li>Config &gt; Logging: add a TCP/IP (network) logging to address "
                "<tt>127.0.0.1</tt> and the port above.</li><li>As template <tt>%a - %b</tt> (artist - title).</li>"
                "<li>Here: write the title as <tt>%artist% - %title%</tt>.</li></ol>The names of the menus can "
                "differ a little between versions.");
        return TitlesPage::tr(
            "<b>Any program that sends titles over the network</b><br>Let your program send the song that is "
            "playing to address <tt>127.0.0.1</tt> (this computer) and the port above; from another computer, use "
            "this computer's address and tick <i>Also accept from other computers</i>.<br>Quillonwave recognises "
            "<tt>ARTIST=...^TITLE=...</tt> and XML with <tt>&lt;artist&gt;</tt> and <tt>&lt;title&gt;</tt> by "
            "itself. For other text, write above how the title is written.");
    }
    // "manual" and unknown sources get no help text.
    return QString();
}

}  // namespace kestrelux::gui
