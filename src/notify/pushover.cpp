// The Pushover client: local checks of the keys and the message first (so a mistyped key never
// leaves the machine), then one form POST, then the reply, read by notify/pushover_reply.h.
#include "notify/pushover.h"

#include <string>
#include <utility>
#include <vector>

#include "notify/pushover_reply.h"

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

// POSTs the form to `path` under the API base; a transport error comes back unchanged.
net::Result<net::HttpResponse> PostForm(const Pushover& api, std::string_view path,
                                        const FormPairs& form) {
  if (api.http == nullptr) return net::Fail("invalid argument: http client");
  std::string url = api.baseUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  return api.http->Send({"POST",
                         url,
                         {{"Content-Type", "application/x-www-form-urlencoded"}},
                         net::FormEncode(form)});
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
  return PushoverValidateReply(*reply);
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
  return PushoverMessageReply(*reply);
}

}  // namespace notify
