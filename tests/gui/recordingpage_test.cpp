/*
 * Tests the recording settings page: a qwtest::PageFile supplies a config, the page is built from
 * it, and the tests read or change its widgets by object name and compare the written-back config
 * with what was loaded plus the expected change. Split mode is chosen by five radio buttons whose
 * index is the mode number reported by splitMode(), and the cases check which stored flags load
 * which mode, which fields the chosen mode writes, and which controls it greys out. Trimming,
 * clamping and fallbacks on load are also checked.
 */
#include "gui/settings/bitratebox.h"
#include "gui/settings/recordingpage.h"
#include "tests/gui/pagefixture.h"
#include "tests/gui/settingsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

namespace {

using kestrelux::AppConfig;
using kestrelux::gui::BitrateBox;
using kestrelux::gui::RecordingPage;
using qwtest::child;

// Every recording key is set, with splitNearHourOnTitle as the only split flag set, so this config
// loads the near-hour mode with a 3 and 7 minute window.
const char* const kStoredRecording = R"({"version": 1,
    "recording": {"enabled": true, "directory": "/srv/rec", "pattern": "%Y %station%.%ext%", "format": "flac",
                  "bitrateKbps": 256, "splitMinutes": 90, "splitOnTitleChange": false, "splitOnWholeHour": false,
                  "splitNearHourOnTitle": true, "splitHourBeforeMin": 3, "splitHourAfterMin": 7,
                  "splitHourTitle": "News", "agcEnabled": false, "saveTracklist": false}})";

// Ordered by mode number: the index into this array is the value splitMode() returns for that
// button.
const char* const kSplitButtons[] = {"splitNever", "splitAfterTime", "splitOnTitle", "splitOnHour", "splitNearHour"};

TEST(RecordingPage, LoadsEveryControlFromTheFile)
{
    qwtest::PageFile file(kStoredRecording);
    RecordingPage page(file.loaded());
    EXPECT_TRUE(child<QCheckBox>(&page, "recordingEnabled")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&page, "recordingDirectory")->text(), "/srv/rec");
    EXPECT_EQ(child<QLineEdit>(&page, "recordingPattern")->text(), "%Y %station%.%ext%");
    EXPECT_EQ(child<QComboBox>(&page, "recordingFormat")->currentText(), "flac");
    EXPECT_EQ(child<BitrateBox>(&page, "recordingBitrate")->value(), 256);
    EXPECT_EQ(child<QSpinBox>(&page, "splitMinutes")->value(), 90);
    EXPECT_TRUE(child<QRadioButton>(&page, "splitNearHour")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&page, "splitHourBefore")->value(), 3);
    EXPECT_EQ(child<QSpinBox>(&page, "splitHourAfter")->value(), 7);
    EXPECT_EQ(child<QLineEdit>(&page, "splitHourTitle")->text(), "News");
    EXPECT_FALSE(child<QCheckBox>(&page, "recordingAgc")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&page, "recordingSaveTracklist")->isChecked());
    // Without edits the page writes back exactly what it loaded.
    EXPECT_EQ(file.writtenBack(page), file.loaded());

    QStringList formats;
    auto* format = child<QComboBox>(&page, "recordingFormat");
    for (int i = 0; i < format->count(); ++i) formats.append(format->itemText(i));
    // The format list is fixed, in this order.
    EXPECT_EQ(formats, (QStringList{"mp3", "opus", "vorbis", "flac"}));
}

