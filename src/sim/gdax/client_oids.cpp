/*
 * Ties the venue's order numbers to client-given ids through two maps filled together, one for
 * each direction of lookup.
 */
#include "sim/gdax/client_oids.h"

namespace sim {

void GdaxClientOids::Received(std::uint64_t number) {
  if (expected_.empty()) return;
  oids_[number] = expected_;
  numbers_[expected_] = number;
  // Cleared so that a later order placed without an oid does not inherit this one.
  expected_.clear();
}

std::string GdaxClientOids::OidOf(std::uint64_t number) const {
  const auto found = oids_.find(number);
  return found == oids_.end() ? std::string() : found->second;
}

std::optional<std::uint64_t> GdaxClientOids::NumberOf(const std::string& oid) const {
  const auto found = numbers_.find(oid);
  if (found == numbers_.end()) return std::nullopt;
  return found->second;
}

bool IsGdaxClientOid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Refuses both a dash out of place and another character where a dash belongs.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // The first character of the fourth group; 8, 9, a and b are the RFC variant.
  const char variant = text[19];
  return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

}  // namespace sim
