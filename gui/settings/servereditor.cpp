/*
 * Edits one streaming server profile in two forms: a main form and a "More options" form that the
 * tool button shows and hides. load fills every widget from a profile, its secrets and,
 * optionally, address fields typed earlier. Signals are blocked while it does so, and it ends with
 * one applyServerType pass. readInto writes the widgets back into an existing profile and leaves
 * some fields as they were, depending on the server type. User actions reach the owner only
 * through the Hooks callbacks. The connection test runs as setTestRunning, then showTestResult or
 * endTestUnseen, with fitTestResult sizing the wrapped labels by hand on deferred passes.
 */
#include "gui/settings/servereditor.h"

#include "config/rtmpservice.h"
#include "gui/settings/bitratebox.h"
#include "gui/settings/pageutils.h"
#include "gui/settings/servereditorrules.h"
#include "output/serveraddress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelux::gui {

namespace {

// Used for new servers and when a loaded address has no port or cannot be parsed.
constexpr int kDefaultPort = 8000;
constexpr int kHostMinimumWidth = 160;
// Applies to every combo box except the sample-rate and channel boxes.
constexpr int kComboMinimumCharacters = 12;
// Stream IDs run from 1 to 999.
constexpr int kMaxStreamId = 999;

// QString::fromStdString reads the bytes as UTF-8.
QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Leading and trailing whitespace is dropped, so " source " becomes "source".
std::string trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

// Returns the same pointer with its exact type, so creating and naming fit in one expression.
template <class Widget> Widget* named(Widget* widget, const char* objectName)
{
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

QLineEdit* lineEdit(QWidget* parent, const char* objectName, const QString& placeholder = {})
{
    auto* edit = named(new QLineEdit(parent), objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Data that no item carries selects the first item: an unknown format shows MP3, and an unknown
// type shows Icecast 2.
void selectData(QComboBox* combo, const QVariant& data)
{
    const int index = combo->findData(data);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// A row of several widgets as one field of a form, without margins of its own.
QWidget* rowOf(QWidget* parent, std::initializer_list<std::pair<QWidget*, int>> widgets, bool stretch = false)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [widget, factor] : widgets) {
        // Reparents each widget, even one created with the form's widget as its parent.
        widget->setParent(row);
        layout->addWidget(widget, factor);
    }
    if (stretch) layout->addStretch(1);
    // A wrapped form row that was hidden once can come back without height otherwise.
    row->setMinimumHeight(row->sizeHint().height());
    return row;
}

// The form asks the label for no height for its width; QLabel asks for it again with every new text.
void withoutHeightForWidth(QLabel* label)
{
    QSizePolicy policy = label->sizePolicy();
    // When the flag is already off, the policy is left untouched.
    if (!policy.hasHeightForWidth()) return;
    policy.setHeightForWidth(false);
    label->setSizePolicy(policy);
}

// The height of a wrapped plain-text label's text at that width. QLabel's own answer is never less
// than the label's minimum height, so a height set from it could only ever grow.
int wrappedTextHeight(const QLabel* label, int width)
{
    const QMargins margins = label->contentsMargins();
    const int frame = 2 * label->margin();
    // Kept at least 1: a width of 10 with margins 6 and 6 would otherwise give -2.
    const int textWidth = std::max(1, width - margins.left() - margins.right() - frame);
    // The height is unbounded, so only the width decides where the text wraps.
    const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, textWidth, QWIDGETSIZE_MAX),
                                                         Qt::TextWordWrap, label->text());
    // A text box 45 high, with contents margins 2 and 2 and margin() 3, needs 45 + 4 + 6 = 55.
    return text.height() + margins.top() + margins.bottom() + frame;
}

}  // namespace

// Builds the help label, the main form, the "More options" button and form, then sizes the combos,
// filters the two labels and connects reactions. connectReactions must come after every widget
// exists, because it connects all of them.
ServerEditor::ServerEditor(const QString& twitchClientId, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_help =
        named(wrappedLabel(tr("Fill in what your stream host gave you. Got a full address? Paste it into "
                              "<i>Server</i>."),
                           this),
              "serverHelp");
    layout->addWidget(m_help);

    auto* mainForm = new QWidget(this);
    m_form = new QFormLayout(mainForm);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setRowWrapPolicy(QFormLayout::DontWrapRows);  // chooseRowWrapping decides by the width
    layout->addWidget(mainForm);
    buildMainForm(twitchClientId);

    m_moreButton = named(new QToolButton(this), "moreOptions");
    m_moreButton->setText(tr("More options"));
    m_moreButton->setCheckable(true);
    m_moreButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_moreButton->setArrowType(Qt::RightArrow);
    m_moreButton->setAutoRaise(true);
    layout->addWidget(m_moreButton);

    m_more = named(new QWidget(this), "moreOptionsBox");
    m_moreForm = new QFormLayout(m_more);
    m_moreForm->setContentsMargins(0, 0, 0, 0);
    m_moreForm->setRowWrapPolicy(QFormLayout::DontWrapRows);
    buildMoreOptions();
    // Stays hidden until the "More options" button is toggled on.
    m_more->hide();
    layout->addWidget(m_more);
    // The stretch keeps both forms at the top when the editor is taller than they are.
    layout->addStretch(1);

    // findChildren reaches combos in both forms, since both forms are descendants of this widget.
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        if (combo == m_sampleRate || combo == m_channels) continue;
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(kComboMinimumCharacters);
    }
    m_sampleRate->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // The form answers a height for its width below what its rows need, and lays them over each
    // other and over what follows: its two wrapped labels take their height from fitTestResult
    // instead, so that the form has no height for width at all (nor a wrap policy that asks for one).
    for (QLabel* label : {m_tlsHint, m_testResult}) {
        withoutHeightForWidth(label);
        // Resizes of these two labels come back through eventFilter and trigger another fit.
        label->installEventFilter(this);
    }

    connectReactions();
    // Also runs on every stats-service change and at the end of load.
    updateStatsRows();
}

void ServerEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Once the resize has settled: the scroll bar that a taller form brings takes width as well.
    QTimer::singleShot(0, this, [this] {
        chooseRowWrapping();
        fitTestResult();
    });
}

bool ServerEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the two wrapped labels matter here. The event is still passed on, so the
    // labels handle it as usual.
    if (event->type() == QEvent::Resize && (watched == m_tlsHint || watched == m_testResult))
        QTimer::singleShot(0, this, [this] { fitTestResult(); });
    return QWidget::eventFilter(watched, event);
}

// Sets the labels' heights from their wrapped text and calls itself again on a later pass until
// the test label's minimum height equals what its text needs. Only then, and only when
// m_revealTestResult is set, does it scroll the result into view.
void ServerEditor::fitTestResult()
{
    if (m_tlsHint->isVisible()) {
        const int hint = wrappedTextHeight(m_tlsHint, m_tlsHint->width());
        // setFixedHeight sets both the minimum and the maximum, so the hint gets exactly its text
        // height. It is skipped when that height is already in place.
        if (hint > 0 && m_tlsHint->minimumHeight() != hint) m_tlsHint->setFixedHeight(hint);
    }
    const int needed =
        m_testResult->text().isEmpty() ? 0 : wrappedTextHeight(m_testResult, m_testResult->width());
    // Nothing changed since the last pass, so the layout is stable.
    if (m_testResult->minimumHeight() == needed) {
        if (m_revealTestResult) {
            revealTestResult();
            // A scroll bar that came with the new height narrows the label: once more after its fit.
            m_revealTestResult = wrappedTextHeight(m_testResult, m_testResult->width()) != needed;
        }
        return;
    }
    m_testResult->setMinimumHeight(needed);
    // Exactly that high: the label's own size hint guesses another number of lines, and extra height
    // would centre the text away from the button.
    m_testRow->setFixedHeight(std::max(m_test->sizeHint().height(), needed));
    // The new height can bring the page's scroll bar, which narrows the label again.
    QTimer::singleShot(0, this, [this] { fitTestResult(); });
}

// Walks up from the test row, activating each layout on the way. It stops at the first
// QScrollArea, and if there is none, nothing is scrolled.
void ServerEditor::revealTestResult()
{
    // The layouts between the row and the page's scroll area follow a change one posted event at a
    // time; here they are settled at once, so that the area scrolls to where the row really is.
    for (QWidget* above = m_testRow; above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(area, &request);
            // Zero margins: the row is brought just into view, without extra space around it.
            area->ensureWidgetVisible(m_testRow, 0, 0);
            return;
        }
        if (above->layout()) above->layout()->activate();
    }
}

