// The envelope of every Bittrex reply: {"success": ..., "message": ..., "result": ...}. A reply
// with another HTTP status than 200 fails with that status; one whose "success" is false is a
// refusal whose text is Bittrex's "message", whatever the request.
#pragma once

#include <simdjson.h>

#include <string>
#include <string_view>

#include "net/decode.h"
#include "net/http.h"
#include "net/result.h"

namespace bittrex {

// "503 Service Unavailable": the status code and its reason phrase.
std::string StatusText(long status);

// The "result" of an accepted reply, read from `parser`'s document; or the error of a reply that
// is refused, has another status than 200, or is no envelope.
net::Result<simdjson::dom::element> OpenEnvelope(simdjson::dom::parser& parser,
                                                 const net::HttpResponse& response);

// Opens the envelope of `response` and fills a T from its "result" with `read(result, record)`; a
// decoding error carries the decoder's message, ": " and the whole body.
template <class T, class Read>
net::Result<T> DecodeReply(const net::HttpResponse& response, Read read) {
  simdjson::dom::parser parser;
  auto result = OpenEnvelope(parser, response);
  if (!result) return net::Fail(std::move(result.error()));
  T record{};
  if (auto status = read(*result, record); !status) {
    return net::Fail(net::decode::Failure(status.error().message, response.body));
  }
  return record;
}

}  // namespace bittrex
