#include "sim/websocket_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <map>
#include <optional>

namespace sim {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {
class WsSession;
}  // namespace

struct WebSocketServer::Shared : std::enable_shared_from_this<WebSocketServer::Shared> {
  Shared(boost::asio::io_context& context, WebSocketHandlers h)
      : io(context), acceptor(context), handlers(std::move(h)) {}

  void Accept();

  boost::asio::io_context& io;
  tcp::acceptor acceptor;
  WebSocketHandlers handlers;
  bool stopped = false;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::weak_ptr<WsSession>> sessions;
};

namespace {

// One connection. Async operations hold it alive; the server holds only weak references.
class WsSession : public WebSocketSession, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket socket, std::shared_ptr<WebSocketServer::Shared> shared, std::uint64_t id)
      : ws_(std::move(socket)), shared_(std::move(shared)), id_(id) {}

  std::uint64_t Id() const override { return id_; }

  void Start() {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.async_accept([self = shared_from_this()](beast::error_code ec) { self->Accepted(ec); });
  }

  void Send(std::string text) override {
    if (!open_ || closeCode_) return;
    outbox_.push_back(std::move(text));
    if (!writing_) Write();
  }

  void Close(std::uint16_t code) override {
    if (!open_ || closeCode_) return;
    closeCode_ = code;
    if (!writing_) SendClose();
  }

  void Drop() override {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
    Finish();
  }

 private:
  void Accepted(beast::error_code ec) {
    if (ec || shared_->stopped) return Drop();
    open_ = true;
    shared_->sessions[id_] = weak_from_this();
    if (shared_->handlers.opened) shared_->handlers.opened(*this);
    Read();
  }

  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->Received(ec);
    });
  }

  void Received(beast::error_code ec) {
    if (ec) return Finish();
    std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (!shared_->stopped && shared_->handlers.message) shared_->handlers.message(*this, text);
    if (!finished_) Read();
  }

  void Write() {
    writing_ = true;
    ws_.text(true);
    ws_.async_write(
        boost::asio::buffer(outbox_.front()),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->Written(ec); });
  }

  void Written(beast::error_code ec) {
    writing_ = false;
    if (ec) return Drop();
    outbox_.pop_front();
    if (finished_) return;
    if (!outbox_.empty()) return Write();
    if (closeCode_) SendClose();
  }

  void SendClose() {
    writing_ = true;
    ws_.async_close(websocket::close_reason(*closeCode_),
                    [self = shared_from_this()](beast::error_code) {
                      self->writing_ = false;
                      // The read that is pending ends when the peer answers the close.
                    });
  }

  void Finish() {
    if (finished_) return;
    finished_ = true;
    const bool wasOpen = open_;
    open_ = false;
    shared_->sessions.erase(id_);
    if (wasOpen && !shared_->stopped && shared_->handlers.closed) shared_->handlers.closed(*this);
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<WebSocketServer::Shared> shared_;
  std::uint64_t id_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  bool open_ = false;
  bool writing_ = false;
  bool finished_ = false;
  std::optional<std::uint16_t> closeCode_;
};

}  // namespace

void WebSocketServer::Shared::Accept() {
  acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (self->stopped) return;
    if (!ec) {
      std::make_shared<WsSession>(std::move(socket), self, self->nextId++)->Start();
    }
    self->Accept();
  });
}

WebSocketServer::WebSocketServer(boost::asio::io_context& io, WebSocketHandlers handlers)
    : shared_(std::make_shared<Shared>(io, std::move(handlers))) {
  beast::error_code ec;
  const tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), 0);
  shared_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) shared_->acceptor.bind(endpoint, ec);
  if (!ec) shared_->acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) {
    shared_->acceptor.close(ec);
    return;
  }
  shared_->Accept();
}

WebSocketServer::~WebSocketServer() {
  shared_->stopped = true;
  beast::error_code ignored;
  shared_->acceptor.close(ignored);
  // Drop() takes sessions off the list; work on a copy.
  const auto sessions = shared_->sessions;
  for (const auto& [id, weak] : sessions) {
    if (auto session = weak.lock()) session->Drop();
  }
}

unsigned short WebSocketServer::Port() const {
  beast::error_code ec;
  const tcp::endpoint endpoint = shared_->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

std::string WebSocketServer::Url() const {
  return "ws://127.0.0.1:" + std::to_string(Port());
}

}  // namespace sim
