// The pure parts of Bittrex's REST API (version 1.1) as the exchange sees a request: the query
// as it arrived, the signature it expects in the "apisign" header, the nonce rule, the order
// uuids, and the text forms of its numbers and times. No state and no I/O, so that each piece is
// checked against known values and the test fake can share them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/venue.h"

namespace sim::bittrex_wire {

using QueryFields = std::vector<std::pair<std::string, std::string>>;

// The fields of a query string, decoded ('+' and %XX escapes), in the order sent; a '%' that
// starts no escape of two hex digits stays as it is.
QueryFields DecodeQuery(std::string_view query);

// The value of the first field called `name`; none when the field is absent.
std::optional<std::string> Field(const QueryFields& fields, std::string_view name);

// What Bittrex signs: the whole URL as requested, "http://" (the simulator speaks plain HTTP on
// loopback), the Host header and the target with its query exactly as sent.
std::string SignedText(std::string_view host, std::string_view target);

// HMAC-SHA512 of `text` keyed with the bytes of `secret`, as 128 lower-case hex digits.
std::string Signature(std::string_view text, std::string_view secret);

// Whether `apisign` is the signature of `text` with `secret`; hex digits in either case.
bool SignatureMatches(std::string_view apisign, std::string_view text, std::string_view secret);

// Whether `nonce` is a decimal integer above `last` (an empty `last` is below every nonce).
// Bittrex refuses a nonce that does not grow with "NONCE_USED".
bool NonceGrows(std::string_view nonce, std::string_view last);

// The uuid Bittrex shows for the venue's order `id`: random-looking but fixed for the id, with the
// id in decimal digits as its last group, so that the simulator's event lines (which give the
// venue's ids) and the bot's output can be matched: order 42 is
// "3f0b8e5c-2d41-4a7e-9c13-000000000042".
std::string UuidOf(std::uint64_t id);
// Whether `text` has the form of a uuid: 8-4-4-4-12 hex digits, either case.
bool IsUuid(std::string_view text);
// The order id of a uuid that UuidOf made (either case); none for any other text.
std::optional<std::uint64_t> IdOfUuid(std::string_view uuid);

// A quantity or rate as sent: a plain decimal number, positive or zero, finite. Digits past the
// eighth decimal are cut off, as Bittrex truncates quantities; none for anything else.
std::optional<double> ReadAmount(std::string_view text);

// `number` as Bittrex writes its numbers: a JSON number with exactly 8 decimals (0.01000000).
std::string Number8(double number);

// `time` in Bittrex's layout, UTC, with the milliseconds as Bittrex shows them: trailing zeros
// dropped, no fraction at all on a whole second ("2014-07-09T03:55:48.77").
std::string TimeText(Time time);

// The market name Bittrex uses for a venue market: quote "-" base ("BTC-LTC" trades LTC for BTC).
std::string MarketName(const MarketTerms& market);

}  // namespace sim::bittrex_wire
