#include "bittrex/book_reader.h"

#include <optional>
#include <utility>

#include "bittrex/envelope.h"

namespace bittrex {

namespace {

// The fewest bytes an entry takes in the body: {"Quantity":0,"Rate":0} and a comma.
constexpr std::size_t kLeastEntryBytes = 25;

}  // namespace

// Room for as many entries as the body could hold: pages never written are never backed by
// memory, and the list is never copied while it grows.
void BookReader::Expect(std::size_t bytes) {
  entries_.reserve(bytes / kLeastEntryBytes);
}

void BookReader::Write(std::string_view piece) {
  stream_.Write(piece);
}

bool BookReader::Key(std::size_t depth, std::string_view name) {
  if (depth == 1) {
    root_ = name == "success" ? Role::Success : name == "result" ? Role::Result : Role::None;
  } else if (depth == 3 && inResult_) {
    field_ = name == "Quantity" ? Role::Quantity : name == "Rate" ? Role::Rate : Role::None;
  }
  return true;
}

bool BookReader::Begin(std::size_t depth, net::JsonKind kind) {
  switch (depth) {
    case 0:
      return kind == net::JsonKind::Object;
    case 1:
      if (root_ == Role::Success) return false;
      if (root_ == Role::Result) {
        if (kind != net::JsonKind::Array) return false;
        entries_.clear();  // a later duplicate counts, as in a map
        inResult_ = haveResult_ = true;
      }
      return true;
    case 2:
      if (!inResult_) return true;
      haveQuantity_ = haveRate_ = false;
      field_ = Role::None;
      return kind == net::JsonKind::Object;
    case 3:
      return !inResult_ || field_ == Role::None;
    default:
      return true;
  }
}

bool BookReader::End(std::size_t depth) {
  if (!inResult_) return true;
  if (depth == 1) {
    inResult_ = false;
  } else if (depth == 2) {
    if (!haveQuantity_ || !haveRate_) return false;  // the full decoder names what is missing
    entries_.push_back(entry_);
  }
  return true;
}

bool BookReader::Scalar(std::size_t depth, net::JsonKind kind, std::string_view text) {
  switch (depth) {
    case 0:
      return false;
    case 1:
      if (root_ == Role::Success) {
        success_ = kind == net::JsonKind::Bool && text == "true";
        return success_;  // a refusal's message is the envelope's to give
      }
      if (root_ == Role::Result) haveResult_ = false;  // a result that is no list
      return root_ != Role::Result;
    case 2:
      return !inResult_;
    case 3: {
      if (!inResult_ || field_ == Role::None) return true;
      if (kind != net::JsonKind::Number) return false;
      const std::optional<double> number = net::ReadJsonNumber(text);
      if (!number) return false;
      if (field_ == Role::Quantity) {
        entry_.Quantity = *number;
        haveQuantity_ = true;
      } else {
        entry_.Rate = *number;
        haveRate_ = true;
      }
      return true;
    }
    default:
      return true;
  }
}

net::Result<std::vector<BittrexBookEntry>> BookReader::Finish(const net::HttpResponse& response) {
  if (stream_.Finish() && response.status == 200) return std::move(entries_);
  entries_ = {};
  if (response.cut && response.status == 200) return net::Fail(net::UnreadableBook(response.body));
  return DecodeReply<std::vector<BittrexBookEntry>>(response, ReadBook);
}

net::Result<std::vector<BittrexBookEntry>> DecodeBookReply(const net::HttpResponse& response) {
  BookReader reader;
  reader.Write(response.body);
  return reader.Finish(response);
}

}  // namespace bittrex
