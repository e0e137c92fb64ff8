#pragma once

#include <new>

namespace kestrelux {

// A function-local static that is never destroyed: the debug log and the tables and caches that
// detached threads may still use while the program ends. Its memory stays reachable until the
// process goes. make returns the value (no copy is made, so T need not be movable).
template <typename T>
class Immortal final {
public:
    template <typename Make>
    explicit Immortal(Make make)
    {
        ::new (static_cast<void*>(m_storage)) T(make());
    }
    ~Immortal() = default;  // on purpose: T's destructor never runs
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace kestrelux
