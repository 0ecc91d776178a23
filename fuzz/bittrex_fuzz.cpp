// Bittrex's replies: the first byte picks the reader of the envelope's "result", the rest is the
// reply body (of a status 200 reply, the only one whose body is read).
#include <cstddef>
#include <cstdint>

#include "bittrex/book_reader.h"
#include "bittrex/envelope.h"
#include "bittrex/records.h"
#include "bittrex/time.h"
#include "fuzz_input.h"

namespace {

template <class T, class Read>
net::Result<T> Decode(const std::string& body, Read read) {
  net::HttpResponse response;
  response.status = 200;
  response.body = body;
  return bittrex::DecodeReply<T>(response, read);
}

// The order book read as it arrives, compared with the full decoder.
void BookReply(const std::string& body) {
  net::HttpResponse response;
  response.status = 200;
  response.body = body;
  fuzz::CompareBookSides(
      body,
      [&](const std::vector<std::string_view>& pieces) {
        bittrex::BookReader reader;
        for (std::string_view piece : pieces) reader.Write(piece);
        return reader.Finish(response);
      },
      [](const std::string& text) {
        return Decode<std::vector<bittrex::BittrexBookEntry>>(text, bittrex::ReadBook);
      },
      [](const bittrex::BittrexBookEntry& e) { return e.Rate; },
      [](const bittrex::BittrexBookEntry& e) { return e.Quantity; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input = fuzz::Split(data, size);
  const std::string& body = input.body;
  switch (input.choice % 8) {
    case 0:
      fuzz::Use(Decode<std::vector<bittrex::BittrexMarket>>(body, bittrex::ReadMarkets));
      break;
    case 1:
      fuzz::Use(Decode<bittrex::BittrexTicker>(body, bittrex::ReadTicker));
      break;
    case 2:
      fuzz::Use(Decode<std::vector<bittrex::BittrexMarketSummary>>(body, bittrex::ReadSummaries));
      break;
    case 3:
      BookReply(body);
      break;
    case 4:
      fuzz::Use(Decode<std::string>(body, bittrex::ReadUuid));
      break;
    case 5:
      if (auto orders = Decode<bittrex::bittrexOrders>(body, bittrex::ReadOrders)) {
        for (const auto& order : *orders) fuzz::Use(bittrex::EncodeOrder(order));
        fuzz::Use(orders->indexByUuid("1"));
      }
      break;
    case 6:
      if (auto detail = Decode<bittrex::BittrexOrderDetail>(body, bittrex::ReadOrderDetail)) {
        fuzz::Use(bittrex::EncodeOrderDetail(*detail));
      }
      break;
    default:
      if (auto time = bittrex::ParseTime(body)) fuzz::Use(bittrex::FormatTime(*time));
      break;
  }
  return 0;
}
