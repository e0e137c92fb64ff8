// The connection test's result shows its whole text: the label's height follows the wrapped text, for
// the longest failure explanations, in English and German, at the dialog's normal and smallest size.
#include "app/translations.h"
#include "config/appconfig.h"
#include "gui/settings/connectiontest.h"
#include "gui/settings/servereditor.h"
#include "gui/settings/settingsdialog.h"
#include "tests/app/appapplicationenvironment.h"
#include "tests/gui/windowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kestrelux::SinkFailureKind;

// The explanations the test can show, longest first.
QStringList failureTexts()
{
    QStringList texts;
    for (int type = 0; type <= 3; ++type) {
        for (int kind = 1; kind <= 8; ++kind) {
            kestrelux::gui::ConnectionTestPlan plan;
            plan.serverType = type;
            plan.sink.address.scheme = type == 3 ? "rtmp" : "http";
            plan.sink.address.host = "stream.radio-example-provider.com";
            plan.sink.address.port = 8000;
            plan.sink.address.path = "/live-stream-with-a-long-name.mp3";
            plan.sink.streamId = 1;
            kestrelux::gui::ConnectionTestResult result;
            result.kind = static_cast<SinkFailureKind>(kind);
            result.error =
                kestrelux::Message("The server answered: %1", {std::string("HTTP/1.0 401 Unauthorized")});
            texts.append(kestrelux::gui::describeConnectionTest(plan, result).text);
        }
    }
    std::sort(texts.begin(), texts.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    texts.erase(texts.begin() + 4, texts.end());
    return texts;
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

TEST(TestResultLabel, LongestFailureTextsAreShownWholeInEnglishAndGerman)
{
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        // English is the program's own text: there is no translation file to install.
        const bool installed = kestrelux::gui::installTranslations(QString::fromLatin1(language),
                                                                   QStringLiteral(QW_TRANSLATIONS_DIR));
        if (QLatin1String(language) == QLatin1String("de")) {
            ASSERT_TRUE(installed);
        }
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
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(label, nullptr);
        for (const QSize size : {dialog.size(), dialog.minimumSize()}) {
            dialog.resize(size);
            int shot = 0;
            for (const QString& text : failureTexts()) {
                editor->showTestResult(text, QStringLiteral("#c62828"), QString());
                QApplication::processEvents();
                QApplication::processEvents();
                expectWholeText(label, text);
                if (auto* area =
                        qobject_cast<QScrollArea*>(dialog.findChild<QStackedWidget*>()->currentWidget()))
                    area->ensureWidgetVisible(label);
                QApplication::processEvents();
                if (shot++ == 0)
                    qwtest::saveScreenshot(dialog, QStringLiteral("test-result-%1-%2.png")
                                                       .arg(QLatin1String(language))
                                                       .arg(size.width()));
            }
        }
    }
    kestrelux::gui::installTranslations(QStringLiteral("en"), QStringLiteral(QW_TRANSLATIONS_DIR));
}

}  // namespace
