// WebSocket on Beast's asynchronous operations, each driven to its end on a private io_context.
// Asynchronous operations are what make the time limits and the stop possible: beside every
// operation run a timer and a wait on the stop token's descriptor, and whichever of them comes
// first closes the socket, which ends the operation with an error.
#include "net/websocket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

#include "net/endpoints.h"

namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

using PlainStream = ws::stream<beast::tcp_stream>;
using SecureStream = ws::stream<ssl::stream<beast::tcp_stream>>;

struct Url {
  bool secure = false;
  std::string host;        // without the brackets of an IPv6 address
  std::string port;        // "443" unless given
  std::string hostHeader;  // host and port as written in the address
  std::string target;      // path, "/" when there is none
};

Result<Url> ParseUrl(const std::string& address) {
  if (auto valid = CheckAddress(address, "wss", "ws"); !valid) {
    return Fail("websocket: address: " + valid.error().message);
  }
  const std::size_t schemeEnd = address.find("://");
  const std::string_view rest = std::string_view(address).substr(schemeEnd + 3);
  const std::size_t slash = rest.find('/');
  Url url;
  url.secure = schemeEnd == 3;  // "wss", in any case, as the check above allows only ws and wss
  url.hostHeader = std::string(rest.substr(0, slash));
  url.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  std::string_view host = url.hostHeader;
  std::string_view port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  url.host = std::string(host);
  url.port = port.size() > 1 ? std::string(port.substr(1)) : (url.secure ? "443" : "80");
  return url;
}

bool IsIpAddress(const std::string& host) {
  error_code ec;
  (void)asio::ip::make_address(host, ec);
  return !ec;
}

// A short text for a failed step; Asio's own texts are lower-case already.
std::string Describe(const error_code& ec) {
  if (ec.category() == asio::error::get_ssl_category() &&
      ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
    return "certificate verification failed";
  }
  if (ec == asio::error::connection_refused) return "connection refused";
  return ec.message();
}

// Errors that mean the connection is gone, as opposed to a peer that broke the protocol.
bool IsLostConnection(const error_code& ec) {
  const error_code protocol = ws::error::closed;
  return ec.category() != protocol.category();
}

}  // namespace

struct WebSocket::Impl {
  explicit Impl(WebSocketOptions o) : options(std::move(o)) {}

  // How one step ended.
  struct Outcome {
    error_code ec;
    bool timedOut = false;
    bool stopped = false;
  };
  using Done = std::function<void(error_code)>;

  // Starts an operation through `start`, which calls back `Done` at its end, and runs it to that
  // end, or until `limit` passes or the stop is asked for; then `cancel` ends it early.
  Outcome Run(std::chrono::milliseconds limit, const std::function<void(Done)>& start,
              const std::function<void()>& cancel) {
    Outcome outcome;
    if (options.stop != nullptr && options.stop->Requested()) {
      outcome.stopped = true;
      return outcome;
    }
    io.restart();
    bool finished = false;
    asio::steady_timer timer(io, limit);
    timer.async_wait([&](error_code ec) {
      if (ec || finished) return;
      outcome.timedOut = true;
      cancel();
    });
    std::optional<asio::posix::stream_descriptor> stopWatch;
    if (options.stop != nullptr && options.stop->WakeFd() >= 0) {
      if (const int fd = ::dup(options.stop->WakeFd()); fd >= 0) {
        stopWatch.emplace(io, fd);
        stopWatch->async_wait(asio::posix::stream_descriptor::wait_read, [&](error_code ec) {
          if (ec || finished) return;
          outcome.stopped = true;
          cancel();
        });
      }
    }
    start([&](error_code ec) {
      finished = true;
      outcome.ec = ec;
      timer.cancel();
      if (stopWatch) stopWatch->cancel();
    });
    io.run();
    return outcome;
  }

