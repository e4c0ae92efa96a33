#include "mapengine/utility/file/File.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zedor::core {

namespace {
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool makeIfMissing(const std::string& path) {
    if (access(path.c_str(), F_OK) == 0) return true;
    // The engine's folders (its caches, its downloads) are its user's alone.
    return mkdir(path.c_str(), 0700) == 0;
}
}  // namespace

File::File(const char* path, bool, bool) {
    if (path != nullptr) assign(String(path));
}

File::File(const String& path) {
    assign(path);
}

File::File(const String& parent, const String& child) : File(File(parent).getChildPath(child)) {}

File::File(const File& parent, const String& child) : File(parent.getChildPath(child)) {}

void File::assign(const String& path) {
    path_ = path;
    if (!path_.empty() && isSeparator(path_.back())) path_.pop_back();
    int cut = path_.lastIndexOf("/\\", -1, 0);
    name_ = cut < 0 ? path_ : path_.substring(cut + 1, -1);
}

String File::getChildPath(const String& child) const {
    if (!path_.empty() && isSeparator(path_.back())) return String(path_ + child);
    return String(path_ + "/" + child);
}

String File::getPath() const {
    return path_;
}

String File::getName() const {
    return name_;
}

File File::getParent() const {
    int cut = path_.lastIndexOf("/\\", -1, 0);
    if (cut < 0) return File();
    return File(path_.substring(0, cut));
}

bool File::exists() {
    return access(path_.c_str(), F_OK) == 0;
}
bool File::canRead() {
    return access(path_.c_str(), R_OK) == 0;
}
bool File::canWrite() {
    return access(path_.c_str(), W_OK) == 0;
}
bool File::canExecute() {
    return access(path_.c_str(), X_OK) == 0;
}

bool File::isDirectory() {
    DIR* dir = opendir(path_.c_str());
    if (dir == nullptr) return false;
    closedir(dir);
    return true;
}

collection::Array<File> File::listFiles(bool withHidden) {
    collection::Array<File> files;
    DIR* dir = opendir(path_.c_str());
    if (dir == nullptr) return files;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!withHidden && name[0] == '.') continue;
        files.add(File(getChildPath(String(name))));
    }
    closedir(dir);
    return files;
}

bool File::mkdirs() {
    return mkdirs(path_.c_str());
}

bool File::mkdirs(const char* path) {
    // Works on a copy of any length: a long path is handled, never cut or overrun.
    std::string copy = path != nullptr ? path : "";
    if (copy.empty()) return true;
    for (size_t i = 1; i < copy.size(); ++i) {
        if (!isSeparator(copy[i])) continue;
        if (!makeIfMissing(copy.substr(0, i))) return false;
        copy[i] = '/';
    }
    if (!isSeparator(copy.back()) && !makeIfMissing(copy)) return false;
    return true;
}

bool File::truncate(long long length) {
    FILE* file = std::fopen(path_.c_str(), "ab+");
    if (file == nullptr) return false;
    bool ok = ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
    std::fclose(file);
    return ok;
}

bool File::renameTo(const String& newName) {
    // A path without a folder renames in the current folder, not in the root.
    int cut = path_.lastIndexOf("/\\", -1, 0);
    String target = cut < 0 ? newName : getParent().getChildPath(newName);
    return std::rename(path_.c_str(), target.c_str()) == 0;
}

bool File::removeAll() {
    struct stat info;
    if (lstat(path_.c_str(), &info) != 0) return false;
    // lstat does not follow links, so a link to a folder is removed as a link: its target's
    // files are not ours to delete.
    if (!S_ISDIR(info.st_mode)) return std::remove(path_.c_str()) == 0;
    collection::Array<File> entries = listFiles(true);
    for (File& entry : entries)
        if (!entry.removeAll()) return false;
    return rmdir(path_.c_str()) == 0;
}

}  // namespace zedor::core
