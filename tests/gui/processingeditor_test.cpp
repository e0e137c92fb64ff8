/*
 * Tests the processing editor, a widget with a preset list, a details panel opened by a tool
 * button, and one spin box or checkable group box per setting, each found by object name through
 * qwtest::child. Each case builds a fresh editor, changes it through setSettings or by setting a
 * child widget directly, then compares editor.settings() with processingPreset values or with what
 * it held before. The tests check labels, ranges and stage order, that a preset fills the fields,
 * that touching any field turns the choice into custom without moving the panel, that choosing or
 * loading custom opens the panel, and that stored values are clamped and rounded.
 */
#include "config/processingpreset.h"
#include "gui/settings/processingeditor.h"
#include "tests/gui/settingsfixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

namespace {

using kestrelux::processingPreset;
using kestrelux::ProcessingSettings;
using kestrelux::gui::ProcessingEditor;

// The combo box named "preset": its item data holds the preset key, such as "loud", and its item
// text the caption shown.
QComboBox* presetList(const ProcessingEditor& editor)
{
    return qwtest::child<QComboBox>(&editor, "preset");
}

// isHidden rather than isVisible, because the editor is never shown, so isVisible would be false
// even with the details open; isHidden only reflects an explicit hide or show.
bool detailsOpen(const ProcessingEditor& editor)
{
    return !qwtest::child<QWidget>(&editor, "details")->isHidden();
}

// The text of the label that the field's form row pairs with it, or empty when the parent's layout
// is not a QFormLayout or the row has no QLabel; the const_cast is only there because
// labelForField takes a non-const pointer.
QString rowLabel(const QWidget* field)
{
    auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
    if (!form) return {};
    auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(field)));
    return label ? label->text() : QString();
}

TEST(ProcessingEditor, ANewEditorShowsNormalWithDetailsClosedAndTheDefaults)
{
    ProcessingEditor editor;
    EXPECT_EQ(presetList(editor)->currentText(), "Normal — right for most stations");
    EXPECT_FALSE(detailsOpen(editor));
    EXPECT_EQ(qwtest::child<QToolButton>(&editor, "detailsButton")->text(), "Show details");
    // A new editor's settings equal a default-constructed ProcessingSettings, so the defaults and
    // the Normal fields agree.
    EXPECT_EQ(editor.settings(), ProcessingSettings{});
    QStringList presets;
    // Each entry joins key and caption as "key=caption", so one comparison checks both, and their
    // order, with custom last.
    for (int i = 0; i < presetList(editor)->count(); ++i)
        presets.append(presetList(editor)->itemData(i).toString() + "=" + presetList(editor)->itemText(i));
    EXPECT_EQ(presets,
              (QStringList{"light=Light — gentle, keeps the dynamics",
                           "normal=Normal — right for most stations", "loud=Loud — dense and punchy",
                           "radio=Radio — full and even, with the multiband compressor", "custom=Custom"}));
}

