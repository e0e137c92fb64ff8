// The server editor's reactions to edits: how it changes its own shape and values while the user works.
#include "gui/settings/servereditor.h"

#include "config/rtmpservice.h"
#include "config/serverrules.h"
#include "gui/settings/bitratebox.h"
#include "gui/settings/servereditorrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <memory>
#include <vector>

namespace kestrelux::gui {

namespace {

// Takes every row out of the form and puts it back as it stood. The form keeps the places of rows
// that were shown once and then hidden, and when the rows wrap differently later it lays the rows
// above those places over each other; rows put back anew have no old places.
void renewRows(QFormLayout* form)
{
    // The taken layout items are owned here and freed when the vector goes away; only the widgets
    // they wrap are added back, by pointer.
    struct Row {
        std::unique_ptr<QLayoutItem> label;
        std::unique_ptr<QLayoutItem> field;
        bool shown;
    };
    std::vector<Row> rows;
    // Always takes row 0 while the rest move up; visibility is read first because after takeRow
    // the row no longer exists.
    while (form->rowCount() > 0) {
        const bool shown = form->isRowVisible(0);
        const QFormLayout::TakeRowResult taken = form->takeRow(0);
        rows.push_back({std::unique_ptr<QLayoutItem>(taken.labelItem),
                        std::unique_ptr<QLayoutItem>(taken.fieldItem), shown});
    }
    // Rows go back in their old order; a row taken without a label item returns as one spanning
    // row through addRow(field).
    for (const Row& row : rows) {
        QWidget* label = row.label ? row.label->widget() : nullptr;
        QWidget* field = row.field ? row.field->widget() : nullptr;
        if (label)
            form->addRow(label, field);
        else
            form->addRow(field);
        // The row just added is the last one, so a row that was hidden comes back hidden.
        form->setRowVisible(form->rowCount() - 1, row.shown);
    }
}

}  // namespace

// Shows the rows the type needs, sets its help text and tooltips, may guess the statistics
// service, forces a format, refreshes bitrates and sample rates, clears the old test answer and
// rewraps. byUser only decides whether the RTMP preset's audio bitrate replaces the bitrate, so a
// loaded server keeps its own.
void ServerEditor::applyServerType(bool byUser)
{
    const ServerType type = serverType();
    const bool rtmp = type == ServerType::Rtmp;
    const ServerTypeRows rows = serverTypeRows(type);

    // setRowVisible with a widget looks up the row holding that field, so each line switches one
    // whole row.
    m_form->setRowVisible(m_hostRow, rows.hostAndPort);
    m_form->setRowVisible(m_rtmpRow, rows.rtmpAddress);
    m_form->setRowVisible(m_user, rows.userAndMount);
    m_form->setRowVisible(m_mount, rows.userAndMount);
    m_form->setRowVisible(m_password, rows.password);
    m_form->setRowVisible(m_streamKey, rows.streamKey);
    m_form->setRowVisible(m_tls, rows.security);
    m_form->setRowVisible(m_tlsHint, rows.security);
    // The stream id sits in the more-options form, so its row is switched there, not in the main
    // form.
    m_moreForm->setRowVisible(m_streamId, rows.streamId);
    m_form->setRowVisible(m_videoRow, rows.video);
    m_form->setRowVisible(m_sendTitles, rows.titles);
    m_form->setRowVisible(m_sendCover, rows.cover);
    // The four directory fields share one flag; the casts give the initializer list a single
    // element type.
    for (QWidget* field : {static_cast<QWidget*>(m_genre), static_cast<QWidget*>(m_description),
                           static_cast<QWidget*>(m_website), static_cast<QWidget*>(m_isPublic)})
        m_moreForm->setRowVisible(field, rows.directoryDetails);

    const QString keyring = tr("Saved in the system keyring, not in a file.");
    if (rtmp) {
        m_help->setText(tr("Fill in the server address and the stream key from your dashboard (Mixcloud, "
                           "YouTube, Twitch, ...). The key is saved in the system keyring, not in a file."));
        m_streamKey->setToolTip(
            tr("The stream key or stream name from your host. Mixcloud: on the Mixcloud Live "
               "page. YouTube: YouTube Studio > Go live > Stream. Twitch: Creator Dashboard > "
               "Settings > Stream.") +
            QLatin1Char(' ') + keyring);
    } else {
        m_help->setText(
            tr("Fill in what your stream host gave you. Got a full address? Paste it into "
               "<i>Server</i>. Most mix-ups: use the <b>port of the stream</b> (often 8000), not that "
               "of your control panel, and the <b>source or DJ password</b>, not the admin password. "
               "Then click <i>Test connection</i>."));
    }

    // Guesses only for RTMP, while the user has not touched the statistics choice and none is
    // chosen. For example, an address containing "twitch.tv" selects the item whose data is
    // "twitch". The blocker keeps the combo from emitting its change signal for this.
    if (rtmp && !m_statsChoiceTouched && m_statsService->currentData().toString().isEmpty()) {
        const QString guess = guessStatsService(m_rtmpAddress->text());
        if (!guess.isEmpty()) {
            const QSignalBlocker block(m_statsService);
            m_statsService->setCurrentIndex(m_statsService->findData(guess));
        }
    }
    // Runs after the guess, so the service rows match the service now selected.
    updateStatsRows();

    m_stationName->setToolTip(rtmp ? tr("Shown on the video, unless the video has its own title.")
                                   : tr("Shown to listeners in their player."));
    updateVideoControls();

    // The forced format is set with signals blocked, so the format box's handlers do not run;
    // bitrates and sample rates are refreshed directly below instead.
    if (!rows.forcedFormat.isEmpty()) {
        const QSignalBlocker block(m_format);
        m_format->setCurrentIndex(m_format->findData(rows.forcedFormat));
    }
    updateBitrateChoices();
    if (rtmp && byUser) m_bitrate->setValue(rtmpServiceForUrl(rtmpAddress().toStdString()).audioKbps);
    // Passing 0 keeps the current sample rate where the new format allows it.
    fillSampleRates(0);

    m_format->setEnabled(rows.formatChoice);
    if (type == ServerType::Shoutcast2)
        m_format->setToolTip(
            tr("A Shoutcast 2 server carries MP3, Opus, Vorbis and AAC. Not every player can play "
               "Opus or Vorbis, and AAC often does not work in the Shoutcast directory; MP3 works "
               "everywhere, and for a low bitrate an Icecast server is the safer choice."));
    else if (type == ServerType::Shoutcast1)
        m_format->setToolTip(tr("A Shoutcast 1 server only carries MP3."));
    else if (rtmp)
        m_format->setToolTip(tr("RTMP carries AAC audio."));
    else
        m_format->setToolTip(QString());

    clearTestResult();
    // The form keeps the row heights it measured while rows were hidden; a narrow window would
    // then lay wrapped rows over each other.
    chooseRowWrapping();
}

// For each form, adds the widest visible label hint, the horizontal spacing and the widest field
// minimum. For example, labels 120, spacing 6 and fields 200 need 326: at width 300 every label
// goes above its field, and at 400 nothing wraps.
void ServerEditor::chooseRowWrapping()
{
    // Qt lays a row that only starts to wrap after the form was shown over the row below it, so a
    // form too narrow for label and field side by side puts every label above its field. A form wide
    // enough wraps nothing: "wrap long rows" would make it answer a height for its width, which
    // comes out lower than its rows and cuts the last ones off.
    for (QFormLayout* form : {m_form, m_moreForm}) {
        int labels = 0;
        int fields = 0;
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row without label spans the form and never wraps.
            if (!form->isRowVisible(row) || form->itemAt(row, QFormLayout::SpanningRole)) continue;
            if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole))
                labels = std::max(labels, label->sizeHint().width());
            if (QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole))
                fields = std::max(fields, field->minimumSize().width());
        }
        const int needed = labels + form->horizontalSpacing() + fields;
        // Both forms span the editor without margins.
        const auto policy = width() < needed ? QFormLayout::WrapAllRows : QFormLayout::DontWrapRows;
        // The policy is only set when it differs, so a call that changes nothing leaves the layout
        // as it is.
        if (form->rowWrapPolicy() != policy) form->setRowWrapPolicy(policy);
    }
}

