/*
 * Makes and removes a private temporary folder, and reads or writes whole files in binary mode.
 */
#include "tests/support/tempdir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace qwtest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qwtest-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern then holds the created path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Errors are dropped so the destructor never throws.
    std::filesystem::remove_all(m_path, ignored);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

}  // namespace qwtest