  // The error of a failed step, or nothing.
  Status Step(const char* step, const std::string& subject, const Outcome& outcome) const {
    std::string head = std::string("websocket: ") + step;
    if (!subject.empty()) head += " " + subject;
    if (outcome.stopped) return Fail(head + ": stopped");
    if (outcome.timedOut) return Fail(head + ": timed out");
    if (outcome.ec) return Fail(head + ": " + Describe(outcome.ec));
    return {};
  }

  beast::tcp_stream& Lowest() {
    if (secure) return beast::get_lowest_layer(*secure);
    return beast::get_lowest_layer(*plain);
  }
  void Drop() {
    if (plain || secure) {
      error_code ignored;
      Lowest().socket().close(ignored);
    }
  }
  bool IsOpen() const { return (plain || secure) && open; }

  // Calls `use` with whichever WebSocket stream is in use.
  template <class Use>
  auto WithStream(Use&& use) {
    if (secure) return use(*secure);
    return use(*plain);
  }

  Status Resolve() {
    tcp::resolver resolver(io);
    const Outcome outcome = Run(
        options.connectTimeout,
        [&](Done done) {
          resolver.async_resolve(url.host, url.port,
                                 [this, done](error_code ec, tcp::resolver::results_type found) {
                                   endpoints = std::move(found);
                                   done(ec);
                                 });
        },
        [&] { resolver.cancel(); });
    return Step("resolve", url.host, outcome);
  }

  Status Connect() {
    const Outcome outcome = Run(
        options.connectTimeout,
        [&](Done done) {
          Lowest().async_connect(endpoints,
                                 [done](error_code ec, const tcp::endpoint&) { done(ec); });
        },
        [&] { Drop(); });
    return Step("connect", url.host, outcome);
  }

  Status TlsHandshake() {
    ssl::stream<beast::tcp_stream>& stream = secure->next_layer();
    // SNI carries host names only; an address is checked against the certificate all the same.
    // SSL_set_tlsext_host_name, without the macro's C cast.
    if (!IsIpAddress(url.host) &&
        SSL_ctrl(stream.native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                 const_cast<char*>(url.host.c_str())) != 1) {
      return Fail("websocket: tls handshake " + url.host + ": cannot set the server name");
    }
    stream.set_verify_mode(ssl::verify_peer);
    stream.set_verify_callback(ssl::host_name_verification(url.host));
    const Outcome outcome = Run(
        options.connectTimeout,
        [&](Done done) { stream.async_handshake(ssl::stream_base::client, done); },
        [&] { Drop(); });
    return Step("tls handshake", url.host, outcome);
  }

  Status Handshake() {
    const Outcome outcome = Run(
        options.connectTimeout,
        [&](Done done) {
          WithStream([&](auto& stream) {
            stream.async_handshake(url.hostHeader, url.target, [done](error_code ec) { done(ec); });
          });
        },
        [&] { Drop(); });
    return Step("handshake", url.host, outcome);
  }

  Status Write(std::string_view text) {
    if (!IsOpen()) return Fail("websocket: send: not connected");
    const Outcome outcome = Run(
        options.connectTimeout,
        [&](Done done) {
          WithStream([&](auto& stream) {
            stream.text(true);
            stream.async_write(asio::buffer(text.data(), text.size()),
                               [done](error_code ec, std::size_t) { done(ec); });
          });
        },
        [&] { Drop(); });
    if (auto sent = Step("send", "", outcome); !sent) {
      open = false;
      Drop();
      return sent;
    }
    return {};
  }

  std::expected<std::string, WebSocketReadError> ReadMessage() {
    if (!IsOpen()) return std::unexpected(WebSocketReadError{{"websocket: read: not connected"}});
    const Outcome outcome = Run(
        options.readTimeout,
        [&](Done done) {
          WithStream([&](auto& stream) {
            stream.async_read(buffer, [done](error_code ec, std::size_t) { done(ec); });
          });
        },
        [&] { Drop(); });
    if (!outcome.ec && !outcome.timedOut && !outcome.stopped) {
      std::string message = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      return message;
    }
    open = false;
    Drop();
    return std::unexpected(ReadFailure(outcome));
  }

