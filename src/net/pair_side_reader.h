// The streaming reader of one side of a book whose reply is an object with both sides as lists of
// [price, amount, ...] entries (Bitstamp, CEX.IO). It keeps only the asked side's entries, as
// numbers, and takes only a plain book: a root object with both sides, the asked one a list,
// the other one present and not null, and no member naming an error. Entries of the asked side
// that are null or have fewer than two elements are left out; elements beyond the second are
// ignored; a null price or amount reads as 0. Anything else is judged by the exchange's full
// decoders.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "net/json_stream.h"
#include "net/result.h"

namespace net {

struct PairBookShape {
  std::string_view wanted;    // "bids" or "asks"
  std::string_view other;     // the other side
  std::string_view errorKey;  // a root member that marks an error reply
  // One price or amount that is not null; nothing for one the reader does not take.
  std::optional<double> (*element)(JsonKind kind, std::string_view text);
  // The fewest bytes that a kept entry takes in the body, to size the list from its length.
  std::size_t leastEntryBytes;
};

template <class Entry>
class PairSideReader : public BodySink, private JsonVisitor {
 public:
  // The asked side from a whole body that is no plain book, or what is wrong with the body.
  using Judge = std::function<Result<std::vector<Entry>>(std::string_view body)>;

  PairSideReader(PairBookShape shape, Judge judge) : shape_(shape), judge_(std::move(judge)) {}

  // Room for as many entries as the body could hold: pages never written are never backed by
  // memory, and the list is never copied while it grows.
  void Expect(std::size_t bytes) override { entries_.reserve(bytes / shape_.leastEntryBytes); }
  void Write(std::string_view piece) override { stream_.Write(piece); }

  // The asked side. A reply that is not a plain book (an error reply, a damaged body, a side
  // of another shape) is judged from `kept`, the body as far as it was kept, when `whole` says
  // that is all of it; a longer one gives a one-line error.
  Result<std::vector<Entry>> Finish(std::string_view kept, bool whole) {
    if (stream_.Finish()) return std::move(entries_);
    entries_ = {};
    if (!whole) return Fail(UnreadableBook(kept));
    return judge_(kept);
  }

 private:
  enum class Role { None, Wanted, Other };

  bool Key(std::size_t depth, std::string_view name) override {
    if (depth != 1) return true;
    if (name == shape_.errorKey) return false;
    role_ = name == shape_.wanted ? Role::Wanted : name == shape_.other ? Role::Other : Role::None;
    return true;
  }

  bool Begin(std::size_t depth, JsonKind kind) override {
    switch (depth) {
      case 0:
        return kind == JsonKind::Object;
      case 1:
        if (role_ == Role::Wanted) {
          if (kind != JsonKind::Array) return false;
          entries_.clear();  // a later duplicate side counts, as in a map
          inWanted_ = haveWanted_ = true;
        } else if (role_ == Role::Other) {
          haveOther_ = true;
        }
        return true;
      case 2:
        if (!inWanted_) return true;
        count_ = 0;
        return kind == JsonKind::Array;
      case 3:
        return !inWanted_ || Element(kind, {});
      default:
        return true;
    }
  }

  bool End(std::size_t depth) override {
    if (!inWanted_) return true;
    if (depth == 1) {
      inWanted_ = false;
    } else if (depth == 2 && count_ >= 2) {  // a short entry is left out
      entries_.emplace_back(numbers_[0], numbers_[1]);
    }
    return true;
  }

  bool Scalar(std::size_t depth, JsonKind kind, std::string_view text) override {
    switch (depth) {
      case 0:
        return false;
      case 1:
        if (role_ == Role::Wanted) return false;  // a null side or no list
        if (role_ == Role::Other) {
          if (kind == JsonKind::Null) return false;
          haveOther_ = true;
        }
        return true;
      case 2:
        return !inWanted_ || kind == JsonKind::Null;  // a null entry is left out
      case 3:
        return !inWanted_ || Element(kind, text);
      default:
        return true;
    }
  }

  bool Done() override { return haveWanted_ && haveOther_; }

  // One element of the entry being read.
  bool Element(JsonKind kind, std::string_view text) {
    if (count_ >= 2) {  // elements beyond the second are ignored
      ++count_;
      return true;
    }
    if (kind == JsonKind::Null) {
      numbers_[count_++] = 0;
      return true;
    }
    if (kind == JsonKind::Object || kind == JsonKind::Array) return false;
    const std::optional<double> number = shape_.element(kind, text);
    if (!number) return false;
    numbers_[count_++] = *number;
    return true;
  }

  PairBookShape shape_;
  Judge judge_;
  JsonStream stream_{*this};
  std::vector<Entry> entries_;
  Role role_ = Role::None;  // of the root member being read
  bool inWanted_ = false;
  bool haveWanted_ = false;
  bool haveOther_ = false;
  std::size_t count_ = 0;  // elements of the entry so far
  double numbers_[2] = {0, 0};
};

}  // namespace net
