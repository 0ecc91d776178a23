// What every fake exchange lets a test script, written once: replies that replace the exchange's
// own (every time or once), a reply dropped after the request was carried out, a request held
// until the test lets it go, and the record of what was received and of every failed check. Each
// fake keeps only its exchange's checks, routes and reply shapes:
//
//   class FakeSomeExchange : public ScriptedFakeOf<FakeSomeExchange::Call> {
//     FakeResponse Handle(const FakeRequest& request) {
//       Call call = ...;  // decoded from the request
//       return Serve({call.path}, call, [&] { return Check(request, call); },
//                    [&](const std::string& problem) { return Refusal(problem); },
//                    [&] { return Answer(call); });
//     }
//     ...
//     HoldingServer server_;  // last: it stops, and its handler ends, before the state goes
//   };
//
// A route names what a script applies to ("/open_orders/all/", "POST /orders"); a request may
// answer to several routes, the first in its list winning. Thread-safe: fakes answer on their
// server's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_http_server.h"

namespace testsupport {

class ScriptedFake {
 public:
  ScriptedFake(const ScriptedFake&) = delete;
  ScriptedFake& operator=(const ScriptedFake&) = delete;

  // Answers every later request of `route` with `response`.
  void Override(const std::string& route, FakeResponse response);
  // Answers the next request of `route` with `response`; queued answers come before Override's.
  void OverrideOnce(const std::string& route, FakeResponse response);
  // Carries out the next request of `route` as usual, then closes the connection without a reply:
  // an order that is placed although its client never hears of it.
  void DropReplyOnce(const std::string& route);
  // Forgets every Override, OverrideOnce and DropReplyOnce not used yet.
  void ClearOverrides();
  // Holds the next request of `route` before it is recorded or carried out, until Release(): a
  // slow exchange, with the client in the middle of its request.
  void HoldOnce(const std::string& route);
  // Waits until a request is held (true) or `limit` passes (false).
  bool WaitUntilHeld(std::chrono::milliseconds limit);
  // Lets a held request go on (and one held later, until the next HoldOnce).
  void Release();

  // Every failed check, described; empty when every request was well-formed and signed.
  std::vector<std::string> Problems() const;

  // An HTML error page, as the web server in front of an API sends.
  static FakeResponse HtmlPage(unsigned status = 500);
  // `body` as it is, with a JSON content type.
  static FakeResponse Raw(std::string body, unsigned status = 200);

 protected:
  ScriptedFake() = default;
  ~ScriptedFake() = default;

  // Serves one request known by `routes`: waits while it is held, then, under the lock, lets
  // `record` take it down and `check` look for a problem (refused by `refuse` and described in
  // Problems() under `label`); a scripted reply comes next, and `answer`, the exchange's own, last.
  FakeResponse Serve(const std::vector<std::string>& routes, const std::string& label,
                     const std::function<void()>& record, const std::function<std::string()>& check,
                     const std::function<FakeResponse(const std::string&)>& refuse,
                     const std::function<FakeResponse()>& answer);

  // The fake's server, to be declared last in the fake: it lets a held request go before it stops,
  // which it could not do while its thread waits on the hold.
  class HoldingServer : public FakeHttpServer {
   public:
    HoldingServer(ScriptedFake& fake, FakeHandler handler,
                  std::optional<TlsIdentity> tls = std::nullopt)
        : FakeHttpServer(std::move(handler), std::move(tls)), fake_(fake) {}
    ~HoldingServer() { fake_.Release(); }

   private:
    ScriptedFake& fake_;
  };

  // Guards the fake's state, the script and the records; not the hold.
  mutable std::mutex mutex_;

 private:
  std::map<std::string, FakeResponse> overrides_;
  std::map<std::string, std::deque<FakeResponse>> once_;
  std::multiset<std::string> dropReply_;
  std::vector<std::string> problems_;
  // The hold of HoldOnce(); guarded by gateMutex_, which the held request waits on alone.
  std::mutex gateMutex_;
  std::condition_variable gate_;
  std::multiset<std::string> holdOnce_;
  bool held_ = false;
  bool released_ = false;
};

// A ScriptedFake that records each request as the fake's `Call`.
template <class Call>
class ScriptedFakeOf : public ScriptedFake {
 public:
  // Every request received, in order.
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // The paths of Calls(), in order, for fakes whose calls name one.
  std::vector<std::string> Paths() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& call : calls_) paths.push_back(call.path);
    return paths;
  }

 protected:
  // ScriptedFake::Serve, recording `call`.
  FakeResponse Serve(const std::vector<std::string>& routes, const std::string& label,
                     const Call& call, const std::function<std::string()>& check,
                     const std::function<FakeResponse(const std::string&)>& refuse,
                     const std::function<FakeResponse()>& answer) {
    return ScriptedFake::Serve(
        routes, label, [&] { calls_.push_back(call); }, check, refuse, answer);
  }

  std::vector<Call> calls_;  // guarded by mutex_
};

}  // namespace testsupport
