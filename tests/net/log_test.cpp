// Log lines: a date and time, the message, one line end, whatever the message holds.
#include "net/log.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(LogLine, HeadsTheMessageWithTheLocalDateAndTime) {
  const std::string line = net::LogLine("[ERROR] main.cpp:7 failed", 1'512'149'405);
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[ERROR\] main\.cpp:7 failed\n)")))
      << line;
}

TEST(LogLine, KeepsAMessageQuotingAServerOnOneLine) {
  const struct {
    std::string message;
    std::string written;
  } cases[] = {
      {"json: bad: <html>\r\n<body>\r\n</html>\r\n",
       R"(json: bad: <html>\r\n<body>\r\n</html>\r\n)"},
      {"tab\there", R"(tab\there)"},
      // Terminal controls (an escape sequence, a bell, a delete) cannot act on the user's screen.
      {"\x1b[2J\a\x7f!", R"(\x1b[2J\x07\x7f!)"},
      {std::string("nul\0byte", 8), R"(nul\x00byte)"},
      {"prix \xc3\xa9lev\xc3\xa9 \\ 1", "prix \xc3\xa9lev\xc3\xa9 \\ 1"},  // UTF-8 and \ stay
  };
  for (const auto& c : cases) {
    const std::string line = net::LogLine(c.message, 0);
    ASSERT_GT(line.size(), 20u);
    EXPECT_EQ(line.substr(20), c.written + "\n") << c.written;
  }
}

}  // namespace
