#include "net/json_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/arrivals.h"

namespace {

// Writes down every event as one short line.
class Recorder : public net::JsonVisitor {
 public:
  std::vector<std::string> events;
  std::size_t stopAt = std::size_t(-1);  // the event that answers false

 private:
  bool Note(std::string event) {
    events.push_back(std::move(event));
    return events.size() != stopAt;
  }
  bool Key(std::size_t depth, std::string_view name) override {
    return Note(std::to_string(depth) + " key " + std::string(name));
  }
  bool Begin(std::size_t depth, net::JsonKind kind) override {
    return Note(std::to_string(depth) + (kind == net::JsonKind::Object ? " {" : " ["));
  }
  bool End(std::size_t depth) override { return Note(std::to_string(depth) + " end"); }
  bool Scalar(std::size_t depth, net::JsonKind, std::string_view text) override {
    return Note(std::to_string(depth) + " " + std::string(text));
  }
  bool Done() override { return Note("done"); }
};

TEST(JsonStream, PassesWholeTokensWithTheirDepthHoweverTheBodyArrives) {
  const std::string body =
      " {\"a\\u0062\": [\"x\\ny\", -1.5e+3, 18446744073709551615, true, null], \"c\": {}} \n";
  const std::vector<std::string> want = {
      "0 {",    "1 key ab", "1 [",   "2 x\ny",  "2 -1.5e+3", "2 18446744073709551615",
      "2 true", "2 null",   "1 end", "1 key c", "1 {",       "1 end",
      "0 end",  "done"};
  for (const auto& pieces : testsupport::Arrivals(body)) {
    Recorder recorder;
    net::JsonStream stream(recorder);
    for (std::string_view piece : pieces) stream.Write(piece);
    EXPECT_TRUE(stream.Finish()) << pieces.size();
    EXPECT_EQ(recorder.events, want) << pieces.size();
  }
}

TEST(JsonStream, FailsOnAnythingButOneWholeDocument) {
  const char* bodies[] = {
      "",           "{",        "{} {}",   "{} x",
      "[1,]",       "[01]",     "[1e400]", "[99999999999999999999]",
      "[\"\xff\"]", "// c\n[]", "nul",     "[1] \n ]",
  };
  for (const char* body : bodies) {
    for (const auto& pieces : testsupport::Arrivals(body)) {
      Recorder recorder;
      net::JsonStream stream(recorder);
      for (std::string_view piece : pieces) stream.Write(piece);
      EXPECT_FALSE(stream.Finish()) << body;
    }
  }
}

TEST(JsonStream, StopsWhenTheVisitorSaysNo) {
  Recorder recorder;
  recorder.stopAt = 2;
  net::JsonStream stream(recorder);
  stream.Write(R"({"a": [1, 2, 3]})");
  EXPECT_FALSE(stream.Finish());
  EXPECT_EQ(recorder.events.size(), 2u);
}

TEST(ReadJsonNumber, ReadsWhatSimdjsonReads) {
  EXPECT_EQ(net::ReadJsonNumber("-0.5e1"), -5.0);
  EXPECT_EQ(net::ReadJsonNumber("123456789012345678"), 123456789012345678.0);
  EXPECT_EQ(net::ReadJsonNumber("0.1"), 0.1);
  for (const char* text : {"", "-", "01", "1.", ".5", "1e", "+1", "1e400", " 1", "0x10", "nan",
                           "1234567890123456789"}) {
    EXPECT_FALSE(net::ReadJsonNumber(text).has_value()) << text;
  }
}

}  // namespace
