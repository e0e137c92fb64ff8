#pragma once

#include "tests/support/tempdir.h"

#include <string>

namespace qwtest {

// A fresh HOME with its own XDG config, data, cache and runtime folders, set in this process's
// environment, so that nothing touches the real user's settings; programs started inherit them. The
// folders go with the object, the variables stay.
class PrivateHome {
public:
    PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

}  // namespace qwtest
