// The credentials an adapter asks for before its first private request.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model/services.h"
#include "net/result.h"
#include "net/secret.h"

namespace model {

// The answers to `names`, asked in order through the services' prompt (the terminal's when the
// services have none); fails with the first prompt error, without asking the rest.
net::Result<std::vector<net::SecretString>> AskCredentials(
    const Services& services, std::initializer_list<std::string_view> names);
// The same for names that a wire client gives.
net::Result<std::vector<net::SecretString>> AskCredentials(const Services& services,
                                                           const std::vector<std::string>& names);

}  // namespace model