TEST(ProcessingEditor, ControlsHaveTheirLabelsRangesStepsAndSuffixes)
{
    struct Case {
        const char* key;
        const char* label;
        double low, high, step;
        int decimals;  // -1: a whole-number field
        const char* suffix;
    };
    // Whole-number fields are QSpinBox and the others QDoubleSpinBox; for example levelerTargetDb
    // runs from -30 to -6 in steps of 0.5, shown with one decimal and " dB".
    const Case cases[] = {
        {"highPassHz", "Cutoff:", 20, 300, 1, -1, " Hz"},
        {"levelerTargetDb", "Target level:", -30, -6, 0.5, 1, " dB"},
        {"levelerMaxGainDb", "Maximum boost:", 0, 24, 1, 0, " dB"},
        {"multibandLowMidHz", "Low up to:", 60, 1000, 10, -1, " Hz"},
        {"multibandMidHighHz", "High from:", 1000, 12000, 100, -1, " Hz"},
        {"multibandThresholdLowDb", "Threshold low:", -60, 0, 0.5, 1, " dB"},
        {"multibandThresholdMidDb", "Threshold middle:", -60, 0, 0.5, 1, " dB"},
        {"multibandThresholdHighDb", "Threshold high:", -60, 0, 0.5, 1, " dB"},
        {"multibandRatio", "Ratio:", 1, 20, 0.5, 1, ":1"},
        {"multibandMakeupDb", "Make-up gain:", 0, 24, 0.5, 1, " dB"},
        {"compressorThresholdDb", "Threshold:", -60, 0, 0.5, 1, " dB"},
        {"compressorRatio", "Ratio:", 1, 20, 0.5, 1, ":1"},
        {"compressorAttackMs", "Attack:", 0.1, 200, 1, 1, " ms"},
        {"compressorReleaseMs", "Release:", 10, 2000, 10, 0, " ms"},
        {"compressorMakeupDb", "Make-up gain:", 0, 24, 0.5, 1, " dB"},
        {"limiterCeilingDb", "Ceiling:", -12, 0, 0.1, 1, " dB"},
    };
    ProcessingEditor editor;
    for (const Case& c : cases) {
        // A negative decimals value picks the integer spin box; ASSERT_NE stops the test before a
        // null field is dereferenced.
        if (c.decimals < 0) {
            const auto* spin = qwtest::child<QSpinBox>(&editor, c.key);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->minimum(), c.low) << c.key;
            EXPECT_EQ(spin->maximum(), c.high) << c.key;
            EXPECT_EQ(spin->singleStep(), c.step) << c.key;
            EXPECT_EQ(spin->suffix(), c.suffix) << c.key;
            EXPECT_EQ(rowLabel(spin), c.label) << c.key;
        } else {
            const auto* spin = qwtest::child<QDoubleSpinBox>(&editor, c.key);
            ASSERT_NE(spin, nullptr);
            EXPECT_DOUBLE_EQ(spin->minimum(), c.low) << c.key;
            EXPECT_DOUBLE_EQ(spin->maximum(), c.high) << c.key;
            EXPECT_DOUBLE_EQ(spin->singleStep(), c.step) << c.key;
            EXPECT_EQ(spin->decimals(), c.decimals) << c.key;
            EXPECT_EQ(spin->suffix(), c.suffix) << c.key;
            EXPECT_EQ(rowLabel(spin), c.label) << c.key;
        }
    }
    struct Stage {
        const char* key;
        const char* title;
    };
    QStringList order;
    // Each stage is a checkable group box with its title and a tooltip, found by the key of its
    // enabled flag.
    for (const Stage s : {Stage{"highPassEnabled", "High-pass filter"}, Stage{"levelerEnabled", "Leveler"},
                          Stage{"multibandEnabled", "Multiband compressor"},
                          Stage{"compressorEnabled", "Compressor"}, Stage{"limiterEnabled", "Limiter"}}) {
        const auto* box = qwtest::child<QGroupBox>(&editor, s.key);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), s.title);
        EXPECT_TRUE(box->isCheckable());
        EXPECT_FALSE(box->toolTip().isEmpty()) << s.key;
    }
    // The stages stand in the order they work on the sound.
    for (QGroupBox* box : editor.findChildren<QGroupBox*>())
        order.append(box->title());
    // The titles are compared in the order findChildren returns the group boxes, so this also
    // requires exactly these five boxes and no others.
    EXPECT_EQ(order,
              (QStringList{"High-pass filter", "Leveler", "Multiband compressor", "Compressor", "Limiter"}));
}

TEST(ProcessingEditor, ChoosingAPresetShowsItsValuesAndKeepsTheChoice)
{
    // Normal comes last, so the editor moves from light back to the default preset as well; for
    // light itself the values already match before the selection.
    for (const char* name : {"light", "loud", "radio", "normal"}) {
        ProcessingEditor editor;
        editor.setSettings(processingPreset("light"));  // something else first
        presetList(editor)->setCurrentIndex(presetList(editor)->findData(QString::fromLatin1(name)));
        EXPECT_EQ(editor.settings(), processingPreset(name)) << name;
        EXPECT_EQ(presetList(editor)->currentData().toString(), name);
        // Picking a named preset never opens the details.
        EXPECT_FALSE(detailsOpen(editor)) << name;
    }
    ProcessingEditor editor;
    presetList(editor)->setCurrentIndex(presetList(editor)->findData(QStringLiteral("loud")));
    // Spot checks that the fields themselves, not only settings(), show the loud values: 80 Hz,
    // -16 dB and 12 dB.
    EXPECT_EQ(qwtest::child<QSpinBox>(&editor, "highPassHz")->value(), 80);
    EXPECT_DOUBLE_EQ(qwtest::child<QDoubleSpinBox>(&editor, "levelerTargetDb")->value(), -16);
    EXPECT_DOUBLE_EQ(qwtest::child<QDoubleSpinBox>(&editor, "levelerMaxGainDb")->value(), 12);
}

TEST(ProcessingEditor, TouchingAValueOrAStageMakesItCustomWithoutMovingTheDetails)
{
    // Each touch changes one field or stage switch away from a new editor's value, since the test
    // expects the settings to differ afterwards; for example the high-pass cutoff goes to 90.
    const std::function<void(ProcessingEditor&)> touches[] = {
        [](ProcessingEditor& e) { qwtest::child<QSpinBox>(&e, "highPassHz")->setValue(90); },
        [](ProcessingEditor& e) { qwtest::child<QDoubleSpinBox>(&e, "limiterCeilingDb")->setValue(-2); },
        [](ProcessingEditor& e) { qwtest::child<QSpinBox>(&e, "multibandMidHighHz")->setValue(4000); },
        [](ProcessingEditor& e) { qwtest::child<QGroupBox>(&e, "multibandEnabled")->setChecked(true); },
        [](ProcessingEditor& e) { qwtest::child<QGroupBox>(&e, "limiterEnabled")->setChecked(false); },
    };
    // Every touch runs once with the details closed and once open, and the panel must stay as it
    // was.
    for (const bool open : {false, true}) {
        for (const auto& touch : touches) {
            ProcessingEditor editor;
            // Checking the details button is what opens the panel, as the custom test below
            // confirms through its text and arrow.
            qwtest::child<QToolButton>(&editor, "detailsButton")->setChecked(open);
            const ProcessingSettings before = editor.settings();
            touch(editor);
            EXPECT_EQ(presetList(editor)->currentData().toString(), "custom");
            EXPECT_EQ(detailsOpen(editor), open);
            ProcessingSettings after = editor.settings();
            EXPECT_EQ(after.preset, "custom");
            EXPECT_NE(after, before);
        }
    }
}

