// The real program, once it asks for a secret, keeps its memory out of reach: it is no longer
// dumpable, so no core file holds what was typed and no other process of the user can read its
// memory. The kernel shows this by handing the /proc files of such a process to root; the
// program runs as an ordinary user here so that the change can be seen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/build_paths.h"
#include "support/pty_child.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// The program in a folder of its own under /tmp that any user may enter: run as root, the test
// hands the program to `nobody`, who may not reach the build folder (a clone in root's home,
// which is mode 700, say). A hard link where the build sits on the same file system, else a copy.
class ReachableProgram {
 public:
  ReachableProgram() {
    std::string pattern = (fs::temp_directory_path() / "dipharvester-dumpable-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    path_ = folder_ / "dipharvester";
    std::error_code error;
    fs::create_hard_link(testsupport::BotProgram(), path_, error);
    if (error) fs::copy_file(testsupport::BotProgram(), path_, error);
    if (error) path_.clear();
  }
  ~ReachableProgram() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  ReachableProgram(const ReachableProgram&) = delete;
  ReachableProgram& operator=(const ReachableProgram&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path folder_;
  fs::path path_;
};

TEST(Program, IsNotDumpableWhileItAsksForASecret) {
  const ReachableProgram program;
  ASSERT_FALSE(program.Path().empty()) << "could not place the program under /tmp";
  const std::string path = program.Path().string();
  testsupport::PtyChild child([&path](int) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 90;
    // Bitstamp's markets are known without asking the exchange: the first thing the order
    // command does with the network is after the prompts.
    execl(path.c_str(), "dipharvester", "order", "--exchange=bitstamp", "--side=buy",
          "--market=btceur", "--size=1", "--price=1", static_cast<char*>(nullptr));
    return 91;
  });
  ASSERT_TRUE(child.WaitForEcho(false)) << "no prompt";  // waiting for the API key
  struct stat info {};
  ASSERT_EQ(stat(("/proc/" + std::to_string(child.Pid()) + "/status").c_str(), &info), 0);
  EXPECT_NE(geteuid() == 0 ? kNobody : geteuid(), 0u);
  EXPECT_EQ(info.st_uid, 0u) << "the process is dumpable";
  kill(child.Pid(), SIGTERM);
  child.Wait();
}

}  // namespace
