// The Pushover stand-in, served over a real socket and called by the bot's own Pushover client.
#include "sim/pushover/api.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <regex>
#include <thread>

#include "net/http.h"
#include "notify/pushover.h"
#include "sim/http_server.h"

namespace {

struct PushoverStandIn : ::testing::Test {
  void SetUp() override {
    // The stream allocates its buffer itself and stores address and size in logText and logSize.
    // Both are up to date only after a flush or a close.
    logFile = open_memstream(&logText, &logSize);
    log = std::make_unique<sim::EventLog>(logFile);
    api = std::make_unique<sim::PushoverApi>(*log, 1);
    server = std::make_unique<sim::HttpServer>(
        io, [this](const sim::Request& r) { return api->Handle(r); },
        sim::HttpServerOptions{"Pushover", {}, log.get()});
    // Started last, once everything the request handler reaches through this exists.
    thread = std::thread([this] { io.run(); });
  }
  // The order matters: the thread must have ended before the server goes, and the server holds a
  // pointer to the log, so it goes before the stream is closed. The buffer belongs to the caller
  // and may be freed only after fclose.
  void TearDown() override {
    io.stop();
    // A test that has already joined leaves the thread unjoinable, and a second join would throw.
    if (thread.joinable()) thread.join();
    server.reset();
    std::fclose(logFile);
    std::free(logText);
  }
  std::string Log() {
    // Without the flush, logText and logSize could still describe an older state of the buffer.
    std::fflush(logFile);
    return {logText, logSize};
  }
  // The "/1" is the same path that Exports adds to the base address, so the client calls what the
  // bot would be told to call.
  notify::Pushover Client() { return {&http, server->BaseUrl() + "/1"}; }

  // Declared before the server, so that it is destroyed after it. The 1 tells asio that a single
  // thread runs it.
  boost::asio::io_context io{1};
  std::FILE* logFile = nullptr;
  char* logText = nullptr;
  std::size_t logSize = 0;
  std::unique_ptr<sim::EventLog> log;
  std::unique_ptr<sim::PushoverApi> api;
  std::unique_ptr<sim::HttpServer> server;
  std::thread thread;
  net::HttpClient http;
};

TEST_F(PushoverStandIn, TakesTheBotsNoticesWithTheDemoKeys) {
  const auto keys = api->Credentials();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].first, "Pushover Application Key");
  EXPECT_EQ(keys[1].first, "Pushover User Key");
  EXPECT_EQ(api->Exports("http://127.0.0.1:1")[0].second, "http://127.0.0.1:1/1");

  auto verified = notify::PushoverVerifyRecipient(Client(), keys[0].second, keys[1].second);
  EXPECT_TRUE(verified.has_value()) << verified.error().message;
  auto sent = notify::PushoverSendMessage(Client(), keys[0].second, keys[1].second,
                                          "sold 0.1 BTC at 9500", "dipharvester");
  EXPECT_TRUE(sent.has_value()) << sent.error().message;

  io.stop();  // the notices are read on this thread from here on
  thread.join();
  ASSERT_EQ(api->Notices().size(), 1u);
  EXPECT_EQ(api->Notices()[0].message, "sold 0.1 BTC at 9500");
  EXPECT_EQ(api->Notices()[0].title, "dipharvester");
  EXPECT_EQ(api->Notices()[0].priority, "0");
  EXPECT_NE(Log().find(R"({"exchange":"Pushover","event":"notice","title":"dipharvester",)"
                       R"("message":"sold 0.1 BTC at 9500","priority":"0"})"),
            std::string::npos)
      << Log();
}

TEST_F(PushoverStandIn, RefusesWrongKeysAsPushoverDoes) {
  const std::string token = sim::PushoverApi::kAppToken;
  const std::string user = sim::PushoverApi::kUserKey;
  // Equal to neither demo key, so it can stand in for a wrong token as well as a wrong user.
  const std::string other = "azGDORePK8gMaC0QOYAMyEEuzJnyUa";
  EXPECT_FALSE(notify::PushoverVerifyRecipient(Client(), other, user).has_value());
  EXPECT_FALSE(notify::PushoverVerifyRecipient(Client(), token, other).has_value());
  EXPECT_FALSE(notify::PushoverSendMessage(Client(), token, other, "m", "t").has_value());

  struct Case {
    std::string body;
    std::string reply;  // with the request id replaced by "ID"
  };
  const std::vector<Case> cases = {
      {"token=" + other + "&user=" + user + "&message=m",
       R"({"token":"invalid","errors":["application token is invalid"],"status":0,"request":"ID"})"},
      {"token=" + token + "&user=" + other + "&message=m",
       R"({"user":"invalid","errors":["user identifier is not a valid user, group, or subscribed user key"],"status":0,"request":"ID"})"},
      {"token=" + token + "&user=" + user + "&message=",
       R"({"message":"invalid","errors":["message cannot be blank"],"status":0,"request":"ID"})"},
  };
  // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8, 9,
  // a or b.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const auto& c : cases) {
    // Sent without the bot's client, so that the status and the exact body can be compared.
    auto reply = http.Send({"POST",
                            server->BaseUrl() + "/1/messages.json",
                            {{"Content-Type", "application/x-www-form-urlencoded"}},
                            c.body});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 400);
    std::smatch id;
    ASSERT_TRUE(std::regex_search(reply->body, id, uuid)) << reply->body;
    // The id can't be known beforehand. With it replaced, the rest of the body has to match
    // character for character, the order of the fields included.
    EXPECT_EQ(std::regex_replace(reply->body, uuid, "ID"), c.reply);
  }
  // The path exists for POST, but a GET of it counts as unknown.
  auto unknown = http.Send({"GET", server->BaseUrl() + "/1/messages.json"});
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->status, 404);
  io.stop();
  thread.join();
  // No refused message was recorded, not even the blank one that came with the right keys.
  EXPECT_TRUE(api->Notices().empty());
}

}  // namespace