TEST(RecordingPage, EveryControlWritesBackItsOwnKey)
{
    struct Case {
        const char* what;
        const char* json;
        std::function<void(RecordingPage&)> edit;
        std::function<void(AppConfig&)> expect;
    };
    const Case cases[] = {
        {"off keeps the rest", kStoredRecording,
         [](RecordingPage& p) { child<QCheckBox>(&p, "recordingEnabled")->setChecked(false); },
         [](AppConfig& c) { c.recording.enabled = false; }},
        {"folder, trimmed", kStoredRecording,
         [](RecordingPage& p) { child<QLineEdit>(&p, "recordingDirectory")->setText(" /home/r/Shows "); },
         [](AppConfig& c) { c.recording.directory = "/home/r/Shows"; }},
        {"pattern, trimmed", kStoredRecording,
         [](RecordingPage& p) { child<QLineEdit>(&p, "recordingPattern")->setText("\t%H-%M.%ext% "); },
         [](AppConfig& c) { c.recording.pattern = "%H-%M.%ext%"; }},
        {"format", kStoredRecording,
         [](RecordingPage& p) { child<QComboBox>(&p, "recordingFormat")->setCurrentText("opus"); },
         [](AppConfig& c) { c.recording.format = "opus"; }},
        {"unknown format", R"({"version": 1, "recording": {"format": "aac"}})", [](RecordingPage&) {},
         [](AppConfig& c) {
             // An unlisted format falls back to mp3, and with no split keys stored the page writes
             // the minutes back as 0, so that field is expected too.
             c.recording.format = "mp3";
             c.recording.splitMinutes = 0;
         }},
        {"bitrate", kStoredRecording,
         [](RecordingPage& p) { child<BitrateBox>(&p, "recordingBitrate")->setValue(96); },
         [](AppConfig& c) { c.recording.bitrateKbps = 96; }},
        {"hour window before", kStoredRecording,
         [](RecordingPage& p) { child<QSpinBox>(&p, "splitHourBefore")->setValue(30); },
         [](AppConfig& c) { c.recording.splitHourBeforeMin = 30; }},
        {"hour window after", kStoredRecording,
         [](RecordingPage& p) { child<QSpinBox>(&p, "splitHourAfter")->setValue(0); },
         [](AppConfig& c) { c.recording.splitHourAfterMin = 0; }},
        {"hour window clamped when loaded",
         R"({"version": 1, "recording": {"splitHourBeforeMin": 45, "splitHourAfterMin": -4}})", [](RecordingPage&) {},
         [](AppConfig& c) {
             // Out-of-range window values are clamped on load, 45 down to 30 and -4 up to 0, and
             // written back clamped without any edit.
             c.recording.splitHourBeforeMin = 30;
             c.recording.splitHourAfterMin = 0;
         }},
        {"hour title, trimmed, also while greyed out", kStoredRecording,
         [](RecordingPage& p) {
             // Choosing the title-change mode clears the near-hour flag and greys out the title
             // field, yet its trimmed text is still written.
             child<QRadioButton>(&p, "splitOnTitle")->setChecked(true);
             child<QLineEdit>(&p, "splitHourTitle")->setText(" Weather ");
         },
         [](AppConfig& c) {
             c.recording.splitHourTitle = "Weather";
             c.recording.splitNearHourOnTitle = false;
             c.recording.splitOnTitleChange = true;
         }},
        {"agc", kStoredRecording, [](RecordingPage& p) { child<QCheckBox>(&p, "recordingAgc")->setChecked(true); },
         [](AppConfig& c) { c.recording.agcEnabled = true; }},
        {"tracklist", kStoredRecording,
         [](RecordingPage& p) { child<QCheckBox>(&p, "recordingSaveTracklist")->setChecked(true); },
         [](AppConfig& c) { c.recording.saveTracklist = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qwtest::PageFile file(c.json);
        RecordingPage page(file.loaded());
        c.edit(page);
        AppConfig expected = file.loaded();
        c.expect(expected);
        // The recording part is compared first so a failure points at it; the full comparison then
        // shows no other section changed.
        EXPECT_EQ(file.writtenBack(page).recording, expected.recording);
        EXPECT_EQ(file.writtenBack(page), expected);
    }
}

TEST(RecordingPage, SplitModeButtonsLoadEnableAndWriteBack)
{
    struct Case {
        const char* stored;  // the recording object of config.json
        int loadedMode;
        int minutesShown;
        int chosenMode;
        int minutes, onTitle, onHour, nearHour;  // written back
    };
    // The modes load from the flags: near-hour wins when set, even without splitOnTitleChange.
    // Minutes 0 or negative show the box's 60, and 2000 is clamped to 1440. Only Never writes
    // minutes 0, even when the box still shows 45; every other mode writes the box value.
    const Case cases[] = {
        {R"({"splitMinutes": 0})", 0, 60, 0, 0, 0, 0, 0},
        // "Never" clears the minutes even though the box still shows them.
        {R"({"splitMinutes": 45})", 1, 45, 0, 0, 0, 0, 0},
        {R"({"splitMinutes": 0})", 0, 60, 1, 60, 0, 0, 0},
        {R"({"splitMinutes": 45})", 1, 45, 1, 45, 0, 0, 0},
        {R"({"splitMinutes": 45, "splitOnTitleChange": true})", 2, 45, 2, 45, 1, 0, 0},
        {R"({"splitMinutes": -5, "splitOnWholeHour": true})", 3, 60, 3, 60, 0, 1, 0},
        {R"({"splitOnTitleChange": true, "splitNearHourOnTitle": true})", 4, 60, 4, 60, 0, 0, 1},
        {R"({"splitNearHourOnTitle": true})", 4, 60, 2, 60, 1, 0, 0},
        {R"({"splitMinutes": 2000})", 1, 1440, 1, 1440, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " -> mode " + std::to_string(c.chosenMode));
        // c.stored + 1 skips the case's opening brace, so its keys join the object that already
        // holds "enabled": true.
        qwtest::PageFile file(std::string(R"({"version": 1, "recording": {"enabled": true,)") + (c.stored + 1) + "}");
        RecordingPage page(file.loaded());
        for (int mode = 0; mode < 5; ++mode)
            EXPECT_EQ(child<QRadioButton>(&page, kSplitButtons[mode])->isChecked(), mode == c.loadedMode) << mode;
        EXPECT_EQ(child<QSpinBox>(&page, "splitMinutes")->value(), c.minutesShown);

        child<QRadioButton>(&page, kSplitButtons[c.chosenMode])->setChecked(true);
        // The minutes box works only for mode 1, and the hour window and title only for mode 4.
        EXPECT_EQ(child<QSpinBox>(&page, "splitMinutes")->isEnabled(), c.chosenMode == 1);
        EXPECT_EQ(child<QWidget>(&page, "hourWindow")->isEnabled(), c.chosenMode == 4);
        EXPECT_EQ(child<QLineEdit>(&page, "splitHourTitle")->isEnabled(), c.chosenMode == 4);

        const kestrelux::RecordingSettings written = file.writtenBack(page).recording;
        EXPECT_EQ(written.splitMinutes, c.minutes);
        EXPECT_EQ(written.splitOnTitleChange, bool(c.onTitle));
        EXPECT_EQ(written.splitOnWholeHour, bool(c.onHour));
        EXPECT_EQ(written.splitNearHourOnTitle, bool(c.nearHour));
        EXPECT_EQ(written.splitMode(), c.chosenMode);
    }
}

TEST(RecordingPage, RecordToDiskGreysOutEveryOptionButKeepsThem)
{
    qwtest::PageFile file(kStoredRecording);
    RecordingPage page(file.loaded());
    auto* enabled = child<QCheckBox>(&page, "recordingEnabled");
    auto* options = child<QWidget>(&page, "recordingOptions");
    // These controls sit inside recordingOptions, so disabling that one widget greys them all
    // while the enabled box itself stays usable.
    for (const char* name : {"recordingDirectory", "recordingFormat", "splitNever", "recordingAgc"})
        EXPECT_TRUE(options->isAncestorOf(child<QWidget>(&page, name))) << name;
    EXPECT_TRUE(options->isEnabled());
    enabled->setChecked(false);
    EXPECT_FALSE(options->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(&page, "recordingDirectory")->isEnabled());
    EXPECT_TRUE(enabled->isEnabled());
    AppConfig expected = file.loaded();
    expected.recording.enabled = false;
    // Greying out keeps every option's value; only the enabled flag changes in the write-back.
    EXPECT_EQ(file.writtenBack(page), expected);
    enabled->setChecked(true);
    EXPECT_TRUE(child<QLineEdit>(&page, "recordingDirectory")->isEnabled());

    // A page loaded with recording off starts greyed out.
    qwtest::PageFile off(R"({"version": 1, "recording": {"enabled": false}})");
    RecordingPage offPage(off.loaded());
    EXPECT_FALSE(child<QWidget>(&offPage, "recordingOptions")->isEnabled());
}

}  // namespace
