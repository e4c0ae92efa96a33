#pragma once

#include <cstdint>

namespace framework {

// RFC 1321 message digest.
struct MD5_CTX {
    uint32_t state[4];
    uint32_t count[2];  // bit count, low word first
    unsigned char buffer[64];
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length);
// Pads, appends the bit count, writes the digest and zeroes the context.
void MD5Final(unsigned char digest[16], MD5_CTX* context);
void MD5Transform(uint32_t state[4], const unsigned char block[64]);
void Encode(unsigned char* output, const uint32_t* input, unsigned int length);
// 32 lower-case hexadecimal digits of the text's MD5. The text lives in storage of the calling
// thread and stays valid until that thread's next call.
const char* MDString(const char* text);

}  // namespace framework
