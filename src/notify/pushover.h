// Notices to the user's phone through the Pushover API (version 1).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "net/http.h"
#include "net/result.h"
#include "passphrase/passphrase.h"

namespace notify {

// Where and how Pushover requests are sent.
struct Pushover {
  net::HttpClient* http = nullptr;
  std::string baseUrl;  // the API base, such as https://api.pushover.net/1
};

struct PushoverKeys {
  std::string appKey;   // empty: the user wants no notices
  std::string userKey;  // asked for only when an application key was typed
};

// Asks for "Pushover Application Key" and, when one was typed, "Pushover User Key".
net::Result<PushoverKeys> PushoverPromptForKeys(const passphrase::Prompt& prompt);

// Checks both keys locally, then asks Pushover whether the user key is a valid recipient.
net::Status PushoverVerifyRecipient(const Pushover& api, std::string_view appToken,
                                    std::string_view userToken);

// Checks the keys and the message locally, then sends the message at normal priority.
net::Status PushoverSendMessage(const Pushover& api, std::string_view appToken,
                                std::string_view recipient, std::string_view message,
                                std::string_view title);

}  // namespace notify
