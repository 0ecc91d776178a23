/*
 * Checks how the completion line is put into and taken out of the .bashrc of a home directory
 * supplied by the fixture. Tests prepare that file or leave it out, call the two wrappers, and
 * then compare its whole text or its existence, so damage to foreign lines shows as well. The
 * wrappers reduce a result to success or failure; where the home argument itself is the odd input,
 * the commands are called directly.
 */
#include "command/completion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

class BashCompletion : public testsupport::TempHomeTest {
 protected:
  bool Install(const std::string& program = "/opt/bin/dipharvester") const {
    return command::InstallBashCompletion(home.c_str(), program, "dipharvester").has_value();
  }
  bool Uninstall() const {
    return command::UninstallBashCompletion(home.c_str(), "dipharvester").has_value();
  }
};

// The existing last line has no line end, so one has to be added before the new line, or the two
// would run together into one alias command. The second call finds its line already there and
// appends nothing.
TEST_F(BashCompletion, InstallsOnceAndKeepsWhatIsThere) {
  WriteBashrc("alias ll='ls -l'");  // no line end at the end
  ASSERT_TRUE(Install());
  ASSERT_TRUE(Install());
  EXPECT_EQ(Bashrc(), "alias ll='ls -l'\ncomplete -C /opt/bin/dipharvester dipharvester\n");
}

TEST_F(BashCompletion, CreatesAMissingBashrc) {
  ASSERT_TRUE(Install());
  EXPECT_EQ(Bashrc(), "complete -C /opt/bin/dipharvester dipharvester\n");
}

// The completed name decides, not the program path, so the line for /old/place goes too. The last
// line keeps its missing line end.
TEST_F(BashCompletion, UninstallsEveryLineOfTheProgramAndNothingElse) {
  const std::string before =
      "export A=1\n"
      "complete -C /old/place/dipharvester dipharvester\n"
      "complete -C /usr/bin/other other\n"
      "# complete -C /x dipharvester is a comment\n"
      "complete -C /opt/bin/dipharvester dipharvester\n"
      "export B=2";
  const std::string after =
      "export A=1\n"
      "complete -C /usr/bin/other other\n"
      "# complete -C /x dipharvester is a comment\n"
      "export B=2";
  WriteBashrc(before);
  ASSERT_TRUE(Uninstall());
  EXPECT_EQ(Bashrc(), after);
  ASSERT_TRUE(Uninstall());  // a second time changes nothing
  EXPECT_EQ(Bashrc(), after);
}

TEST_F(BashCompletion, UninstallWithoutBashrcLeavesNoFile) {
  ASSERT_TRUE(Uninstall());
  EXPECT_FALSE(fs::exists(bashrc));
}

// The text has to reach the target through the link. Renaming a new file over .bashrc would leave
// a plain file in place of the link.
TEST_F(BashCompletion, KeepsALinkedBashrcALink) {
  const fs::path target = home / "dotfiles-bashrc";
  std::ofstream(target) << "export A=1\n";
  fs::create_symlink(target, bashrc);
  ASSERT_TRUE(Install());
  ASSERT_TRUE(Uninstall());
  EXPECT_TRUE(fs::is_symlink(bashrc));
  EXPECT_EQ(Bashrc(), "export A=1\n");
}

TEST_F(BashCompletion, RefusesWhatTheShellWouldMisread) {
  EXPECT_FALSE(Install("/opt/my bin/dipharvester"));
  EXPECT_FALSE(Install("/opt/bin/dipharvester;rm -rf ~"));
  EXPECT_FALSE(Install("/opt/$(id)/dipharvester"));
  EXPECT_FALSE(Install(""));
  // No file after four refusals shows that the program path is checked before .bashrc is created.
  EXPECT_FALSE(fs::exists(bashrc));
  EXPECT_FALSE(command::InstallBashCompletion(nullptr, "/opt/bin/dipharvester", "dipharvester"));
  EXPECT_FALSE(command::InstallBashCompletion("", "/opt/bin/dipharvester", "dipharvester"));
  EXPECT_FALSE(command::InstallBashCompletion("relative", "/opt/bin/dipharvester", "dipharvester"));
  EXPECT_FALSE(command::UninstallBashCompletion(nullptr, "dipharvester"));
}

TEST_F(BashCompletion, FailsWhenTheHomeCannotBeWritten) {
  // Missing parent directories are an error; they are not created on the way.
  const std::string missing = (home / "no" / "such").string();
  EXPECT_FALSE(
      command::InstallBashCompletion(missing.c_str(), "/opt/bin/dipharvester", "dipharvester"));
  fs::create_directory(bashrc);  // a .bashrc that cannot be read as a file
  EXPECT_FALSE(Install());
  EXPECT_FALSE(Uninstall());
}

}  // namespace
