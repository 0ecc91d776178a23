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

void PrintLine(std::ostream& out, std::string_view text) {
  out << text << '\n';
  out.flush();
}

}  // namespace command
