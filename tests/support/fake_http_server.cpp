// The fake server's machinery: one io_context on one thread, an acceptor, and one Session per
// connection that reads a request, records it, asks the handler and writes the answer, for as
// long as the client keeps the connection alive. Stopping the io_context ends every session at
// once, answered or not, so the destructor never waits for a client.
#include "support/fake_http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <type_traits>

namespace testsupport {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string FakeRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return {};
}

std::string FakeRequest::Path() const {
  return target.substr(0, target.find('?'));
}

FakeResponse FakeResponse::Json(std::string json, unsigned status) {
  return FakeResponse{status, {{"Content-Type", "application/json"}}, std::move(json), false};
}

FakeResponse FakeResponse::Silence() {
  return FakeResponse{200, {}, {}, true};
}

FakeResponse FakeResponse::Dropped() {
  return FakeResponse{200, {}, {}, false, true};
}

struct FakeHttpServer::Impl {
  asio::io_context io{1};  // first member, so it is destroyed last, after the sessions it holds
  std::optional<asio::ssl::context> tls;
  tcp::acceptor acceptor{io};
  unsigned short port = 0;
  std::thread thread;
  std::atomic<std::size_t> connections{0};

  mutable std::mutex mutex;  // guards handler and requests
  FakeHandler handler;
  std::vector<FakeRequest> requests;

  Impl(FakeHandler h, const std::optional<TlsIdentity>& identity);
  void Accept();
  // Records the request and returns the handler's answer to it.
  FakeResponse Answer(FakeRequest request) {
    FakeHandler current;
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
      current = handler;
    }
    if (!current) return FakeResponse{500, {}, "no handler", false};
    try {
      return current(request);
    } catch (const std::exception& e) {
      return FakeResponse{500, {}, std::string("handler failed: ") + e.what(), false};
    }
  }
};

namespace {

// Beast's own limit on a request body is 1 MiB; tests may send more.
constexpr std::uint64_t kMaxBody = std::uint64_t{64} << 20;

// One connection: [TLS handshake,] then read, answer, read ... until the client leaves.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  template <class... Args>
  Session(FakeHttpServer::Impl& server, Args&&... args)
      : server_(server), stream_(std::forward<Args>(args)...) {}

  void Start() {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      Read();
    } else {
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (!ec) self->Read();
                              });
    }
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->body_limit(kMaxBody);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec) return;
                       self->request_ = self->parser_->release();
                       self->OnRequest();
                     });
  }

  void OnRequest() {
    FakeRequest recorded{
        std::string(request_.method_string()), std::string(request_.target()), {}, request_.body()};
    for (const auto& field : request_) {
      recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    FakeResponse answer = server_.Answer(std::move(recorded));
    if (answer.noAnswer) {
      Read();  // stays silent; ends when the client closes the connection or the server stops
      return;
    }
    if (answer.drop) {
      beast::error_code ignored;
      beast::get_lowest_layer(stream_).socket().close(ignored);
      return;
    }
    response_ = {};
    response_.version(11);
    response_.result(answer.status);
    for (const auto& [name, value] : answer.headers) response_.insert(name, value);
    response_.body() = std::move(answer.body);
    response_.keep_alive(request_.keep_alive());
    response_.prepare_payload();
    http::async_write(stream_, response_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                        if (!ec && self->response_.keep_alive()) self->Read();
                      });
  }

  FakeHttpServer::Impl& server_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::request<http::string_body> request_;
  http::response<http::string_body> response_;
};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "fake_http_server: %s\n", what.c_str());
  std::abort();
}

}  // namespace

FakeHttpServer::Impl::Impl(FakeHandler h, const std::optional<TlsIdentity>& identity)
    : handler(std::move(h)) {
  try {
    if (identity) {
      tls.emplace(asio::ssl::context::tls_server);
      tls->use_certificate_chain(asio::buffer(identity->certificatePem));
      tls->use_private_key(asio::buffer(identity->privateKeyPem), asio::ssl::context::pem);
    }
    tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(local.protocol());
    acceptor.bind(local);
    acceptor.listen();
    port = acceptor.local_endpoint().port();
  } catch (const std::exception& e) {
    Die(std::string("cannot start: ") + e.what());
  }
  Accept();
  thread = std::thread([this] { io.run(); });
}

void FakeHttpServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;  // the acceptor was closed
    ++connections;
    // Replies go out at once, as a real server's do, not held back by Nagle's algorithm.
    socket.set_option(tcp::no_delay(true), ec);
    if (tls) {
      std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(socket),
                                                                      *tls)
          ->Start();
    } else {
      std::make_shared<Session<beast::tcp_stream>>(*this, std::move(socket))->Start();
    }
    Accept();
  });
}

FakeHttpServer::FakeHttpServer(FakeHandler handler, std::optional<TlsIdentity> tls)
    : impl_(std::make_unique<Impl>(std::move(handler), tls)) {}

FakeHttpServer::~FakeHttpServer() {
  impl_->io.stop();
  impl_->thread.join();
}

unsigned short FakeHttpServer::Port() const {
  return impl_->port;
}

std::string FakeHttpServer::BaseUrl() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

void FakeHttpServer::SetHandler(FakeHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

std::vector<FakeRequest> FakeHttpServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::size_t FakeHttpServer::Connections() const {
  return impl_->connections.load();
}

}  // namespace testsupport
