#include "model/credentials.h"

#include <utility>

#include "passphrase/passphrase.h"

namespace model {

namespace {

template <class Names>
net::Result<std::vector<net::SecretString>> Ask(const Services& services, const Names& names) {
  std::vector<net::SecretString> answers;  // wiped when done
  answers.reserve(names.size());
  for (const std::string_view name : names) {
    auto answer = services.prompt ? services.prompt(name) : passphrase::Read(name);
    if (!answer) return net::Fail(std::move(answer.error()));
    answers.emplace_back(std::move(*answer));
  }
  return answers;
}

}  // namespace

net::Result<std::vector<net::SecretString>> AskCredentials(
    const Services& services, std::initializer_list<std::string_view> names) {
  return Ask(services, names);
}

net::Result<std::vector<net::SecretString>> AskCredentials(const Services& services,
                                                           const std::vector<std::string>& names) {
  return Ask(services, names);
}

}  // namespace model
