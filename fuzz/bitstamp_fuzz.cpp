// Bitstamp's replies: the first byte picks the decoder, the rest is the reply body.
#include <cstddef>
#include <cstdint>

#include "bitstamp/book.h"
#include "bitstamp/book_reader.h"
#include "bitstamp/order.h"
#include "bitstamp/reply.h"
#include "bitstamp/ticker.h"
#include "bitstamp/transaction.h"
#include "fuzz_input.h"

namespace {

void BookSide(const std::string& body, bitstamp::BookSide side) {
  fuzz::CompareBookSides(
      body,
      [&](const std::vector<std::string_view>& pieces) {
        bitstamp::BookSideReader reader(side);
        for (std::string_view piece : pieces) reader.Write(piece);
        return reader.Finish(body, true);
      },
      [side](const std::string& text) { return bitstamp::CheckedBookSide(text, side); },
      [](const bitstamp::BookEntry& e) { return e.Price(); },
      [](const bitstamp::BookEntry& e) { return e.Size(); });
}

void Transactions(const std::string& body) {
  auto list = bitstamp::DecodeTransactions(body);
  if (!list) return;
  for (const auto& transaction : *list) {
    fuzz::Use(transaction.OrderId());
    fuzz::Use(transaction.Market());
    fuzz::Use(transaction.Price());
    fuzz::Use(transaction.Amount());
    fuzz::Use(transaction.Side());
    fuzz::Use(transaction.DateTime());
    fuzz::Use(bitstamp::EncodeTransaction(transaction));
  }
  fuzz::Use(list->IndexByOrderId("1"));
}

void Orders(const std::string& body) {
  auto orders = bitstamp::DecodeOrders(body);
  if (!orders) return;
  for (const auto& order : *orders) {
    fuzz::Use(order.Side());
    fuzz::Use(bitstamp::EncodeOrder(order));
  }
  fuzz::Use(orders->OrderById("1"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input = fuzz::Split(data, size);
  const std::string& body = input.body;
  switch (input.choice % 9) {
    case 0:
      fuzz::Use(bitstamp::DecodeOrderBook(body));
      break;
    case 1:
      BookSide(body, bitstamp::BookSide::Bids);
      break;
    case 2:
      BookSide(body, bitstamp::BookSide::Asks);
      break;
    case 3:
      fuzz::Use(bitstamp::DecodeTicker(body));
      break;
    case 4:
      if (auto order = bitstamp::DecodeOrder(body)) fuzz::Use(bitstamp::EncodeOrder(*order));
      break;
    case 5:
      Orders(body);
      break;
    case 6:
      Transactions(body);
      break;
    case 7:
      fuzz::Use(bitstamp::CheckReply(body));
      break;
    default: {
      std::chrono::system_clock::time_point time;
      fuzz::Use(bitstamp::ParseDateTime(body, time));
      break;
    }
  }
  return 0;
}
