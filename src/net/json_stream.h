// Reading a JSON reply as it arrives, token by token, for replies too big to be held whole (a full
// order book is megabytes long). The parser is Boost.JSON's incremental one: simdjson, which reads
// every other reply, parses only whole documents.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http.h"
#include "net/result.h"

namespace net {

enum class JsonKind { Object, Array, String, Number, Bool, Null };

// What a streaming reader is told of a document. Depth is that of the value concerned: the root
// value stands at 0, its members or elements at 1, and so on. Returning false stops the reading:
// the document is not of the shape the reader takes.
class JsonVisitor {
 public:
  virtual ~JsonVisitor() = default;
  // The name of the member whose value follows, at `depth`.
  virtual bool Key(std::size_t depth, std::string_view name) = 0;
  // An object or a list begins at `depth`.
  virtual bool Begin(std::size_t depth, JsonKind kind) = 0;
  // The object or list at `depth` ends.
  virtual bool End(std::size_t depth) = 0;
  // A string (its text, escapes resolved), a number (its text as written), true or false ("true",
  // "false") or null.
  virtual bool Scalar(std::size_t depth, JsonKind kind, std::string_view text) = 0;
  // The root value is complete.
  virtual bool Done() = 0;
};

// Feeds a body, piece by piece, through the parser to a visitor. After the document only white
// space may follow.
class JsonStream : public BodySink {
 public:
  explicit JsonStream(JsonVisitor& visitor);
  ~JsonStream() override;
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  void Write(std::string_view piece) override;
  // True when the whole body was one JSON document that the visitor took to its end.
  bool Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The value of a JSON number's text, as simdjson reads it; nothing for text that is no JSON
// number, a value beyond the range of a double, or an integer of more than 18 digits (which
// simdjson may read otherwise), all of which the full decoders judge.
std::optional<double> ReadJsonNumber(std::string_view text);

// The error for a big reply that is not the book it should be, when too little of it is kept
// to say more: one line naming the start of `kept`.
Error UnreadableBook(std::string_view kept);

}  // namespace net
