#pragma once

#include <string>
#include <unordered_map>

#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

// A read-only window onto a parent stream; every read seeks the shared parent first.
class SubFileStream : public Stream {
  public:
    SubFileStream(Stream* parent, unsigned offset, unsigned size);
    ~SubFileStream() override;

    void close() override;
    unsigned position() override { return position_; }
    unsigned capacity() override { return size_; }
    unsigned readBytes(void* dst, unsigned n) override;
    unsigned writeBytes(const void*, unsigned) override { return 0; }
    bool setPosition(unsigned pos) override {
        position_ = pos;
        return true;
    }

  private:
    Stream* parent_;
    int offset_;
    unsigned size_;
    unsigned position_ = 0;
};

// A container of named sub-files: magic "VodizIva", data, directory, int32 directory offset.
class CompoundFile {
  public:
    struct FileInfo {
        std::string name;
        unsigned size = 0;
        int offset = -1;
    };

    CompoundFile() = default;
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;
    virtual ~CompoundFile() { close(); }

    int open(const std::string& path, bool readOnly);
    // Adopts the stream on success. A directory that points outside the stream refuses the
    // whole container (0), so no later read can leave the file.
    int open(Stream* stream);
    Stream* openSubFile(const std::string& name, bool inMemory);
    int loadFile(const std::string& name, std::string& out);
    int loadFile(const std::string& name, VectorStream& out);
    int isFileExists(const std::string& name) const { return directory_.count(name) != 0; }
    int close();

    virtual int suspend() { return stream_ != nullptr ? stream_->suspend() : 0; }
    virtual bool isSuspend() { return stream_ != nullptr && stream_->isSuspend(); }
    virtual int resume() { return stream_ != nullptr ? stream_->resume() : 1; }

    FileInfo getFileInfo(const std::string& name) const;

  private:
    int readInto(const FileInfo& info, void* dst);

    std::unordered_map<std::string, FileInfo> directory_;
    Stream* stream_ = nullptr;
    int directoryOffset_ = -1;
};

}  // namespace VodizIva
