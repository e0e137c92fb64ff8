/*
 * Points HOME and four XDG variables at folders inside the object's temporary folder, replacing
 * whatever values were already set.
 */
#include "tests/support/privatehome.h"

#include <sys/stat.h>

#include <cstdlib>

namespace qwtest {

PrivateHome::PrivateHome()
{
    ::setenv("HOME", m_dir.path().c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string folder = m_dir.file(name);
        ::mkdir(folder.c_str(), 0700);
        ::setenv(name, folder.c_str(), 1);
    }
}

}  // namespace qwtest
