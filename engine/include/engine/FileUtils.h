// Search paths, the writable folder, whole-file reads and atomic writes.
#pragma once

#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils& instance();

    // Relative paths are resolved against each search path in order, then as given.
    void addSearchPath(const std::string& path, bool front = false);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    // The resolved path, or "" when no file is found.
    std::string fullPathForFilename(const std::string& file) const;

    // The per-user data folder (created on demand), ending in '/'.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);

    bool isFileExist(const std::string& path) const;  // through the search paths
    std::string getStringFromFile(const std::string& path) const;  // "" when missing
    std::vector<unsigned char> getDataFromFile(const std::string& path) const;
    // Temporary file and rename; false on failure (logged).
    bool writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath) const;
    bool writeStringToFile(const std::string& text, const std::string& fullPath) const;

private:
    FileUtils();
    std::vector<std::string> searchPaths_;
    std::string writablePath_;
};

}  // namespace engine
