#include "model/credentials.h"

#include <utility>

#include "passphrase/passphrase.h"

namespace model {

net::Result<std::vector<net::SecretString>> AskCredentials(
    const Services& services, std::initializer_list<std::string_view> names) {
  std::vector<net::SecretString> answers;  // wiped when done
  answers.reserve(names.size());
  for (const std::string_view name : names) {
    auto answer = services.prompt ? services.prompt(name) : passphrase::Read(name);
    if (!answer) return net::Fail(std::move(answer.error()));
    answers.emplace_back(std::move(*answer));
  }
  return answers;
}

}  // namespace model
