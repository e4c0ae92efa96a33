#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mapengine/framework/base/Check.h"

namespace framework_test {

// Bytes as spaced upper-case hex pairs ("0A FF"), the form the byte examples are written in.
inline std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Counts framework checks instead of logging them, for the scope of a test.
class QuietChecks {
  public:
    QuietChecks() {
        old_ = framework::setCheckHandler(&QuietChecks::onCheck);
        counter() = 0;
    }
    ~QuietChecks() { framework::setCheckHandler(old_); }
    int count() const { return counter(); }

  private:
    static std::atomic<int>& counter() {
        static std::atomic<int> n{0};
        return n;
    }
    static void onCheck(const char*, const char*, const char*) { ++counter(); }
    framework::CheckHandler old_;
};

// A fresh folder under the system's temporary folder, removed with its contents at scope end.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "framework-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace framework_test
