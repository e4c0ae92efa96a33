#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvi::map::naviengine {

// The engine's own MD5 digest: construct, update once or more, then toString().
class MD5 {
  public:
    MD5();
    void update(const void* input, size_t length);
    void update(const unsigned char* input, size_t length);
    void final();
    std::string toString();
    static std::string bytesToHexString(const unsigned char* input, size_t length);

  private:
    void transform(const unsigned char block[64]);

    uint32_t state_[4];
    uint64_t count_ = 0;  // message length in bits
    unsigned char buffer_[64];
    unsigned char digest_[16];
    bool finished_ = false;

    static const unsigned char PADDING[64];
    static const char HEX[16];
};

}  // namespace norvi::map::naviengine
