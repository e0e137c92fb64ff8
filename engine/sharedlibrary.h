#pragma once

#include <memory>
#include <string>

namespace kestrelux {

// A shared library opened while the program runs, for a dependency that only some users need.
class SharedLibrary final {
public:
    // The file name the system's loader looks for, e.g. "libavcodec.so.59" for ("avcodec", 59).
    static std::string fileName(const std::string& name, int majorVersion);
    // Empty with the loader's reason in error when the library or one it needs is missing.
    static std::unique_ptr<SharedLibrary> open(const std::string& fileName, std::string& error);

    // Only open makes one; the key keeps everyone else out.
    class Key {
        friend class SharedLibrary;
        Key() = default;
    };
    SharedLibrary(Key, void* handle) : m_handle(handle) {}
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Null with the reason in error when the library has no such symbol.
    void* symbol(const char* name, std::string& error) const;

private:
    void* m_handle;
};

}  // namespace kestrelux
