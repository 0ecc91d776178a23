// The simulator's HTTP server over real sockets: kept-alive connections, requests handed over
// whole, bad bytes answered with 400, and every kind of fault the fault flag injects.
#include "sim/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/http.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A server on its own io_context thread whose handler records what it gets and echoes it.
class ServerFixture : public ::testing::Test {
 protected:
  void Start(std::function<sim::Fault()> nextFault = {}) {
    logFile_ = open_memstream(&logText_, &logSize_);
    log_ = std::make_unique<sim::EventLog>(logFile_);
    sim::HttpServerOptions options{"Test", std::move(nextFault), log_.get(),
                                   std::chrono::milliseconds(20)};
    server_ = std::make_unique<sim::HttpServer>(
        io_, [this](const sim::Request& r) { return Handle(r); }, options);
    thread_ = std::thread([this] { io_.run(); });
  }

  void TearDown() override {
    io_.stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    if (logFile_) std::fclose(logFile_);
    std::free(logText_);
  }

  sim::Response Handle(const sim::Request& r) {
    std::lock_guard lock(mutex_);
    seen_.push_back(r);
    if (r.Path() == "/throw") throw std::runtime_error("handler bug");
    return sim::Response::Json(R"({"path":")" + r.Path() + R"(","query":")" + r.Query() +
                               R"(","body":")" + r.body + R"(","x":")" + r.Header("x-thing") +
                               "\"}");
  }

  std::vector<sim::Request> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  std::string Log() {
    std::fflush(logFile_);
    return std::string(logText_, logSize_);
  }

  tcp::socket Connect() {
    tcp::socket socket(client_);
    socket.connect({asio::ip::make_address("127.0.0.1"), server_->Port()});
    return socket;
  }

  asio::io_context io_{1};
  asio::io_context client_;
  std::unique_ptr<sim::HttpServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<sim::Request> seen_;
  std::FILE* logFile_ = nullptr;
  char* logText_ = nullptr;
  std::size_t logSize_ = 0;
  std::unique_ptr<sim::EventLog> log_;
};

http::request<http::string_body> Get(const std::string& target) {
  http::request<http::string_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1");
  return request;
}

TEST_F(ServerFixture, ServesSeveralRequestsOnOneConnection) {
  Start();
  tcp::socket socket = Connect();
  beast::flat_buffer buffer;

  http::write(socket, Get("/api/v2/ticker/btceur/?a=1"));
  http::response<http::string_body> first;
  http::read(socket, buffer, first);
  EXPECT_EQ(first.result_int(), 200u);
  EXPECT_EQ(first[http::field::content_type], "application/json");
  EXPECT_EQ(first.body(), R"({"path":"/api/v2/ticker/btceur/","query":"a=1","body":"","x":""})");
  EXPECT_TRUE(first.keep_alive());

  http::request<http::string_body> post{http::verb::post, "/api/v2/buy/btceur/", 11};
  post.set(http::field::host, "127.0.0.1");
  post.set("X-Thing", "yes");
  post.body() = "amount=1&price=2";
  post.prepare_payload();
  http::write(socket, post);
  http::response<http::string_body> second;
  http::read(socket, buffer, second);
  EXPECT_EQ(second.body(),
            R"({"path":"/api/v2/buy/btceur/","query":"","body":"amount=1&price=2","x":"yes"})");

  const auto seen = Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].target, "/api/v2/buy/btceur/");
  EXPECT_EQ(seen[1].Header("X-THING"), "yes");
  EXPECT_EQ(Log(), "");
}

TEST_F(ServerFixture, AnswersTheProjectsOwnClient) {
  Start();
  net::HttpClient client;
  auto got = client.Send({"GET", server_->BaseUrl() + "/x?y=z"});
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(got->status, 200);
  auto posted = client.Send({"POST", server_->BaseUrl() + "/p", {}, "a=b", true});
  ASSERT_TRUE(posted.has_value()) << posted.error().message;
  EXPECT_EQ(posted->body, R"({"path":"/p","query":"","body":"a=b","x":""})");
}

TEST_F(ServerFixture, BadBytesGet400AndTheServerGoesOn) {
  Start();
  const std::vector<std::string> junks = {"GARBAGE\r\n\r\n",
                                          "GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n",
                                          std::string("\0\1\2 nonsense\r\n\r\n", 17)};
  for (const std::string& junk : junks) {
    tcp::socket socket = Connect();
    asio::write(socket, asio::buffer(junk));
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    EXPECT_EQ(response.result_int(), 400u) << junk;
    EXPECT_FALSE(response.keep_alive());
  }
  {
    // A handler that throws still gives an answer.
    tcp::socket socket = Connect();
    http::write(socket, Get("/throw"));
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    EXPECT_EQ(response.result_int(), 500u);
  }
  tcp::socket socket = Connect();
  http::write(socket, Get("/after"));
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response);
  EXPECT_EQ(response.result_int(), 200u);
}

// What the client gets: the whole reply's status, or 0 when the connection closed first; and how
// many bytes arrived in all.
struct Outcome {
  unsigned status = 0;
  std::size_t bytes = 0;
};

Outcome Exchange(tcp::socket& socket, const std::string& target) {
  http::write(socket, Get(target));
  std::string received;
  beast::error_code ec;
  for (;;) {
    char chunk[4096];
    const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
    received.append(chunk, n);
    if (ec) break;
    http::response_parser<http::string_body> parser;
    parser.eager(true);
    beast::error_code parseError;
    parser.put(asio::buffer(received), parseError);
    if (!parseError && parser.is_done()) return {parser.get().result_int(), received.size()};
  }
  return {0, received.size()};
}

TEST_F(ServerFixture, EachFaultDoesWhatItSays) {
  struct Case {
    sim::Fault fault;
    unsigned status;  // 0: no whole reply
    bool someBytes;   // whether part of a reply arrives
    bool carriedOut;
  };
  const std::vector<Case> cases = {
      {sim::Fault::errorReply, 502, true, false}, {sim::Fault::slowReply, 200, true, true},
      {sim::Fault::cutReply, 0, true, true},      {sim::Fault::dropBefore, 0, false, false},
      {sim::Fault::dropAfter, 0, false, true},
  };
  std::atomic<std::size_t> next{0};
  Start([&] { return cases[next.load()].fault; });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    next = i;
    const auto& c = cases[i];
    const std::string name = sim::HttpServer::FaultName(c.fault);
    tcp::socket socket = Connect();
    const std::size_t before = Seen().size();
    const Outcome outcome = Exchange(socket, "/order?secret=s");
    EXPECT_EQ(outcome.status, c.status) << name;
    EXPECT_EQ(outcome.bytes > 0, c.someBytes) << name;
    EXPECT_EQ(Seen().size() - before, c.carriedOut ? 1u : 0u) << name;
    EXPECT_NE(Log().find(R"({"exchange":"Test","event":"fault","fault":")" + name +
                         R"(","method":"GET","path":"/order"})"),
              std::string::npos)
        << Log();
  }
  EXPECT_EQ(Log().find("secret"), std::string::npos);
}

TEST(Faults, ShareZeroNeverShareOneAlwaysAndEveryKindComes) {
  sim::Faults never(0, 1);
  sim::Faults always(1, 1);
  std::set<sim::Fault> kinds;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(never.Next(), sim::Fault::none);
    EXPECT_FALSE(never.Roll());
    kinds.insert(always.Next());
  }
  EXPECT_EQ(kinds.size(), 5u);
  EXPECT_EQ(kinds.count(sim::Fault::none), 0u);
}

}  // namespace
