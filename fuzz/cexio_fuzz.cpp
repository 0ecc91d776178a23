// CEX.IO's replies: the first byte picks the decoder, the rest is the reply body.
#include <cstddef>
#include <cstdint>

#include "cexio/book.h"
#include "cexio/book_reader.h"
#include "cexio/limits.h"
#include "cexio/order.h"
#include "cexio/reply.h"
#include "cexio/ticker.h"
#include "fuzz_input.h"

namespace {

void BookSide(const std::string& body, cexio::BookSide side) {
  fuzz::CompareBookSides(
      body,
      [&](const std::vector<std::string_view>& pieces) {
        cexio::BookSideReader reader(side);
        for (std::string_view piece : pieces) reader.Write(piece);
        return reader.Finish(body, true);
      },
      [side](const std::string& text) { return cexio::CheckedBookSide(text, side); },
      [](const cexio::BookEntry& e) { return e.Price(); },
      [](const cexio::BookEntry& e) { return e.Size(); });
}

void Orders(const std::string& body) {
  auto orders = cexio::DecodeOrders(body);
  if (!orders) return;
  for (const auto& order : *orders) {
    fuzz::Use(order.Side());
    fuzz::Use(cexio::EncodeOrder(order));
  }
  fuzz::Use(orders->OrderById("1"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input = fuzz::Split(data, size);
  const std::string& body = input.body;
  switch (input.choice % 9) {
    case 0:
      fuzz::Use(cexio::DecodeOrderBook(body));
      break;
    case 1:
      BookSide(body, cexio::BookSide::Bids);
      break;
    case 2:
      BookSide(body, cexio::BookSide::Asks);
      break;
    case 3:
      fuzz::Use(cexio::DecodeTicker(body));
      break;
    case 4:
      if (auto order = cexio::DecodeOrder(body)) fuzz::Use(cexio::EncodeOrder(*order));
      break;
    case 5:
      Orders(body);
      break;
    case 6:
      fuzz::Use(cexio::DecodeOutput(body));
      break;
    case 7:
      fuzz::Use(cexio::CheckReply(body));
      break;
    default:
      fuzz::Use(cexio::NewSide(body));
      break;
  }
  return 0;
}
