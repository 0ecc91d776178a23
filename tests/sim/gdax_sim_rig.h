// The GDAX stand-in on its own io_context thread, as the simulator runs it, served over real
// sockets: its REST API on the simulator's HTTP server and its feed on its WebSocket server. The
// test talks to it with the bot's own clients from the test's thread; whatever touches the venue
// directly goes through On(), which runs on the simulator's thread and waits.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

#include "net/api_generation.h"
#include "sim/event_log.h"
#include "sim/exchange_api.h"
#include "sim/faults.h"
#include "sim/gdax/api.h"
#include "sim/http_server.h"

namespace simtest {

class GdaxSimRig {
 public:
  // The stand-in speaks `api`'s protocols.
  explicit GdaxSimRig(double faultShare = 0, net::ApiGeneration api = net::ApiGeneration::v2018)
      : events_(std::tmpfile()),
        log_(events_),
        faults_(faultShare, 7),
        context_{io_, log_, faults_, sim::VenueOptions{.seed = 1, .speed = 0}, sim::RequestLimit{},
                 api} {
    api_ = std::make_unique<sim::GdaxApi>(context_);
    server_ = std::make_unique<sim::HttpServer>(
        io_, [this](const sim::Request& request) { return api_->Handle(request); },
        sim::HttpServerOptions{.name = "GDAX", .log = &log_});
    thread_ = std::thread([this] { io_.run(); });
  }

  ~GdaxSimRig() {
    On([this] {
      server_.reset();
      api_.reset();
    });
    work_.reset();
    io_.stop();
    thread_.join();
    std::fclose(events_);
  }

  // Runs `work` on the simulator's thread and returns its result.
  template <class Work>
  auto On(Work work) -> std::invoke_result_t<Work> {
    std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
    auto result = task.get_future();
    boost::asio::post(io_, [&task] { task(); });
    return result.get();
  }

  std::string RestUrl() const { return server_->BaseUrl(); }
  std::string FeedUrl() const { return api_->FeedUrl(); }
  const sim::GdaxCredentials& Demo() const { return api_->Demo(); }
  sim::GdaxApi& Api() { return *api_; }
  sim::Venue& Venue() { return api_->GetVenue(); }

  // Waits until the event lines hold `text`, at most `limit`; whether they do.
  bool WaitForEvent(const std::string& text,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Events().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // The event lines written so far.
  std::string Events() {
    return On([this] {
      std::fflush(events_);
      std::string text;
      std::rewind(events_);
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, events_)) > 0;) {
        text.append(buffer, n);
      }
      std::fseek(events_, 0, SEEK_END);
      return text;
    });
  }

 private:
  std::FILE* events_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ =
      boost::asio::make_work_guard(io_);
  sim::EventLog log_;
  sim::Faults faults_;
  sim::Context context_;
  std::unique_ptr<sim::GdaxApi> api_;
  std::unique_ptr<sim::HttpServer> server_;
  std::thread thread_;
};

}  // namespace simtest
