/*
 * Turns X11 key grabs into Qt signals. The constructor gets an XcbKeyGrabs for the application,
 * null when global hotkeys are unavailable, and installs the object as a native event filter.
 * registerHotkey checks the sequence, maps its key to a key symbol and asks for a grab, recording
 * the id on success. unregisterAll releases every recorded id. nativeEventFilter hands each xcb
 * event to the grabs object and emits activated for the first press of a grabbed combination.
 */
#include "app/globalhotkeys.h"

#include "app/xcbkeygrabs.h"
#include "engine/debuglog.h"

#include <QCoreApplication>

#include <atomic>

namespace kestrelux::gui {

namespace {

// Told once per process: the main window registers again after every settings change.
void logUnavailableOnce()
{
    // exchange returns the old value, so only the first caller in the process writes the line.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        DebugLog::write("HOTKEY", "global hotkeys are unavailable: the desktop session does not run on X11");
}

}  // namespace

GlobalHotkeys::GlobalHotkeys(QObject* parent) : QObject(parent), m_grabs(XcbKeyGrabs::forApplication())
{
    if (!m_grabs) logUnavailableOnce();
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

GlobalHotkeys::~GlobalHotkeys()
{
    unregisterAll();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool GlobalHotkeys::registerHotkey(int id, const QKeySequence& sequence, QString& error)
{
    error.clear();
    // Nothing is grabbed and no id is recorded, so unregisterAll has nothing to release for it.
    if (sequence.isEmpty()) return true;
    if (sequence.count() > 1) {
        error = tr("Use a single key combination, not a sequence.");
        return false;
    }
    const QKeyCombination combination = sequence[0];
    // The key is checked before the session, so an unusable key is reported as such even without
    // X11.
    const std::optional<uint32_t> symbol = XcbKeyGrabs::keySymbolFor(combination.key());
    const QString text = sequence.toString(QKeySequence::PortableText);
    if (!symbol) {
        error = tr("%1 cannot be used as a global hotkey. Use a letter, digit or F-key.").arg(text);
        return false;
    }
    if (!m_grabs) {
        logUnavailableOnce();
        error = tr("%1 cannot be used: global hotkeys need an X11 desktop session.").arg(text);
        return false;
    }
    // The keypad flag is ignored, as the key is the same.
    switch (m_grabs->grab(id, *symbol, combination.keyboardModifiers() & ~Qt::KeypadModifier)) {
    case XcbKeyGrabs::GrabResult::Grabbed:
        // Recorded so that unregisterAll can release it.
        m_ids.append(id);
        return true;
    case XcbKeyGrabs::GrabResult::NoKeyOnKeyboard:
        error = tr("%1 cannot be used as a global hotkey. Use a letter, digit or F-key.").arg(text);
        return false;
    case XcbKeyGrabs::GrabResult::Taken:
        break;
    }
    // Reached only for Taken.
    error = tr("%1 is already used by another program.").arg(text);
    return false;
}

void GlobalHotkeys::unregisterAll()
{
    if (m_grabs)
        for (const int id : std::as_const(m_ids))
            m_grabs->ungrab(id);
    // Cleared even when there is no grabs object.
    m_ids.clear();
}

bool GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
    if (!m_grabs || !message || eventType != QByteArrayLiteral("xcb_generic_event_t")) return false;
    int id = 0;
    switch (m_grabs->classify(message, id)) {
    case XcbKeyGrabs::KeyEvent::FirstPress:
        emit activated(id);
        // The first press is consumed so it goes no further; a held key's repeats are consumed
        // silently, while releases and other events pass on.
        return true;
    case XcbKeyGrabs::KeyEvent::RepeatedPress:
        return true;
    case XcbKeyGrabs::KeyEvent::Release:
    case XcbKeyGrabs::KeyEvent::Other:
        break;
    }
    return false;
}

}  // namespace kestrelux::gui
