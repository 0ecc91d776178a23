#include "bittrex/envelope.h"

namespace bittrex {

namespace {

std::string_view ReasonPhrase(long status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 520:
      return "Web Server Returned an Unknown Error";
    case 522:
      return "Connection Timed Out";
    case 524:
      return "A Timeout Occurred";
    default:
      return "";
  }
}

}  // namespace

std::string StatusText(long status) {
  std::string text = std::to_string(status);
  if (const std::string_view phrase = ReasonPhrase(status); !phrase.empty()) {
    text += ' ';
    text += phrase;
  }
  return text;
}

net::Result<simdjson::dom::element> OpenEnvelope(simdjson::dom::parser& parser,
                                                 const net::HttpResponse& response) {
  if (response.status != 200) {
    // A client error was turned away before anything was carried out; the outcome of any other
    // status is unknown.
    const bool refused = response.status >= 400 && response.status < 500;
    return net::Fail(net::Error{StatusText(response.status), refused});
  }
  auto root = net::decode::Parse(parser, response.body);
  if (!root) return net::Fail(net::decode::Failure(root.error().message, response.body));
  simdjson::dom::object envelope;
  if (root->get(envelope) != simdjson::SUCCESS) {
    return net::Fail(
        net::decode::Failure(net::decode::WrongKind("reply", "an object", *root), response.body));
  }
  bool success = false;
  bool hasSuccess = false;
  std::string message;
  bool hasResult = false;
  simdjson::dom::element result;
  for (auto field : envelope) {
    if (field.key == "success") {
      if (!field.value.is_bool()) {
        return net::Fail(net::decode::Failure(
            net::decode::WrongKind("reply: \"success\"", "a boolean", field.value), response.body));
      }
      success = field.value.get_bool().value_unsafe();
      hasSuccess = true;
    } else if (field.key == "message") {
      auto text = net::decode::Text(field.value, "message");
      if (!text) return net::Fail(net::decode::Failure(text.error().message, response.body));
      message = std::move(*text);
    } else if (field.key == "result") {
      result = field.value;
      hasResult = true;
    }
  }
  if (!hasSuccess) {
    return net::Fail(net::decode::Failure(net::decode::Missing("reply", "success"), response.body));
  }
  if (!success) return net::Refused(message);
  // A missing "result" reads as null; the envelope is read through, so the parser may move on.
  if (!hasResult) return net::decode::Parse(parser, "null");
  return result;
}

}  // namespace bittrex
