/*
 * Checks the bitrate chooser. Its list holds nine rates with notes plus a Custom entry, which
 * shows a spin box limited to 8 to 320 kbit/s. setValue picks an entry, the custom field or the
 * nearest allowed rate. setAllowedRates cuts the list down to the given rates and drops Custom.
 * valueChanged comes only from the user's own changes to the list or the field.
 */
#include "gui/settings/bitratebox.h"
#include "tests/gui/settingsfixture.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>

namespace {

using kestrelux::gui::BitrateBox;

// Rate restrictions for AAC in stereo and in mono. Each holds six rates, which is why a restricted
// list has six entries.
const QList<int> kStereoAac = {96, 128, 160, 192, 256, 320};
const QList<int> kMonoAac = {48, 64, 96, 128, 160, 192};

// Texts of the list's entries, in order.
QStringList entries(const BitrateBox& box)
{
    const auto* list = qwtest::child<QComboBox>(&box, "bitrateList");
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->itemText(i));
    return texts;
}

TEST(BitrateBox, ListsTheNineRatesWithTheirWordsThenCustomAndStartsAt128)
{
    BitrateBox box;
    EXPECT_EQ(entries(box),
              (QStringList{"32 kbit/s — speech, very low bandwidth", "48 kbit/s",
                           "64 kbit/s — speech, mobile listeners", "96 kbit/s",
                           "128 kbit/s — standard for music", "160 kbit/s", "192 kbit/s — good quality",
                           "256 kbit/s", "320 kbit/s — highest quality", "Custom..."}));
    EXPECT_EQ(qwtest::child<QComboBox>(&box, "bitrateList")->currentText(),
              "128 kbit/s — standard for music");
    EXPECT_EQ(box.value(), 128);
    const auto* custom = qwtest::child<QSpinBox>(&box, "bitrateCustom");
    EXPECT_TRUE(custom->isHidden());
    EXPECT_EQ(custom->minimum(), 8);
    EXPECT_EQ(custom->maximum(), 320);
    EXPECT_EQ(custom->suffix(), " kbit/s");
}

TEST(BitrateBox, SetValueShowsAnEntryTheCustomFieldOrTheNearestAllowedRate)
{
    struct Case {
        QList<int> allowed;
        int set;
        int value;
        bool customShown;
        const char* current;
    };
    // An empty allowed list means no restriction. A listed rate selects its entry and an unlisted
    // one shows Custom. A rate outside 8 to 320 is clamped and still shown as Custom, so 400
    // becomes 320 in the field. With a restriction, the nearest allowed rate is taken: 64 is 32
    // from 96 among the stereo rates, and 56 ties between 48 and 64 in mono.
    const Case cases[] = {
        {{}, 192, 192, false, "192 kbit/s — good quality"},
        {{}, 100, 100, true, "Custom..."},
        {{}, 400, 320, true, "Custom..."},
        {{}, 3, 8, true, "Custom..."},
        {kStereoAac, 112, 128, false, "128 kbit/s — standard for music"},  // a tie: the larger wins
        {kStereoAac, 64, 96, false, "96 kbit/s"},
        {kStereoAac, 1000, 320, false, "320 kbit/s — highest quality"},
        {kMonoAac, 320, 192, false, "192 kbit/s — good quality"},
        {kMonoAac, 56, 64, false, "64 kbit/s — speech, mobile listeners"},
    };
    for (const Case& c : cases) {
        BitrateBox box;
        box.setAllowedRates(c.allowed);
        box.setValue(c.set);
        EXPECT_EQ(box.value(), c.value) << c.set;
        EXPECT_EQ(!qwtest::child<QSpinBox>(&box, "bitrateCustom")->isHidden(), c.customShown) << c.set;
        EXPECT_EQ(qwtest::child<QComboBox>(&box, "bitrateList")->currentText(), c.current) << c.set;
    }
}

TEST(BitrateBox, ARestrictedListHoldsOnlyTheAllowedRatesAndMovesTheShownRate)
{
    struct Case {
        int shown;
        QList<int> allowed;
        int after;
        qsizetype entries;
    };
    // A restriction set after the value moves it to the nearest allowed rate, as 100 goes to 96
    // among the stereo rates, and leaves Custom out. An empty list keeps all ten entries.
    for (const Case& c : {Case{192, kStereoAac, 192, 6}, Case{320, kMonoAac, 192, 6},
                          Case{100, kStereoAac, 96, 6}, Case{32, {}, 32, 10}}) {
        BitrateBox box;
        box.setValue(c.shown);
        box.setAllowedRates(c.allowed);
        EXPECT_EQ(box.value(), c.after) << c.shown;
        EXPECT_EQ(entries(box).size(), c.entries) << c.shown;
        EXPECT_EQ(entries(box).contains("Custom..."), c.allowed.isEmpty()) << c.shown;
    }
    // Lifting the restriction brings "Custom..." back and keeps the rate.
    BitrateBox box;
    box.setAllowedRates(kMonoAac);
    box.setValue(48);
    box.setAllowedRates({});
    EXPECT_EQ(entries(box).size(), 10);
    EXPECT_EQ(box.value(), 48);
}

TEST(BitrateBox, TheSameAllowedListAgainTouchesNothing)
{
    BitrateBox box;
    box.setAllowedRates(kStereoAac);
    auto* custom = qwtest::child<QSpinBox>(&box, "bitrateCustom");
    // Signals are blocked so the box never learns of 50 and keeps 128 as its value.
    custom->blockSignals(true);
    custom->setValue(50);  // a refill would put the shown rate back into the field
    custom->blockSignals(false);
    box.setAllowedRates(kStereoAac);
    EXPECT_EQ(custom->value(), 50);
    EXPECT_EQ(box.value(), 128);
}

TEST(BitrateBox, OnlyTheUserEmits)
{
    BitrateBox box;
    QSignalSpy spy(&box, &BitrateBox::valueChanged);
    box.setValue(100);
    box.setValue(64);
    box.setAllowedRates(kMonoAac);
    box.setValue(320);
    box.setAllowedRates({});
    EXPECT_EQ(spy.count(), 0);

    auto* list = qwtest::child<QComboBox>(&box, "bitrateList");
    auto* custom = qwtest::child<QSpinBox>(&box, "bitrateCustom");
    // A user's choice emits once and copies the rate into the still hidden field.
    list->setCurrentIndex(list->findData(256));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 256);
    EXPECT_TRUE(custom->isHidden());
    EXPECT_EQ(custom->value(), 256);

    // The Custom entry carries -1 as its data. Choosing it emits the current rate again and shows
    // the field.
    list->setCurrentIndex(list->findData(-1));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 256);
    EXPECT_FALSE(custom->isHidden());

    custom->setValue(111);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), 111);
    EXPECT_EQ(box.value(), 111);
}

}  // namespace
