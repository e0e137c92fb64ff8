#include "gui/settings/schedulepage.h"
#include "tests/gui/pagefixture.h"
#include "tests/gui/settingsfixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

namespace {

using kestrelux::AppConfig;
using kestrelux::ScheduleBlock;
using kestrelux::gui::SchedulePage;
using qwtest::child;

const char* const kStoredSchedule = R"({"version": 1, "schedule": [
    {"name": "Morning show", "enabled": true, "record": true, "stream": true, "days": 1,
     "startMinute": 360, "durationMinutes": 180},
    {"name": "Sunday late", "enabled": false, "record": false, "stream": true, "days": 64,
     "startMinute": 1439, "durationMinutes": 1440},
    {"name": "Weekend", "enabled": true, "record": true, "stream": false, "days": 96,
     "startMinute": 0, "durationMinutes": 1}]})";

QTableWidget* table(const SchedulePage& page)
{
    return child<QTableWidget>(&page, "scheduleTable");
}

QTimeEdit* startEdit(const SchedulePage& page, int row)
{
    return qobject_cast<QTimeEdit*>(table(page)->cellWidget(row, SchedulePage::kStart));
}

QSpinBox* minutesBox(const SchedulePage& page, int row)
{
    return qobject_cast<QSpinBox*>(table(page)->cellWidget(row, SchedulePage::kMinutes));
}

void tick(const SchedulePage& page, int row, int column, bool on)
{
    table(page)->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

TEST(SchedulePage, ThirteenColumnsWithMondayAsTheFirstDayBit)
{
    qwtest::PageFile file(kStoredSchedule);
    SchedulePage page(file.loaded());
    QTableWidget* t = table(page);
    ASSERT_EQ(t->columnCount(), 13);
    QStringList headers;
    for (int c = 0; c < t->columnCount(); ++c) headers.append(t->horizontalHeaderItem(c)->text());
    EXPECT_EQ(headers, (QStringList{"On", "Name", "Record", "Stream", "Mo", "Tu", "We", "Th", "Fr", "Sa", "Su", "Start",
                                    "Minutes"}));
    EXPECT_FALSE(t->verticalHeader()->isVisibleTo(&page));
    EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(SchedulePage::kName), QHeaderView::Stretch);
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(SchedulePage::kStart), QHeaderView::ResizeToContents);

    ASSERT_EQ(t->rowCount(), 3);
    struct Row {
        QString name;
        bool on, record, stream;
        QString days;  // Monday first
        QString start;
        int minutes;
    };
    const Row rows[] = {
        {"Morning show", true, true, true, "1000000", "06:00", 180},
        {"Sunday late", false, false, true, "0000001", "23:59", 1440},
        {"Weekend", true, true, false, "0000011", "00:00", 1},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(t->item(r, SchedulePage::kName)->text(), rows[r].name);
        EXPECT_EQ(t->item(r, SchedulePage::kOn)->checkState() == Qt::Checked, rows[r].on);
        EXPECT_EQ(t->item(r, SchedulePage::kRecord)->checkState() == Qt::Checked, rows[r].record);
        EXPECT_EQ(t->item(r, SchedulePage::kStream)->checkState() == Qt::Checked, rows[r].stream);
        QString days;
        for (int d = 0; d < 7; ++d)
            days += t->item(r, SchedulePage::kMonday + d)->checkState() == Qt::Checked ? '1' : '0';
        EXPECT_EQ(days, rows[r].days);
        EXPECT_EQ(startEdit(page, r)->displayFormat(), "HH:mm");
        EXPECT_EQ(startEdit(page, r)->text(), rows[r].start);
        EXPECT_EQ(minutesBox(page, r)->value(), rows[r].minutes);
        EXPECT_EQ(minutesBox(page, r)->minimum(), 1);
        EXPECT_EQ(minutesBox(page, r)->maximum(), 1440);
        for (int c : {0, 2, 3, 4, 10})
            EXPECT_EQ(t->item(r, c)->flags(), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) << c;
    }
    EXPECT_EQ(file.writtenBack(page), file.loaded());
}

TEST(SchedulePage, EditedCellsWriteBackTheirFields)
{
    qwtest::PageFile file(kStoredSchedule);
    SchedulePage page(file.loaded());
    table(page)->item(0, SchedulePage::kName)->setText("  Breakfast \t");
    tick(page, 0, SchedulePage::kMonday, false);  // no day at all
    tick(page, 0, SchedulePage::kStream, false);
    tick(page, 1, SchedulePage::kOn, true);
    tick(page, 1, SchedulePage::kRecord, true);
    tick(page, 1, SchedulePage::kMonday + 2, true);  // Wednesday
    startEdit(page, 1)->setTime(QTime(7, 45));
    minutesBox(page, 2)->setValue(90);
    tick(page, 2, SchedulePage::kMonday + 6, true);  // Sunday

    AppConfig expected = file.loaded();
    expected.schedule[0].name = "Breakfast";
    expected.schedule[0].days = 0;
    expected.schedule[0].stream = false;
    expected.schedule[1].enabled = true;
    expected.schedule[1].record = true;
    expected.schedule[1].days = 64 | 4;
    expected.schedule[1].startMinute = 7 * 60 + 45;
    expected.schedule[2].durationMinutes = 90;
    expected.schedule[2].days = 96 | 64;
    EXPECT_EQ(file.writtenBack(page).schedule, expected.schedule);
}

TEST(SchedulePage, AddAppendsTheNewBlockAndDeleteRemovesTheCurrentRow)
{
    qwtest::PageFile file(R"({"version": 1})");
    SchedulePage page(file.loaded());
    auto* add = child<QPushButton>(&page, "scheduleAdd");
    auto* remove = child<QPushButton>(&page, "scheduleDelete");
    remove->click();  // an empty table: nothing happens
    EXPECT_EQ(table(page)->rowCount(), 0);

    add->click();
    add->click();
    EXPECT_EQ(table(page)->currentRow(), 1);
    ScheduleBlock fresh;
    fresh.name = "New block";
    fresh.enabled = true;
    fresh.record = true;
    fresh.stream = false;
    fresh.days = 31;
    fresh.startMinute = 1200;
    fresh.durationMinutes = 60;
    EXPECT_EQ(SchedulePage::newBlock(), fresh);
    EXPECT_EQ(startEdit(page, 1)->text(), "20:00");
    EXPECT_EQ(file.writtenBack(page).schedule, (std::vector<ScheduleBlock>{fresh, fresh}));

    table(page)->item(0, SchedulePage::kName)->setText("First");
    table(page)->setCurrentCell(0, SchedulePage::kName);
    remove->click();
    ASSERT_EQ(table(page)->rowCount(), 1);
    EXPECT_EQ(file.writtenBack(page).schedule, (std::vector<ScheduleBlock>{fresh}));
}

}  // namespace
