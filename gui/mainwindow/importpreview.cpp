#include "gui/mainwindow/importpreview.h"

#include "gui/mainwindow/mainwindow.h"
#include "gui/settings/pageutils.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kestrelux::gui {

namespace {

// Longer words (a name or a path without a space) lose their middle: a label breaks lines only between
// words, and one long word would make the box wider than the screen.
constexpr qsizetype kLongestWord = 48;
constexpr int kTextChars = 56;
constexpr int kShownLines = 8;

QString withShortWords(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    qsizetype wordStart = 0;
    const auto addWord = [&](qsizetype end) {
        const QStringView word = QStringView(text).sliced(wordStart, end - wordStart);
        if (word.size() <= kLongestWord) {
            shown += word;
        } else {
            const qsizetype half = (kLongestWord - 1) / 2;
            shown += word.first(half);
            shown += u'\u2026';
            shown += word.last(kLongestWord - 1 - half);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isSpace()) continue;
        addWord(i);
        shown += text.at(i);
        wordStart = i + 1;
    }
    addWord(text.size());
    return shown;
}

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent)
{
    QLabel* label = wrappedLabel(withShortWords(text), parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

ImportPreview::ImportPreview(QWidget* parent, const QString& title, const QString& text,
                             const QString& informativeText)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    auto* icon = new QLabel(content);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    // As wide as a message box lets its text be, so that a short list is not squeezed into a column.
    const int textWidth = fontMetrics().averageCharWidth() * kTextChars;
    for (const auto& [shown, name] : {std::pair{text, QStringLiteral("text")},
                                      std::pair{informativeText, QStringLiteral("informativeText")}}) {
        if (shown.isEmpty()) continue;
        QLabel* label = plainLabel(shown, name, content);
        label->setMinimumWidth(textWidth);
        texts->addWidget(label);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    QScrollArea* area = scrollPage(content);
    // Made smaller, the box still shows a few lines of the list.
    area->setMinimumHeight(std::min(content->sizeHint().height(), fontMetrics().lineSpacing() * kShownLines));
    layout->addWidget(area, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* import = buttons->addButton(MainWindow::tr("Import"), QDialogButtonBox::AcceptRole);
    buttons->addButton(MainWindow::tr("Cancel"), QDialogButtonBox::RejectRole);
    import->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resizeToContent(this, area);
}

}  // namespace kestrelux::gui
