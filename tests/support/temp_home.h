// A fresh, empty home directory for each test, removed with all it holds at the end, and its
// .bashrc read and written whole: for the shell-completion tests, in process and through the
// program.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::path(::testing::TempDir()) / "home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    bashrc = home / ".bashrc";
  }
  void TearDown() override { std::filesystem::remove_all(home); }

  // The whole .bashrc; "" when there is none.
  std::string Bashrc() const {
    std::ifstream in(bashrc, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteBashrc(const std::string& text) const {
    std::ofstream(bashrc, std::ios::binary) << text;
  }

  std::filesystem::path home;
  std::filesystem::path bashrc;  // home/.bashrc
};

}  // namespace testsupport
