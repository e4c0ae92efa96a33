#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the inline reads swap to big-endian");

namespace VodizIva {

class Bound;

// The big-endian converters of every file, tile and cache record. The "Little" in their names is
// historical: they all put the most significant byte first.
unsigned short dpReadLittleUnShort(const unsigned char* buffer, int offset);
void dpWriteLittleUnShort(unsigned char* buffer, int offset, unsigned short value);
short dpReadLittleShort(const unsigned char* buffer, int offset);
void dpWriteLittleShort(unsigned char* buffer, int offset, short value);
int dpReadLittleInt(const unsigned char* buffer, int offset);
long long dpReadLittleLong(const unsigned char* buffer, int offset);
void dpWriteLittleInt(unsigned char* buffer, int offset, int value);
void dpWriteLittleLong(unsigned char* buffer, int offset, long long value);
float dpReadLittleFloat(const unsigned char* buffer, int offset);
void dpWriteLittleFloat(unsigned char* buffer, int offset, float value);
double dpReadLittleDouble(const unsigned char* buffer, int offset);
void dpWriteLittleDouble(unsigned char* buffer, int offset, double value);

struct ByteOrderValue {
    unsigned short (*readUnShort)(const unsigned char*, int);
    void (*writeUnShort)(unsigned char*, int, unsigned short);
    short (*readShort)(const unsigned char*, int);
    void (*writeShort)(unsigned char*, int, short);
    int (*readInt)(const unsigned char*, int);
    long long (*readLong)(const unsigned char*, int);
    void (*writeInt)(unsigned char*, int, int);
    void (*writeLong)(unsigned char*, int, long long);
    float (*readFloat)(const unsigned char*, int);
    void (*writeFloat)(unsigned char*, int, float);
    double (*readDouble)(const unsigned char*, int);
    void (*writeDouble)(unsigned char*, int, double);
};
extern const ByteOrderValue g_byteOrderValue;

// Base of every engine stream. Fixed-width numbers are big-endian while `byteOrder` is true (the
// city boundary reader may switch it to the processor's order); writes are always big-endian.
//
// A read that finds fewer bytes than it needs yields zeros for what is missing, returns 0 and
// raises the sticky error flag, so a decoder can read a whole record and test `hasError()` once.
class Stream {
  public:
    bool byteOrder = true;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    virtual void close() = 0;
    virtual unsigned position() = 0;
    virtual unsigned capacity() = 0;
    virtual unsigned size();
    virtual unsigned readBytes(void* dst, unsigned n) = 0;
    virtual unsigned writeBytes(const void* src, unsigned n) = 0;
    virtual int readByte(unsigned char& out);
    virtual unsigned char* getBuffer();
    virtual int suspend();
    virtual bool isSuspend();
    virtual int resume();
    virtual void addSubStream(Stream* sub);
    virtual void removeSubStream(Stream* sub);
    virtual bool hasSubStream(Stream* sub);
    virtual bool setPosition(unsigned pos) = 0;

    int writeByte(unsigned char value);
    int readChar(signed char& out);
    int readUnShort(unsigned short& out);
    int readShort(short& out);
    // The hot reads of tile decoding: inline over a memory block, out of line otherwise.
    int readInt(int& out) {
        // Native order (city boundaries only) takes the slow way.
        if (byteOrder && blockRoom(4)) [[likely]] {
            uint32_t raw;
            __builtin_memcpy(&raw, reinterpret_cast<const void*>(cursor_), 4);
            cursor_ += 4;
            out = int(__builtin_bswap32(raw));
            return 1;
        }
        return readIntSlow(out);
    }
    int writeInt(int value);
    int readLong(long long& out);
    int writeLong(long long value);
    int readFloat(float& out);
    int writeFloat(float value);
    int readDouble(double& out);
    int writeDouble(double value);
    int readVarInt(int& out) {
        if (blockRoom(5)) {
            const auto* p = reinterpret_cast<const unsigned char*>(cursor_);
            if (p[0] < 0x80) {
                ++cursor_;
                out = p[0];
                return 1;
            }
            if (p[1] < 0x80) {
                cursor_ += 2;
                out = int((p[0] & 0x7Fu) | (uint32_t(p[1]) << 7));
                return 1;
            }
        }
        return readVarIntSlow(out);
    }
    int writeVarInt(int value);
    int readStringUTF8(std::string& out);
    int writeStringUTF8(const std::string& value);
    int readString(std::string& out);
    int readBound(Bound& out);
    int readLine(std::string& out);
    int seek(int offset, int whence);
    unsigned available();
    // Bytes left to read before size(); a length read from the data is checked against it.
    unsigned remaining();

    bool hasError() const { return error_; }
    void clearError() { error_ = false; }
    void markError() { error_ = true; }

  protected:
    // A stream over one memory block (BufferStream) keeps its block here, so the hot reads need no
    // virtual call per byte. Other streams leave the capacity 0, which sends them the slow way.
    // The cursor is kept as an address number: a position set beyond the block is legal and
    // simply leaves no room.
    bool blockRoom(unsigned n) const { return cursor_ + n <= end_; }
    unsigned char* block_ = nullptr;
    int blockCapacity_ = 0;
    uintptr_t cursor_ = 0;
    uintptr_t end_ = 0;

  private:
    int readFixed(void* dst, unsigned width, const char* checkText);
    int writeFixed(const void* src, unsigned width, const char* checkText);
    __attribute__((cold)) int readVarIntSlow(int& out);
    __attribute__((cold)) int readIntSlow(int& out);

    std::set<Stream*> subStreams_;
    unsigned char scratch_[16] = {};
    bool error_ = false;
};

class BufferStream : public Stream {
  public:
    BufferStream();
    ~BufferStream() override;

    // Takes `block` (freed with `free` on close when owned); an owned earlier block is released.
    int setBuffer(void* block, int size, bool owned);

    void close() override;
    unsigned position() override;
    unsigned capacity() override;
    unsigned readBytes(void* dst, unsigned n) override;
    unsigned writeBytes(const void* src, unsigned n) override;
    int readByte(unsigned char& out) override;
    unsigned char* getBuffer() override;
    bool setPosition(unsigned pos) override;

  private:
    unsigned left() const;
    bool owned_ = false;
};

class FileStream : public Stream {
  public:
    FileStream() = default;
    ~FileStream() override;

    int openFile(const std::string& path, bool readOnly);
    const std::string& path() const { return path_; }

    void close() override;
    unsigned position() override;
    unsigned capacity() override;
    unsigned size() override;
    unsigned readBytes(void* dst, unsigned n) override;
    unsigned writeBytes(const void* src, unsigned n) override;
    int suspend() override;
    bool isSuspend() override;
    int resume() override;
    bool setPosition(unsigned pos) override;

  private:
    FILE* file_ = nullptr;
    bool lastWrite_ = false;
    int size_ = 0;
    bool sizeDirty_ = true;
    std::string path_;
};

class VectorStream : public Stream {
  public:
    VectorStream() = default;

    void close() override;
    unsigned position() override;
    unsigned capacity() override;
    unsigned size() override;
    unsigned readBytes(void* dst, unsigned n) override;
    unsigned writeBytes(const void* src, unsigned n) override;
    int readByte(unsigned char& out) override;
    unsigned char* getBuffer() override;
    bool setPosition(unsigned pos) override;

    int setData(const std::string& data);
    void resize(int n);
    const std::string& data() const { return data_; }

  private:
    int position_ = 0;
    std::string data_;
};

}  // namespace VodizIva
