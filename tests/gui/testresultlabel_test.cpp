// The connection test's result shows its whole text: the label's height follows the wrapped text, for
// the longest failure explanations, in English and German, at the dialog's normal and smallest size;
// the whole result and the button are in the part of the page that the dialog shows.
#include "app/translations.h"
#include "config/appconfig.h"
#include "gui/settings/connectiontest.h"
#include "gui/settings/servereditor.h"
#include "gui/settings/settingsdialog.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/gui/connectiontesttexts.h"
#include "tests/gui/serverspagefixture.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/closedport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// English is the program's own text: there is no translation file to install.
bool useLanguage(const char* language)
{
    const bool installed = kestrelux::gui::installTranslations(QString::fromLatin1(language),
                                                               QStringLiteral(QW_TRANSLATIONS_DIR));
    return installed || QLatin1String(language) == QLatin1String("en");
}

// The four longest explanations the test can show.
QStringList failureTexts()
{
    return qwtest::connectionTestFailureTexts().mid(0, 4);
}

void expectWholeText(QLabel* label, const QString& text)
{
    SCOPED_TRACE(text.toStdString());
    const int wrapped =
        label->fontMetrics()
            .boundingRect(QRect(0, 0, label->contentsRect().width(), 100000), Qt::TextWordWrap, text)
            .height();
    EXPECT_GE(label->contentsRect().height(), wrapped) << "width " << label->width();
    EXPECT_GE(label->heightForWidth(label->width()), wrapped);
    EXPECT_GE(label->sizeHint().height(), label->fontMetrics().height());
    // Nothing below the label lies over it.
    QWidget* row = label->parentWidget();
    for (QWidget* sibling :
         row->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sibling == row || !sibling->isVisible()) continue;
        EXPECT_FALSE(sibling->geometry().intersects(row->geometry())) << sibling->objectName().toStdString();
    }
}

// The layout settles in a few rounds of posted events and zero timers; a fixed number of rounds does
// not depend on the machine's speed.
void settle()
{
    for (int round = 0; round < 20; ++round)
        QApplication::processEvents();
}

QScrollArea* currentPage(const kestrelux::gui::SettingsDialog& dialog)
{
    return qobject_cast<QScrollArea*>(dialog.findChild<QStackedWidget*>()->currentWidget());
}

// Wholly drawn in the part of the page that the dialog shows: not cut by the viewport nor by a widget
// between it and the page.
void expectInView(QScrollArea* area, QWidget* widget)
{
    const QRect whole(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    QRect drawn = whole & area->viewport()->rect();
    for (QWidget* above = widget->parentWidget(); above && above != area->viewport();
         above = above->parentWidget())
        drawn &= QRect(above->mapTo(area->viewport(), QPoint(0, 0)), above->size());
    EXPECT_EQ(drawn, whole) << widget->objectName().toStdString() << " at " << whole.y() << ".."
                            << whole.bottom() << ", drawn " << drawn.y() << ".." << drawn.bottom()
                            << ", the page shows 0.." << area->viewport()->rect().bottom();
}

TEST(TestResultLabel, LongestFailureTextsAreShownWholeInEnglishAndGerman)
{
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(useLanguage(language));
        kestrelux::AppConfig config;
        kestrelux::ServerProfile server;
        server.id = "t1";
        server.url = "http://radio.example.com:8000/live.mp3";
        config.servers.push_back(server);
        kestrelux::gui::SettingsDialog dialog(config, {});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* editor = dialog.findChild<kestrelux::gui::ServerEditor*>("serverEditor");
        auto* label = dialog.findChild<QLabel*>("testResult");
        auto* button = dialog.findChild<QPushButton*>("testConnection");
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(button, nullptr);
        for (const QSize size : {dialog.size(), dialog.minimumSize()}) {
            dialog.resize(size);
            int shot = 0;
            for (const QString& text : failureTexts()) {
                editor->showTestResult(text, QStringLiteral("#c62828"), QString());
                settle();
                expectWholeText(label, text);
                QScrollArea* area = currentPage(dialog);
                ASSERT_NE(area, nullptr);
                expectInView(area, label);
                expectInView(area, button);
                if (shot++ == 0)
                    qwtest::saveScreenshot(dialog, QStringLiteral("test-result-%1-%2.png")
                                                       .arg(QLatin1String(language))
                                                       .arg(size.width()));
            }
        }
    }
    kestrelux::gui::installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR));
}

// A server whose port refuses connections, tested as a user does: the button scrolled into view and
// clicked, at the normal and the smallest size.
TEST(TestResultLabel, RefusedPortAnswerAndButtonAreInView)
{
    const qwtest::ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(useLanguage(language));
        kestrelux::AppConfig config;
        config.servers.push_back(qwtest::serverProfile(
            "t1", "Studio", "icecast2", "http://127.0.0.1:" + std::to_string(closed.port()) + "/live.mp3"));
        qwtest::ServersDialog d(config);
        auto* button = d.field<QPushButton>("testConnection");
        auto* label = d.field<QLabel>("testResult");
        QTest::keyClicks(d.edit("serverPassword"), QStringLiteral("secret"));
        for (const QSize size : {QSize(860, 660), d.dialog->minimumSize()}) {
            SCOPED_TRACE(size.width());
            d.dialog->resize(size);
            settle();
            QScrollArea* area = currentPage(*d.dialog);
            ASSERT_NE(area, nullptr);
            area->ensureWidgetVisible(button);
            settle();
            button->click();
            ASSERT_TRUE(qwtest::processEventsUntil([&] { return button->isEnabled(); }));
            settle();
            ASSERT_TRUE(label->text().contains(QString::number(closed.port())))
                << label->text().toStdString();
            expectWholeText(label, label->text());
            expectInView(area, label);
            expectInView(area, button);
            qwtest::saveScreenshot(
                *d.dialog,
                QStringLiteral("refused-port-%1-%2.png").arg(QLatin1String(language)).arg(size.width()));
        }
    }
    kestrelux::gui::installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR));
}

}  // namespace
