#pragma once

#include "engine/streammetadata.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrelux::metadata {

class CoverIndexCache;

// Where one cover lookup looks. No lookup leaves these folders: names taken from tags must be
// relative and stay below them.
struct CoverSearch {
    std::string coverFolder;                  // the user's cover folder; may be empty
    std::vector<std::string> playoutFolders;  // the playout program's image folders, after coverFolder
    bool restricted = false;                  // the tags came from the network: no absolute cover path
};

// A local image path for the tags: the cover tag itself, an artist folder, or an image named after the
// song; possibly empty, possibly naming a file that does not exist. Searches the user's cover folder
// and radioDjImageFolders() through the process-wide index cache.
std::string findCover(const StreamMetadata& tags, const std::string& coverFolder, bool restricted);
std::string findCover(const StreamMetadata& tags, const CoverSearch& search, CoverIndexCache& cache);

// The cover tag as a path: a URL becomes its decoded file name, looked up in the search folders like
// any relative name; empty for placeholders, RadioDJ's "no cover" picture and unsafe names.
std::string resolveCoverTag(const std::string& tag, const CoverSearch& search);

// <folder>/<first letter>/<artist>/<cover file name>, then <folder>/<artist>/<cover file name>.
std::string findCoverInArtistFolders(const StreamMetadata& tags, const CoverSearch& search);

// An image named "artist - title" or "title" in any search folder (see coverNameKey).
std::string findCoverByName(const StreamMetadata& tags, const CoverSearch& search, CoverIndexCache& cache);

// A name reduced for comparing file names with song titles: ASCII in small letters, runs of blanks
// and underscores one space, the Unicode hyphens and dashes U+2010..U+2015 a "-".
std::string coverNameKey(std::string_view text);

// The image folders of the playout program RadioDJ that exist, newest version first. It runs under
// Wine here, so they lie in the Wine prefix's drive C ($WINEPREFIX, else ~/.wine).
std::vector<std::string> radioDjImageFolders();

// The file name of a path or of a URL (its last path segment, percent-decoded).
std::string fileNameOfLocation(std::string_view text);

// "%" and two hexadecimal digits become that byte; "+" stays.
std::string percentDecode(std::string_view text);

// Not empty, not "." or "..", no leading separator, no ":", no ".." part.
bool isSafeRelativeName(std::string_view text);

}  // namespace kestrelux::metadata
