// The WebSocket client against an independent server (Python's websockets), over ws and over wss
// with the test CA: whole messages of several sizes, fragments, pings, the peer's close status, a
// lost connection, a silent one, and the failures of each step of opening.
#include "net/websocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "support/test_tls.h"
#include "support/websocket_server.h"

namespace {

using testsupport::TestCertificates;
using testsupport::WebSocketServer;

net::WebSocketOptions Options() {
  return {.connectTimeout = std::chrono::seconds(10),
          .readTimeout = std::chrono::seconds(10),
          .caFile = TestCertificates().caFile};
}

// One server per transport for the whole suite; each test opens its own connections.
class WebSocketTest : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    plain = new WebSocketServer();
    secure = new WebSocketServer({.tls = TestCertificates().server});
  }
  static void TearDownTestSuite() {
    delete plain;
    delete secure;
  }
  void SetUp() override { ASSERT_TRUE(Server().Running()) << Server().Output(); }

  static WebSocketServer& Server() { return GetParam() ? *secure : *plain; }

  // A connection to `path` of the server that has sent `first`.
  std::unique_ptr<net::WebSocket> Connect(const std::string& path, const std::string& first,
                                          net::WebSocketOptions options = Options()) {
    auto socket = std::make_unique<net::WebSocket>(std::move(options));
    auto opened = socket->Open(Server().Url(path));
    EXPECT_TRUE(opened) << opened.error().message;
    auto sent = socket->Send(first);
    EXPECT_TRUE(sent) << sent.error().message;
    return socket;
  }

  static inline WebSocketServer* plain = nullptr;
  static inline WebSocketServer* secure = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Transports, WebSocketTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "wss" : "ws"; });

TEST_P(WebSocketTest, ReadsWholeMessagesOfEverySize) {
  // Around the frame header's length limits (125, 65535) and beyond one read buffer.
  auto socket = Connect("/echo", "hello");
  ASSERT_EQ(socket->Read().value_or(""), "hello");
  for (std::size_t size : {0u, 1u, 125u, 126u, 65'535u, 65'536u, 1'500'000u}) {
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(socket->Send(text));
    auto echoed = socket->Read();
    ASSERT_TRUE(echoed) << echoed.error().error.message;
    EXPECT_EQ(*echoed, text) << "size " << size;
  }
  EXPECT_TRUE(socket->Close());
}

TEST_P(WebSocketTest, JoinsFragmentsIntoOneMessage) {
  auto socket = Connect("/fragments", "go");
  EXPECT_EQ(socket->Read().value_or("(failed)"), "one-two-three");
  ASSERT_TRUE(socket->Send("again"));
  EXPECT_EQ(socket->Read().value_or("(failed)"), "one-two-three");
}

TEST_P(WebSocketTest, AnswersPingsWhileReading) {
  auto socket = Connect("/ping", "go");
  EXPECT_EQ(socket->Read().value_or("(failed)"), "pong received");
}

TEST_P(WebSocketTest, ReportsHowTheConnectionEnded) {
  struct Case {
    const char* path;
    std::uint16_t code;
    const char* message;
  };
  const Case cases[] = {
      {"/close/1000", 1000, "websocket: read: closed by the peer with status 1000 (bye)"},
      {"/close/1001", 1001, "websocket: read: closed by the peer with status 1001 (bye)"},
      {"/close/4000", 4000, "websocket: read: closed by the peer with status 4000 (bye)"},
      {"/drop", 1006, "websocket: read: connection lost without a close frame (1006)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto socket = Connect(c.path, "go");
    auto read = socket->Read();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().closeCode, c.code);
    EXPECT_TRUE(read.error().error.message.starts_with(c.message)) << read.error().error.message;
    // The connection is over; reading again fails at once.
    EXPECT_FALSE(socket->Read());
  }
}

TEST_P(WebSocketTest, CountsASilentConnectionAsLost) {
  net::WebSocketOptions options = Options();
  options.readTimeout = std::chrono::milliseconds(200);
  auto socket = Connect("/silent", "anyone there?", options);
  auto read = socket->Read();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().closeCode, net::kCloseAbnormal);
  EXPECT_EQ(read.error().error.message,
            "websocket: read: no message for 200 ms, connection lost (1006)");
}

TEST_P(WebSocketTest, ReconnectsWithTheSameClient) {
  auto socket = Connect("/drop", "go");
  ASSERT_FALSE(socket->Read());
  ASSERT_TRUE(socket->Open(Server().Url("/echo")));
  ASSERT_TRUE(socket->Send("back"));
  EXPECT_EQ(socket->Read().value_or("(failed)"), "back");
}

TEST_P(WebSocketTest, AStopEndsAWaitingRead) {
  net::StopToken stop;
  net::WebSocketOptions options = Options();
  options.stop = &stop;
  auto socket = Connect("/silent", "go", options);
  stop.Request();
  auto read = socket->Read();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().closeCode, 0);
  EXPECT_EQ(read.error().error.message, "websocket: read: stopped");
}

// Opening fails at the step that went wrong, and says which.
TEST(WebSocketOpen, NamesTheStepThatFailed) {
  WebSocketServer untrusted({.tls = TestCertificates().untrusted});
  WebSocketServer otherHost({.tls = TestCertificates().otherHost});
  WebSocketServer plain;
  ASSERT_TRUE(untrusted.Running() && otherHost.Running() && plain.Running());
  // A port that nobody listens on any more.
  std::string closed;
  {
    WebSocketServer gone;
    closed = gone.Url("/echo");
  }
  struct Case {
    std::string url;
    std::string error;
  };
  const Case cases[] = {
      {untrusted.Url("/echo"),
       "websocket: tls handshake 127.0.0.1: certificate verification failed"},
      {otherHost.Url("/echo"),
       "websocket: tls handshake 127.0.0.1: certificate verification failed"},
      {"wss" + plain.Url("/echo").substr(2), "websocket: tls handshake 127.0.0.1: "},
      {closed, "websocket: connect 127.0.0.1: connection refused"},
      {"ws://example.com/feed", "websocket: address: ws is allowed only for a loopback host"},
      {"https://example.com/feed", "websocket: address: the scheme must be wss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    net::WebSocket socket(Options());
    auto opened = socket.Open(c.url);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().message.starts_with(c.error)) << opened.error().message;
    EXPECT_FALSE(socket.Send("x"));
  }
}

TEST(WebSocketClose, ClosesOnceWithANormalStatus) {
  WebSocketServer server;
  ASSERT_TRUE(server.Running());
  net::WebSocket socket(Options());
  auto opened = socket.Open(server.Url("/echo"));
  ASSERT_TRUE(opened);
  EXPECT_TRUE(socket.Close());
  EXPECT_FALSE(socket.Close());
}

}  // namespace
