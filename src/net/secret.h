// Secrets in memory: the bytes of an API secret, key or passphrase are overwritten
// (OPENSSL_cleanse) once they are no longer needed, so that they do not linger in freed memory
// for a core file or a reader of the process's memory to find. Copies that libraries keep (the
// HTTP layer's request buffers, say) are out of reach.
#pragma once

#include <string>
#include <string_view>

namespace net {

// Overwrites every byte `text` holds, its spare capacity included, and leaves it empty. The
// buffer is kept, so nothing is freed before it is wiped.
void Wipe(std::string& text);

// A string holding a secret, wiped when it is destroyed, overwritten or moved from. It reads as
// a const std::string&, so it passes where one is taken.
class SecretString {
 public:
  SecretString() = default;
  // Takes the text over; what is left in `text` (a short text is copied, not moved) is wiped.
  SecretString(std::string&& text);  // NOLINT: implicit, a std::string is turned into one as is
  SecretString(const std::string& text) : text_(text) {}  // NOLINT: as above
  SecretString(const char* text) : text_(text) {}         // NOLINT: as above
  SecretString(const SecretString& other) = default;
  SecretString(SecretString&& other) noexcept;
  SecretString& operator=(const SecretString& other);
  SecretString& operator=(SecretString&& other) noexcept;
  ~SecretString() { Wipe(text_); }

  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }  // NOLINT: reads as the text
  operator std::string_view() const { return text_; }    // NOLINT: as above
  bool empty() const { return text_.empty(); }

  friend bool operator==(const SecretString& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

}  // namespace net
