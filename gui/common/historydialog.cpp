/*
 * Draws the listener history as a line chart and offers its CSV export. ChartWidget groups the
 * rows into one series per server, scales all series to one shared time span and listener maximum,
 * then paints the axes, the end labels, the lines and a legend on top. HistoryDialog takes rows
 * directly or reads them through historyRows and hands them to the chart with the names. Its
 * export button opens a save dialog and leaves the writing to exportListenerHistory.
 */
#include "gui/common/historydialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace kestrelux::gui {

namespace {

// Room around the plot. The left margin holds the y labels drawn in 46-pixel boxes, and the bottom
// margin holds the two time labels.
constexpr int kLeftMargin = 48;
constexpr int kTopMargin = 16;
constexpr int kRightMargin = 16;
constexpr int kBottomMargin = 34;
// Once there are more than six series, the colours repeat in order.
constexpr std::array<const char*, 6> kSeriesColours = {"#1976d2", "#c62828", "#2e7d32",
                                                       "#6a1b9a", "#ef6c00", "#00838f"};

class ChartWidget final : public QWidget {
public:
    ChartWidget(std::vector<ListenerHistoryRow> rows, HistoryDialog::ServerNames names, QWidget* parent)
        : QWidget(parent), m_rows(std::move(rows)), m_names(std::move(names))
    {
        setMinimumSize(520, 260);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        const QRect plot = rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);

        // With no rows there is no span or maximum to scale by, so only a note is drawn.
        if (m_rows.empty()) {
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(plot, Qt::AlignCenter, HistoryDialog::tr("Nothing recorded yet."));
            return;
        }

        // Series in the byte order of what the legend shows; rows keep their file order.
        std::map<std::pair<std::string, std::string>, std::vector<const ListenerHistoryRow*>> series;
        int64_t t0 = m_rows.front().time;
        int64_t t1 = t0;
        int most = 0;
        for (const ListenerHistoryRow& row : m_rows) {
            const auto name = m_names.find(row.server);
            // The key pairs the shown name with the server id, so two servers with one name still
            // get separate lines.
            series[{name == m_names.end() ? row.server : name->second, row.server}].push_back(&row);
            t0 = std::min(t0, row.time);
            t1 = std::max(t1, row.time);
            most = std::max(most, row.listeners);
        }
        // An equal t0 and t1 would make tEnd - t0 zero in the division below, so one second is
        // added. For example, t0 = t1 = 1000 gives tEnd 1001, and every point then sits at the
        // left edge.
        const int64_t tEnd = t0 < t1 ? t1 : t0 + 1;
        // This is at least 1, so a history of only zero listeners still has a nonzero divisor.
        const int yMax = std::max(most, 1);

        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
        painter.drawLine(plot.bottomLeft(), plot.topLeft());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(0, plot.top() - 8, 46, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(yMax));
        painter.drawText(QRect(0, plot.bottom() - 8, 46, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("0"));
        const QRect timeLine(plot.left(), plot.bottom() + 4, plot.width(), 20);
        const QLocale locale;
        painter.drawText(timeLine, Qt::AlignLeft | Qt::AlignVCenter,
                         locale.toString(QDateTime::fromSecsSinceEpoch(t0), QLocale::ShortFormat));
        painter.drawText(timeLine, Qt::AlignRight | Qt::AlignVCenter,
                         locale.toString(QDateTime::fromSecsSinceEpoch(tEnd), QLocale::ShortFormat));

        int i = 0;
        for (const auto& [key, rows] : series) {
            const QColor colour(QString::fromLatin1(kSeriesColours[i % kSeriesColours.size()]));
            painter.setPen(QPen(colour, 2, Qt::SolidLine));
            QPolygonF points;
            for (const ListenerHistoryRow* row : rows) {
                // For example, with t0 0, tEnd 100 and a plot 400 wide starting at x 48, time 25
                // maps to 48 + 100 = 148. The y value grows upward from the bottom edge.
                const double x = plot.left() + plot.width() * double(row->time - t0) / double(tEnd - t0);
                const double y = plot.bottom() - plot.height() * double(row->listeners) / double(yMax);
                points << QPointF(x, y);
            }
            // A one-point series has no segment to draw, so it gets a filled dot, and the brush is
            // reset for the next series.
            if (points.size() == 1) {
                painter.setBrush(colour);
                painter.drawEllipse(points.front(), 3, 3);
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.drawPolyline(points);
            }
            ++i;
        }
        // The legend goes over every line, so that no line hides a name.
        i = 0;
        // Both loops walk the map in the same order, so index i gives each legend entry its line's
        // colour. The entries stack downward 18 pixels apart.
        for (const auto& entry : series) {
            const QColor colour(QString::fromLatin1(kSeriesColours[i % kSeriesColours.size()]));
            const int legendY = plot.top() + 10 + 18 * i;
            painter.fillRect(QRect(plot.right() - 180, legendY - 6, 10, 10), colour);
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(QRect(plot.right() - 166, legendY - 9, 160, 16),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(entry.first.first));
            ++i;
        }
    }

private:
    const std::vector<ListenerHistoryRow> m_rows;
    const HistoryDialog::ServerNames m_names;
};

std::vector<ListenerHistoryRow> historyRows(const std::string& path)
{
    std::vector<ListenerHistoryRow> rows;
    readListenerHistory(path, rows);
    return rows;
}

}  // namespace

HistoryDialog::HistoryDialog(std::vector<ListenerHistoryRow> rows, std::string historyPath, QWidget* parent,
                             ServerNames names)
    : QDialog(parent), m_historyPath(std::move(historyPath))
{
    setWindowTitle(tr("Listener history"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The chart keeps its own rows and names, while the dialog keeps only the path, since the
    // export reads the file again.
    layout->addWidget(new ChartWidget(std::move(rows), std::move(names), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* exportButton = buttons->addButton(tr("Export CSV..."), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(exportButton, &QPushButton::clicked, this, &HistoryDialog::exportCsv);
    // The Close button has the reject role, so it closes the dialog the same way Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(640, 420);
}

HistoryDialog::HistoryDialog(const std::string& historyPath, ServerNames names, QWidget* parent)
    : HistoryDialog(historyRows(historyPath), historyPath, parent, std::move(names))
{}

void HistoryDialog::exportCsv()
{
    QFileDialog chooser(this, tr("Export listener history"), QStringLiteral("listener-history.csv"),
                        tr("CSV (*.csv)"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setObjectName(QStringLiteral("exportChooser"));
    // Cancelling, or a choice with no file, ends the export without a message.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    const QString target = chooser.selectedFiles().constFirst();
    if (target.isEmpty()) return;
    // The export itself refuses the history file as its target; nothing here opens the target first.
    std::string error;
    // The export writes from the history file as it is now, not from the rows on screen. A failure
    // comes back as text and is shown in a warning.
    if (!exportListenerHistory(m_historyPath, target.toStdString(), error))
        QMessageBox::warning(this, tr("Export"), QString::fromStdString(error), QMessageBox::Ok);
}

}  // namespace kestrelux::gui
