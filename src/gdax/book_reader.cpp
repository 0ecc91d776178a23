#include "gdax/book_reader.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace gdax {

namespace {

// The fewest bytes an entry takes in the body: ["0","0",0] and a comma.
constexpr std::size_t kLeastEntryBytes = 12;

bool IsInt64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

BookSideReader::BookSideReader(GdaxBookSide side)
    : side_(side), wanted_(side == GdaxBookSide::Bids ? "bids" : "asks") {}

// Room for as many entries as the body could hold: pages never written are never backed by
// memory, and the list is never copied while it grows.
void BookSideReader::Expect(std::size_t bytes) {
  entries_.reserve(bytes / kLeastEntryBytes);
}

void BookSideReader::Write(std::string_view piece) {
  stream_.Write(piece);
}

bool BookSideReader::Key(std::size_t depth, std::string_view name) {
  if (depth != 1) return true;
  if (name == wanted_) {
    role_ = Role::Wanted;
  } else if (name == "bids" || name == "asks") {
    role_ = Role::Other;
  } else if (name == "sequence") {
    role_ = Role::Sequence;
  } else {
    role_ = Role::None;
  }
  return true;
}

bool BookSideReader::Begin(std::size_t depth, net::JsonKind kind) {
  switch (depth) {
    case 0:
      return kind == net::JsonKind::Object;
    case 1:
      if (role_ == Role::Wanted) {
        if (kind != net::JsonKind::Array) return false;
        entries_.clear();  // a side given twice counts once, as the last one
        inWanted_ = true;
        return true;
      }
      // The other side is a list whose entries are left unread.
      if (role_ == Role::Other) return kind == net::JsonKind::Array;
      return role_ != Role::Sequence;
    case 2:
      if (!inWanted_) return true;
      count_ = 0;
      return kind == net::JsonKind::Array;
    case 3:
      return !inWanted_ || Element(kind, {});
    default:
      return true;
  }
}

bool BookSideReader::End(std::size_t depth) {
  if (!inWanted_) return true;
  if (depth == 1) {
    inWanted_ = false;
  } else if (depth == 2) {
    if (count_ < 3) return false;  // the full decoder names a short entry
    entries_.push_back(entry_);
  }
  return true;
}

bool BookSideReader::Scalar(std::size_t depth, net::JsonKind kind, std::string_view text) {
  switch (depth) {
    case 0:
      return false;
    case 1:
      return Root(kind, text);
    case 2:
      return !inWanted_;  // an entry that is no list
    case 3:
      return !inWanted_ || Element(kind, text);
    default:
      return true;
  }
}

// A scalar member of the root object.
bool BookSideReader::Root(net::JsonKind kind, std::string_view text) {
  switch (role_) {
    case Role::Wanted:
      // A null side adds nothing; one given before it stands, as in the full decoder.
      return kind == net::JsonKind::Null;
    case Role::Other:
      return kind == net::JsonKind::Null;
    case Role::Sequence:
      // A JSON integer or null; one inside a string the full decoder reads.
      return kind == net::JsonKind::Null || (kind == net::JsonKind::Number && IsInt64(text));
    case Role::None:
      return true;
  }
  return true;
}

// Price and size are decimal numbers inside strings; the third element (count or order id) is
// a number or a string and is not kept; further elements are ignored.
bool BookSideReader::Element(net::JsonKind kind, std::string_view text) {
  const std::size_t index = count_++;
  if (index >= 3) return true;
  if (index == 2) return kind == net::JsonKind::Number || kind == net::JsonKind::String;
  if (kind != net::JsonKind::String) return false;
  const std::optional<double> number = net::ReadJsonNumber(text);
  if (!number) return false;
  (index == 0 ? entry_.Price : entry_.Size) = *number;
  return true;
}

net::Result<std::vector<GdaxPriceSize>> BookSideReader::Finish(std::string_view kept, bool whole) {
  if (stream_.Finish()) return std::move(entries_);
  entries_ = {};
  if (!whole) return net::Fail(net::UnreadableBook(kept));
  return CheckedBookSide(kept, side_);
}

}  // namespace gdax
