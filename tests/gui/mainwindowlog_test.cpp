// The window's log view: it shows the newest line as new ones come, also after a long wrapped line and
// when the recording line above it comes and goes, and keeps the place of a user who scrolled up.
#include "tests/gui/windowfixture.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

QPlainTextEdit* logView(QWidget* window)
{
    for (auto* view : window->findChildren<QPlainTextEdit*>())
        if (view->accessibleName() == QStringLiteral("Log")) return view;
    return nullptr;
}

// The text line at a point of the view's viewport: its block and its line within the block.
struct ShownLine {
    QTextBlock block;
    int line = -1;
};
ShownLine lineAt(QPlainTextEdit* view, QPoint point)
{
    const QTextCursor cursor = view->cursorForPosition(point);
    const QTextBlock block = cursor.block();
    return {block, block.layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber()};
}

// Whether the last line of the newest entry is inside the viewport.
bool newestLineShown(QPlainTextEdit* view)
{
    const ShownLine bottom = lineAt(view, QPoint(4, view->viewport()->height() - 2));
    const QTextBlock last = view->document()->lastBlock();
    return bottom.block == last && bottom.line == last.lineCount() - 1;
}

QString topLine(QPlainTextEdit* view)
{
    return lineAt(view, QPoint(4, 2)).block.text();
}

QLabel* recordingLine(QWidget* window)
{
    // The one label whose text can be selected.
    for (auto* label : window->findChildren<QLabel*>())
        if (label->textInteractionFlags() == Qt::TextSelectableByMouse) return label;
    return nullptr;
}

class WindowLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_setup.config.recording.directory = m_setup.dir.file("recordings");
        QDir().mkpath(QString::fromStdString(m_setup.config.recording.directory));
        m_window = m_setup.open();
        m_window->resize(500, 500);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_view = logView(m_window.get());
        ASSERT_TRUE(m_view);
    }

    void logLines(int count, const QString& prefix)
    {
        for (int i = 0; i < count; ++i)
            m_window->log([prefix, i] { return prefix + QString::number(i); });
        QCoreApplication::processEvents();
    }

    qwtest::WindowSetup m_setup;
    std::unique_ptr<kestrelux::gui::MainWindow> m_window;
    QPlainTextEdit* m_view = nullptr;
};

TEST_F(WindowLog, ShowsTheNewestLineAfterALongWrappedLine)
{
    QStringList words;
    for (int i = 0; i < 150; ++i)
        words << QStringLiteral("word%1").arg(i);
    // A line that wraps to a few rows, one taller than the view, and a path without blanks; each in the
    // window as it opens and after the user made it as small as it goes.
    const QString longLines[] = {words.mid(0, 30).join(u' '), words.join(u' '),
                                 QStringLiteral("/srv/recordings/") + QString(600, u'x') +
                                     QStringLiteral(".flac")};
    for (const QString& text : longLines) {
        for (const QSize size : {QSize(500, 500), QSize(440, 400)}) {
            m_window->resize(500, 500);
            logLines(40, QStringLiteral("filler "));
            ASSERT_TRUE(newestLineShown(m_view));
            m_window->log([&text] { return text; });
            QCoreApplication::processEvents();
            ASSERT_GT(m_view->document()->lastBlock().lineCount(), 1) << "the line must wrap";
            m_window->resize(size);
            QCoreApplication::processEvents();
            EXPECT_TRUE(newestLineShown(m_view)) << text.size() << " at " << size.height();

            logLines(3, QStringLiteral("after the long line "));
            EXPECT_TRUE(newestLineShown(m_view))
                << text.size() << " at " << size.height() << ": " << topLine(m_view).toStdString();
            if (size.height() == 400) qwtest::saveScreenshot(*m_window, "log-after-long-line-smallest.png");
        }
    }
}

TEST_F(WindowLog, ShowsTheNewestLineWhenTheRecordingLineComesAndGoes)
{
    logLines(40, QStringLiteral("filler "));
    ASSERT_TRUE(newestLineShown(m_view));

    qwtest::recordButton(m_window.get())->click();
    QLabel* line = recordingLine(m_window.get());
    ASSERT_TRUE(line);
    ASSERT_TRUE(qwtest::processUntil([&] { return line->isVisible(); }))
        << qwtest::logText(m_window.get()).toStdString();
    QCoreApplication::processEvents();
    logLines(1, QStringLiteral("while recording "));
    EXPECT_TRUE(newestLineShown(m_view)) << topLine(m_view).toStdString();
    qwtest::saveScreenshot(*m_window, "log-while-recording.png");

    qwtest::recordButton(m_window.get())->click();
    ASSERT_TRUE(qwtest::processUntil([&] { return !line->isVisible(); }));
    QCoreApplication::processEvents();
    logLines(1, QStringLiteral("after recording "));
    EXPECT_TRUE(newestLineShown(m_view)) << topLine(m_view).toStdString();
}

TEST_F(WindowLog, KeepsTheReadersPlaceUntilTheyScrollBackDown)
{
    logLines(60, QStringLiteral("filler "));
    ASSERT_TRUE(newestLineShown(m_view));

    // The user pages up, as a click above the scroll bar's handle does.
    m_view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCoreApplication::processEvents();
    const QString reading = topLine(m_view);
    ASSERT_FALSE(newestLineShown(m_view));

    logLines(5, QStringLiteral("new while reading "));
    EXPECT_EQ(topLine(m_view), reading);
    EXPECT_FALSE(newestLineShown(m_view));

    // Back at the end, the view follows again.
    m_view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QCoreApplication::processEvents();
    logLines(2, QStringLiteral("new after reading "));
    EXPECT_TRUE(newestLineShown(m_view)) << topLine(m_view).toStdString();
}

}  // namespace
