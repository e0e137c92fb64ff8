/*
 * Collects the .dmp crash reports under a folder, copies each one to a lasting folder and removes
 * the original, then returns their text for failure output, cut at the memory map.
 */
#include "tests/support/crashreports.h"

#include "tests/support/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qwtest {

namespace {

std::filesystem::path keptFolder()
{
    if (const char* folder = std::getenv("QW_KEPT_CRASH_REPORTS"); folder && *folder) return folder;
    return std::filesystem::temp_directory_path() / "qwtest-crash-reports";
}

}  // namespace

std::string takeCrashReports(const std::string& root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> reports;
    // Paths are gathered first so that removing files does not disturb the walk; a walk error ends
    // the search quietly.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == ".dmp") reports.push_back(it->path());
    std::string out;
    for (const fs::path& report : reports) {
        error.clear();
        const fs::path kept = keptFolder() / report.filename();
        fs::create_directories(kept.parent_path(), error);
        std::string text = readFile(report.string());
        const size_t maps = text.find("Memory map:\n");
        if (maps != std::string::npos) text.resize(maps);
        // Copying and then removing works even when the kept folder is on another file system; a
        // failed copy leaves the report in place, and the output names its original path with the
        // error.
        if (!error) fs::copy_file(report, kept, fs::copy_options::overwrite_existing, error);
        out += "\ncrash report " +
               (error ? report.string() + " (not kept: " + error.message() + ")" : kept.string()) + ":\n" + text;
        if (!error) fs::remove(report, error);
    }
    return out;
}

}  // namespace qwtest
