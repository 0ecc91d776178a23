// The real program, once it asks for a secret, keeps its memory out of reach: it is no longer
// dumpable, so no core file holds what was typed and no other process of the user can read its
// memory. The kernel shows this by handing the /proc files of such a process to root; the
// program runs as an ordinary user here so that the change can be seen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/pty_child.h"

namespace {

constexpr uid_t kNobody = 65534;

TEST(Program, IsNotDumpableWhileItAsksForASecret) {
  testsupport::PtyChild child([](int) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return 90;
    // Bitstamp's markets are known without asking the exchange: the first thing the order
    // command does with the network is after the prompts.
    execl(DIPHARVESTER_BINARY, "dipharvester", "order", "--exchange=bitstamp", "--side=buy",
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
