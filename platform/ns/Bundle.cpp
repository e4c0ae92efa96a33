#include "platform/ns/Bundle.h"

#include <time.h>

#include <cctype>
#include <cstdlib>

#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Text.h"

namespace ns {

Bundle Bundle::main() {
    if (const char* r = std::getenv("ZUVO_RESOURCES"); r != nullptr && *r != '\0') {
        return Bundle(r);
    }
    return Bundle(ZUVO_RESOURCE_DIR);
}

std::optional<Bundle> Bundle::bundle(const std::string& name) const {
    const std::string dir = root_ + "/" + name;
    if (!files::isDirectory(dir)) return std::nullopt;
    return Bundle(dir);
}

std::optional<std::string> Bundle::path(const std::string& name, const std::string& type,
                                        const std::string& subdir) const {
    std::string file = name;
    if (!type.empty() &&
        !(file.size() > type.size() + 1 &&
          file.compare(file.size() - type.size() - 1, std::string::npos, "." + type) == 0)) {
        file += "." + type;
    }
    const std::string full = root_ + "/" + (subdir.empty() ? "" : subdir + "/") + file;
    if (!files::exists(full)) return std::nullopt;
    return full;
}

Json::Value Bundle::info(const std::string& key) const {
    // A dozen keys.
    constexpr uint64_t kInfoFileLimitBytes = 64u << 10;
    auto text = files::readAll(root_ + "/Info.json", kInfoFileLimitBytes);
    if (!text) return Json::Value();
    auto parsed = json::parse(*text);
    if (!parsed || !parsed->isObject()) return Json::Value();
    return (*parsed)[key];
}

std::string Bundle::version() const {
    Json::Value v = info("CFBundleVersion");
    return v.isString() ? v.asString() : std::string();
}

std::string Bundle::displayName() const {
    Json::Value v = info("CFBundleDisplayName");
    return v.isString() ? v.asString() : std::string();
}

int64_t Bundle::versionNumber() const {
    return json::integerOf<int64_t>(info("QMVodizIvaVersionNumber")).value_or(0);
}

namespace plist {
namespace {

// A small reader for the XML that property lists use: elements, text, entities, comments,
// the XML declaration and the DOCTYPE. It rejects anything else.
class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}

    bool document(Json::Value& out) {
        skipMisc();
        std::string name;
        bool empty = false;
        if (!openTag(name, empty) || name != "plist") return false;
        if (empty) return false;
        skipMisc();
        if (!value(out)) return false;
        skipMisc();
        if (!closeTag("plist")) return false;
        skipMisc();
        return pos_ == s_.size();
    }

  private:
    bool value(Json::Value& out) {
        // Nesting is bounded so that a hostile file cannot exhaust the stack.
        if (depth_ >= 128) return false;
        ++depth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        std::string name;
        bool empty = false;
        if (!openTag(name, empty)) return false;
        if (name == "true" || name == "false") {
            out = name == "true";
            return empty || closeTag(name);
        }
        if (name == "dict") {
            out = Json::Value(Json::objectValue);
            if (empty) return true;
            for (;;) {
                skipMisc();
                if (peekClose()) return closeTag("dict");
                std::string keyTag;
                bool keyEmpty = false;
                std::string key;
                if (!openTag(keyTag, keyEmpty) || keyTag != "key") return false;
                if (!keyEmpty && (!text(key) || !closeTag("key"))) return false;
                skipMisc();
                Json::Value v;
                if (!value(v)) return false;
                out[key] = std::move(v);
            }
        }
        if (name == "array") {
            out = Json::Value(Json::arrayValue);
            if (empty) return true;
            for (;;) {
                skipMisc();
                if (peekClose()) return closeTag("array");
                Json::Value v;
                if (!value(v)) return false;
                out.append(std::move(v));
            }
        }
        std::string body;
        if (!empty && (!text(body) || !closeTag(name))) return false;
        if (name == "string") {
            out = body;
        } else if (name == "integer") {
            char* end = nullptr;
            long long v = std::strtoll(body.c_str(), &end, 10);
            if (body.empty() || *end != '\0') return false;
            out = Json::Int64(v);
        } else if (name == "real") {
            char* end = nullptr;
            double v = std::strtod(body.c_str(), &end);
            if (body.empty() || *end != '\0') return false;
            out = v;
        } else if (name == "data") {
            std::string clean;
            for (char c : body) {
                if (c != ' ' && c != '\n' && c != '\t' && c != '\r') clean.push_back(c);
            }
            out = clean;
        } else if (name == "date") {
            struct tm t = {};
            const char* end = strptime(body.c_str(), "%Y-%m-%dT%H:%M:%SZ", &t);
            if (end == nullptr || *end != '\0') return false;
            out = double(timegm(&t));
        } else {
            return false;
        }
        return true;
    }

