#include "sim/simulator.h"

#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <string>

#include "sim/stand_ins.h"
#include "sim/venue_log.h"

namespace sim {

namespace {

constexpr std::chrono::milliseconds kStepEvery{200};

std::string JoinColumn(const std::vector<std::pair<std::string, std::string>>& pairs, bool second) {
  std::string text;
  for (const auto& pair : pairs) {
    if (!text.empty()) text += '|';
    text += second ? pair.second : pair.first;
  }
  return text;
}

}  // namespace

Simulator::Simulator(const SimOptions& options, std::FILE* out)
    : out_(out),
      log_(out),
      faults_(options.faults, options.seed ^ 0x5eedfa17ULL),
      context_{io_, log_, faults_, VenueOptions{.seed = options.seed, .speed = options.speed},
               RequestLimit{options.cexioLimit, std::chrono::seconds(options.cexioWindow)},
               options.api},
      pushover_(log_, options.seed),
      stepTimer_(io_) {
  for (const auto& name : options.exchanges) {
    for (const auto& standIn : StandIns()) {
      if (standIn.name == name) exchanges_.push_back(standIn.make(context_));
    }
  }
  std::vector<Venue*> venues;
  for (const auto& exchange : exchanges_) {
    ExchangeApi* api = exchange.get();
    LogVenueEvents(api->GetVenue(), log_);
    venues.push_back(&api->GetVenue());
    servers_.push_back(std::make_unique<HttpServer>(
        io_, [api](const Request& r) { return api->Handle(r); },
        HttpServerOptions{api->Name(), [this] { return faults_.Next(); }, &log_}));
  }
  // Notices and the control server are the rehearsal's own instruments: no faults there.
  pushoverServer_ = std::make_unique<HttpServer>(
      io_, [this](const Request& r) { return pushover_.Handle(r); },
      HttpServerOptions{"Pushover", {}, &log_});
  control_ = std::make_unique<ControlApi>(std::move(venues), &pushover_, log_);
  controlServer_ = std::make_unique<HttpServer>(
      io_, [this](const Request& r) { return control_->Handle(r); },
      HttpServerOptions{"sim", {}, &log_});
}

Simulator::~Simulator() = default;

void Simulator::PrintStart() {
  std::string text;
  for (std::size_t i = 0; i < exchanges_.size(); ++i) {
    for (const auto& [name, value] : exchanges_[i]->Exports(servers_[i]->BaseUrl())) {
      text += "export " + name + "=" + value + "\n";
    }
  }
  for (const auto& [name, value] : pushover_.Exports(pushoverServer_->BaseUrl())) {
    text += "export " + name + "=" + value + "\n";
  }
  text += "export DIPHARVESTER_SIM_CONTROL=" + controlServer_->BaseUrl() + "\n";
  std::fputs(text.c_str(), out_);
  std::fflush(out_);

  for (const auto& exchange : exchanges_) {
    const auto credentials = exchange->Credentials();
    log_.Write(
        exchange->Name(), "credentials",
        {{"prompts", JoinColumn(credentials, false)}, {"typed", JoinColumn(credentials, true)}});
  }
  const auto keys = pushover_.Credentials();
  log_.Write("Pushover", "credentials",
             {{"prompts", JoinColumn(keys, false)}, {"typed", JoinColumn(keys, true)}});
  log_.Write("sim", "ready");
}

void Simulator::ScheduleStep() {
  // Steps keep their rhythm; after a stall (a suspended machine) they start afresh rather than
  // catching up in a burst.
  auto next = stepTimer_.expiry() + kStepEvery;
  const auto clock = std::chrono::steady_clock::now();
  if (next < clock) next = clock + kStepEvery;
  stepTimer_.expires_at(next);
  stepTimer_.async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;
    const Time now = Clock::now();
    for (const auto& exchange : exchanges_) exchange->GetVenue().Step(now);
    ScheduleStep();
  });
}

void Simulator::Run() {
  // A reader of the event lines that goes away must not end the simulator.
  std::signal(SIGPIPE, SIG_IGN);
  boost::asio::signal_set signals(io_, SIGINT, SIGTERM);
  signals.async_wait([this](const boost::system::error_code& ec, int) {
    if (!ec) io_.stop();
  });
  PrintStart();
  stepTimer_.expires_after(std::chrono::milliseconds(0));
  ScheduleStep();
  io_.run();
}

}  // namespace sim
