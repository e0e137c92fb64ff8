/*
 * Combines a combo box of fixed rates with a spin box for any whole rate from 8 to 320 kbit/s. The
 * spin box always holds the shown rate, even while it is hidden, so choosing "Custom..." starts
 * from the last rate shown. value() reads the selected entry's data unless that entry is the
 * custom marker or nothing is selected. setValue and setAllowedRates change both widgets with
 * signals blocked, so only a user's pick in onEntryPicked or a typed number emits valueChanged.
 */
#include "gui/settings/bitratebox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cstdlib>

namespace kestrelux::gui {

namespace {

// Item data of the "Custom..." entry; no rate in kRates is negative, so it cannot clash with a
// real rate.
constexpr int kCustomData = -1;
constexpr int kMinKbps = 8;
constexpr int kMaxKbps = 320;
constexpr int kStartKbps = 128;

struct Rate {
    int kbps;
    const char* word;  // null: the rate alone
};

// The rates in the order the list shows them; fillRates translates the marked words with tr(word)
// when it fills the list.
constexpr Rate kRates[] = {
    {32, QT_TRANSLATE_NOOP("kestrelux::gui::BitrateBox", "speech, very low bandwidth")},
    {48, nullptr},
    {64, QT_TRANSLATE_NOOP("kestrelux::gui::BitrateBox", "speech, mobile listeners")},
    {96, nullptr},
    {128, QT_TRANSLATE_NOOP("kestrelux::gui::BitrateBox", "standard for music")},
    {160, nullptr},
    {192, QT_TRANSLATE_NOOP("kestrelux::gui::BitrateBox", "good quality")},
    {256, nullptr},
    {320, QT_TRANSLATE_NOOP("kestrelux::gui::BitrateBox", "highest quality")},
};

// Between two equally near rates the larger wins.
int nearestAllowed(const QList<int>& allowed, int kbps)
{
    // Callers pass a non-empty list; front() on an empty list is not allowed.
    int best = allowed.front();
    for (const int rate : allowed) {
        const int distance = std::abs(rate - kbps);
        const int bestDistance = std::abs(best - kbps);
        // Example: allowed 96 and 128, kbps 112: both are 16 away, so 128 wins.
        if (distance < bestDistance || (distance == bestDistance && rate > best)) best = rate;
    }
    return best;
}

}  // namespace

BitrateBox::BitrateBox(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_rates = new QComboBox(this);
    m_rates->setObjectName(QStringLiteral("bitrateList"));
    m_rates->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_rates->setMinimumContentsLength(10);
    m_custom = new QSpinBox(this);
    m_custom->setObjectName(QStringLiteral("bitrateCustom"));
    m_custom->setRange(kMinKbps, kMaxKbps);
    m_custom->setSuffix(tr(" kbit/s"));
    m_custom->hide();
    layout->addWidget(m_rates, 1);
    layout->addWidget(m_custom, 0);

    fillRates();
    // Runs before the connects and with signals blocked, so construction emits nothing.
    setValue(kStartKbps);

    connect(m_rates, &QComboBox::currentIndexChanged, this, &BitrateBox::onEntryPicked);
    connect(m_custom, &QSpinBox::valueChanged, this, &BitrateBox::valueChanged);
}

int BitrateBox::value() const
{
    const int data = m_rates->currentData().toInt();
    // The index is below 0 when an allowed rate has no entry in kRates: then neither that rate nor
    // "Custom..." is in the list, and the spin box holds the rate.
    return data == kCustomData || m_rates->currentIndex() < 0 ? m_custom->value() : data;
}

void BitrateBox::setValue(int kbps)
{
    const QSignalBlocker blockList(m_rates);
    const QSignalBlocker blockCustom(m_custom);
    // Example: allowed 192 and 256: a request for 200 becomes 192.
    if (!m_allowed.isEmpty() && !m_allowed.contains(kbps)) kbps = nearestAllowed(m_allowed, kbps);
    m_custom->setValue(kbps);
    const int entry = m_rates->findData(kbps);
    if (entry >= 0) {
        m_rates->setCurrentIndex(entry);
        m_custom->hide();
    } else {
        m_rates->setCurrentIndex(m_rates->findData(kCustomData));
        m_custom->show();
    }
}

void BitrateBox::setAllowedRates(const QList<int>& rates)
{
    if (rates == m_allowed) return;
    // Read before fillRates clears the list, which would lose the selection.
    const int shown = value();
    m_allowed = rates;
    fillRates();
    setValue(shown);
}

void BitrateBox::fillRates()
{
    // Without the blocker, clearing and adding the first item would change the current index and
    // call onEntryPicked.
    const QSignalBlocker block(m_rates);
    m_rates->clear();
    for (const Rate& rate : kRates) {
        if (!m_allowed.isEmpty() && !m_allowed.contains(rate.kbps)) continue;
        const QString text = rate.word ? tr("%1 kbit/s — %2").arg(QString::number(rate.kbps), tr(rate.word))
                                       : tr("%1 kbit/s").arg(rate.kbps);
        m_rates->addItem(text, rate.kbps);
    }
    // Only an unrestricted list offers "Custom...".
    if (m_allowed.isEmpty()) m_rates->addItem(tr("Custom..."), kCustomData);
}

void BitrateBox::onEntryPicked(int index)
{
    const int data = m_rates->itemData(index).toInt();
    const bool custom = data == kCustomData;
    m_custom->setVisible(custom);
    if (custom) {
        m_custom->setFocus();
    } else {
        // Blocked so the spin box's own valueChanged does not emit a second time next to the emit
        // below.
        const QSignalBlocker block(m_custom);
        m_custom->setValue(data);
    }
    // Choosing "Custom..." emits the spin box's kept value at once.
    emit valueChanged(value());
}

}  // namespace kestrelux::gui
