#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QList>
#include <QObject>

#include <memory>

namespace kestrelux::gui {

class XcbKeyGrabs;

// System-wide shortcuts that work while another program has the focus (X11 key grabs on the root
// window). Without X11 (offscreen, Wayland) nothing can be registered. GUI thread only.
class GlobalHotkeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalHotkeys(QObject* parent = nullptr);
    ~GlobalHotkeys() override;
    GlobalHotkeys(const GlobalHotkeys&) = delete;
    GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

    // An empty sequence registers nothing and succeeds. False with a translated reason otherwise.
    bool registerHotkey(int id, const QKeySequence& sequence, QString& error);
    void unregisterAll();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Once per press of a registered combination; holding it down does not repeat.
    void activated(int id);

private:
    std::unique_ptr<XcbKeyGrabs> m_grabs;
    QList<int> m_ids;  // in the order of registration
};

}  // namespace kestrelux::gui
