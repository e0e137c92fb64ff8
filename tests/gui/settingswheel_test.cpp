// The mouse wheel over a combo or spin box that the user did not click scrolls the page and leaves the
// value alone, on every settings page and in the per-server dialogs; a box with keyboard focus takes it.
#include "config/appconfig.h"
#include "gui/settings/serversounddialog.h"
#include "gui/settings/servervideodialog.h"
#include "gui/settings/settingsdialog.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/gui/windowfixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using kestrelux::AppConfig;

// The value compared before and after the wheel: a combo's index or a spin box's shown text; the
// loop below passes only these two kinds.
QString valueOf(QWidget* box)
{
    if (auto* combo = qobject_cast<QComboBox*>(box)) return QString::number(combo->currentIndex());
    return qobject_cast<QAbstractSpinBox*>(box)->text();
}

void wheel(QWidget* box, int notches)
{
    // The box's centre in its own coordinates; the same point mapped to the screen is the global
    // position.
    const QPointF at(box->width() / 2.0, box->height() / 2.0);
    // An angle delta of 120 is one notch, so notches -1 turns the wheel one notch down; the pixel
    // delta stays empty so only the angle counts.
    QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the value and the scroll bar can be read as soon as it
    // returns.
    QApplication::sendEvent(box, &event);
}

// Every combo and spin box shown in root: the wheel over it while something else has the focus.
// Returns how many of them scrolled the page they are on.
int expectWheelScrollsPast(QWidget* root, QWidget* focusElsewhere)
{
    int scrolled = 0;
    for (QWidget* box : root->findChildren<QWidget*>()) {
        // Only combos and spin boxes. Hidden ones, such as those on stack pages not shown, are
        // skipped, and so are disabled ones.
        if (!qobject_cast<QComboBox*>(box) && !qobject_cast<QAbstractSpinBox*>(box)) continue;
        if (!box->isVisible() || !box->isEnabled()) continue;
        SCOPED_TRACE(box->objectName().toStdString() + " in " + box->window()->windowTitle().toStdString());
        // A box with the focus takes the wheel, so the focus moves elsewhere before each box.
        focusElsewhere->setFocus();
        QScrollBar* bar = nullptr;
        // The page the wheel should move is the nearest scroll area above the box whose vertical
        // bar is shown; if the page fits, bar stays null.
        for (QWidget* above = box->parentWidget(); above && !bar; above = above->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(above);
                area && area->verticalScrollBar()->isVisible())
                bar = area->verticalScrollBar();
        // Set halfway so the page can move either way: with a maximum of 400 the bar starts at
        // 200, and down, up, down end one notch below that.
        if (bar) bar->setValue(bar->maximum() / 2);
        const int position = bar ? bar->value() : 0;
        const QString before = valueOf(box);
        // Three notches with a net of one down: if the page took the wheel, it ends away from
        // where it started.
        wheel(box, -1);
        wheel(box, 1);
        wheel(box, -1);
        EXPECT_EQ(valueOf(box), before);
        // Qt::StrongFocus takes the focus by tab and click but not by the wheel, as Qt::WheelFocus
        // would.
        EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
        // A box that swallows the wheel keeps its value too, so only a moved bar shows that the
        // page scrolled.
        if (bar && bar->value() != position) ++scrolled;
    }
    return scrolled;
}

TEST(SettingsWheel, UnfocusedBoxesOnEveryPageKeepTheirValuesAndThePageScrolls)
{
    // One server and one schedule block give those lists an entry each, so boxes that belong to an
    // entry can be shown.
    AppConfig config;
    kestrelux::ServerProfile server;
    server.id = "w1";
    server.name = "Wheel";
    server.url = "http://radio.example.com:8000/live.mp3";
    config.servers.push_back(server);
    kestrelux::ScheduleBlock block;
    config.schedule.push_back(block);
    kestrelux::gui::SettingsDialog dialog(config, {{"mic", "Microphone"}, {"out", "Speakers (loopback)"}});
    // At its minimum size the pages are more likely to be taller than what the dialog shows, and
    // so to get a scroll bar.
    dialog.resize(dialog.minimumSize());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* navigation = dialog.findChild<QListWidget*>("settingsNavigation");
    auto* stack = dialog.findChild<QStackedWidget*>();
    ASSERT_NE(navigation, nullptr);
    int scrolled = 0;
    for (int page = 0; page < stack->count(); ++page) {
        navigation->setCurrentRow(page);
        // Lets the page switch and its layout run, so visibility and scroll bars are current when
        // the page is checked.
        QApplication::processEvents();
        // The navigation list takes the focus while the page's boxes get the wheel.
        scrolled += expectWheelScrollsPast(stack->widget(page), navigation);
    }
    // Values left alone would also pass if every box swallowed the wheel; this requires that some
    // page really scrolled.
    EXPECT_GT(scrolled, 0);

    // With the keyboard focus the box takes the wheel.
    auto* bitrate = dialog.findChild<QComboBox*>("bitrateList");
    // bitrateList must be shown before it can take the focus and the wheel, so its page opens
    // first.
    dialog.showPage("servers");
    bitrate->setFocus();
    const int index = bitrate->currentIndex();
    wheel(bitrate, -1);
    EXPECT_NE(bitrate->currentIndex(), index);
}

