// How the commands show an aggregated book: prices brought to the market's precision, levels
// sorted by size, and the JSON form [{"price":..,"size":..},..].
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "model/book.h"
#include "model/exchange.h"
#include "net/result.h"

namespace command {

// Brings each level's price to the market's precision, asking GetPrec for each level in turn.
// Levels whose prices become equal stay apart.
void RoundPrices(model::Exchange& exchange, const model::Client& client, const std::string& market,
                 model::Book& book);

// Sorts the levels by size, largest first; levels of equal size keep their order and a NaN size
// counts as the smallest.
void SortBySize(model::Book& book);

// The levels as compact JSON, in list order; an empty book is null when `emptyAsNull`, else [].
// Fails on a price or size that JSON cannot hold (NaN, infinite).
net::Result<std::string> EncodeBook(const model::Book& book, bool emptyAsNull);

// Writes EncodeBook(book, emptyAsNull) and a line end to `out` piece by piece, never holding the
// whole text; on a value JSON cannot hold it fails with EncodeBook's error and writes nothing.
net::Status WriteBook(std::ostream& out, const model::Book& book, bool emptyAsNull);

// Writes `text` and a line end to `out`.
void PrintLine(std::ostream& out, std::string_view text);

}  // namespace command
