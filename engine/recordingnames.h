#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrelux {

// The texts a recording's file-name pattern can name. All UTF-8.
struct RecordingNames {
    std::string artist;
    std::string title;
    std::string station;
    std::string ext;  // the encoder's file extension
};

// Expands "%Y-%m-%d %H-%M-%S - %station%.%ext%"-style patterns with the names and a local calendar time.
std::string expandFileNamePattern(std::string_view pattern, const RecordingNames& names,
                                  const std::tm& localTime);

// Makes a text safe as one part of a file name on any common file system; "Unknown" when nothing is left.
std::string sanitizeFileNamePart(std::string_view text);

// Removes spaces, tabs and dots at both ends.
std::string trimNameEdges(std::string_view text);

// The path itself when it is free, else "stem (n).ext" for the first free n from 2; empty when no free
// name was found.
std::filesystem::path uniquePath(const std::filesystem::path& path);

}  // namespace kestrelux
