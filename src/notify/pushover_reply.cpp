#include "notify/pushover_reply.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "net/json_value.h"

namespace notify {
namespace {

// The body as JSON, unless the status says Pushover itself failed.
net::Result<net::json::Value> ReplyJson(const net::HttpResponse& reply) {
  if (reply.status >= 500) return net::Fail("pushover: http error");
  return net::json::Parse(reply.body);
}

bool StatusIsOne(const net::json::Value& reply) {
  const net::json::Value* status = reply.Find("status");
  if (status == nullptr) return false;
  if (const auto* i = std::get_if<std::int64_t>(&status->data)) return *i == 1;
  if (const auto* u = std::get_if<std::uint64_t>(&status->data)) return *u == 1;
  return false;
}

// "Errors:" and each text of the reply's "errors" list, one per line.
std::string ErrorsText(const net::json::Value& reply) {
  std::string text = "Errors:\n";
  const net::json::Value* errors = reply.Find("errors");
  const net::json::Array* list = errors != nullptr ? errors->AsArray() : nullptr;
  if (list == nullptr) return text;
  bool first = true;
  for (const auto& entry : *list) {
    if (const std::string* message = entry.AsText()) {
      if (!first) text += '\n';
      text += *message;
      first = false;
    }
  }
  return text;
}

bool IsInteger(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

net::Status CheckLimitHeaders(const net::HttpResponse& reply) {
  for (const char* name : {"X-Limit-App-Limit", "X-Limit-App-Remaining", "X-Limit-App-Reset"}) {
    std::vector<std::string> values = reply.HeaderValues(name);
    if (values.size() != 1 || !IsInteger(values.front())) {
      return net::Fail("pushover: invalid headers in server response");
    }
  }
  return {};
}

}  // namespace

net::Status PushoverValidateReply(const net::HttpResponse& reply) {
  auto json = ReplyJson(reply);
  if (!json) return net::Fail(json.error());
  if (!StatusIsOne(*json)) return net::Fail("pushover: invalid recipient");
  return {};
}

net::Status PushoverMessageReply(const net::HttpResponse& reply) {
  auto json = ReplyJson(reply);
  if (!json) return net::Fail(json.error());
  if (!StatusIsOne(*json)) return net::Fail(ErrorsText(*json));
  return CheckLimitHeaders(reply);
}

}  // namespace notify
