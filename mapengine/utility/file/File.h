#pragma once

#include "mapengine/utility/collection/Array.h"
#include "mapengine/utility/core/Object.h"
#include "mapengine/utility/core/String.h"

namespace zedor::core {

// A path with the usual file-system queries. "/" and "\" both separate components.
class File : public Object {
  public:
    File() = default;
    // The two flags are not used.
    File(const char* path, bool unused1 = false, bool unused2 = false);
    File(const String& path);
    File(const String& parent, const String& child);
    File(const File& parent, const String& child);
    File(const File& other) = default;
    File& operator=(const File& other) = default;

    virtual bool isDirectory();
    // Entries other than "." and ".."; names starting with "." only when withHidden.
    virtual collection::Array<File> listFiles(bool withHidden);
    virtual String getPath() const;
    virtual String getName() const;
    virtual File getParent() const;
    virtual bool exists();
    virtual bool canRead();
    virtual bool canWrite();
    virtual bool canExecute();
    virtual bool mkdirs();
    virtual bool truncate(long long length);
    // Renames within the same folder.
    virtual bool renameTo(const String& newName);
    virtual bool removeAll();

    String getChildPath(const String& child) const;
    // Creates every missing folder of path; true when they all exist afterwards.
    static bool mkdirs(const char* path);

  private:
    void assign(const String& path);

    String path_;
    String name_;
};

}  // namespace zedor::core