void ServerEditor::updateStatsRows()
{
    // Returns while the form or the service box does not exist yet, as this also runs on outside
    // changes.
    if (!m_form || !m_statsService) return;
    const bool rtmp = serverType() == ServerType::Rtmp;
    const QString service = m_statsService->currentData().toString();
    // The service box shows only for RTMP. Each service's fields show only with that service
    // chosen: "mixcloud" a name, "twitch" channel, client id and secret, "youtube" channel and API
    // key.
    m_form->setRowVisible(m_statsService, rtmp);
    m_form->setRowVisible(m_mixcloudName, rtmp && service == QLatin1String("mixcloud"));
    const bool twitch = rtmp && service == QLatin1String("twitch");
    m_form->setRowVisible(m_twitchChannel, twitch);
    m_form->setRowVisible(m_twitchClientId, twitch);
    m_form->setRowVisible(m_twitchClientSecret, twitch);
    const bool youTube = rtmp && service == QLatin1String("youtube");
    m_form->setRowVisible(m_youTubeChannel, youTube);
    m_form->setRowVisible(m_youTubeApiKey, youTube);
    // Rebuilds both forms after the visibility changes so that no hidden row keeps an old place.
    renewRows(m_form);
    if (m_moreForm) renewRows(m_moreForm);

    // Counting is possible unless the server is RTMP without a statistics service, and only if the
    // page's hook exists and answers true.
    const bool countable =
        !(rtmp && service.isEmpty()) && m_hooks.listenerFileUsable && m_hooks.listenerFileUsable();
    {
        const QSignalBlocker block(m_countsForListenerFile);
        // The tick shows the remembered choice only while counting is possible, so the choice
        // survives while the box is disabled; the blocker emits no toggled signal for this.
        m_countsForListenerFile->setChecked(countable && m_listenerFileChoice);
    }
    m_countsForListenerFile->setEnabled(countable);
    // The tooltip names the first reason that applies: counting on, then RTMP without a service,
    // then the listeners.txt setting.
    if (countable)
        m_countsForListenerFile->setToolTip(
            tr("This server's listeners are added up in listeners.txt (Settings > Station)."));
    else if (rtmp && service.isEmpty())
        m_countsForListenerFile->setToolTip(
            tr("An RTMP server does not tell how many people are listening. Choose Mixcloud Live, Twitch or "
               "YouTube Live under Listener statistics first; without one, this number stays unknown."));
    else
        m_countsForListenerFile->setToolTip(
            tr("Counting is off: switch on the listeners.txt file in Settings > "
               "Station (and pick a folder) first."));
}

