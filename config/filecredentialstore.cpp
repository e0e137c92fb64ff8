/*
 * Keeps secrets in one private file of hex-encoded lines for when the keyring is not used. Every
 * read parses the whole file into Entries. Write and remove go through change, which makes the
 * folder and takes an exclusive flock on a side lock file. It then reloads the file, edits the
 * list and rewrites the file through a temporary file and a rename. Entries and WipedText hold the
 * secret bytes and zero them in their destructors. problem turns load's errno codes into messages
 * for the user.
 */
#include "config/filecredentialstore.h"

#include "engine/debuglog.h"

#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrelux {

namespace {

constexpr const char* kTag = "CRED";
constexpr std::string_view kHeader = "Quillonwave credentials 1\n";
// load refuses anything larger with EFBIG.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;  // far beyond any real set of secrets

// Closes its descriptor on destruction, and release hands the descriptor back so that a caller can
// check close's result itself.
class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Every secret that passes through here is wiped before its memory goes back.
struct Entries {
    std::vector<std::pair<std::string, std::string>> list;  // target, secret
    Entries() = default;
    ~Entries()
    {
        for (auto& entry : list)
            wipeSecret(entry.second);
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    // Returns the first entry with that target, or null; the pointer is valid only until the list
    // changes.
    std::string* find(const std::string& target)
    {
        for (auto& entry : list)
            if (entry.first == target) return &entry.second;
        return nullptr;
    }
};

struct WipedText {
    std::string text;
    WipedText() = default;
    ~WipedText() { wipeSecret(text); }
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
};

// Writes two lowercase digits per byte, high half first, so byte 167 gives "a7".
void appendHex(std::string& out, std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
}

// Only lowercase digits are accepted, so a file written with uppercase hex fails to parse.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool decodeHex(std::string_view hex, std::string& out)
{
    // An odd length cannot be whole bytes, so "a7b" is refused.
    if (hex.size() % 2 != 0) return false;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// One line per entry: the target and the secret in hexadecimal, so that any byte fits.
bool parse(std::string_view content, Entries& entries)
{
    // The header must match byte for byte, and anything else, an empty file included, counts as
    // damaged.
    if (content.substr(0, kHeader.size()) != kHeader) return false;
    content.remove_prefix(kHeader.size());
    while (!content.empty()) {
        const size_t end = content.find('\n');
        if (end == std::string_view::npos) return false;  // a file cut short
        const std::string_view line = content.substr(0, end);
        content.remove_prefix(end + 1);
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return false;
        std::pair<std::string, std::string> entry;
        // A target that decodes to nothing is refused too, and a second space on the line makes
        // the secret's hex fail.
        const bool decoded = decodeHex(line.substr(0, space), entry.first) &&
                             decodeHex(line.substr(space + 1), entry.second) && !entry.first.empty();
        // The entry is kept even when decoding failed, so its half-decoded secret is wiped with
        // the rest by the destructor of Entries.
        entries.list.push_back(std::move(entry));
        if (!decoded) return false;
    }
    return true;
}

// 0, or the errno of the failure; ENOENT when there is no file; ELOOP for a link; EINVAL for anything
// but a regular file; EBADMSG for a damaged one.
int load(const std::string& path, Entries& entries)
{
    // Non-blocking, so that a FIFO put there cannot hold the window; regular files ignore the flag.
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    // open's errno is returned as it is: ENOENT when there is no file, and ELOOP for a link
    // because of O_NOFOLLOW.
    if (file.get() < 0) return errno;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    if (info.st_size > kMaxFileBytes) return EFBIG;
    WipedText content;
    // The buffer is sized once from fstat. A file that shrinks meanwhile stops at end of file and
    // is trimmed below, and one that grows is read only up to that size.
    content.text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < content.text.size()) {
        const ssize_t got = ::read(file.get(), content.text.data() + done, content.text.size() - done);
        // A read cut short by a signal is retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    content.text.resize(done);
    return parse(content.text, entries) ? 0 : EBADMSG;
}

// Makes the missing folders (0700) and keeps the last one private to this user.
int ensureFolder(const std::string& folder)
{
    // Creates each prefix of the path in turn, skipping the leading slash, so "/a/b" makes "/a"
    // and then "/a/b"; parts that already exist are fine.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return errno;
    // lstat makes a link in the last place fail, since the folder must be a real directory owned
    // by this user.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return ENOTDIR;
    // Group and other permission bits are removed, so 0755 becomes 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return errno;
    return 0;
}

int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        // A short write moves on past what was written and loops until every byte is out.
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
}

// Temporary file beside the target, then rename: a reader sees the old file or the new one, whole.
int replaceFile(const std::string& folder, const std::string& path, std::string_view content)
{
    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the six X characters in place and creates the file exclusively.
    FileHandle file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return errno;
    // Permissions are set before any secret byte reaches the file.
    int failure = ::fchmod(file.get(), 0600) != 0 ? errno : writeAll(file.get(), content);
    if (failure == 0 && ::fsync(file.get()) != 0) failure = errno;
    // Closed explicitly so that a close error also counts as a failure; release keeps the
    // destructor from closing a second time.
    if (::close(file.release()) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    // On any failure the temporary file is removed and the old file stays as it was.
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return failure;
    }
    const FileHandle directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The fsync of the folder makes the rename itself durable. Its result is not reported, since
    // the new file is already in place.
    if (directory.get() >= 0) ::fsync(directory.get());
    return 0;
}

}  // namespace

std::string FileCredentialStore::defaultFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a data location the folder is empty, which read reports as Failed and change as
    // ENOENT.
    if (data.isEmpty()) return {};
    return data.toStdString() + "/Quillonwave/Quillonwave";
}