TEST(ProcessingEditor, ChoosingCustomOpensTheDetailsAndKeepsTheValues)
{
    ProcessingEditor editor;
    editor.setSettings(processingPreset("radio"));
    // Custom keeps the radio values in the fields; only the preset name in the settings changes.
    presetList(editor)->setCurrentIndex(presetList(editor)->findData(QStringLiteral("custom")));
    EXPECT_TRUE(detailsOpen(editor));
    auto* button = qwtest::child<QToolButton>(&editor, "detailsButton");
    EXPECT_EQ(button->text(), "Hide details");
    // The arrow points down while the details are open and right while they are closed.
    EXPECT_EQ(button->arrowType(), Qt::DownArrow);
    ProcessingSettings expected = processingPreset("radio");
    expected.preset = "custom";
    EXPECT_EQ(editor.settings(), expected);
    button->setChecked(false);
    EXPECT_FALSE(detailsOpen(editor));
    EXPECT_EQ(button->text(), "Show details");
    EXPECT_EQ(button->arrowType(), Qt::RightArrow);
}

TEST(ProcessingEditor, LoadingSelectsTheStoredPresetAndShowsTheStoredValues)
{
    ProcessingSettings custom = processingPreset("normal");
    custom.preset = "custom";
    ProcessingSettings capital = processingPreset("loud");
    // The stored name differs only in case, and the test expects it to be treated as unknown, so
    // the match is case-sensitive.
    capital.preset = "Loud";
    ProcessingSettings loudOwn = processingPreset("loud");
    // Values that differ from the loud preset while the name stays "loud" still select loud and
    // keep the stored values.
    loudOwn.highPassHz = 123;
    loudOwn.compressorEnabled = false;

    struct Case {
        const char* what;
        ProcessingSettings load;
        bool detailsBefore;
        const char* selected;
        bool detailsAfter;
    };
    const Case cases[] = {
        {"custom opens the details", custom, false, "custom", true},
        {"normal leaves them open", processingPreset("normal"), true, "normal", true},
        {"an unknown name is custom without opening", capital, false, "custom", false},
        {"stored values under a preset name", loudOwn, false, "loud", false},
    };
    for (const Case& c : cases) {
        ProcessingEditor editor;
        qwtest::child<QToolButton>(&editor, "detailsButton")->setChecked(c.detailsBefore);
        editor.setSettings(c.load);
        EXPECT_EQ(presetList(editor)->currentData().toString(), c.selected) << c.what;
        EXPECT_EQ(detailsOpen(editor), c.detailsAfter) << c.what;
        // Settings read back carry the selected key, so "Loud" comes back as "custom" while every
        // value is kept.
        ProcessingSettings expected = c.load;
        expected.preset = c.selected;
        EXPECT_EQ(editor.settings(), expected) << c.what;
    }
}

TEST(ProcessingEditor, StoredValuesComeBackClampedAndRoundedToTheirFields)
{
    // Each stored value lies outside its field's range or is finer than its decimals: 10 Hz rises
    // to the 20 Hz minimum, -20 dB rises to -12, 123.4 ms drops to 123 with no decimals, 20000 Hz
    // falls to 12000, -12.34 dB rounds to -12.3, and 0.01 ms rises to 0.1.
    ProcessingSettings stored;
    stored.highPassHz = 10;
    stored.limiterCeilingDb = -20.0f;
    stored.compressorReleaseMs = 123.4f;
    stored.multibandMidHighHz = 20000;
    stored.levelerTargetDb = -12.34f;
    stored.compressorAttackMs = 0.01f;
    ProcessingEditor editor;
    editor.setSettings(stored);
    const ProcessingSettings shown = editor.settings();
    EXPECT_EQ(shown.highPassHz, 20);
    EXPECT_FLOAT_EQ(shown.limiterCeilingDb, -12.0f);
    EXPECT_FLOAT_EQ(shown.compressorReleaseMs, 123.0f);
    EXPECT_EQ(shown.multibandMidHighHz, 12000);
    EXPECT_FLOAT_EQ(shown.levelerTargetDb, -12.3f);
    EXPECT_FLOAT_EQ(shown.compressorAttackMs, 0.1f);
    EXPECT_EQ(shown.preset, "normal");  // loading never counts as touching
}

}  // namespace
