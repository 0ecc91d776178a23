// The command line: the input, split at zero bytes, is the process's argument list; every option
// the commands read is looked up, and its value read as the number options read it as.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command/flag.h"
#include "command/options.h"
#include "fuzz_input.h"

namespace {

constexpr std::string_view kNames[] = {"agg",        "exchange", "hold",  "market", "max",
                                       "multiplier", "notify",   "price", "repeat", "sandbox",
                                       "side",       "test",     "top"};

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words{"dipharvester"};
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  command::SetProcessArgs(Words(text));
  for (std::string_view name : kNames) {
    const std::string value = command::GetFlag(name);
    fuzz::Use(command::CheckFlag(name));
    fuzz::Use(command::RequiredFlag(name));
    fuzz::Use(command::RequiredCheckFlag(name));
    fuzz::Use(command::FloatOption(name, value));
    fuzz::Use(command::IntOption(name, value));
  }
  // Each word as a whole as a number too.
  for (const std::string& word : Words(text)) {
    fuzz::Use(command::ParseFloat(word));
    fuzz::Use(command::ParseInt(word));
  }
  return 0;
}
