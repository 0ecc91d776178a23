#include "support/scripted_fake.h"

namespace testsupport {

void ScriptedFake::Override(const std::string& route, FakeResponse response) {
  std::lock_guard lock(mutex_);
  overrides_[route] = std::move(response);
}

void ScriptedFake::OverrideOnce(const std::string& route, FakeResponse response) {
  std::lock_guard lock(mutex_);
  once_[route].push_back(std::move(response));
}

void ScriptedFake::DropReplyOnce(const std::string& route) {
  std::lock_guard lock(mutex_);
  dropReply_.insert(route);
}

void ScriptedFake::ClearOverrides() {
  std::lock_guard lock(mutex_);
  overrides_.clear();
  once_.clear();
  dropReply_.clear();
}

void ScriptedFake::HoldOnce(const std::string& route) {
  std::lock_guard lock(gateMutex_);
  holdOnce_.insert(route);
}

bool ScriptedFake::WaitUntilHeld(std::chrono::milliseconds limit) {
  std::unique_lock lock(gateMutex_);
  return gate_.wait_for(lock, limit, [this] { return held_; });
}

void ScriptedFake::Release() {
  std::lock_guard lock(gateMutex_);
  released_ = true;
  gate_.notify_all();
}

std::vector<std::string> ScriptedFake::Problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

FakeResponse ScriptedFake::HtmlPage(unsigned status) {
  const std::string title = std::to_string(status) + (status == 404   ? " Not Found"
                                                      : status == 502 ? " Bad Gateway"
                                                      : status == 503 ? " Service Unavailable"
                                                                      : " Internal Server Error");
  return FakeResponse{status,
                      {{"Content-Type", "text/html"}},
                      "<html>\r\n<head><title>" + title +
                          "</title></head>\r\n<body>\r\n<center><h1>" + title +
                          "</h1></center>\r\n</body>\r\n</html>\r\n"};
}

FakeResponse ScriptedFake::Raw(std::string body, unsigned status) {
  return FakeResponse::Json(std::move(body), status);
}

FakeResponse ScriptedFake::Serve(const std::vector<std::string>& routes, const std::string& label,
                                 const std::function<void()>& record,
                                 const std::function<std::string()>& check,
                                 const std::function<FakeResponse(const std::string&)>& refuse,
                                 const std::function<FakeResponse()>& answer) {
  {
    std::unique_lock gate(gateMutex_);
    for (const std::string& route : routes) {
      auto hold = holdOnce_.find(route);
      if (hold == holdOnce_.end()) continue;
      holdOnce_.erase(hold);
      held_ = true;
      released_ = false;
      gate_.notify_all();
      gate_.wait(gate, [this] { return released_; });
      held_ = false;
      break;
    }
  }
  std::lock_guard lock(mutex_);
  record();
  if (const std::string problem = check(); !problem.empty()) {
    problems_.push_back(label + ": " + problem);
    return refuse(problem);
  }
  for (const std::string& route : routes) {
    if (auto queued = once_.find(route); queued != once_.end() && !queued->second.empty()) {
      FakeResponse response = std::move(queued->second.front());
      queued->second.pop_front();
      return response;
    }
  }
  for (const std::string& route : routes) {
    if (auto fixed = overrides_.find(route); fixed != overrides_.end()) return fixed->second;
  }
  for (const std::string& route : routes) {
    if (auto drop = dropReply_.find(route); drop != dropReply_.end()) {
      dropReply_.erase(drop);
      answer();
      return FakeResponse::Dropped();
    }
  }
  return answer();
}

}  // namespace testsupport
