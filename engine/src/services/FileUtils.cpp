/*
 * Finds, reads and writes files for the rest of the engine. Reads take a name that is resolved
 * against an ordered list of search folders, while writes take a path used as it is and replace
 * the target in one step. The writable folder is worked out and created each time it is asked for,
 * and changing it closes the settings store, which is tied to that folder.
 */
#include "engine/FileUtils.h"

#include "engine/Log.h"
#include "engine/Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Folders and devices do not count. stat follows symbolic links, so a link to a regular file does.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty folder stays empty, so joining a name to it gives a path relative to the current folder
// rather than to the root.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// mkdir -p; true when the folder exists afterwards.
bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" creates "/a" first and then
        // "/a/b".
        pos = dir.find('/', pos + 1);
        partial = dir.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is accepted above even if the existing entry is a file, so the final check makes sure
    // that a folder is really there.
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Appends to out and may leave part of the file there on a read error; getStringFromFile() clears
// it in that case.
bool readWhole(const std::string& fullPath, std::string& out) {
    FILE* f = std::fopen(fullPath.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// write may take only part of the data or be interrupted by a signal, so it is repeated from where
// it stopped until nothing is left.
bool writeAll(int fd, const unsigned char* data, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileUtils& FileUtils::instance() {
    static FileUtils utils;
    return utils;
}

FileUtils::FileUtils() : searchPaths_{"artworks/"} {}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string p = withSlash(path);
    // A folder already in the list keeps its place, even when front is set.
    for (const std::string& existing : searchPaths_)
        if (existing == p) return;
    if (front)
        searchPaths_.insert(searchPaths_.begin(), p);
    else
        searchPaths_.push_back(p);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    // Going through addSearchPath() adds missing slashes and drops duplicates. The built-in folder
    // is gone unless paths names it.
    for (const std::string& p : paths) addSearchPath(p);
}

// An absolute path is checked only as it stands. For other names the first search folder holding
// the file wins, and the current folder is tried last. An empty result means not found.
std::string FileUtils::fullPathForFilename(const std::string& file) const {
    if (file.empty()) return "";
    if (file[0] == '/') return isRegularFile(file) ? file : "";
    for (const std::string& dir : searchPaths_) {
        std::string candidate = dir + file;
        if (isRegularFile(candidate)) return candidate;
    }
    return isRegularFile(file) ? file : "";
}

std::string FileUtils::getWritablePath() const {
    std::string dir = writablePath_;
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // A relative XDG_DATA_HOME is ignored, as the folder would then depend on where the
        // program was started.
        if (xdg && xdg[0] == '/')
            dir = withSlash(xdg) + "quorvex4/";
        else if (home && home[0])
            dir = withSlash(home) + ".local/share/quorvex4/";
        else
            dir = "/tmp/quorvex4/";
    }
    // dir ends with a slash here in every case, so one character is cut. The path is returned even
    // if the folder could not be made; a later write then reports its own failure.
    if (!makeDirs(dir.substr(0, dir.size() - 1)))
        log("FileUtils: cannot create the data folder %s: %s", dir.c_str(), std::strerror(errno));
    return dir;
}

void FileUtils::setWritablePath(const std::string& dir) {
    std::string next = withSlash(dir);
    if (next == writablePath_) return;
    // The store lives in the writable folder: reopen it there on next use.
    Settings::closeInstance();
    writablePath_ = next;
}

bool FileUtils::isFileExist(const std::string& path) const {
    return !fullPathForFilename(path).empty();
}

// A missing, an unreadable and an empty file all give an empty string. Only the read failure is
// logged; isFileExist() tells a missing file apart.
std::string FileUtils::getStringFromFile(const std::string& path) const {
    std::string full = fullPathForFilename(path);
    std::string out;
    if (full.empty()) return out;
    if (!readWhole(full, out)) {
        log("FileUtils: cannot read %s: %s", full.c_str(), std::strerror(errno));
        out.clear();
    }
    return out;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& path) const {
    std::string text = getStringFromFile(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Writes to a temporary file and renames it over the target, so a reader finds either the old
// content or the new, and a failure leaves the old file in place.
bool FileUtils::writeDataToFile(const std::vector<unsigned char>& data,
                                const std::string& fullPath) const {
    if (fullPath.empty() || fullPath.back() == '/') {
        log("FileUtils: cannot write to \"%s\": not a file path", fullPath.c_str());
        return false;
    }
    std::string dir = parentOf(fullPath);
    if (!makeDirs(dir)) {
        log("FileUtils: cannot create folder %s: %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    // The temporary file sits beside the target because rename cannot move between file systems.
    std::string tmp = fullPath + ".tmp-XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        log("FileUtils: cannot create a temporary file for %s: %s", fullPath.c_str(),
            std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    // The data is flushed before the rename. Otherwise a crash could leave the new name pointing
    // at content that never reached the disk.
    bool ok = writeAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    // errno is saved here because close may change it before the failure is logged.
    int err = errno;
    // close stands first in the expression so that the descriptor is released even when writing
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(name.data(), fullPath.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(name.data());
        log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(err));
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so failing to open the folder is not reported as a failed
    // write.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const {
    return writeDataToFile(std::vector<unsigned char>(text.begin(), text.end()), fullPath);
}

}  // namespace engine
