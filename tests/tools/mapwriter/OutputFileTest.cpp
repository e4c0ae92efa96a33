// Outputs are replaced whole or not at all: a write that fails part way (a full disk, through
// the write seam) leaves the previous file and no temporary beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "tests/tools/common/RunTool.h"
#include "tools/mapwriter/OutputFile.h"

namespace {

using tool_test::readAll;
using tool_test::Scratch;
using tool_test::snapshot;

// A disk with room for 100 bytes: the write that would pass them writes what fits, the next
// fails with ENOSPC.
ssize_t hundredBytesFree(int fd, const void* data, size_t size) {
    static thread_local size_t written = 0;
    if (size == 0) return 0;
    if (written >= 100) {
        written = 0;  // the next file starts on an empty disk again
        errno = ENOSPC;
        return -1;
    }
    const size_t n = std::min(size, 100 - written);
    written += n;
    return ::write(fd, data, n);
}

class OutputFile : public ::testing::Test {
  protected:
    void TearDown() override { fixtures::setWriteFunction(nullptr); }
    Scratch dir{"output-file"};
};

TEST_F(OutputFile, AFullDiskLeavesThePreviousFileAndNoTemporary) {
    const auto target = dir.path() / "out.sym";
    std::ofstream(target) << "previous";
    const auto before = snapshot(dir.path());
    fixtures::setWriteFunction(hundredBytesFree);
    std::string error;
    EXPECT_FALSE(fixtures::writeFileAtomically(target, std::string(300, 'x'), &error));
    EXPECT_EQ(error, target.string() + ": No space left on device");
    EXPECT_EQ(fixtures::lastWriteFailure(), error);
    EXPECT_EQ(snapshot(dir.path()), before);

    // What fits is written whole.
    EXPECT_TRUE(fixtures::writeFileAtomically(target, std::string(60, 'y'), &error)) << error;
    EXPECT_EQ(readAll(target), std::string(60, 'y'));
    EXPECT_EQ(snapshot(dir.path()).size(), 1u);
}

TEST_F(OutputFile, AMissingFolderIsNamedInTheError) {
    std::string error;
    const auto target = dir.path() / "no" / "out.sym";
    EXPECT_FALSE(fixtures::writeFileAtomically(target, "bytes", &error));
    EXPECT_EQ(error, target.string() + ": No such file or directory");
    EXPECT_TRUE(snapshot(dir.path()).empty());
}

}  // namespace
