#include "platform/net/Charset.h"

#include <errno.h>
#include <iconv.h>

namespace net {
namespace {

class Converter {
  public:
    Converter(const std::string& from, const std::string& to)
        : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

  private:
    iconv_t cd_;
};

}  // namespace

bool isKnownCharset(const std::string& name) {
    return Converter(name, kUtf8).ok();
}

std::optional<std::string> convertCharset(std::string_view text, const std::string& from,
                                          const std::string& to) {
    Converter conv(from, to);
    if (!conv.ok()) return std::nullopt;
    std::string out;
    out.resize(text.size() * 2 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t used = 0;
    while (inLeft > 0) {
        char* dst = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t rc = iconv(conv.get(), &in, &inLeft, &dst, &outLeft);
        used = out.size() - outLeft;
        if (rc != size_t(-1)) break;
        // Invalid or truncated input is an error; only a full output buffer is retried.
        if (errno != E2BIG) return std::nullopt;
        out.resize(out.size() * 2);
    }
    out.resize(used);
    return out;
}

std::optional<std::string> percentEscape(std::string_view utf8, const std::string& charset) {
    auto bytes = convertCharset(utf8, kUtf8, charset);
    if (!bytes) return std::nullopt;
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes->size() * 3);
    for (unsigned char c : *bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace net
