#include "model/client_value.h"

namespace model {

std::unexpected<net::Error> InvalidClient() {
  return net::Fail("invalid argument: client");
}

}  // namespace model
