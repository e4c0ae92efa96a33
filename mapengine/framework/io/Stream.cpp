#include "mapengine/framework/io/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/io/VarintEncoder.h"
#include "mapengine/utility/file/FileOpt.h"

namespace VodizIva {
namespace {

constexpr const char* kSource = "framework/src/io/Stream";

inline uint16_t load16(const unsigned char* p) {
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t load32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t load64(const unsigned char* p) {
    return (uint64_t(load32(p)) << 32) | load32(p + 4);
}
inline void store32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void store64(unsigned char* p, uint64_t v) {
    store32(p, uint32_t(v >> 32));
    store32(p + 4, uint32_t(v));
}

// Converts a raw field as read: big-endian while the byte-order flag is set, else native.
template <typename T, typename BigEndian>
T convert(const unsigned char* raw, bool byteOrder, BigEndian bigEndian) {
    if (byteOrder) return bigEndian(raw, 0);
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
}

}  // namespace

unsigned short dpReadLittleUnShort(const unsigned char* b, int off) {
    return load16(b + off);
}
void dpWriteLittleUnShort(unsigned char* b, int off, unsigned short v) {
    b[off] = uint8_t(v >> 8);
    b[off + 1] = uint8_t(v);
}
short dpReadLittleShort(const unsigned char* b, int off) {
    return short(load16(b + off));
}
void dpWriteLittleShort(unsigned char* b, int off, short v) {
    dpWriteLittleUnShort(b, off, static_cast<unsigned short>(v));
}
int dpReadLittleInt(const unsigned char* b, int off) {
    return int(load32(b + off));
}
long long dpReadLittleLong(const unsigned char* b, int off) {
    return (long long)load64(b + off);
}
void dpWriteLittleInt(unsigned char* b, int off, int v) {
    store32(b + off, uint32_t(v));
}
void dpWriteLittleLong(unsigned char* b, int off, long long v) {
    store64(b + off, uint64_t(v));
}
float dpReadLittleFloat(const unsigned char* b, int off) {
    uint32_t bits = load32(b + off);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
void dpWriteLittleFloat(unsigned char* b, int off, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    store32(b + off, bits);
}
double dpReadLittleDouble(const unsigned char* b, int off) {
    uint64_t bits = load64(b + off);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
void dpWriteLittleDouble(unsigned char* b, int off, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    store64(b + off, bits);
}

const ByteOrderValue g_byteOrderValue = {
    dpReadLittleUnShort, dpWriteLittleUnShort, dpReadLittleShort,  dpWriteLittleShort,
    dpReadLittleInt,     dpReadLittleLong,     dpWriteLittleInt,   dpWriteLittleLong,
    dpReadLittleFloat,   dpWriteLittleFloat,   dpReadLittleDouble, dpWriteLittleDouble,
};

// ---- Stream ----

Stream::~Stream() {
    subStreams_.clear();
}

unsigned Stream::size() {
    return capacity();
}

int Stream::readByte(unsigned char& out) {
    if (!FW_CHECK(available() >= sizeof(char), "available()>=sizeof(char)", kSource)) {
        out = 0;
        markError();
        return 0;
    }
    out = 0;
    if (readBytes(&out, 1) != 1) {
        markError();
        return 0;
    }
    return 1;
}

unsigned char* Stream::getBuffer() {
    return nullptr;
}
int Stream::suspend() {
    return 1;
}
bool Stream::isSuspend() {
    return false;
}
int Stream::resume() {
    return 1;
}
void Stream::addSubStream(Stream* sub) {
    subStreams_.insert(sub);
}
void Stream::removeSubStream(Stream* sub) {
    subStreams_.erase(sub);
}
bool Stream::hasSubStream(Stream*) {
    return !subStreams_.empty();
}

unsigned Stream::available() {
    unsigned cap = capacity();
    unsigned pos = position();
    return cap > pos ? cap - pos : 0;
}

unsigned Stream::remaining() {
    unsigned total = size();
    unsigned pos = position();
    return total > pos ? total - pos : 0;
}

int Stream::readFixed(void* dst, unsigned width, const char* checkText) {
    bool room = FW_CHECK(available() >= width, checkText, kSource);
    std::memset(dst, 0, width);
    unsigned got = readBytes(dst, width);
    if (!room || got != width) {
        markError();
        return 0;
    }
    return 1;
}

int Stream::writeFixed(const void* src, unsigned width, const char* checkText) {
    if (!FW_CHECK(available() >= width, checkText, kSource)) return 0;
    return writeBytes(src, width) == width ? 1 : 0;
}

int Stream::writeByte(unsigned char value) {
    return writeFixed(&value, 1, "available()>=sizeof(char)");
}

int Stream::readChar(signed char& out) {
    unsigned char b = 0;
    int ok = readByte(b);
    out = static_cast<signed char>(b);
    return ok;
}

int Stream::readUnShort(unsigned short& out) {
    unsigned char raw[2];
    int ok = readFixed(raw, 2, "available()>=sizeof(short)");
    out = convert<unsigned short>(raw, byteOrder, g_byteOrderValue.readUnShort);
    return ok;
}

int Stream::readShort(short& out) {
    unsigned char raw[2];
    int ok = readFixed(raw, 2, "available()>=sizeof(short)");
    out = convert<short>(raw, byteOrder, g_byteOrderValue.readShort);
    return ok;
}

int Stream::readIntSlow(int& out) {
    unsigned char raw[4];
    int ok = readFixed(raw, 4, "available()>=sizeof(int)");
    out = convert<int>(raw, byteOrder, g_byteOrderValue.readInt);
    return ok;
}

int Stream::writeInt(int value) {
    unsigned char raw[4];
    dpWriteLittleInt(raw, 0, value);
    return writeFixed(raw, 4, "available()>=sizeof(int)");
}

int Stream::readLong(long long& out) {
    unsigned char raw[8];
    int ok = readFixed(raw, 8, "available()>=sizeof(long long)");
    out = convert<long long>(raw, byteOrder, g_byteOrderValue.readLong);
    return ok;
}

int Stream::writeLong(long long value) {
    unsigned char raw[8];
    dpWriteLittleLong(raw, 0, value);
    return writeFixed(raw, 8, "available()>=sizeof(long long)");
}

int Stream::readFloat(float& out) {
    unsigned char raw[4];
    int ok = readFixed(raw, 4, "available()>=sizeof(float)");
    out = convert<float>(raw, byteOrder, g_byteOrderValue.readFloat);
    return ok;
}

int Stream::writeFloat(float value) {
    unsigned char raw[4];
    dpWriteLittleFloat(raw, 0, value);
    return writeFixed(raw, 4, "available()>=sizeof(float)");
}

int Stream::readDouble(double& out) {
    unsigned char raw[8];
    int ok = readFixed(raw, 8, "available()>=sizeof(double)");
    out = convert<double>(raw, byteOrder, g_byteOrderValue.readDouble);
    return ok;
}

int Stream::writeDouble(double value) {
    unsigned char raw[8];
    dpWriteLittleDouble(raw, 0, value);
    return writeFixed(raw, 8, "available()>=sizeof(double)");
}

int Stream::readVarIntSlow(int& out) {
    // Memory blocks with room for the longest varint decode without per-byte calls.
    if (blockRoom(5)) {
        const auto* p = reinterpret_cast<const unsigned char*>(cursor_);
        uint32_t r = p[0] & 0x7Fu;
        int k = 1;
        if (p[0] & 0x80) {
            r |= uint32_t(p[1] & 0x7F) << 7;
            k = 2;
            if (p[1] & 0x80) {
                r |= uint32_t(p[2] & 0x7F) << 14;
                k = 3;
                if (p[2] & 0x80) {
                    r |= uint32_t(p[3] & 0x7F) << 21;
                    k = 4;
                    if (p[3] & 0x80) {
                        r |= uint32_t(p[4]) << 28;
                        k = 5;
                    }
                }
            }
        }
        cursor_ += unsigned(k);
        out = int(r);
        return 1;
    }
    int ok = 1;
    unsigned char b = 0;
    ok &= readByte(b);
    uint32_t r = b & 0x7Fu;
    for (int k = 1; (b & 0x80) && k < 5 && ok; ++k) {
        ok &= readByte(b);
        // The fifth byte goes in unmasked; whatever falls beyond 32 bits is lost.
        r |= (k == 4) ? uint32_t(b) << 28 : uint32_t(b & 0x7F) << (7 * k);
    }
    out = int(r);
    return ok;
}

int Stream::writeVarInt(int value) {
    unsigned char raw[5];
    unsigned n = 0;
    uint32_t v = uint32_t(value);
    while (v > 127) {
        raw[n++] = uint8_t((v & 0x7F) | 0x80);
        v >>= 7;
    }
    raw[n++] = uint8_t(v);
    return writeBytes(raw, n) == n ? 1 : 0;
}

int Stream::readStringUTF8(std::string& out) {
    int n = 0;
    if (!readVarInt(n)) {
        out.clear();
        return 0;
    }
    unsigned count = unsigned(n);
    if (count > remaining()) {
        markError();
        out.clear();
        return 0;
    }
    out.resize(count);
    if (count > 0 && readBytes(out.data(), count) != count) {
        markError();
        out.clear();
        return 0;
    }
    return 1;
}

int Stream::writeStringUTF8(const std::string& value) {
    if (!writeVarInt(int(value.size()))) return 0;
    if (value.empty()) return 1;
    return writeBytes(value.data(), unsigned(value.size())) == value.size() ? 1 : 0;
}

int Stream::readString(std::string& out) {
    int n = 0;
    if (!readVarInt(n)) return 0;
    if (n < 1) return 1;
    unsigned count = unsigned(n);
    if (count > remaining()) {
        markError();
        return 0;
    }
    std::string temp(count, '\0');
    if (readBytes(temp.data(), count) != count) {
        markError();
        return 0;
    }
    StringEncoder::unicode_2_utf8(temp, 2, out);
    return 1;
}

int Stream::readBound(Bound& out) {
    int ok = readFixed(scratch_, 16, "available()>=4*sizeof(int)");
    out.minx = float(dpReadLittleInt(scratch_, 0));
    out.maxx = float(dpReadLittleInt(scratch_, 4));
    out.miny = float(dpReadLittleInt(scratch_, 8));
    out.maxy = float(dpReadLittleInt(scratch_, 12));
    return ok;
}

int Stream::readLine(std::string& out) {
    if (position() >= size()) return 0;
    out.clear();
    while (position() < size()) {
        unsigned char c = 0;
        if (!readByte(c)) break;
        if (c == '\n') break;
        out.push_back(char(c));
    }
    return 1;
}

int Stream::seek(int offset, int whence) {
    switch (whence) {
        case 0:
            return setPosition(unsigned(offset)) ? 1 : 0;
        case 1:
            return setPosition(unsigned(offset) + position()) ? 1 : 0;
        case 2:
            return setPosition(unsigned(offset) + size()) ? 1 : 0;
        default:
            return 0;
    }
}

// ---- BufferStream ----

BufferStream::BufferStream() = default;

BufferStream::~BufferStream() {
    close();
}

int BufferStream::setBuffer(void* block, int size, bool owned) {
    if (!FW_CHECK(block != nullptr, "(buffer)!=NULL", kSource)) return 0;
    if (!FW_CHECK(size >= 0, "size>=0", kSource)) size = 0;
    if (owned_ && block_ != nullptr && block_ != block) std::free(block_);
    block_ = static_cast<unsigned char*>(block);
    blockCapacity_ = size;
    cursor_ = reinterpret_cast<uintptr_t>(block_);
    end_ = cursor_ + unsigned(size);
    owned_ = owned;
    return 1;
}

void BufferStream::close() {
    if (owned_ && block_ != nullptr) std::free(block_);
    block_ = nullptr;
    blockCapacity_ = 0;
    cursor_ = end_ = 0;
    owned_ = false;
}

unsigned BufferStream::position() {
    return unsigned(cursor_ - reinterpret_cast<uintptr_t>(block_));
}
unsigned BufferStream::capacity() {
    return unsigned(blockCapacity_);
}

unsigned BufferStream::left() const {
    return cursor_ < end_ ? unsigned(end_ - cursor_) : 0;
}

unsigned BufferStream::readBytes(void* dst, unsigned n) {
    unsigned count = n < left() ? n : left();
    if (count > 0) std::memcpy(dst, reinterpret_cast<const void*>(cursor_), count);
    cursor_ += count;
    return count;
}

unsigned BufferStream::writeBytes(const void* src, unsigned n) {
    unsigned count = n < left() ? n : left();
    if (count > 0) std::memcpy(reinterpret_cast<void*>(cursor_), src, count);
    cursor_ += count;
    return count;
}

int BufferStream::readByte(unsigned char& out) {
    if (left() == 0) {
        out = 0;
        markError();
        return 0;
    }
    out = *reinterpret_cast<const unsigned char*>(cursor_++);
    return 1;
}

unsigned char* BufferStream::getBuffer() {
    return block_;
}

bool BufferStream::setPosition(unsigned pos) {
    cursor_ = reinterpret_cast<uintptr_t>(block_) + pos;
    return true;
}

// ---- FileStream ----

FileStream::~FileStream() {
    close();
}

int FileStream::openFile(const std::string& path, bool readOnly) {
    close();
    // Opened without waiting: a FIFO in a file's place would otherwise hold the caller until some
    // writer came. Whatever is not a regular file (a FIFO, a folder, a device) is refused here,
    // before any byte of it is taken for data.
    const int fd =
        ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    // Reads of a regular file never wait; the flag is dropped only so that later writes behave
    // as they always did.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, readOnly ? "rb" : "rb+");
    if (f == nullptr) {
        ::close(fd);
        return 0;
    }
    file_ = f;
    lastWrite_ = false;
    path_ = path;
    sizeDirty_ = true;
    return 1;
}

void FileStream::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    sizeDirty_ = true;
}

unsigned FileStream::position() {
    if (file_ == nullptr) return 0;
    long pos = std::ftell(file_);
    return pos < 0 ? 0 : unsigned(pos);
}

unsigned FileStream::capacity() {
    return 2147483647u;
}

unsigned FileStream::size() {
    if (sizeDirty_) {
        sizeDirty_ = false;
        size_ = FileOpt::fileLength(path_);
    }
    return unsigned(size_);
}

unsigned FileStream::readBytes(void* dst, unsigned n) {
    if (!FW_CHECK(dst != nullptr, "(buf)!=NULL", kSource)) return 0;
    if (file_ == nullptr) return 0;
    // C streams need a positioning call between a write and a read; only then, so reads keep
    // their buffer.
    if (lastWrite_) std::fseek(file_, 0, SEEK_CUR);
    lastWrite_ = false;
    return unsigned(std::fread(dst, 1, n, file_));
}

unsigned FileStream::writeBytes(const void* src, unsigned n) {
    if (!FW_CHECK(src != nullptr, "(buf)!=NULL", kSource)) return 0;
    if (file_ == nullptr) return 0;
    sizeDirty_ = true;
    if (!lastWrite_) std::fseek(file_, 0, SEEK_CUR);
    lastWrite_ = true;
    return unsigned(std::fwrite(src, 1, n, file_));
}

int FileStream::suspend() {
    close();
    return 1;
}

bool FileStream::isSuspend() {
    return file_ == nullptr;
}

int FileStream::resume() {
    if (!FW_CHECK(!path_.empty(), "(path).length()>0", kSource)) return 0;
    if (file_ != nullptr) return 1;
    // Read and write whatever the first open used; a file we may not write is still readable.
    if (openFile(path_, false)) return 1;
    return openFile(path_, true);
}

bool FileStream::setPosition(unsigned pos) {
    if (file_ == nullptr) return false;
    std::fseek(file_, long(pos), SEEK_SET);
    lastWrite_ = false;
    return true;
}

// ---- VectorStream ----

void VectorStream::close() {
    data_.clear();
    position_ = 0;
}

unsigned VectorStream::position() {
    return unsigned(position_);
}
unsigned VectorStream::capacity() {
    return 4294967295u;
}
unsigned VectorStream::size() {
    return unsigned(data_.size());
}

unsigned VectorStream::readBytes(void* dst, unsigned n) {
    if (position_ < 0 || size_t(position_) >= data_.size()) return 0;
    size_t left = data_.size() - size_t(position_);
    unsigned count = n < left ? n : unsigned(left);
    std::memcpy(dst, data_.data() + position_, count);
    position_ += int(count);
    return count;
}

unsigned VectorStream::writeBytes(const void* src, unsigned n) {
    if (position_ < 0 || uint64_t(position_) + n > 0x7FFFFFFFu) return 0;
    size_t end = size_t(position_) + n;
    if (data_.size() < end) data_.resize(end, '\0');
    if (n > 0) std::memcpy(data_.data() + position_, src, n);
    position_ += int(n);
    return n;
}

int VectorStream::readByte(unsigned char& out) {
    if (position_ < 0 || size_t(position_) >= data_.size()) {
        out = 0;
        markError();
        return 0;
    }
    out = static_cast<unsigned char>(data_[size_t(position_++)]);
    return 1;
}

unsigned char* VectorStream::getBuffer() {
    return reinterpret_cast<unsigned char*>(data_.data());
}

bool VectorStream::setPosition(unsigned pos) {
    position_ = int(pos);
    return true;
}

int VectorStream::setData(const std::string& data) {
    data_ = data;
    position_ = 0;
    return 0;
}

void VectorStream::resize(int n) {
    data_.resize(n > 0 ? size_t(n) : 0, '\0');
    position_ = 0;
}

}  // namespace VodizIva
