// Pushover's replies. The first byte picks the request the reply answers and its status; for a
// sent message the input's lines up to the first empty one are the reply's headers.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "notify/pushover_reply.h"

namespace {

// "Name: value" lines up to the first empty line become headers; the rest is the body.
net::HttpResponse WithHeaders(const std::string& text) {
  net::HttpResponse reply;
  std::string_view rest = text;
  while (true) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      reply.headers.push_back({std::string(line), ""});
    } else {
      std::string_view value = line.substr(colon + 1);
      while (value.starts_with(' ')) value.remove_prefix(1);
      reply.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
  }
  reply.body = rest;
  return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr long kStatuses[] = {200, 200, 200, 200, 400, 429, 500, 503};
  const fuzz::Input input = fuzz::Split(data, size);
  const long status = kStatuses[(input.choice / 2) % std::size(kStatuses)];
  if (input.choice % 2 == 0) {
    net::HttpResponse reply;
    reply.status = status;
    reply.body = input.body;
    fuzz::Use(notify::PushoverValidateReply(reply));
  } else {
    net::HttpResponse reply = WithHeaders(input.body);
    reply.status = status;
    fuzz::Use(notify::PushoverMessageReply(reply));
  }
  return 0;
}
