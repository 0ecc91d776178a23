/*
 * Looks price levels up by a linear scan, so the entries need no sorting; a returned pointer lasts
 * until the vector reallocates.
 */
#include "model/book.h"

namespace model {

int Book::IndexByPrice(double price) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i].Price == price) return static_cast<int>(i);
  }
  return -1;
}

BookEntry* Book::EntryByPrice(double price) {
  const int i = IndexByPrice(price);
  return i < 0 ? nullptr : &(*this)[static_cast<std::size_t>(i)];
}

}  // namespace model
