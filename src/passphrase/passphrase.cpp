// Stand-in until the terminal prompt is built: no secret can be read yet.
#include "passphrase/passphrase.h"

namespace passphrase {

net::Result<std::string> Read(std::string_view) {
  return net::Fail("passphrase: not available");
}

}  // namespace passphrase
