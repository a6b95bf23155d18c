// The one writer of the game's files: a target is replaced whole or left as it was, and a failure
// says why.
#include "engine/services/FileWrite.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Reads in binary, so the comparisons are made on the exact bytes on disk. A missing file gives an
// empty string, so tests that care whether a file is there ask fs::exists.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FileWriteTest : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running side by side out of each other's
    // folder. Removing the folder first clears what an earlier run with the same id left, so the
    // leftover checks start from an empty one.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("prismgun_filewrite_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Everything in the folder but `keep`: no temporary file may stay behind.
    std::vector<std::string> Leftovers(const std::string& keep) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            // An empty `keep` matches no entry, so Leftovers("") lists the whole folder.
            if (e.path().filename() != keep) {
                out.push_back(e.path().filename().string());
            }
        }
        return out;
    }
    fs::path dir_;
};

TEST_F(FileWriteTest, ReplacesWholeAndLeavesNoTemporaryFile) {
    const fs::path target = dir_ / "report.html";
    std::ofstream(target) << "old";
    EXPECT_EQ(engine::WriteFileWhole(target, "new text"), "");
    EXPECT_EQ(Slurp(target), "new text");
    EXPECT_TRUE(Leftovers("report.html").empty());
}

TEST_F(FileWriteTest, RefusesWhatIsNotARegularFileAndNamesEachReason) {
    fs::create_directories(dir_ / "folder");
    // The link points at a name that is not created, so a write that followed it would create
    // "elsewhere"; the check after the loop looks for that.
    fs::create_symlink(dir_ / "elsewhere", dir_ / "link");
    // A plain open for writing waits until a pipe has a reader. A writer that tried this would
    // hang the test instead of failing it, so the kind of file has to be found out without such an
    // open.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0644), 0);
    struct Case {
        fs::path target;
        const char* reason;
    };
    const Case cases[] = {
        {dir_ / "no" / "such" / "a.json", "no such folder"},
        {dir_ / "folder", "is a folder"},
        {dir_ / "link", "is a link (give the file itself)"},
        {dir_ / "pipe", "is not a regular file (a device, a pipe or a socket)"},
        {"/dev/full", "is not a regular file (a device, a pipe or a socket)"},
        // Permission bits do not stop root; sysfs refuses new files to everyone.
        {::geteuid() == 0 ? fs::path("/sys/prismgun.json") : fs::path("/proc/prismgun.json"),
         ::geteuid() == 0 ? "permission denied" : "no such folder"},
    };
    // Each target goes through all three ways in, and they must give the same reason word for
    // word. Open hands it back through `error` next to a null pointer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        EXPECT_EQ(engine::WriteFileWhole(c.target, "x"), c.reason);
        EXPECT_EQ(engine::ProbeWrite(c.target), c.reason);
        std::string error;
        EXPECT_EQ(engine::StreamedFile::Open(c.target, error), nullptr);
        EXPECT_EQ(error, c.reason);
    }
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    // The three entries are the folder, the link and the pipe made above. A temporary file, or a
    // "no" folder created on the way to a.json, would be a fourth.
    EXPECT_EQ(Leftovers("").size(), 3u);
}

TEST_F(FileWriteTest, ProbeLeavesNothing) {
    // An empty string means the target could be written. The name is new, so the empty folder
    // afterwards shows that neither the target nor a temporary file was left.
    EXPECT_EQ(engine::ProbeWrite(dir_ / "shot.png"), "");
    EXPECT_TRUE(Leftovers("").empty());
}

TEST_F(FileWriteTest, StreamGrowsInItsTemporaryFileAndIsRenamedAtTheEnd) {
    const fs::path target = dir_ / "run.replay.json";
    std::ofstream(target) << "the previous session";
    std::string error;
    auto f = engine::StreamedFile::Open(target, error);
    ASSERT_NE(f, nullptr) << error;
    // The temporary file has to be in the target's own folder: a rename replaces a file in one
    // step only within one file system.
    EXPECT_EQ(f->TempPath().parent_path(), target.parent_path());
    ASSERT_TRUE(f->Append("line 1\n"));
    // No buffer of ours: what was appended is on disk at once (a killed process keeps it).
    EXPECT_EQ(Slurp(f->TempPath()), "line 1\n");
    EXPECT_EQ(Slurp(target), "the previous session");
    ASSERT_TRUE(f->Append("line 2\n"));
    EXPECT_EQ(f->Commit(), "");
    EXPECT_EQ(Slurp(target), "line 1\nline 2\n");
    // Each of the two lines is 7 bytes with its newline, so 14 in all.
    EXPECT_EQ(f->bytesWritten(), 14u);
    EXPECT_TRUE(Leftovers("run.replay.json").empty());
}

TEST_F(FileWriteTest, AnUnfinishedStreamIsNotPutInPlaceUnlessKept) {
    const fs::path target = dir_ / "trace.jsonl";
    std::string error;
    fs::path temp;
    {
        // The inner block ends the stream's life without a Commit, and its temporary file goes
        // with it. The path is copied out first because `f` no longer exists when it is checked.
        auto f = engine::StreamedFile::Open(target, error);
        ASSERT_NE(f, nullptr);
        f->Append("half");
        temp = f->TempPath();
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(temp));
    {
        auto f = engine::StreamedFile::Open(target, error);
        f->Append("kept");
        temp = f->TempPath();
        // Keep lets the temporary file outlive the stream under its temporary name; the target is
        // still not created.
        f->Keep();
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Slurp(temp), "kept");
}

TEST_F(FileWriteTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    // A file size limit stands in for a full disk: the write fails part-way.
    const fs::path target = dir_ / "big.json";
    std::ofstream(target) << "old";
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write past the
    // limit returns an error that the code under test can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so an ordinary process may raise it again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string why = engine::WriteFileWhole(target, std::string(100000, 'x'));
    std::string streamError;
    auto f = engine::StreamedFile::Open(target, streamError);
    ASSERT_NE(f, nullptr);
    // 1000 bytes fit below the 4096 limit and the next 10000 do not. After that failure even a
    // short append is refused.
    EXPECT_TRUE(f->Append(std::string(1000, 'y')));
    EXPECT_FALSE(f->Append(std::string(10000, 'y')));
    EXPECT_FALSE(f->Append("more"));
    const std::string commit = f->Commit();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the signal handling belong to the whole process, so both are put back before
    // the results are checked.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(why, "the file would be larger than this process may write");
    EXPECT_EQ(commit, why);
    // The limit is lifted by now, yet a second Commit gives the same reason: the failure is
    // remembered and the write is not tried again.
    EXPECT_EQ(f->Commit(), why);
    EXPECT_EQ(Slurp(target), "old");
    // `f` is still alive here, so its temporary file went with the failure and did not wait for
    // the destructor.
    EXPECT_TRUE(Leftovers("big.json").empty());
}

} // namespace
