#include "bitstamp/current_reply.h"

#include <simdjson.h>

#include <string>

#include "bitstamp/reply.h"

namespace bitstamp {

namespace {

// The text of the object's last member called `name`; "" when there is none or it holds no
// text.
std::string Member(simdjson::dom::object object, std::string_view name) {
  std::string text;
  for (auto field : object) {
    std::string_view value;
    if (field.key == name) text = field.value.get(value) == simdjson::SUCCESS ? value : "";
  }
  return text;
}

}  // namespace

net::Status CheckCurrentReply(std::string_view body) {
  if (auto status = CheckReply(body); !status) return status;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(body.data(), body.size()).get(root) != simdjson::SUCCESS) return {};
  simdjson::dom::object object;
  if (root.get(object) != simdjson::SUCCESS) return {};
  if (Member(object, "status") == "error") {
    for (const char* name : {"response_explanation", "response_code", "code"}) {
      if (std::string text = Member(object, name); !text.empty()) return net::Refused(text);
    }
    return net::Refused("error");
  }
  if (std::string text = Member(object, "error"); !text.empty()) return net::Refused(text);
  return {};
}

}  // namespace bitstamp