    void skipSpace() {
        while (pos_ < s_.size() && std::isspace(uint8_t(s_[pos_]))) ++pos_;
    }

    // Blanks, comments, the declaration and the DOCTYPE.
    void skipMisc() {
        for (;;) {
            skipSpace();
            if (s_.substr(pos_, 4) == "<!--") {
                size_t end = s_.find("-->", pos_ + 4);
                pos_ = end == std::string_view::npos ? s_.size() : end + 3;
            } else if (s_.substr(pos_, 2) == "<?" || s_.substr(pos_, 9) == "<!DOCTYPE") {
                size_t end = s_.find('>', pos_);
                pos_ = end == std::string_view::npos ? s_.size() : end + 1;
            } else {
                return;
            }
        }
    }

    bool peekClose() const { return s_.substr(pos_, 2) == "</"; }

    bool openTag(std::string& name, bool& empty) {
        if (pos_ >= s_.size() || s_[pos_] != '<' || peekClose()) return false;
        size_t end = s_.find('>', pos_);
        if (end == std::string_view::npos) return false;
        std::string_view inner = s_.substr(pos_ + 1, end - pos_ - 1);
        empty = !inner.empty() && inner.back() == '/';
        if (empty) inner.remove_suffix(1);
        size_t nameEnd = 0;
        while (nameEnd < inner.size() && !std::isspace(uint8_t(inner[nameEnd]))) ++nameEnd;
        name = std::string(inner.substr(0, nameEnd));
        pos_ = end + 1;
        return !name.empty();
    }

    bool closeTag(const std::string& name) {
        skipSpace();
        const std::string expect = "</" + name;
        if (s_.substr(pos_, expect.size()) != expect) return false;
        pos_ += expect.size();
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '>') return false;
        ++pos_;
        return true;
    }

    // Character data up to the next tag, with the five entities and numeric references.
    bool text(std::string& out) {
        size_t end = s_.find('<', pos_);
        if (end == std::string_view::npos) return false;
        std::string_view raw = s_.substr(pos_, end - pos_);
        pos_ = end;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out.push_back(raw[i]);
                continue;
            }
            size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos) return false;
            std::string_view ent = raw.substr(i + 1, semi - i - 1);
            if (ent == "lt")
                out.push_back('<');
            else if (ent == "gt")
                out.push_back('>');
            else if (ent == "amp")
                out.push_back('&');
            else if (ent == "quot")
                out.push_back('"');
            else if (ent == "apos")
                out.push_back('\'');
            else if (!ent.empty() && ent[0] == '#') {
                bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
                std::string digits(ent.substr(hex ? 2 : 1));
                char* e = nullptr;
                unsigned long cp = std::strtoul(digits.c_str(), &e, hex ? 16 : 10);
                if (digits.empty() || *e != '\0' || cp > 0x10FFFF) return false;
                text::appendUtf8(out, uint32_t(cp));
            } else {
                return false;
            }
            i = semi;
        }
        return true;
    }

    std::string_view s_;
    size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

Json::Value parse(std::string_view xml) {
    Json::Value out;
    Reader reader(xml);
    if (!reader.document(out)) return Json::Value();
    return out;
}

Json::Value readFile(const std::string& path) {
    // The property lists read (the endpoint table, the share tips) are kilobytes.
    constexpr uint64_t kPlistFileLimitBytes = 4u << 20;
    auto text = files::readAll(path, kPlistFileLimitBytes);
    return text ? parse(*text) : Json::Value();
}

}  // namespace plist
}  // namespace ns