void ServerEditor::buildMainForm(const QString& twitchClientId)
{
    // All main-form widgets go to the form's own widget, so they share its parent.
    QWidget* parent = m_form->parentWidget();
    m_name = lineEdit(parent, "serverName", tr("For yourself, e.g. My radio"));
    m_form->addRow(tr("Name:"), m_name);

    m_type = named(new QComboBox(parent), "serverType");
    // The item data is the type word that serverType parses back; the visible text is only a
    // label.
    m_type->addItem(tr("Icecast 2 (most common)"), QStringLiteral("icecast2"));
    m_type->addItem(tr("Shoutcast 2"), QStringLiteral("shoutcast2"));
    m_type->addItem(tr("Shoutcast 1 (legacy)"), QStringLiteral("shoutcast"));
    m_type->addItem(tr("RTMP server (Mixcloud, YouTube, Twitch, Facebook, ...)"), QStringLiteral("rtmp"));
    m_type->setToolTip(
        tr("Not sure? Choose Icecast 2. Your host tells you if it is Shoutcast.\nShoutcast 2 sends titles "
           "with "
           "album and %1; it needs a Shoutcast 2 server (DNAS 2). Shoutcast 1 works with every Shoutcast "
           "server, "
           "but sends only the title.\nRTMP servers (Mixcloud Live, YouTube Live, Twitch and others) need "
           "the "
           "server address and the stream key from their dashboard; they get AAC audio and video.")
            .arg(tr("the cover image")));
    m_form->addRow(tr("Server type:"), m_type);

    m_host = lineEdit(parent, "serverHost", tr("e.g. radio.example.com, or localhost"));
    m_host->setMinimumWidth(kHostMinimumWidth);
    m_host->setToolTip(tr("The name or IP address of the server. You can also paste the whole address, e.g. "
                          "http://radio.example.com:8000/live.mp3: Quillonwave fills in the fields."));
    m_port = named(new QSpinBox(parent), "serverPort");
    // The full range of TCP ports.
    m_port->setRange(1, 65535);
    m_port->setValue(kDefaultPort);
    m_port->setToolTip(
        tr("The port of the stream, usually 8000; not the port of your control panel. Shoutcast "
           "1: fill in the server port; Quillonwave sends to the port above it by itself."));
    auto* portLabel = new QLabel(tr("Port:"), parent);
    // The host field takes the spare width; the port label and spin box keep their size hints.
    m_hostRow = rowOf(parent, {{m_host, 1}, {portLabel, 0}, {m_port, 0}});
    m_form->addRow(tr("Server:"), m_hostRow);

    // "/live.mp3" is only a placeholder here; prepareNewServer puts it in as real text.
    m_mount = lineEdit(parent, "serverMount", QStringLiteral("/live.mp3"));
    m_mount->setToolTip(tr("The name of your stream on the server, exactly as your host gives it (upper and "
                           "lower case count). Listeners use http://server:port/mount to listen."));
    m_form->addRow(tr("Mount point:"), m_mount);

    // "source" is only a placeholder, so an untouched field is stored as an empty user name.
    m_user = lineEdit(parent, "serverUser", QStringLiteral("source"));
    m_user->setToolTip(tr("Almost always \"source\", unless your host gave you a DJ account."));
    m_form->addRow(tr("User name:"), m_user);

    m_password = lineEdit(parent, "serverPassword", tr("Source or DJ password, not the admin password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setToolTip(tr("The source password (some hosts call it the DJ or encoder password), not the "
                              "password of your control panel or the admin password. Saved in the system "
                              "keyring, not in a file."));
    m_form->addRow(tr("Password:"), m_password);

    m_tls = named(new QCheckBox(tr("Encrypted connection (SSL/TLS)"), parent), "serverTls");
    m_tls->setToolTip(tr("Your provider must support this. Turn it on only if your host says your Icecast "
                         "server has SSL/TLS (a certificate). Without it the connection fails."));
    m_form->addRow(tr("Security:"), m_tls);
    m_tlsHint =
        wrappedLabel(tr("Your provider must support this. Turn it on only if your host says this Icecast "
                        "server has SSL/TLS (a certificate); without it the connection fails."),
                     parent);
    // A row with one widget spans both columns of the form.
    m_form->addRow(m_tlsHint);

    m_rtmpAddress = lineEdit(parent, "rtmpAddress", tr("rtmp://server/app  or  rtmps://server:443/app"));
    QString rtmpTip = tr("The server address from your host, without the stream key. rtmps:// is encrypted.");
    // Only services with a default address add a line, such as "\nName: address".
    for (const RtmpService& service : rtmpServices())
        if (!service.defaultUrl.empty())
            rtmpTip += QStringLiteral("\n%1: %2").arg(fromUtf8(service.name), fromUtf8(service.defaultUrl));
    m_rtmpAddress->setToolTip(rtmpTip);
    m_rtmpRow = rowOf(parent, {{m_rtmpAddress, 1}});
    m_form->addRow(tr("Server:"), m_rtmpRow);

    m_streamKey = lineEdit(parent, "streamKey");
    m_streamKey->setEchoMode(QLineEdit::Password);
    m_form->addRow(tr("Stream key:"), m_streamKey);

    m_format = named(new QComboBox(parent), "serverFormat");
    // The data word is what format() returns and readInto stores for non-RTMP servers.
    m_format->addItem(tr("MP3 \u2014 plays everywhere"), QStringLiteral("mp3"));
    m_format->addItem(tr("Opus \u2014 best sound at low bitrates"), QStringLiteral("opus"));
    m_format->addItem(tr("Ogg Vorbis"), QStringLiteral("vorbis"));
    m_format->addItem(tr("AAC"), QStringLiteral("aac"));
    m_form->addRow(tr("Format:"), m_format);

    m_bitrate = named(new BitrateBox(parent), "serverBitrate");
    m_form->addRow(tr("Bitrate:"), m_bitrate);

    m_sampleRate = named(new QComboBox(parent), "serverSampleRate");
    m_channels = named(new QComboBox(parent), "serverChannels");
    // The data is the channel count. load shows any count other than 1 as Stereo, so 6 is saved
    // back as 2.
    m_channels->addItem(tr("Stereo"), 2);
    m_channels->addItem(tr("Mono"), 1);
    m_channels->setToolTip(tr("Mono: left and right mixed together; sounds the same on one speaker, and the "
                              "bitrate goes further (for example speech at a low bitrate)."));
    // With the trailing stretch, both combos stay at the left at their own widths.
    m_rateRow = rowOf(parent, {{m_sampleRate, 0}, {m_channels, 0}}, true);
    m_form->addRow(tr("Sample rate:"), m_rateRow);

    m_useDefaultProcessing = named(new QCheckBox(tr("Use the default AGC"), parent), "useDefaultProcessing");
    m_useDefaultProcessing->setToolTip(tr("Uncheck to give this server its own sound processing."));
    m_soundSetup = named(new QPushButton(tr("Set up..."), parent), "soundSetup");
    m_soundSetup->setToolTip(tr("Sound processing just for this server"));
    m_soundRow = rowOf(parent, {{m_useDefaultProcessing, 1}, {m_soundSetup, 0}});
    m_form->addRow(tr("Sound:"), m_soundRow);

    m_sendVideo = named(new QCheckBox(tr("Send video"), parent), "sendVideo");
    m_sendVideo->setToolTip(tr("Off: audio only."));
    m_useDefaultVideo = named(new QCheckBox(tr("Use the default video"), parent), "useDefaultVideo");
    m_useDefaultVideo->setToolTip(
        tr("The video from Settings > Video. Uncheck to give this server its own."));
    m_videoSetup = named(new QPushButton(tr("Set up..."), parent), "videoSetup");
    m_videoSetup->setToolTip(tr("A video just for this server"));
    m_videoRow = rowOf(parent, {{m_sendVideo, 0}, {m_useDefaultVideo, 1}, {m_videoSetup, 0}});
    m_form->addRow(tr("Video:"), m_videoRow);

    m_sendTitles = named(new QCheckBox(tr("Send the song titles to this server"), parent), "sendTitles");
    m_sendTitles->setToolTip(
        tr("Listeners see the song that is playing in their player. Where the titles come "
           "from: Settings > Titles."));
    m_form->addRow(tr("Titles:"), m_sendTitles);

    m_sendCover = named(new QCheckBox(tr("Send the cover image with the title"), parent), "sendCover");
    m_sendCover->setToolTip(
        tr("Shoutcast 2 can show the cover image of the song in the player. Where the covers "
           "come from: Settings > Titles."));
    m_form->addRow(tr("Cover:"), m_sendCover);

    m_statsService = named(new QComboBox(parent), "statsService");
    // None carries empty data, matching a profile with no stats service.
    m_statsService->addItem(tr("None"), QString());
    m_statsService->addItem(QStringLiteral("Mixcloud Live"), QStringLiteral("mixcloud"));
    m_statsService->addItem(QStringLiteral("Twitch"), QStringLiteral("twitch"));
    m_statsService->addItem(QStringLiteral("YouTube Live"), QStringLiteral("youtube"));
    m_statsService->setToolTip(tr(
        "Who can tell how many people are watching: Mixcloud Live, Twitch or YouTube Live. Twitch and "
        "YouTube "
        "need their own keys; those fields appear here when you choose them. Mixcloud has no official way to "
        "ask for this number, so it works for as long as Mixcloud allows it."));
    m_form->addRow(tr("Listener statistics:"), m_statsService);

    m_mixcloudName = lineEdit(parent, "mixcloudName", tr("your Mixcloud name"));
    m_form->addRow(tr("Mixcloud name:"), m_mixcloudName);
    m_twitchChannel = lineEdit(parent, "twitchChannel", tr("your Twitch channel"));
    m_form->addRow(tr("Twitch channel:"), m_twitchChannel);
    m_youTubeChannel = lineEdit(parent, "youtubeChannel", tr("UC... or a video or channel link"));
    m_youTubeChannel->setToolTip(
        tr("Your channel or the live broadcast.\nA channel link is enough, e.g. youtube.com/@name or "
           "youtube.com/channel/UC...\nYou can also paste the link of the live video.\nThe number of viewers "
           "needs the API key below."));
    m_form->addRow(tr("YouTube channel or video:"), m_youTubeChannel);

    m_countsForListenerFile =
        named(new QCheckBox(tr("Count this server in listeners.txt"), parent), "countsForListenerFile");
    m_form->addRow(tr("Listeners file:"), m_countsForListenerFile);

    m_twitchClientId = lineEdit(parent, "twitchClientId", tr("from your Twitch application"));
    // The client ID comes from the constructor, not from the profile, so load does not change it.
    m_twitchClientId->setText(twitchClientId);
    m_twitchClientId->setToolTip(
        tr("The Client ID of your own Twitch application.\nRegister one on dev.twitch.tv: Console > "
           "Applications "
           "> Register your application.\nNeeded, together with the secret below, to read the number of "
           "viewers."));
    m_form->addRow(tr("Twitch Client ID:"), m_twitchClientId);
    m_twitchClientSecret = lineEdit(parent, "twitchClientSecret", tr("from your Twitch application"));
    m_twitchClientSecret->setEchoMode(QLineEdit::Password);
    m_twitchClientSecret->setToolTip(tr("The Client secret of the same Twitch application."));
    m_form->addRow(tr("Twitch Client secret:"), m_twitchClientSecret);
    m_youTubeApiKey = lineEdit(parent, "youtubeApiKey", tr("from your Google project"));
    m_youTubeApiKey->setEchoMode(QLineEdit::Password);
    m_youTubeApiKey->setToolTip(tr(
        "How Quillonwave reads the number of viewers.\nMake a free key in the Google Cloud console: a new "
        "project, then enable \"YouTube Data API v3\".\nCredentials -> Create credentials -> API key.\nLeave "
        "Application restrictions on None and restrict the key to YouTube Data API v3.\nThe key is kept in "
        "the system keyring on this computer."));
    m_form->addRow(tr("YouTube API key:"), m_youTubeApiKey);

    m_autoConnect =
        named(new QCheckBox(tr("Connect automatically when the program starts"), parent), "autoConnect");
    m_autoConnect->setToolTip(
        tr("Together with \"Start when I log in\" (Settings > Program), this server goes on "
           "air by itself after a restart."));
    m_form->addRow(tr("Startup:"), m_autoConnect);

    m_test = named(new QPushButton(tr("Test connection"), parent), "testConnection");
    m_test->setToolTip(
        tr("Logs in once with these settings and tells you what is wrong, if anything. Nothing "
           "goes on air."));
    m_testResult = named(wrappedLabel(QString(), parent), "testResult");
    // The button keeps its width, and the result label wraps in the rest.
    m_testRow = rowOf(parent, {{m_test, 0}, {m_testResult, 1}});
    m_form->addRow(m_testRow);
}

