/*
 * Keeps one flag per thread; each scope saves the flag's previous value and restores it on
 * destruction, so nested scopes unwind correctly.
 */
#include "app/untranslatedscope.h"

namespace kestrelux::gui {

namespace {
thread_local bool t_untranslated = false;
}  // namespace

UntranslatedScope::UntranslatedScope() : m_saved(t_untranslated)
{
    t_untranslated = true;
}

UntranslatedScope::~UntranslatedScope()
{
    t_untranslated = m_saved;
}

bool UntranslatedScope::isActive()
{
    return t_untranslated;
}

}  // namespace kestrelux::gui
