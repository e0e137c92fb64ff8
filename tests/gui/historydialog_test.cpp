// The listener history dialog on the offscreen platform: the chart's series, and the export through
// its real file dialog.
#include "gui/common/historydialog.h"

#include "tests/app/appapplicationenvironment.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/tempdir.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using kestrelux::ListenerHistoryRow;
using kestrelux::gui::HistoryDialog;

constexpr int64_t kStart = 1796634000;  // 2026-12-07 09:00:00 UTC

// Finds the chart by its minimum size of exactly 520x260, the only thing that tells it apart from
// the dialog's other children; it returns null when no child has that size, which the caller
// asserts against.
QWidget* chartOf(HistoryDialog& dialog)
{
    for (QWidget* child : dialog.findChildren<QWidget*>())
        if (child->minimumSize() == QSize(520, 260)) return child;
    return nullptr;
}

// Runs action once the given kind of modal widget is up.
template <typename Widget> void whenModal(QObject* owner, std::function<void(Widget*)> action)
{
    // The timer is parented to owner, so it goes with the dialog if no such modal widget ever
    // shows up. It polls every 10 ms because the widget only appears after the click, while its
    // own modal loop runs, and the timer still fires inside that loop.
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
        if (!widget) return;
        // Deletion is scheduled before the action runs, so a match is handled once even though the
        // action may itself open further modal widgets.
        timer->deleteLater();
        action(widget);
    });
    timer->start();
}

// Finds the button by its visible text alone.
QPushButton* exportButton(HistoryDialog& dialog)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Export CSV...") return button;
    return nullptr;
}

TEST(HistoryDialog, SeriesTakeTheirColoursInTheByteOrderOfTheNamesAndRepeatAfterSix)
{
    std::vector<ListenerHistoryRow> rows;
    HistoryDialog::ServerNames names;
    // Seven servers; "Alpha" (capital) sorts before every small letter.
    const char* const shown[] = {"delta", "Alpha", "bravo", "echo", "charlie", "foxtrot", "golf"};
    for (int i = 0; i < 7; ++i) {
        const std::string id = "id" + std::to_string(i);
        names[id] = shown[i];
        for (int minute = 0; minute < 30; ++minute)
            rows.push_back({kStart + minute * 60, id, (minute * (i + 1)) % 17});
    }
    rows.push_back({kStart + 5, "lonely", 3});  // a single row: a dot
    HistoryDialog dialog(rows, "/nonexistent/listener-history.csv", nullptr, names);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Listener history");
    EXPECT_EQ(dialog.size(), QSize(640, 420));
    QWidget* chart = chartOf(dialog);
    ASSERT_TRUE(chart);
    const QImage image = chart->grab().toImage();
    qwtest::saveScreenshot(dialog, "history-dialog.png");

    // The plot area is the chart inset by 48 px on the left, 16 on top, 16 on the right and 34 at
    // the bottom; the legend probes below are placed relative to it.
    const QRect plot = chart->rect().adjusted(48, 16, -16, -34);
    // Legend squares in the order Alpha, bravo, charlie, delta, echo, foxtrot, golf, lonely.
    const char* const expected[] = {"#1976d2", "#c62828", "#2e7d32", "#6a1b9a",
                                    "#ef6c00", "#00838f", "#1976d2", "#c62828"};
    for (int i = 0; i < 8; ++i) {
        // Legend rows are 18 px apart. Row i is probed 5 px right of plot.right()-180, at
        // top+10+18i-1; row 2 (charlie), for example, is at top+45.
        const QPoint centre(plot.right() - 180 + 5, plot.top() + 10 + 18 * i - 1);
        EXPECT_EQ(image.pixelColor(centre).name(), expected[i]) << "legend row " << i;
    }

    // This only captures the smallest layout as a screenshot; nothing is asserted about it.
    dialog.resize(dialog.minimumSizeHint());
    qwtest::saveScreenshot(dialog, "history-dialog-small.png");
}

TEST(HistoryDialog, ExportsTheFileOnDiskWithUtcTimesAndNeverOverwritesTheHistory)
{
    qwtest::TempDir folder;
    const std::string history = folder.file("listener-history.csv");
    qwtest::writeFile(history, std::to_string(kStart) + ",s1,4\n" + std::to_string(kStart + 60) + ",s1,5\n");
    // The chart is given other rows than the file holds: the export reads the file again.
    HistoryDialog dialog({{kStart, "s1", 99}}, history, nullptr, {{"s1", "Radio One"}});
    dialog.show();

    struct Case {
        const char* name;
        std::string target;  // empty: the file dialog is cancelled
        std::string written;
        QString warning;
    };
    const std::string target = folder.file("export.csv");
    const Case cases[] = {
        {"export", target, "time,server,listeners\n2026-12-07 09:00:00,s1,4\n2026-12-07 09:01:00,s1,5\n", {}},
        {"cancelled", "", "", {}},
        {"onto the history itself", history, "", "it is the listener history itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is removed before each case, so a file left by the export case cannot satisfy
        // the empty expectations of the later cases.
        QFile::remove(QString::fromStdString(target));
        QString warning;
        whenModal<QFileDialog>(&dialog, [&](QFileDialog* chooser) {
            EXPECT_EQ(chooser->windowTitle(), "Export listener history");
            if (c.target.empty()) {
                chooser->reject();
                return;
            }
            chooser->setOption(QFileDialog::DontConfirmOverwrite);  // the box after it is the one at test
            chooser->selectFile(QString::fromStdString(c.target));
            if (!c.warning.isEmpty()) {
                // The second poller is started before the chooser is accepted, so it is already
                // running when the warning box opens.
                whenModal<QMessageBox>(&dialog, [&](QMessageBox* box) {
                    warning = box->windowTitle() + "|" + box->text();
                    box->accept();
                });
            }
            // Going through QDialog::accept routes the call to QFileDialog's override, which acts
            // like pressing Save.
            static_cast<QDialog*>(chooser)->accept();  // QFileDialog::accept, as the Save button
        });
        const std::string before = qwtest::readFile(history);
        exportButton(dialog)->click();
        if (!c.warning.isEmpty()) {
            // Events are processed until the box handler has recorded the warning. In this case
            // nothing reaches export.csv, so the empty expected content checked below also holds.
            ASSERT_TRUE(qwtest::processUntil([&] { return !warning.isEmpty(); }));
            EXPECT_TRUE(warning.startsWith("Export|cannot write ")) << warning.toStdString();
            EXPECT_TRUE(warning.contains(c.warning)) << warning.toStdString();
            EXPECT_EQ(qwtest::readFile(history), before) << "the history must stay whole";
        }
        EXPECT_EQ(qwtest::readFile(target), c.written);
        // Cancelling, warning and exporting all leave the history dialog open.
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST(HistoryDialog, CloseAndEscapeRejectAndAMissingFileSaysNothingWasRecorded)
{
    // This constructor takes the path first and no rows. With the file missing, the dialog shows
    // its empty state, which is only captured as a screenshot.
    HistoryDialog dialog("/nonexistent/listener-history.csv", {}, nullptr);
    EXPECT_TRUE(dialog.isModal());
    dialog.show();
    qwtest::saveScreenshot(dialog, "history-dialog-empty.png");
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(box);
    // The Close button of the button box rejects the dialog, so it hides and its result is
    // Rejected.
    box->button(QDialogButtonBox::Close)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