TEST(SettingsWheel, PerServerDialogsGuardTheirBoxesToo)
{
    kestrelux::gui::ServerSoundDialog sound("Wheel", kestrelux::ProcessingSettings{}, nullptr);
    sound.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sound));
    // The count is not checked here: these dialogs only have to keep their values. The first
    // button found takes the focus.
    expectWheelScrollsPast(&sound, sound.findChild<QAbstractButton*>());

    kestrelux::gui::ServerVideoDialog video("Wheel", kestrelux::VideoSettings{}, 6000, {}, nullptr);
    video.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&video));
    expectWheelScrollsPast(&video, video.findChild<QAbstractButton*>());
}

}  // namespace

namespace {

// Every combo shows its whole current text and every wrapped label its whole text; the dialog stays
// within the screen and its scroll area takes what is taller.
void expectTextsShown(QDialog& dialog, const char* scrollName)
{
    // Lets the dialog that was just shown finish its layout before sizes are measured.
    QApplication::processEvents();
    for (auto* combo : dialog.findChildren<QComboBox*>()) {
        if (!combo->isVisible()) continue;
        // The current text's width in the combo's font; the combo's width also holds its arrow, so
        // this is only a lower bound.
        const int text = combo->fontMetrics().horizontalAdvance(combo->currentText());
        EXPECT_GE(combo->width(), text) << combo->currentText().toStdString();
    }
    for (auto* label : dialog.findChildren<QLabel*>()) {
        // heightForWidth gives the height the wrapped text needs at the label's width; a label
        // lower than that cuts off its last lines.
        if (!label->isVisible() || !label->wordWrap()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
    // availableGeometry leaves out the screen's panels and task bars.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(dialog.height(), screen.height());
    auto* area = dialog.findChild<QScrollArea*>(scrollName);
    ASSERT_NE(area, nullptr);
    // A scroll range is required only when the content's minimum height exceeds the viewport.
    if (area->widget()->minimumSizeHint().height() > area->viewport()->height()) {
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    }
    // No horizontal bar may show: the content must fit the width.
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
}

TEST(PerServerDialogs, OpenAtASizeThatShowsTheirTextsAndScrollWhatIsTaller)
{
    kestrelux::gui::ServerSoundDialog sound("Night Show", kestrelux::ProcessingSettings{}, nullptr);
    sound.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sound));
    expectTextsShown(sound, "soundScroll");
    qwtest::saveScreenshot(sound, QStringLiteral("sound-for-server.png"));
    auto* details = sound.findChild<QToolButton*>();
    ASSERT_NE(details, nullptr);
    details->click();
    // qWait(0) runs pending events, so the dialog can resize to the changed content.
    QTest::qWait(0);
    // The dialog must grow with its content: with a content size hint of 800 it must be taller
    // than 400.
    EXPECT_GT(sound.height(),
              sound.findChild<QScrollArea*>("soundScroll")->widget()->sizeHint().height() / 2);
    expectTextsShown(sound, "soundScroll");
    qwtest::saveScreenshot(sound, QStringLiteral("sound-for-server-details.png"));

    kestrelux::gui::ServerVideoDialog video("Night Show", kestrelux::VideoSettings{}, 6000, {}, nullptr);
    video.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&video));
    expectTextsShown(video, "videoScroll");
    qwtest::saveScreenshot(video, QStringLiteral("video-for-server.png"));
}

}  // namespace
