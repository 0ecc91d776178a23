#include "bitstamp/book_reader.h"

#include <utility>

#include "net/decode.h"

namespace bitstamp {

namespace {

// The fewest bytes an entry that is kept takes: ["",""] and a comma.
constexpr std::size_t kLeastEntryBytes = 8;

}  // namespace

BookSideReader::BookSideReader(BookSide side)
    : side_(side),
      wanted_(side == BookSide::Bids ? "bids" : "asks"),
      other_(side == BookSide::Bids ? "asks" : "bids") {}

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
  if (name == "reason") return false;  // an error reply
  role_ = name == wanted_ ? Role::Wanted : name == other_ ? Role::Other : Role::None;
  return true;
}

bool BookSideReader::Begin(std::size_t depth, net::JsonKind kind) {
  switch (depth) {
    case 0:
      return kind == net::JsonKind::Object;
    case 1:
      if (role_ == Role::Wanted) {
        if (kind != net::JsonKind::Array) return false;
        entries_.clear();  // a later duplicate side counts, as in the full decoder
        inWanted_ = haveWanted_ = true;
      } else if (role_ == Role::Other) {
        haveOther_ = true;
      }
      return true;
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
  } else if (depth == 2 && count_ >= 2) {  // a short entry is left out
    entries_.emplace_back(numbers_[0], numbers_[1]);
  }
  return true;
}

bool BookSideReader::Scalar(std::size_t depth, net::JsonKind kind, std::string_view text) {
  switch (depth) {
    case 0:
      return false;
    case 1:
      if (role_ == Role::Wanted) return false;  // null or no list: the full decoders judge
      if (role_ == Role::Other) {
        if (kind == net::JsonKind::Null) return false;
        haveOther_ = true;
      }
      return true;
    case 2:
      return !inWanted_ || kind == net::JsonKind::Null;  // a null entry is skipped
    case 3:
      return !inWanted_ || Element(kind, text);
    default:
      return true;
  }
}

bool BookSideReader::Element(net::JsonKind kind, std::string_view text) {
  if (count_ >= 2) {  // elements beyond the second are ignored
    ++count_;
    return true;
  }
  if (kind == net::JsonKind::String) {
    numbers_[count_++] = net::decode::ReadDecimal(text);
    return true;
  }
  if (kind == net::JsonKind::Null) {
    numbers_[count_++] = 0;
    return true;
  }
  return false;
}

bool BookSideReader::Done() {
  return haveWanted_ && haveOther_;
}

net::Result<std::vector<BookEntry>> BookSideReader::Finish(std::string_view kept, bool whole) {
  if (stream_.Finish()) return std::move(entries_);
  entries_ = {};
  if (!whole) return net::Fail(net::UnreadableBook(kept));
  return CheckedBookSide(kept, side_);
}

}  // namespace bitstamp
