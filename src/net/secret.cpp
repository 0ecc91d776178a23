#include "net/secret.h"

#include <openssl/crypto.h>

#include <utility>

namespace net {

void Wipe(std::string& text) {
  // Growing to the capacity never moves the buffer, and makes every byte of it writable.
  text.resize(text.capacity());
  OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

SecretString::SecretString(std::string&& text) : text_(std::move(text)) {
  Wipe(text);
}

SecretString::SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) {
  Wipe(other.text_);
}

SecretString& SecretString::operator=(const SecretString& other) {
  if (this != &other) {
    Wipe(text_);
    text_ = other.text_;
  }
  return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this != &other) {
    Wipe(text_);
    text_ = std::move(other.text_);
    Wipe(other.text_);
  }
  return *this;
}

}  // namespace net
