/*
 * Wraps the system's dynamic loader: open loads a library with every symbol resolved at once and
 * keeps its symbols out of the global namespace, symbol looks names up in it, and the destructor
 * unloads it.
 */
#include "engine/sharedlibrary.h"

#include <dlfcn.h>

namespace kestrelux {

std::string SharedLibrary::fileName(const std::string& name, int majorVersion)
{
    return "lib" + name + ".so." + std::to_string(majorVersion);
}

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& fileName, std::string& error)
{
    // Everything now, so that a missing symbol shows here and not in the middle of a stream.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : fileName + ": cannot be opened";
        return nullptr;
    }
    return std::make_unique<SharedLibrary>(Key{}, handle);
}

SharedLibrary::~SharedLibrary()
{
    dlclose(m_handle);
}

void* SharedLibrary::symbol(const char* name, std::string& error) const
{
    // Clears any earlier loader error so that the one read below belongs to this lookup.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address) {
        const char* reason = dlerror();
        error = reason ? reason : std::string(name) + ": no such symbol";
    }
    return address;
}

}  // namespace kestrelux
