// The number readers and the arithmetic behind prices and amounts. The first byte picks one:
// lenient decimal text, loosely typed JSON values read as text and numbers, rounding to a
// market's precision, and exact decimal sums over a sequence of amounts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "empty/conv.h"
#include "fuzz_input.h"
#include "net/decode.h"
#include "net/json_value.h"
#include "pricing/decimal.h"
#include "pricing/pricing.h"

namespace {

// Reads raw values from the front of the bytes; zero once they run out.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  bool Empty() const { return bytes_.empty(); }
  template <class T>
  T Take() {
    T value{};
    const std::size_t n = std::min(sizeof value, bytes_.size());
    std::memcpy(&value, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return value;
  }

 private:
  std::string_view bytes_;
};

void LooseValues(const std::string& body) {
  auto value = net::json::Parse(body);
  if (!value) return;
  fuzz::Use(empty::AsString(*value));
  fuzz::Use(empty::AsFloat64(*value));
  if (const auto* items = value->AsArray()) {
    for (const auto& item : *items) {
      fuzz::Use(empty::AsString(item));
      fuzz::Use(empty::AsFloat64(item));
    }
  }
  if (const auto* members = value->AsObject()) {
    for (const auto& member : *members) {
      fuzz::Use(empty::AsString(member.second));
      fuzz::Use(empty::AsFloat64(member.second));
    }
  }
}

void Rounding(Bytes bytes) {
  const double x = bytes.Take<double>();
  const double multiplier = bytes.Take<double>();
  const int prec = bytes.Take<std::int16_t>();
  fuzz::Use(pricing::RoundToPrecision(x, prec));
  fuzz::Use(pricing::Multiply(x, multiplier, prec));
}

// Each step: an operation byte and an amount; a running total, and the total added to itself.
void Sums(Bytes bytes) {
  pricing::Decimal total;
  while (!bytes.Empty()) {
    const auto op = bytes.Take<std::uint8_t>();
    const pricing::Decimal amount(bytes.Take<double>());
    switch (op % 4) {
      case 0:
        total += amount;
        break;
      case 1:
        total = total - amount;
        break;
      case 2:
        total = total + total;
        break;
      default:
        fuzz::Use(total < amount);
        break;
    }
    fuzz::Use(total.IsPositive());
    fuzz::Use(total.ToDouble());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Input input = fuzz::Split(data, size);
  switch (input.choice % 4) {
    case 0: {
      const double value = net::decode::ReadDecimal(input.body);
      fuzz::Use(pricing::Decimal(value).ToDouble());
      break;
    }
    case 1:
      LooseValues(input.body);
      break;
    case 2:
      Rounding(Bytes(input.body));
      break;
    default:
      Sums(Bytes(input.body));
      break;
  }
  return 0;
}
