#include "mapengine/utility/file/FileOpt.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace VodizIva {

int FileOpt::fileLength(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return 0;
    return static_cast<int>(info.st_size);
}

bool FileOpt::isFileExist(const std::string& path) {
    // Without O_NONBLOCK, a FIFO in a file's place would hold the caller until a writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool FileOpt::isFolderExist(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

int FileOpt::listFiles(std::vector<std::string>& names, const std::string& folder, bool) {
    names.clear();
    if (folder.empty() || !isFolderExist(folder)) return 1;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 1;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Joined without a fixed buffer, so a long name is examined under its own path.
        std::string joined = folder + "/" + name;
        struct stat info;
        if (stat(joined.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    return 1;
}

std::string FileOpt::getFileExt(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string FileOpt::getFileName(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string FileOpt::changeExt(const std::string& name, const std::string& ext) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot + 1) + ext;
}

std::string FileOpt::getFile(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace VodizIva
