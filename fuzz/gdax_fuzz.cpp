// GDAX's REST replies: the first byte picks the decoder, the rest is the reply body.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "gdax/book.h"
#include "gdax/book_reader.h"
#include "gdax/fill.h"
#include "gdax/order.h"
#include "gdax/product.h"
#include "gdax/reply.h"
#include "gdax/ticker.h"
#include "gdax/time.h"

namespace {

void BookSide(const std::string& body, gdax::GdaxBookSide side) {
  fuzz::CompareBookSides(
      body,
      [&](const std::vector<std::string_view>& pieces) {
        gdax::BookSideReader reader(side);
        for (std::string_view piece : pieces) reader.Write(piece);
        return reader.Finish(body, true);
      },
      [side](const std::string& text) { return gdax::CheckedBookSide(text, side); },
      [](const gdax::GdaxPriceSize& e) { return e.Price; },
      [](const gdax::GdaxPriceSize& e) { return e.Size; });
}

void Products(const std::string& body) {
  auto products = gdax::DecodeProducts(body);
  if (!products) return;
  for (const auto& product : *products) {
    fuzz::Use(product.HasDecimalSizes());
    fuzz::Use(gdax::IncrementPrecision(product.QuoteIncrement));
  }
}

void Orders(const std::string& body) {
  auto orders = gdax::DecodeOrders(body);
  if (!orders) return;
  for (const auto& order : *orders) fuzz::Use(gdax::EncodeOrder(order));
}

void Fills(const std::string& body) {
  auto fills = gdax::DecodeFills(body);
  if (!fills) return;
  for (const auto& fill : *fills) fuzz::Use(gdax::FormatGdaxTime(fill.CreatedAt));
}

// A failed reply: the status is one of a few that GDAX answers with.
void Failed(std::uint8_t choice, const std::string& body) {
  static constexpr long kStatuses[] = {200, 400, 401, 404, 429, 500, 503};
  net::HttpResponse response;
  response.status = kStatuses[(choice / 16) % std::size(kStatuses)];
  response.body = body;
  fuzz::Use(gdax::CheckReply(response));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input = fuzz::Split(data, size);
  const std::string& body = input.body;
  switch (input.choice % 12) {
    case 0:
      fuzz::Use(gdax::DecodeBook(body));
      break;
    case 1:
      BookSide(body, gdax::GdaxBookSide::Bids);
      break;
    case 2:
      BookSide(body, gdax::GdaxBookSide::Asks);
      break;
    case 3:
      if (auto ticker = gdax::DecodeTicker(body)) fuzz::Use(gdax::FormatGdaxTime(ticker->Time));
      break;
    case 4:
      fuzz::Use(gdax::DecodeStats(body));
      break;
    case 5:
      if (auto order = gdax::DecodeOrder(body)) fuzz::Use(gdax::EncodeOrder(*order));
      break;
    case 6:
      Orders(body);
      break;
    case 7:
      Fills(body);
      break;
    case 8:
      Products(body);
      break;
    case 9:
      fuzz::Use(gdax::DecodeError(body));
      break;
    case 10:
      Failed(input.choice, body);
      break;
    default:
      if (auto time = gdax::ParseGdaxTime(body)) fuzz::Use(gdax::FormatGdaxTime(*time));
      fuzz::Use(gdax::IncrementPrecision(body));
      break;
  }
  return 0;
}
