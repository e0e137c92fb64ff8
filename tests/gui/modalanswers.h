#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace qwtest {

// Answers the modal dialogs that open while it lives, one step per dialog in the order they open, all
// but progress dialogs. A dialog that comes back to the top after a nested one has closed counts as
// opening again.
class ModalAnswers {
public:
    using Step = std::function<void(QWidget* dialog)>;

    explicit ModalAnswers(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // Steps used so far.
    size_t answered() const { return m_next; }
    bool done() const { return m_next == m_steps.size(); }

    // Titles of the progress dialogs seen; they are not answered.
    QStringList progressTitles;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || !modal->isVisible()) return;
        m_last = modal;
        // Progress closes by itself, often before a step could see it: it is only noted.
        if (qobject_cast<QProgressDialog*>(modal)) {
            progressTitles << modal->windowTitle();
            return;
        }
        if (m_next >= m_steps.size()) {
            ADD_FAILURE() << "unexpected dialog: " << modal->windowTitle().toStdString();
            // Closing it keeps the test from waiting forever.
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        m_steps[m_next++](modal);
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// The message box's text and informative text, one after the other; of a question dialog of the
// program's own, its labels of those names.
inline QString boxText(QWidget* dialog)
{
    QString text, informative;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        text = box->text();
        informative = box->informativeText();
    } else {
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("text"))) text = label->text();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("informativeText")))
            informative = label->text();
    }
    return text + (informative.isEmpty() ? QString() : u'\n' + informative);
}

// Clicks the dialog's button with that caption, after the current event has been handled.
inline void clickLater(QWidget* dialog, const QString& caption)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text().remove(u'&') == caption) {
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString() << " in " << dialog->windowTitle().toStdString();
    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
}

// A step that records the box's title and text and then presses one of its buttons.
inline ModalAnswers::Step recordAndClick(QString& title, QString& text, const QString& caption)
{
    return [&title, &text, caption](QWidget* dialog) {
        title = dialog->windowTitle();
        text = boxText(dialog);
        clickLater(dialog, caption);
    };
}

}  // namespace qwtest
