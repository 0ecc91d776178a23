// Reads one side of a Bittrex order book reply (public/getorderbook) while it arrives: set as the
// request's body sink, it keeps only the entries' quantities and rates, never the whole body.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "bittrex/records.h"
#include "net/http.h"
#include "net/json_stream.h"

namespace bittrex {

class BookReader : public net::BodySink, private net::JsonVisitor {
 public:
  BookReader() = default;

  void Expect(std::size_t bytes) override;
  void Write(std::string_view piece) override;

  // The entries of an accepted reply whose "result" is a list of entries with a number as
  // "Quantity" and "Rate". Any other reply (another status, "success" not true, a damaged body,
  // an entry of another shape) is judged by the envelope and the full decoder from the body as
  // far as it was kept, when that is all of it; a longer one gives a one-line error.
  net::Result<std::vector<BittrexBookEntry>> Finish(const net::HttpResponse& response);

 private:
  enum class Role { None, Success, Result, Quantity, Rate };

  bool Key(std::size_t depth, std::string_view name) override;
  bool Begin(std::size_t depth, net::JsonKind kind) override;
  bool End(std::size_t depth) override;
  bool Scalar(std::size_t depth, net::JsonKind kind, std::string_view text) override;
  bool Done() override { return success_ && haveResult_; }

  net::JsonStream stream_{*this};
  std::vector<BittrexBookEntry> entries_;
  Role root_ = Role::None;   // of the envelope member being read
  Role field_ = Role::None;  // of the entry member being read
  bool success_ = false;
  bool haveResult_ = false;
  bool inResult_ = false;
  bool haveQuantity_ = false;
  bool haveRate_ = false;
  BittrexBookEntry entry_;
};

// The entries of a whole getorderbook reply, read as BookReader reads one that arrives.
net::Result<std::vector<BittrexBookEntry>> DecodeBookReply(const net::HttpResponse& response);

}  // namespace bittrex
