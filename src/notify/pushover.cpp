// The Pushover client: local checks of the keys and the message first (so a mistyped key never
// leaves the machine), then one form POST, then the reply's "status" member. A sent message is
// accepted only with well-formed X-Limit-App-* headers, which Pushover puts on every accepted
// message.
#include "notify/pushover.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/json_value.h"

namespace notify {
namespace {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

constexpr std::size_t kKeyLength = 30;
constexpr std::size_t kMaxMessage = 1024;
constexpr std::size_t kMaxTitle = 250;

bool IsKeyForm(std::string_view key) {
  if (key.size() != kKeyLength) return false;
  for (char c : key) {
    bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

net::Status CheckKeys(std::string_view appToken, std::string_view userToken) {
  if (!IsKeyForm(appToken)) return net::Fail("pushover: invalid API token");
  if (userToken.empty()) return net::Fail("pushover: empty recipient token");
  if (!IsKeyForm(userToken)) return net::Fail("pushover: invalid recipient token");
  return {};
}

struct Reply {
  net::json::Value json;
  net::HttpResponse http;
};

// POSTs the form to `path` under the API base; a transport error comes back unchanged.
net::Result<Reply> PostForm(const Pushover& api, std::string_view path, const FormPairs& form) {
  if (api.http == nullptr) return net::Fail("invalid argument: http client");
  std::string url = api.baseUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  auto http = api.http->Send({"POST",
                              url,
                              {{"Content-Type", "application/x-www-form-urlencoded"}},
                              net::FormEncode(form)});
  if (!http) return net::Fail(http.error());
  if (http->status >= 500) return net::Fail("pushover: http error");
  auto json = net::json::Parse(http->body);
  if (!json) return net::Fail(json.error());
  return Reply{std::move(*json), std::move(*http)};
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

net::Result<PushoverKeys> PushoverPromptForKeys(const passphrase::Prompt& prompt) {
  PushoverKeys keys;
  auto appKey = prompt("Pushover Application Key");
  if (!appKey) return net::Fail(appKey.error());
  keys.appKey = std::move(*appKey);
  if (keys.appKey.empty()) return keys;  // no notices wanted: no user key to ask for
  auto userKey = prompt("Pushover User Key");
  if (!userKey) return net::Fail(userKey.error());
  keys.userKey = std::move(*userKey);
  return keys;
}

net::Status PushoverVerifyRecipient(const Pushover& api, std::string_view appToken,
                                    std::string_view userToken) {
  if (appToken.empty()) return net::Fail("missing argument: Pushover application key");
  if (auto keys = CheckKeys(appToken, userToken); !keys) return keys;
  auto reply = PostForm(api, "/users/validate.json",
                        {{"token", std::string(appToken)}, {"user", std::string(userToken)}});
  if (!reply) return net::Fail(reply.error());
  if (!StatusIsOne(reply->json)) return net::Fail("pushover: invalid recipient");
  return {};
}

net::Status PushoverSendMessage(const Pushover& api, std::string_view appToken,
                                std::string_view recipient, std::string_view message,
                                std::string_view title) {
  if (appToken.empty()) return net::Fail("missing argument: Pushover application key");
  if (recipient.empty()) return net::Fail("missing argument: Pushover recipient");
  if (auto keys = CheckKeys(appToken, recipient); !keys) return keys;
  if (message.empty()) return net::Fail("pushover: message empty");
  if (message.size() > kMaxMessage) return net::Fail("pushover: message too long");
  if (title.size() > kMaxTitle) return net::Fail("pushover: message title too long");
  auto reply = PostForm(api, "/messages.json",
                        {{"token", std::string(appToken)},
                         {"user", std::string(recipient)},
                         {"message", std::string(message)},
                         {"priority", "0"},
                         {"title", std::string(title)}});
  if (!reply) return net::Fail(reply.error());
  if (!StatusIsOne(reply->json)) return net::Fail(ErrorsText(reply->json));
  return CheckLimitHeaders(reply->http);
}

}  // namespace notify
