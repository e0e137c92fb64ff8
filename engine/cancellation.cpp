/*
 * Registration and firing share one mutex. A cancel that races a Wake's construction or
 * destruction therefore runs the wake once or not at all.
 */
#include "engine/cancellation.h"

#include <utility>

namespace kestrelux {

void Cancellation::cancel()
{
    const std::lock_guard lock(m_mutex);
    // exchange returns the old flag, so only the first cancel reaches the wake.
    if (m_cancelled.exchange(true)) return;
    if (m_wake) m_wake();
}

Cancellation::Wake::Wake(Cancellation* cancellation, std::function<void()> wake) : m_cancellation(cancellation)
{
    if (!m_cancellation) return;
    const std::lock_guard lock(m_cancellation->m_mutex);
    if (m_cancellation->m_cancelled.load())
        wake();
    else
        m_cancellation->m_wake = std::move(wake);
}

Cancellation::Wake::~Wake()
{
    if (!m_cancellation) return;
    const std::lock_guard lock(m_cancellation->m_mutex);
    m_cancellation->m_wake = nullptr;
}

}  // namespace kestrelux