  WebSocketReadError ReadFailure(const Outcome& outcome) {
    if (outcome.stopped) return {{"websocket: read: stopped"}};
    if (outcome.timedOut) {
      return {{"websocket: read: no message for " + std::to_string(options.readTimeout.count()) +
               " ms, connection lost (1006)"},
              kCloseAbnormal};
    }
    if (outcome.ec == ws::error::closed) {
      const ws::close_reason reason = WithStream([](auto& stream) { return stream.reason(); });
      const std::uint16_t code = reason.code == ws::close_code::none ? kCloseNoStatus : reason.code;
      std::string text = "websocket: read: closed by the peer with status " + std::to_string(code);
      if (!reason.reason.empty()) text += " (" + std::string(reason.reason.c_str()) + ")";
      return {{std::move(text)}, code};
    }
    if (IsLostConnection(outcome.ec)) {
      return {{"websocket: read: connection lost without a close frame (1006): " +
               Describe(outcome.ec)},
              kCloseAbnormal};
    }
    return {{"websocket: read: " + Describe(outcome.ec)}};
  }

  Status CloseConnection(std::uint16_t code) {
    if (!IsOpen()) return Fail("websocket: close: not connected");
    open = false;
    const Outcome outcome = Run(
        options.connectTimeout,
        [&](Done done) {
          WithStream([&](auto& stream) {
            stream.async_close(ws::close_reason(code), [done](error_code ec) { done(ec); });
          });
        },
        [&] { Drop(); });
    Drop();
    return Step("close", "", outcome);
  }

  Status OpenConnection(const std::string& address) {
    open = false;
    Drop();
    plain.reset();
    secure.reset();
    buffer.clear();
    auto parsed = ParseUrl(address);
    if (!parsed) return Fail(parsed.error());
    url = std::move(*parsed);
    if (url.secure) {
      if (auto ready = PrepareTls(); !ready) return ready;
      secure.emplace(io, *tls);
    } else {
      plain.emplace(io);
    }
    if (auto step = Resolve(); !step) return step;
    if (auto step = Connect(); !step) return step;
    if (secure) {
      if (auto step = TlsHandshake(); !step) return step;
    }
    if (auto step = Handshake(); !step) return step;
    open = true;
    return {};
  }

  // The TLS settings, made once: the system's CAs and the extra CA file.
  Status PrepareTls() {
    if (tls) return {};
    ssl::context context(ssl::context::tls_client);
    error_code ec;
    context.set_default_verify_paths(ec);
    if (ec) return Fail("websocket: tls: cannot load the system's trusted certificates");
    if (!options.caFile.empty()) {
      // Adds to the store; the system's CAs stay trusted.
      context.load_verify_file(options.caFile, ec);
      if (ec) return Fail("websocket: tls: cannot read CA file " + options.caFile);
    }
    tls.emplace(std::move(context));
    return {};
  }

  WebSocketOptions options;
  asio::io_context io;
  std::optional<ssl::context> tls;
  std::optional<PlainStream> plain;
  std::optional<SecureStream> secure;
  Url url;
  tcp::resolver::results_type endpoints;
  beast::flat_buffer buffer;
  bool open = false;
};

WebSocket::WebSocket(WebSocketOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

WebSocket::~WebSocket() {
  impl_->Drop();
}

Status WebSocket::Open(const std::string& url) {
  return impl_->OpenConnection(url);
}

Status WebSocket::Send(std::string_view text) {
  return impl_->Write(text);
}

std::expected<std::string, WebSocketReadError> WebSocket::Read() {
  return impl_->ReadMessage();
}

Status WebSocket::Close(std::uint16_t code) {
  return impl_->CloseConnection(code);
}

}  // namespace net
