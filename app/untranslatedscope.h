#pragma once

namespace kestrelux::gui {

// While one exists on a thread, every translation on that thread yields the English source text
// (for debug-log lines). Scopes nest; other threads are not affected.
class UntranslatedScope {
public:
    UntranslatedScope();
    ~UntranslatedScope();
    UntranslatedScope(const UntranslatedScope&) = delete;
    UntranslatedScope& operator=(const UntranslatedScope&) = delete;

    // Whether the calling thread is inside a scope.
    static bool isActive();

private:
    bool m_saved;
};

}  // namespace kestrelux::gui
