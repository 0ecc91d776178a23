#include "command/book_view.h"

#include <algorithm>
#include <cmath>

#include "net/json_writer.h"
#include "pricing/pricing.h"

namespace command {

void RoundPrices(model::Exchange& exchange, const model::Client& client, const std::string& market,
                 model::Book& book) {
  for (model::BookEntry& entry : book) {
    entry.Price = pricing::RoundToPrecision(entry.Price, exchange.GetPrec(client, market));
  }
}

void SortBySize(model::Book& book) {
  // A strict weak order even with NaN sizes, which plain > is not.
  const auto larger = [](const model::BookEntry& a, const model::BookEntry& b) {
    if (std::isnan(a.Size)) return false;
    if (std::isnan(b.Size)) return true;
    return a.Size > b.Size;
  };
  std::stable_sort(book.begin(), book.end(), larger);
}

net::Result<std::string> EncodeBook(const model::Book& book, bool emptyAsNull) {
  if (book.empty() && emptyAsNull) return std::string("null");
  net::json::Writer writer;
  writer.BeginArray();
  for (const model::BookEntry& entry : book) {
    writer.BeginObject().Key("price").Number(entry.Price).Key("size").Number(entry.Size);
    writer.EndObject();
  }
  writer.EndArray();
  return writer.Take();
}

net::Status WriteBook(std::ostream& out, const model::Book& book, bool emptyAsNull) {
  // Every value is checked before anything is written, so that a failure leaves no partial line.
  for (const model::BookEntry& entry : book) {
    if (!std::isfinite(entry.Price) || !std::isfinite(entry.Size)) {
      auto text = EncodeBook(book, emptyAsNull);
      if (!text) return net::Fail(std::move(text.error()));
    }
  }
  if (book.empty()) {
    PrintLine(out, emptyAsNull ? "null" : "[]");
    return {};
  }
  // The text as EncodeBook writes it, in pieces of about kPiece bytes.
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  std::string piece;
  piece.reserve(kPiece + 128);
  piece += '[';
  for (std::size_t i = 0; i < book.size(); ++i) {
    if (i > 0) piece += ',';
    piece += R"({"price":)";
    piece += net::json::FormatNumber(book[i].Price);
    piece += R"(,"size":)";
    piece += net::json::FormatNumber(book[i].Size);
    piece += '}';
    if (piece.size() >= kPiece) {
      out << piece;
      piece.clear();
    }
  }
  piece += ']';
  PrintLine(out, piece);
  return {};
}

void PrintLine(std::ostream& out, std::string_view text) {
  out << text << '\n';
  out.flush();
}

}  // namespace command