void ServerEditor::buildMoreOptions()
{
    // Parented to m_more, so these widgets are hidden and shown with that box.
    m_stationName = lineEdit(m_more, "serverStationName", tr("Shown to listeners"));
    m_moreForm->addRow(tr("Station name:"), m_stationName);
    m_genre = lineEdit(m_more, "serverGenre");
    m_moreForm->addRow(tr("Genre:"), m_genre);
    m_description = lineEdit(m_more, "serverDescription");
    m_moreForm->addRow(tr("Description:"), m_description);
    m_website = lineEdit(m_more, "serverWebsite", QStringLiteral("https://"));
    m_moreForm->addRow(tr("Website:"), m_website);
    m_isPublic = named(new QCheckBox(tr("List this stream in public directories"), m_more), "serverPublic");
    m_isPublic->setToolTip(
        tr("Icecast and Shoutcast servers can list your stream in public directories, such as "
           "dir.xiph.org or the Shoutcast directory."));
    m_moreForm->addRow(m_isPublic);
    m_variableBitrate =
        named(new QCheckBox(tr("Variable bitrate (smaller, but some players dislike it)"), m_more),
              "variableBitrate");
    m_moreForm->addRow(m_variableBitrate);
    m_streamId = named(new QSpinBox(m_more), "streamId");
    m_streamId->setRange(1, kMaxStreamId);
    m_streamId->setToolTip(tr("Which stream on a Shoutcast 2 server. Leave at 1 if unsure."));
    m_moreForm->addRow(tr("Stream ID:"), m_streamId);
}

