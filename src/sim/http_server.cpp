#include "sim/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <exception>
#include <list>
#include <optional>
#include <sstream>
#include <utility>

namespace sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kBodyLimit = 1 << 20;
constexpr std::chrono::seconds kIdleLimit{120};  // a connection silent this long is closed

class Session;

}  // namespace

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
  Impl(asio::io_context& io, Handler h, HttpServerOptions o)
      : acceptor(io), handler(std::move(h)), options(std::move(o)) {}

  void Accept();
  void Close();

  tcp::acceptor acceptor;
  Handler handler;
  HttpServerOptions options;
  std::list<std::weak_ptr<Session>> sessions;
  unsigned short port = 0;
  unsigned errorPages = 0;  // alternates the error page between 502 and 503
  bool closed = false;
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<HttpServer::Impl> server, tcp::socket socket)
      : server_(std::move(server)), stream_(std::move(socket)), timer_(stream_.get_executor()) {}

  void Read() {
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kIdleLimit);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void OnRead(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::operation_aborted || ec == beast::error::timeout ||
        ec == asio::error::connection_reset || server_->closed) {
      return Close();
    }
    if (ec) {  // the bytes were no HTTP request: say so and leave
      Response bad = Response::HtmlPage(400);
      return Write(bad, false, false);
    }
    const auto& message = parser_->get();
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) {
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = message.body();
    const bool keepAlive = message.keep_alive();
    Serve(request, keepAlive);
  }

  void Serve(const Request& request, bool keepAlive) {
    const HttpServerOptions& options = server_->options;
    const Fault fault = options.nextFault ? options.nextFault() : Fault::none;
    if (fault != Fault::none && options.log) {
      options.log->Write(options.name, "fault",
                         {{"fault", HttpServer::FaultName(fault)},
                          {"method", request.method},
                          {"path", request.Path()}});
    }
    switch (fault) {
      case Fault::errorReply:
        return Write(Response::HtmlPage(server_->errorPages++ % 2 == 0 ? 502 : 503), keepAlive,
                     false);
      case Fault::dropBefore:
        return Close();
      case Fault::dropAfter:
        CarryOut(request);
        return Close();
      case Fault::cutReply:
        return Write(CarryOut(request), false, true);
      case Fault::slowReply: {
        auto response = std::make_shared<Response>(CarryOut(request));
        timer_.expires_after(options.slowDelay);
        return timer_.async_wait(
            [self = shared_from_this(), response, keepAlive](beast::error_code ec) {
              if (ec || self->server_->closed) return self->Close();
              self->Write(*response, keepAlive, false);
            });
      }
      case Fault::none:
        break;
    }
    Write(CarryOut(request), keepAlive, false);
  }

  Response CarryOut(const Request& request) {
    try {
      return server_->handler(request);
    } catch (const std::exception&) {
      return Response::HtmlPage(500);  // a handler must not throw; the client still gets an answer
    }
  }

  // Sends `response`; `cut` sends only its first half and closes.
  void Write(const Response& response, bool keepAlive, bool cut) {
    http::response<http::string_body> message{static_cast<http::status>(response.status), 11};
    for (const auto& [name, value] : response.headers) message.insert(name, value);
    message.body() = response.body;
    message.keep_alive(keepAlive && !cut);
    message.prepare_payload();

    std::ostringstream text;
    text << message;
    auto bytes = std::make_shared<std::string>(text.str());
    if (cut) bytes->resize(bytes->size() / 2);
    const bool close = !message.keep_alive();
    stream_.expires_after(kIdleLimit);
    asio::async_write(stream_, asio::buffer(*bytes),
                      [self = shared_from_this(), bytes, close](beast::error_code ec, std::size_t) {
                        if (ec || close || self->server_->closed) return self->Close();
                        self->Read();
                      });
  }

  std::shared_ptr<HttpServer::Impl> server_;
  beast::tcp_stream stream_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void HttpServer::Impl::Accept() {
  acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (self->closed) return;
    if (!ec) {
      auto session = std::make_shared<Session>(self, std::move(socket));
      std::erase_if(self->sessions, [](const std::weak_ptr<Session>& s) { return s.expired(); });
      self->sessions.push_back(session);
      session->Read();
    }
    self->Accept();
  });
}

void HttpServer::Impl::Close() {
  closed = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  for (const auto& weak : sessions) {
    if (auto session = weak.lock()) session->Close();
  }
  sessions.clear();
}

HttpServer::HttpServer(asio::io_context& io, Handler handler, HttpServerOptions options)
    : impl_(std::make_shared<Impl>(io, std::move(handler), std::move(options))) {
  const tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(local.protocol());
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(local);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->Accept();
}

HttpServer::~HttpServer() {
  impl_->Close();
}

unsigned short HttpServer::Port() const {
  return impl_->port;
}

std::string HttpServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(Port());
}

std::string HttpServer::FaultName(Fault fault) {
  switch (fault) {
    case Fault::none:
      return "none";
    case Fault::errorReply:
      return "errorReply";
    case Fault::slowReply:
      return "slowReply";
    case Fault::cutReply:
      return "cutReply";
    case Fault::dropBefore:
      return "dropBefore";
    case Fault::dropAfter:
      return "dropAfter";
  }
  return "unknown";
}

}  // namespace sim
