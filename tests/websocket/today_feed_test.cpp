// The test feed server's check of today's Coinbase Exchange subscribe, which the GDAX loop's
// tests lean on: a client that sends nothing within the time given is dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/websocket.h"
#include "support/websocket_server.h"

namespace {

TEST(TodaysFeedServer, DropsAClientThatDoesNotSubscribeInTime) {
  testsupport::WebSocketServer server(
      {.scenario = R"([{"subscribe":{"secret":"c2VjcmV0","key":"KEY","passphrase":"PASS",)"
                   R"("within":0.2},"expect":0,"send":["never sent"],"then":"close"}])"});
  ASSERT_TRUE(server.Running()) << server.Output();
  net::WebSocket socket(
      {.connectTimeout = std::chrono::seconds(10), .readTimeout = std::chrono::seconds(10)});
  ASSERT_TRUE(socket.Open(server.Url("/feed")).has_value());
  // Nothing is sent: the first thing read is the end of the connection, cut without a close
  // frame (a refused subscribe would be closed with one), well before the read's own limit.
  const auto start = std::chrono::steady_clock::now();
  auto read = socket.Read();
  ASSERT_FALSE(read.has_value()) << *read;
  EXPECT_EQ(read.error().closeCode, net::kCloseAbnormal) << read.error().error.message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
