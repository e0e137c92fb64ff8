#pragma once

#include "tests/app/appapplicationenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace qwtest {

// A widget of the tree by its object name; fails the test when there is none.
template <class T> T* child(const QObject* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no " << name;
    return found;
}

// Answers every question box that opens while it lives, with Yes or No, and keeps the texts asked.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(bool yes) : m_yes(yes)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    QStringList titles;
    QStringList texts;

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        titles.append(box->windowTitle());
        texts.append(box->text());
        const QString wanted = m_yes ? QStringLiteral("Yes") : QStringLiteral("No");
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == wanted) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << wanted.toStdString();
        box->reject();
    }

    bool m_yes;
    QTimer m_timer;
};

}  // namespace qwtest