void ServerEditor::updateVideoControls()
{
    const RtmpService& preset = rtmpServiceForUrl(rtmpAddress().toStdString());
    // Video is forced only for an RTMP server whose preset, found from the address, needs video;
    // then the box is ticked and locked.
    const bool forced = serverType() == ServerType::Rtmp && preset.needsVideo;
    if (forced) {
        const QSignalBlocker block(m_sendVideo);
        m_sendVideo->setChecked(true);
    }
    m_sendVideo->setEnabled(!forced);
    m_sendVideo->setToolTip(
        forced ? tr("%1 needs video, so it is always sent.").arg(QString::fromLatin1(preset.name.c_str()))
               : tr("Off: audio only."));
    // The default-video box works only while video is sent, and the setup button only when video
    // is sent and the default is not used.
    m_useDefaultVideo->setEnabled(m_sendVideo->isChecked());
    m_videoSetup->setEnabled(m_sendVideo->isChecked() && !m_useDefaultVideo->isChecked());
}

void ServerEditor::onFormatChanged()
{
    // After the sample rates and bitrates, the mount's ending follows the format: "/live.mp3"
    // becomes "/live.opus" when Opus is chosen.
    fillSampleRates(0);
    updateBitrateChoices();
    const QString mount = m_mount->text().trimmed();
    const QString fitted = mountForFormat(mount, format());
    if (fitted != mount) m_mount->setText(fitted);
}

void ServerEditor::updateBitrateChoices()
{
    // For AAC the allowed bitrates depend on the chosen channel count; other formats pass an empty
    // list. The variable-bitrate row is hidden for AAC.
    const bool aac = format() == QLatin1String("aac");
    QList<int> allowed;
    if (aac)
        for (const int rate : aacBitrates(static_cast<std::uint16_t>(m_channels->currentData().toInt())))
            allowed.append(rate);
    m_bitrate->setAllowedRates(allowed);
    m_moreForm->setRowVisible(m_variableBitrate, !aac);
}

void ServerEditor::fillSampleRates(int rate)
{
    // A rate of 0 means the rate currently selected.
    if (rate == 0) rate = m_sampleRate->currentData().toInt();
    const std::string formatWord = format().toStdString();
    {
        const QSignalBlocker block(m_sampleRate);
        m_sampleRate->clear();
        for (const int hz : sampleRatesFor(formatWord))
            m_sampleRate->addItem(sampleRateText(hz), hz);
        // A throwaway profile with only format and rate asks the configuration rules which rate
        // this format really uses; 44100 stands in when no rate is known.
        ServerProfile probe;
        probe.format = formatWord;
        probe.sampleRate = rate != 0 ? rate : 44100;
        // When that rate is not in the rebuilt list, findData gives -1 and the first item is
        // selected.
        m_sampleRate->setCurrentIndex(std::max(0, m_sampleRate->findData(effectiveSampleRate(probe))));
    }
    // With only one rate for the format, the box is disabled.
    m_sampleRate->setEnabled(m_sampleRate->count() > 1);
    m_sampleRate->setToolTip(formatWord == "opus"
                                 ? tr("Opus always works at 48 kHz.")
                                 : tr("44.1 kHz is the usual rate for music streams. Quillonwave "
                                      "converts the sound card to this rate."));
}

void ServerEditor::onHostEdited(const QString& text)
{
    // Only a paste or a drop is split at once: typing "host:8000" key by key must stay as typed until
    // the field is left.
    const bool several = insertedSeveralCharacters(m_hostBefore, text);
    m_hostBefore = text;
    if (several) splitHostAddress();
}

void ServerEditor::splitHostAddress()
{
    // Text that does not split leaves every field untouched.
    const std::optional<SplitAddress> split = splitServerAddress(m_host->text());
    if (!split) return;
    m_host->setText(split->host);
    // The stored previous text follows the rewritten host, so the next edit is compared against
    // what the field now shows.
    m_hostBefore = split->host;
    // Only the parts the address carried overwrite fields; a secure scheme ticks TLS but an
    // insecure one never clears it.
    if (split->port != 0) m_port->setValue(split->port);
    if (!split->mount.isEmpty()) m_mount->setText(split->mount);
    if (!split->user.isEmpty()) m_user->setText(split->user);
    if (split->password) {
        m_password->setText(*split->password);
        // A pasted password leaves through the hook, as typed secrets do.
        if (m_hooks.passwordEdited) m_hooks.passwordEdited(*split->password);
    }
    if (split->secure) m_tls->setChecked(true);
}

}  // namespace kestrelux::gui
