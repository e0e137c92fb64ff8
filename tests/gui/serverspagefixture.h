#pragma once

#include "config/appconfig.h"
#include "gui/settings/settingsdialog.h"
#include "tests/app/appapplicationenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qwtest {

// The settings dialog shown offscreen, opened on its Servers page, with lookups of the form's fields
// by object name.
class ServersDialog {
public:
    explicit ServersDialog(const kestrelux::AppConfig& config)
        : dialog(
              std::make_unique<kestrelux::gui::SettingsDialog>(config, QList<kestrelux::gui::DeviceChoice>{}))
    {
        dialog->showPage(QStringLiteral("servers"));
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    template <class T> T* field(const char* name) const
    {
        T* found = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << "no " << name;
        return found;
    }
    QLineEdit* edit(const char* name) const { return field<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return field<QComboBox>(name); }
    QCheckBox* box(const char* name) const { return field<QCheckBox>(name); }
    QListWidget* list() const { return field<QListWidget>("serverList"); }
    QWidget* editor() const { return field<QWidget>("serverEditor"); }
    // Shown on the page as it stands (More options counted as open when it is).
    bool shown(const char* name) const { return field<QWidget>(name)->isVisibleTo(editor()); }

    // Picks an item of a combo box by its data, as a user would.
    void choose(const char* comboName, const QVariant& data) const
    {
        QComboBox* box = combo(comboName);
        const int index = box->findData(data);
        ASSERT_GE(index, 0) << comboName << " has no " << data.toString().toStdString();
        box->setCurrentIndex(index);
    }

    void openMoreOptions() const
    {
        auto* more = field<QAbstractButton>("moreOptions");
        if (!more->isChecked()) more->click();
    }

    std::unique_ptr<kestrelux::gui::SettingsDialog> dialog;
};

inline kestrelux::ServerProfile serverProfile(const std::string& id, const std::string& name,
                                              const std::string& protocol, const std::string& url)
{
    kestrelux::ServerProfile server;
    server.id = id;
    server.name = name;
    server.type = kestrelux::parseServerType(protocol);
    server.url = url;
    return server;
}

// Runs the events until the condition holds; the deadline only bounds a failure.
inline bool processEventsUntil(const std::function<bool()>& condition, int deadlineMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs) return false;
        QTest::qWait(10);
    }
    return true;
}

// Runs once on the next modal window that opens (a question box or a per-server dialog) and then
// leaves it to the callback, which must close it.
class ModalHandler {
public:
    explicit ModalHandler(std::function<void(QWidget*)> handle) : m_handle(std::move(handle))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || m_done) return;
            m_done = true;
            m_timer.stop();
            m_handle(modal);
        });
        m_timer.start();
    }
    bool handled() const { return m_done; }

private:
    std::function<void(QWidget*)> m_handle;
    QTimer m_timer;
    bool m_done = false;
};

// Clicks the button of that text in a question box.
inline void answer(QWidget* modal, const QString& buttonText, QString* askedText = nullptr)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    if (askedText) *askedText = box->text();
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == buttonText) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << buttonText.toStdString();
    box->reject();
}

}  // namespace qwtest
