#include "mapengine/data/io/CompoundFile.h"

#include <cstring>

#include "mapengine/framework/base/Check.h"

namespace VodizIva {

namespace {
constexpr char kMagic[8] = {'V', 'o', 'd', 'i', 'z', 'I', 'v', 'a'};
}

SubFileStream::SubFileStream(Stream* parent, unsigned offset, unsigned size)
    : parent_(parent), offset_(static_cast<int>(offset)), size_(size) {
    if (FW_CHECK(parent_ != nullptr, "(parent)!=NULL", "data/src/io/CompoundFile"))
        parent_->addSubStream(this);
}

SubFileStream::~SubFileStream() {
    close();
}

void SubFileStream::close() {
    if (parent_ != nullptr) parent_->removeSubStream(this);
    parent_ = nullptr;
    size_ = 0;
    offset_ = -1;
    position_ = 0;
}

unsigned SubFileStream::readBytes(void* dst, unsigned n) {
    if (!FW_CHECK(dst != nullptr, "(buf)!=NULL", "data/src/io/CompoundFile") || parent_ == nullptr)
        return 0;
    // Reads stop at the window's end so that a window never shows its neighbours' bytes.
    if (position_ >= size_) return 0;
    if (n > size_ - position_) n = size_ - position_;
    parent_->setPosition(static_cast<unsigned>(offset_) + position_);
    const unsigned got = parent_->readBytes(dst, n);
    position_ += got;
    return got;
}

int CompoundFile::open(const std::string& path, bool readOnly) {
    auto* file = new FileStream();
    if (!file->openFile(path, readOnly) || !open(file)) {
        delete file;
        return 0;
    }
    return 1;
}

int CompoundFile::open(Stream* stream) {
    if (stream == nullptr) return 0;
    const unsigned fileSize = stream->size();
    char magic[8] = {};
    stream->setPosition(0);
    if (fileSize < 12 || stream->readBytes(magic, 8) != 8 || std::memcmp(magic, kMagic, 8) != 0)
        return 0;
    stream->clearError();
    stream->setPosition(fileSize - 4);
    int dirOffset = 0;
    if (!stream->readInt(dirOffset) || dirOffset < 8 ||
        static_cast<unsigned>(dirOffset) > fileSize - 4)
        return 0;
    stream->setPosition(static_cast<unsigned>(dirOffset));
    std::unordered_map<std::string, FileInfo> entries;
    int count = 0;
    // Each entry is at least three bytes (an empty name, two one-byte varints).
    if (!stream->readVarInt(count) || count < 0 ||
        static_cast<unsigned>(count) > (fileSize - 4 - dirOffset) / 3)
        return 0;
    for (int i = 0; i < count; ++i) {
        FileInfo info;
        int offset = 0, size = 0;
        if (!stream->readStringUTF8(info.name) || !stream->readVarInt(offset) ||
            !stream->readVarInt(size))
            return 0;
        if (stream->hasError() || stream->position() > fileSize - 4) return 0;
        // Sub-file bytes lie between the magic and the directory.
        if (offset < 8 || size < 0 ||
            static_cast<unsigned>(offset) > static_cast<unsigned>(dirOffset) ||
            static_cast<unsigned>(size) > static_cast<unsigned>(dirOffset - offset))
            return 0;
        info.offset = offset;
        info.size = static_cast<unsigned>(size);
        entries[info.name] = info;
    }
    if (stream_ != stream) delete stream_;
    stream_ = stream;
    directory_ = std::move(entries);
    directoryOffset_ = dirOffset;
    return 1;
}

CompoundFile::FileInfo CompoundFile::getFileInfo(const std::string& name) const {
    auto found = directory_.find(name);
    return found == directory_.end() ? FileInfo{} : found->second;
}

int CompoundFile::readInto(const FileInfo& info, void* dst) {
    if (info.size == 0) return 1;
    stream_->setPosition(static_cast<unsigned>(info.offset));
    return stream_->readBytes(dst, info.size) == info.size;
}

Stream* CompoundFile::openSubFile(const std::string& name, bool inMemory) {
    const FileInfo info = getFileInfo(name);
    if (info.offset < 0 || stream_ == nullptr) return nullptr;
    if (!inMemory) return new SubFileStream(stream_, static_cast<unsigned>(info.offset), info.size);
    auto* copy = new VectorStream();
    if (!loadFile(name, *copy)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

int CompoundFile::loadFile(const std::string& name, std::string& out) {
    const FileInfo info = getFileInfo(name);
    if (info.offset < 0 || stream_ == nullptr) return 0;
    std::string bytes(info.size, '\0');
    if (!readInto(info, bytes.data())) return 0;
    out.swap(bytes);
    return 1;
}

int CompoundFile::loadFile(const std::string& name, VectorStream& out) {
    std::string bytes;
    if (!loadFile(name, bytes)) return 0;
    out.setData(bytes);
    return 1;
}

int CompoundFile::close() {
    delete stream_;
    stream_ = nullptr;
    directory_.clear();
    directoryOffset_ = -1;
    return 0;
}

}  // namespace VodizIva
