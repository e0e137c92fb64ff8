/*
 * Edits the weekly schedule as a table with one row per block. The constructor fills rows from
 * config.schedule through addScheduleRow, and writeTo rebuilds config.schedule from the rows in
 * table order. Flags and day ticks are check items. Start time and duration are a QTimeEdit and a
 * QSpinBox placed as cell widgets, so writeTo reads those two through cellWidget and not through
 * items. "Add" appends newBlock and selects it. "Delete" removes the current row.
 */
#include "gui/settings/schedulepage.h"

#include "gui/settings/pageutils.h"
#include "gui/settings/wheelguard.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrelux::gui {

namespace {

constexpr int kDaysInWeek = 7;
// Bit n stands for the day in column kMonday + n, so bits 0 to 4 tick Mo to Fr and leave Sa and Su
// empty.
constexpr int kWeekdaysMask = 0x1f;  // Monday to Friday
constexpr int kMinutesPerHour = 60;
// 20 × 60 = 1200 minutes after midnight, shown as 20:00.
constexpr int kNewBlockStartMinute = 20 * kMinutesPerHour;
constexpr int kNewBlockMinutes = 60;
constexpr int kMinDurationMinutes = 1;
// One whole day. A block may run past midnight, so the duration is not bounded by its start.
constexpr int kMaxDurationMinutes = 1440;
// 23:59, the last minute a QTimeEdit for one day can show.
constexpr int kLastMinuteOfDay = 1439;

// A missing item counts as unticked, so a cell without an item reads as false.
bool ticked(const QTableWidgetItem* item)
{
    return item && item->checkState() == Qt::Checked;
}

}  // namespace

// The table takes ownership of the item once it is passed to setItem.
QTableWidgetItem* checkItem(bool checked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

SchedulePage::SchedulePage(const AppConfig& config, QWidget* parent) : SettingsPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        tr("Quillonwave starts recording and/or streaming when a block begins, and stops what it started when the "
           "block ends. Streaming goes to the checked servers. Something you started yourself is never stopped by "
           "the schedule. A block may run past midnight."),
        this));

    // Starts with no rows; every row comes from addScheduleRow.
    m_table = new QTableWidget(0, kColumnCount, this);
    m_table->setObjectName(QStringLiteral("scheduleTable"));
    m_table->setHorizontalHeaderLabels({tr("On"), tr("Name"), tr("Record"), tr("Stream"), tr("Mo"), tr("Tu"), tr("We"),
                                        tr("Th"), tr("Fr"), tr("Sa"), tr("Su"), tr("Start"), tr("Minutes")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the name column takes the spare width; the other columns fit their contents.
    m_table->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);
    for (const ScheduleBlock& block : config.schedule) addScheduleRow(block);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("Add"), this);
    add->setObjectName(QStringLiteral("scheduleAdd"));
    auto* remove = new QPushButton(tr("Delete"), this);
    remove->setObjectName(QStringLiteral("scheduleDelete"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] {
        addScheduleRow(newBlock());
        // The new row is the last one, and selecting it lets "Delete" remove it at once.
        m_table->selectRow(m_table->rowCount() - 1);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        // currentRow is -1 when no row is current, and then nothing is removed.
        if (row >= 0) m_table->removeRow(row);
    });
}

ScheduleBlock SchedulePage::newBlock()
{
    ScheduleBlock block;
    block.name = tr("New block").toStdString();
    block.enabled = true;
    block.record = true;
    block.stream = false;
    block.days = kWeekdaysMask;
    block.startMinute = kNewBlockStartMinute;
    block.durationMinutes = kNewBlockMinutes;
    return block;
}

void SchedulePage::addScheduleRow(const ScheduleBlock& block)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, kOn, checkItem(block.enabled));
    m_table->setItem(row, kName, new QTableWidgetItem(QString::fromStdString(block.name)));
    m_table->setItem(row, kRecord, checkItem(block.record));
    m_table->setItem(row, kStream, checkItem(block.stream));
    // Days 0x1f tick Mo to Fr. A nonzero bit such as 1 << 3 converts to true for checkItem.
    for (int day = 0; day < kDaysInWeek; ++day) m_table->setItem(row, kMonday + day, checkItem(block.days & (1 << day)));

    // Out-of-range starts are pulled into one day: 1500 becomes 1439 (23:59), and -5 becomes 0
    // (00:00).
    const int startMinute = std::clamp(block.startMinute, 0, kLastMinuteOfDay);
    auto* start = new QTimeEdit(QTime(startMinute / kMinutesPerHour, startMinute % kMinutesPerHour), m_table);
    start->setDisplayFormat(QStringLiteral("HH:mm"));
    m_table->setCellWidget(row, kStart, start);
    auto* minutes = new QSpinBox(m_table);
    minutes->setRange(kMinDurationMinutes, kMaxDurationMinutes);
    // The value is clamped to the spin box's own range: 0 becomes 1, and 2000 becomes 1440.
    minutes->setValue(std::clamp(block.durationMinutes, kMinDurationMinutes, kMaxDurationMinutes));
    m_table->setCellWidget(row, kMinutes, minutes);
    WheelGuard::guardBox(this, start);
    WheelGuard::guardBox(this, minutes);
}

void SchedulePage::writeTo(AppConfig& config) const
{
    // The whole list is replaced, so deleted rows disappear and the blocks follow the table's row
    // order.
    config.schedule.clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        ScheduleBlock block;
        block.enabled = ticked(m_table->item(row, kOn));
        // A row without a name item gets an empty name; other names are stored trimmed.
        block.name = m_table->item(row, kName) ? m_table->item(row, kName)->text().trimmed().toStdString() : "";
        block.record = ticked(m_table->item(row, kRecord));
        block.stream = ticked(m_table->item(row, kStream));
        block.days = 0;
        for (int day = 0; day < kDaysInWeek; ++day)
            if (ticked(m_table->item(row, kMonday + day))) block.days |= 1 << day;
        // Every row comes from addScheduleRow, which sets both cell widgets. For example, 20:30
        // gives 20 × 60 + 30 = 1230.
        const auto* start = qobject_cast<const QTimeEdit*>(m_table->cellWidget(row, kStart));
        block.startMinute = start->time().hour() * kMinutesPerHour + start->time().minute();
        block.durationMinutes = qobject_cast<const QSpinBox*>(m_table->cellWidget(row, kMinutes))->value();
        config.schedule.push_back(std::move(block));
    }
}

}  // namespace kestrelux::gui
