#include "gdax/reply.h"

#include "gdax/fields.h"
#include "net/decode.h"

namespace gdax {

namespace {

net::Status ReadError(simdjson::dom::element element, GdaxError& error) {
  auto object = fields::Object(element, "error");
  if (!object) return net::Fail(std::move(object.error()));
  net::Status status;
  for (auto field : *object) {
    if (field.key == "message") {
      fields::Store(status, net::decode::Text(field.value, "message"), error.Message);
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
