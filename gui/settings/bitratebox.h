#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QSpinBox;

namespace kestrelux::gui {

// Chooses an audio bitrate in kbit/s: nine common rates with a word on what each is good for, and
// "Custom..." with a number field. A caller may restrict the list to the rates a codec takes; then
// there is no "Custom..." and a rate not allowed moves to the nearest allowed one. GUI thread only.
class BitrateBox : public QWidget {
    Q_OBJECT

public:
    explicit BitrateBox(QWidget* parent = nullptr);

    int value() const;
    // Shows a rate without emitting valueChanged.
    void setValue(int kbps);
    // Empty: every rate and "Custom...". Keeps the shown rate where it stays allowed, else moves it to
    // the nearest allowed one; emits nothing.
    void setAllowedRates(const QList<int>& rates);

signals:
    // The user picked an entry or changed the custom number.
    void valueChanged(int kbps);

private:
    void fillRates();
    void onEntryPicked(int index);

    QList<int> m_allowed;
    QComboBox* m_rates = nullptr;
    QSpinBox* m_custom = nullptr;
};

}  // namespace kestrelux::gui
