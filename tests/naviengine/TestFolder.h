#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace navitest {

// An empty folder of the running test's own under the temporary folder: the process id and the
// test's name keep parallel runs and other tests off its files, and a leftover of an earlier run
// is cleared first.
inline std::filesystem::path FreshTestFolder(const std::string& prefix, char sep = '-') {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (prefix + sep + std::to_string(::getpid()) + sep +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The whole content of a file, bytes as stored; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace navitest
