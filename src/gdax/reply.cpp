#include "gdax/reply.h"

#include "gdax/fields.h"
#include "net/decode.h"

namespace gdax {

namespace {

constexpr std::size_t kShownOfCutBody = 200;

net::Status ReadError(simdjson::dom::element element, GdaxError& error) {
  auto object = fields::Object(element, "error");
  if (!object) return net::Fail(std::move(object.error()));
  net::Status status;
  for (auto field : *object) {
    if (field.key == "message") {
      net::decode::Store(status, net::decode::Text(field.value, "message"), error.Message);
    }
  }
  return status;
}

}  // namespace

net::Result<GdaxError> DecodeError(std::string_view body) {
  return net::decode::Reply<GdaxError>(body, ReadError);
}

net::Status CheckReply(const net::HttpResponse& response) {
  if (response.status == 200) return {};
  // Of a long body that went to a sink only the start is kept, which no decoder can read: it is
  // named by its first bytes, on one line.
  if (response.cut) {
    std::string start = response.body.substr(0, kShownOfCutBody);
    for (char& c : start) {
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    return net::Fail("gdax: HTTP status " + std::to_string(response.status) + ": " + start + "...");
  }
  auto error = DecodeError(response.body);
  if (!error) return net::Fail(std::move(error.error()));
  if (error->Message.empty()) {
    return net::Fail(net::decode::Failure("gdax: HTTP status " + std::to_string(response.status),
                                          response.body));
  }
  if (response.status >= 400 && response.status < 500) return net::Refused(error->Message);
  return net::Fail(error->Message);
}

}  // namespace gdax