FileCredentialStore::FileCredentialStore(std::string folder, std::string reason)
    : m_folder(std::move(folder)), m_reason(std::move(reason))
{
    // Trailing slashes are dropped, so "/a/b//" becomes "/a/b", but a lone "/" stays.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

std::string FileCredentialStore::filePath() const
{
    return m_folder.empty() ? std::string() : m_folder + "/" + kFileName;
}

CredentialLookup FileCredentialStore::read(const std::string& target, std::string& secret)
{
    // Cleared first, so secret is empty on every result but Found.
    secret.clear();
    if (m_folder.empty()) return CredentialLookup::Failed;
    Entries entries;
    const int failure = load(filePath(), entries);
    // No file yet just means nothing is stored.
    if (failure == ENOENT) return CredentialLookup::NotFound;
    if (failure != 0) {
        DebugLog::write(kTag, "Reading " + filePath() + " failed (code " + std::to_string(failure) + ")");
        return CredentialLookup::Failed;
    }
    const std::string* stored = entries.find(target);
    if (!stored) return CredentialLookup::NotFound;
    secret = *stored;
    return CredentialLookup::Found;
}

bool FileCredentialStore::write(const std::string& target, const std::string& secret, std::string& error)
{
    // The errno from change goes into the error text as its number.
    const int failure = change(target, &secret);
    if (failure == 0) return true;
    error = "The password file could not be saved (code " + std::to_string(failure) + ").";
    return false;
}

bool FileCredentialStore::remove(const std::string& target)
{
    return change(target, nullptr) == 0;
}

int FileCredentialStore::change(const std::string& target, const std::string* secret)
{
    // Only an absolute folder is used, and any other is refused as if nothing were there.
    if (m_folder.empty() || m_folder.front() != '/') return ENOENT;
    struct stat info {};
    if (!secret && ::lstat(filePath().c_str(), &info) != 0 && errno == ENOENT)
        return 0;  // nothing to forget, and no folder to make for it
    if (const int failure = ensureFolder(m_folder)) return failure;
    // The lock lives in a separate file because the rename swaps the data file's inode, and a
    // flock on it would not cover the new file. The lock is held until this handle closes on
    // return.
    const FileHandle lock(
        ::open((filePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) return errno;
    // A flock cut short by a signal is retried, and any other error gives up.
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) return errno;

    Entries entries;
    // Loaded under the lock, so entries another process wrote meanwhile are kept in the rewrite.
    const int loaded = load(filePath(), entries);
    // A damaged file still holds the user's other secrets: leave it for the user rather than replace it.
    if (loaded != 0 && loaded != ENOENT) {
        DebugLog::write(kTag, "Not changing " + filePath() + ": it cannot be read (code " +
                                  std::to_string(loaded) + ")");
        return loaded;
    }
    std::string* stored = entries.find(target);
    if (!secret) {
        if (!stored) return 0;
        // The old bytes are zeroed before erase_if drops the entry.
        wipeSecret(*stored);
        std::erase_if(entries.list, [&](const auto& entry) { return entry.first == target; });
    } else if (stored) {
        // Zeroed before the assignment, in case the assignment frees or reuses that buffer.
        wipeSecret(*stored);
        *stored = *secret;
    } else {
        entries.list.reserve(entries.list.size() + 1);
        entries.list.emplace_back(target, *secret);
    }

    // Each entry takes twice its bytes in hex plus a space and a newline, so a 4-byte target with
    // a 10-byte secret gives 8 + 20 + 2 = 30.
    size_t size = kHeader.size();
    for (const auto& [name, bytes] : entries.list)
        size += 2 * name.size() + 2 * bytes.size() + 2;
    WipedText content;
    content.text.reserve(size);  // no reallocation leaves a copy behind
    content.text = kHeader;
    for (const auto& [name, bytes] : entries.list) {
        appendHex(content.text, name);
        content.text += ' ';
        appendHex(content.text, bytes);
        content.text += '\n';
    }
    const int failure = replaceFile(m_folder, filePath(), content.text);
    if (failure != 0)
        DebugLog::write(kTag, "Saving " + filePath() + " failed (code " + std::to_string(failure) + ")");
    return failure;
}

Message FileCredentialStore::problem()
{
    if (m_folder.empty()) return {};
    const std::string path = filePath();
    Entries entries;
    // load's code picks the message, and 0 or ENOENT means there is nothing to report.
    switch (const int failure = load(path, entries)) {
    case 0:
    case ENOENT:
        return {};
    case ELOOP:
        return Message(
            KX_MSG("Saved passwords not read: %1 is a link, and links are not followed. Put the file "
                   "itself in its place, or delete the link and enter the passwords again in "
                   "Settings."),
            {path}, 1);
    case EINVAL:
        return Message(KX_MSG("Saved passwords not read: %1 is not a regular file. Delete it and enter the "
                              "passwords again in Settings."),
                       {path}, 1);
    case EBADMSG:
        return Message(KX_MSG("Saved passwords not read: %1 is damaged. Move it away and enter the passwords "
                              "again in Settings."),
                       {path}, 1);
    // Any other code, such as EACCES or EFBIG, shows the system's text for it.
    default:
        return Message(KX_MSG("Saved passwords not read: %1 (%2). Make the file readable for your user, or "
                              "move it away and enter the passwords again in Settings."),
                       {path, std::strerror(failure)}, 1);
    }
}

std::string FileCredentialStore::description() const
{
    // Gives "the file <path>", plus the keyring's reason in parentheses when there is one.
    std::string text = "the file " + filePath();
    if (!m_reason.empty()) text += " (" + m_reason + ")";
    return text;
}

}  // namespace kestrelux
