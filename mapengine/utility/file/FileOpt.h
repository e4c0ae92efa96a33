#pragma once

#include <string>
#include <vector>

namespace VodizIva {

// Helpers on path strings and folders for the data store.
class FileOpt {
  public:
    // The size from stat, 0 when stat fails.
    static int fileLength(const std::string& path);
    // The file opens for reading.
    static bool isFileExist(const std::string& path);
    // The folder exists and is writable.
    static bool isFolderExist(const std::string& path);
    // Empties names, then lists the entries of folder that are not sub-folders. Returns 1.
    static int listFiles(std::vector<std::string>& names, const std::string& folder,
                         bool unused = false);
    // After the last "." (empty without one).
    static std::string getFileExt(const std::string& name);
    // Before the last "." (empty without one).
    static std::string getFileName(const std::string& name);
    // Up to and including the last "." followed by ext (empty without one).
    static std::string changeExt(const std::string& name, const std::string& ext);
    // After the last "/" (the whole path without one).
    static std::string getFile(const std::string& path);
};

}  // namespace VodizIva