void ServerEditor::connectReactions()
{
    // Calls a hook only when it tests true, so unset hooks are skipped.
    auto call = [](const auto& hook, auto&&... args) {
        if (hook) hook(args...);
    };
    // textEdited fires only for user edits, not for setText in load, so loading reports nothing.
    connect(m_name, &QLineEdit::textEdited, this,
            [this, call](const QString& text) { call(m_hooks.nameEdited, text); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { applyServerType(true); });
    connect(m_host, &QLineEdit::textEdited, this, &ServerEditor::onHostEdited);
    // setText clears isModified, so only text the user typed gets split, and only once per edit.
    connect(m_host, &QLineEdit::editingFinished, this, [this] {
        if (m_host->isModified()) splitHostAddress();
    });
    connect(m_password, &QLineEdit::textEdited, this,
            [this, call](const QString& text) { call(m_hooks.passwordEdited, text); });
    connect(m_streamKey, &QLineEdit::textEdited, this,
            [this, call](const QString& text) { call(m_hooks.streamKeyEdited, text); });
    // textChanged also fires for setText, which is why load blocks this field's signals.
    connect(m_rtmpAddress, &QLineEdit::textChanged, this, &ServerEditor::updateVideoControls);
    connect(m_format, &QComboBox::currentIndexChanged, this, &ServerEditor::onFormatChanged);
    connect(m_channels, &QComboBox::currentIndexChanged, this, &ServerEditor::updateBitrateChoices);
    connect(m_useDefaultProcessing, &QCheckBox::toggled, this, [this, call](bool checked) {
        m_soundSetup->setEnabled(!checked);
        // The setup hook fires only when the user unchecks the box by hand while it has focus.
        // Changes from code, such as giveUpDefaultProcessing, only enable the button.
        if (!checked && isVisible() && m_useDefaultProcessing->hasFocus()) call(m_hooks.soundSetupRequested);
    });
    connect(m_sendVideo, &QCheckBox::toggled, this, &ServerEditor::updateVideoControls);
    connect(m_useDefaultVideo, &QCheckBox::toggled, this, [this, call](bool checked) {
        updateVideoControls();
        // Same rule as for sound: only a focused, visible uncheck asks for the video setup.
        if (!checked && isVisible() && m_useDefaultVideo->hasFocus()) call(m_hooks.videoSetupRequested);
    });
    connect(m_soundSetup, &QPushButton::clicked, this, [this, call] { call(m_hooks.soundSetupRequested); });
    connect(m_videoSetup, &QPushButton::clicked, this, [this, call] { call(m_hooks.videoSetupRequested); });
    connect(m_statsService, &QComboBox::currentIndexChanged, this, [this] {
        // Marks the stats service as chosen by the user. load blocks this signal and sets the flag
        // itself.
        m_statsChoiceTouched = true;
        updateStatsRows();
    });
    for (const auto& [edit, service] : {std::pair{m_mixcloudName, QStringLiteral("mixcloud")},
                                        std::pair{m_twitchChannel, QStringLiteral("twitch")},
                                        std::pair{m_youTubeChannel, QStringLiteral("youtube")}}) {
        // Each lambda captures its own field and service word. The text is replaced only when
        // normalizing changes it, e.g. a pasted link turned into a name.
        connect(edit, &QLineEdit::editingFinished, this, [edit, service] {
            const QString name = normalizeStatsName(service, edit->text());
            if (name != edit->text()) edit->setText(name);
        });
    }
    connect(m_countsForListenerFile, &QCheckBox::toggled, this,
            [this](bool checked) { m_listenerFileChoice = checked; });
    // Once typed into, editedTwitchClientSecret returns the field's text instead of an empty
    // string.
    connect(m_twitchClientSecret, &QLineEdit::textEdited, this, [this] { m_twitchSecretEdited = true; });
    connect(m_youTubeApiKey, &QLineEdit::textEdited, this, [this] { m_youTubeKeyEdited = true; });
    connect(m_moreButton, &QToolButton::toggled, this, [this](bool open) {
        m_more->setVisible(open);
        m_moreButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(m_test, &QPushButton::clicked, this, [this, call] { call(m_hooks.testRequested); });
}

// A null server disables the whole editor and shows the values of a default-constructed profile.
void ServerEditor::load(const ServerProfile* server, const Secrets& secrets, const Address* typed)
{
    const ServerProfile fallback;
    const ServerProfile& profile = server ? *server : fallback;
    setEnabled(server != nullptr);

    m_name->setText(fromUtf8(profile.name));
    {
        // Blocked so that applyServerType(true) does not run mid-load; one applyServerType(false)
        // runs at the end instead.
        const QSignalBlocker block(m_type);
        selectData(m_type, fromUtf8(serverTypeWord(profile.type)));
    }

    ServerAddress address;
    Message error;
    // An empty or unparsable URL goes into the host field as raw text, with the default port and
    // no mount.
    if (!profile.url.empty() && parseServerAddress(profile.url, address, error)) {
        m_host->setText(fromUtf8(address.host));
        m_port->setValue(address.port != 0 ? address.port : kDefaultPort);
        m_mount->setText(address.path == "/" ? QString() : fromUtf8(address.path));
    } else {
        m_host->setText(fromUtf8(profile.url));
        m_port->setValue(kDefaultPort);
        m_mount->clear();
    }
    // Records the host text exactly as loaded.
    m_hostBefore = m_host->text();

    m_user->setText(fromUtf8(profile.username));
    m_streamId->setValue(profile.shoutcastStreamId);

    // The placeholder tells whether a secret is already stored for this server.
    const QString keep = tr("saved \u2014 leave empty to keep it");
    m_password->setPlaceholderText(secrets.passwordStored ? keep : tr("the source password from your host"));
    // A result from the previously shown server does not carry over.
    clearTestResult();
    m_password->setText(secrets.password);
    m_streamKey->setPlaceholderText(secrets.streamKeyStored ? keep
                                                            : tr("the stream key from your dashboard"));
    m_streamKey->setText(secrets.streamKey);

    {
        const QSignalBlocker block(m_format);
        selectData(m_format, fromUtf8(profile.format));
    }
    m_bitrate->setValue(profile.bitrateKbps);
    fillSampleRates(profile.sampleRate);
    {
        const QSignalBlocker block(m_channels);
        // Any count other than 1 selects Stereo.
        selectData(m_channels, profile.channels == 1 ? 1 : 2);
    }

    m_variableBitrate->setChecked(profile.variableBitrate);
    m_stationName->setText(fromUtf8(profile.stationName));
    m_genre->setText(fromUtf8(profile.genre));
    m_description->setText(fromUtf8(profile.description));
    m_website->setText(fromUtf8(profile.homepage));
    m_isPublic->setChecked(profile.isPublic);
    // A stored https:// address means an encrypted server even when the flag was never set.
    m_tls->setChecked(profile.useTls || (profile.type != ServerType::Rtmp && address.scheme == "https"));

    {
        const QSignalBlocker block(m_useDefaultProcessing);
        // Blocked so that the toggled reaction does not run; the button's state is set by hand on
        // the next line.
        m_useDefaultProcessing->setChecked(profile.useDefaultProcessing);
    }
    m_soundSetup->setEnabled(!profile.useDefaultProcessing);
    {
        // Both boxes are blocked so that neither the video reaction nor a setup hook runs
        // mid-load.
        const QSignalBlocker blockVideo(m_sendVideo);
        const QSignalBlocker blockDefault(m_useDefaultVideo);
        m_sendVideo->setChecked(profile.video.enabled);
        m_useDefaultVideo->setChecked(profile.useDefaultVideo);
    }

    m_autoConnect->setChecked(profile.autoConnect);
    m_sendTitles->setChecked(profile.sendTitles);
    m_listenerFileChoice = profile.countsForListenerFile;
    m_sendCover->setChecked(profile.sendCover);

    {
        const QSignalBlocker block(m_statsService);
        const int index = m_statsService->findData(fromUtf8(profile.statsService));
        m_statsService->setCurrentIndex(index >= 0 ? index : 0);
    }
    // A stored service counts as the user's choice, so readInto keeps it even without a name.
    m_statsChoiceTouched = !profile.statsService.empty();
    const QString statsName = fromUtf8(profile.statsName);
    // Only the field of the stored service gets the name; the other two are emptied.
    m_mixcloudName->setText(profile.statsService == "mixcloud" ? statsName : QString());
    m_twitchChannel->setText(profile.statsService == "twitch" ? statsName : QString());
    m_youTubeChannel->setText(profile.statsService == "youtube" ? statsName : QString());

    {
        // The address's own reaction (video controls) runs again in applyServerType.
        const QSignalBlocker block(m_rtmpAddress);
        m_rtmpAddress->setText(profile.type == ServerType::Rtmp ? fromUtf8(profile.url) : QString());
        // Typed fields of the kind this profile does not use (RTMP address here, host fields
        // below) are put back, so text the user entered for the other type survives.
        if (typed && profile.type != ServerType::Rtmp) m_rtmpAddress->setText(typed->rtmpAddress);
    }
    if (typed && profile.type == ServerType::Rtmp) {
        m_host->setText(typed->host);
        m_hostBefore = typed->host;
        m_port->setValue(typed->port);
        m_mount->setText(typed->mount);
        m_user->setText(typed->user);
    }

    updateStatsRows();
    applyServerType(false);
}

void ServerEditor::readInto(ServerProfile& server, const VideoSettings& defaultVideo) const
{
    // The preset is looked up from the RTMP address even for other types; only its needsVideo flag
    // is used, and only for RTMP.
    const bool rtmp = serverType() == ServerType::Rtmp;
    const RtmpService& preset = rtmpServiceForUrl(rtmpAddress().toStdString());

    server.name = trimmed(m_name);
    // Fields that no branch writes keep their previous values. For example, sendTitles is
    // unchanged for RTMP, and sendCover is unchanged for anything but Shoutcast 2.
    server.type = serverType();
    server.unknownType.clear();
    if (rtmp) {
        server.url = rtmpAddress().toStdString();
        server.username.clear();
        // RTMP always stores AAC without variable bitrate, whatever the format box shows.
        server.format = "aac";
        server.variableBitrate = false;
        server.statsService = m_statsService->currentData().toString().toStdString();
        server.statsName.clear();
        if (server.statsService == "mixcloud")
            server.statsName =
                normalizeStatsName(QStringLiteral("mixcloud"), m_mixcloudName->text()).toStdString();
        else if (server.statsService == "twitch")
            server.statsName =
                normalizeStatsName(QStringLiteral("twitch"), m_twitchChannel->text()).toStdString();
        else if (server.statsService == "youtube")
            server.statsName =
                normalizeStatsName(QStringLiteral("youtube"), m_youTubeChannel->text()).toStdString();
        // A service only guessed from the address, with no name to look it up with, counts nothing: it
        // is not stored (nor asked about) until the user chooses it or names the channel.
        if (!m_statsChoiceTouched && server.statsName.empty()) server.statsService.clear();
    } else {
        server.statsService.clear();
        server.statsName.clear();
        QString mount = m_mount->text().trimmed();
        // A mount typed as "live.mp3" is stored as "/live.mp3".
        if (!mount.isEmpty() && !mount.startsWith(QLatin1Char('/'))) mount.prepend(QLatin1Char('/'));
        const QString host = m_host->text().trimmed();
        // An empty host gives an empty URL, whatever the port and mount.
        server.url =
            host.isEmpty() ? std::string() : joinServerAddress(host, m_port->value(), mount).toStdString();
        server.username = trimmed(m_user);
        server.format = format().toStdString();
        server.variableBitrate = m_variableBitrate->isChecked();
    }
    server.bitrateKbps = m_bitrate->value();
    server.sampleRate = m_sampleRate->currentData().toInt();
    server.channels = static_cast<std::uint16_t>(m_channels->currentData().toInt());

    server.shoutcastStreamId = m_streamId->value();
    // The TLS box counts only for Icecast 2; every other type stores false.
    server.useTls = server.type == ServerType::Icecast2 && m_tls->isChecked();
    server.stationName = trimmed(m_stationName);
    server.genre = trimmed(m_genre);
    server.description = trimmed(m_description);
    server.homepage = trimmed(m_website);
    server.isPublic = m_isPublic->isChecked();
    server.useDefaultProcessing = m_useDefaultProcessing->isChecked();

    // Leaving the default video copies it in first, so the server's own video starts from the
    // default. This needs the old useDefaultVideo, so it comes before the next line.
    if (server.useDefaultVideo && !m_useDefaultVideo->isChecked()) server.video = defaultVideo;
    server.useDefaultVideo = m_useDefaultVideo->isChecked();
    // An RTMP address whose preset needs video turns video on even when the box is unchecked.
    server.video.enabled = m_sendVideo->isChecked() || (rtmp && preset.needsVideo);

    server.autoConnect = m_autoConnect->isChecked();
    if (!rtmp) server.sendTitles = m_sendTitles->isChecked();
    server.countsForListenerFile = m_listenerFileChoice;
    if (server.type == ServerType::Shoutcast2) server.sendCover = m_sendCover->isChecked();
}

ServerEditor::Address ServerEditor::address() const
{
    // Raw, untrimmed texts in the order host, port, mount, user, RTMP address, which load accepts
    // back as typed.
    return {m_host->text(), m_port->value(), m_mount->text(), m_user->text(), m_rtmpAddress->text()};
}

void ServerEditor::prepareNewServer()
{
    // Sets the mount as real text, unlike the placeholder on a plain empty field.
    m_port->setValue(kDefaultPort);
    m_mount->setText(QStringLiteral("/live.mp3"));
    m_host->setFocus();
}

QString ServerEditor::nameText() const
{
    return m_name->text();
}

ServerType ServerEditor::serverType() const
{
    // Converts the selected item's data word with parseServerType.
    return parseServerType(m_type->currentData().toString().toStdString());
}

QString ServerEditor::rtmpAddress() const
{
    return m_rtmpAddress->text().trimmed();
}

QString ServerEditor::stationNameText() const
{
    return m_stationName->text().trimmed();
}

bool ServerEditor::sendVideoChecked() const
{
    return m_sendVideo->isChecked();
}

QString ServerEditor::twitchClientId() const
{
    return m_twitchClientId->text().trimmed();
}

QString ServerEditor::editedTwitchClientSecret() const
{
    // Empty unless the user typed in the field, so an untouched field is told apart from a typed
    // one. A secret of only spaces also comes back empty.
    return m_twitchSecretEdited ? m_twitchClientSecret->text().trimmed() : QString();
}

QString ServerEditor::editedYouTubeApiKey() const
{
    return m_youTubeKeyEdited ? m_youTubeApiKey->text().trimmed() : QString();
}

void ServerEditor::giveUpDefaultProcessing()
{
    // Signals are not blocked: the toggled reaction enables the setup button. The setup hook fires
    // only if the box has focus.
    m_useDefaultProcessing->setChecked(false);
}

void ServerEditor::giveUpDefaultVideo()
{
    {
        // Blocked so that no video setup hook fires; the controls are updated by hand below.
        const QSignalBlocker block(m_useDefaultVideo);
        m_useDefaultVideo->setChecked(false);
    }
    updateVideoControls();
}

void ServerEditor::restoreDefaultVideo()
{
    // Not blocked: the toggled reaction updates the video controls, and a checked state never
    // calls the setup hook.
    m_useDefaultVideo->setChecked(true);
}

void ServerEditor::setTestRunning()
{
    // The button stays disabled until showTestResult or endTestUnseen.
    m_test->setEnabled(false);
    m_testResult->setStyleSheet(QString());
    m_testResult->setToolTip(QString());
    m_testResult->setText(tr("Testing..."));
    // The new text can turn height-for-width back on, so it is switched off again.
    withoutHeightForWidth(m_testResult);
    fitTestResult();
}

void ServerEditor::showTestResult(const QString& text, const QString& colour, const QString& toolTip)
{
    m_test->setEnabled(true);
    // "red" becomes "color: red;", and an empty colour restores the default style.
    m_testResult->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    m_testResult->setText(text);
    m_testResult->setToolTip(toolTip);
    withoutHeightForWidth(m_testResult);
    // The next fitTestResult call that finds the height settled scrolls the result into view.
    m_revealTestResult = true;
    fitTestResult();
    // A second pass after pending layout events, once the label has its final width.
    QTimer::singleShot(0, this, [this] { fitTestResult(); });
}

void ServerEditor::endTestUnseen()
{
    // Only the button comes back; the label keeps "Testing..." or whatever it showed before.
    m_test->setEnabled(true);
}

void ServerEditor::clearTestResult()
{
    // Cleared first, so the emptied label is never scrolled to, and fitTestResult shrinks it to 0.
    m_revealTestResult = false;
    m_testResult->clear();
    m_testResult->setStyleSheet(QString());
    m_testResult->setToolTip(QString());
    withoutHeightForWidth(m_testResult);
    fitTestResult();
}

QString ServerEditor::format() const
{
    // The data word of the selected format, such as "opus".
    return m_format->currentData().toString();
}

}  // namespace kestrelux::gui
