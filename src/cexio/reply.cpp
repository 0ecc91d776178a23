#include "cexio/reply.h"

#include <simdjson.h>

#include <cctype>
#include <string>

namespace cexio {

net::Status CheckReply(std::string_view body) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(body.data(), body.size()).get(root) != simdjson::SUCCESS) return {};
  simdjson::dom::object object;
  if (root.get(object) != simdjson::SUCCESS) return {};
  bool found = false;
  std::string text;
  // Of members sharing the name, the last one counts, as in a map.
  for (auto field : object) {
    if (field.key != "error") continue;
    found = true;
    std::string_view value;
    text = field.value.get(value) == simdjson::SUCCESS ? std::string(value) : std::string();
  }
  if (!found) return {};
  return net::Refused(std::move(text));
}

bool RateLimited(const net::HttpResponse& response) {
  const auto status = CheckReply(response.body);
  if (status) return false;
  std::string text = status.error().message;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("rate limit exceeded") != std::string::npos;
}

}  // namespace cexio
