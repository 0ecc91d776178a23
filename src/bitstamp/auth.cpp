#include "bitstamp/auth.h"

#include "net/hmac.h"

namespace bitstamp {

std::string StringToSign(const AuthRequest& request, std::string_view key) {
  std::string message = "BITSTAMP ";
  message += key;
  message += request.method;
  message += request.host;
  message += request.path;
  message += request.query;
  // The content type is signed exactly when it is sent: with a body.
  if (!request.body.empty()) message += kFormContentType;
  message += request.nonce;
  message += request.timestamp;
  message += "v2";
  message += request.body;
  return message;
}

std::string AuthSignature(const AuthRequest& request, std::string_view key,
                          std::string_view secret) {
  return net::HmacSha256Hex(secret, StringToSign(request, key), net::HexCase::lower);
}

std::vector<net::HttpHeader> AuthHeaders(const AuthRequest& request, std::string_view key,
                                         std::string_view signature) {
  std::vector<net::HttpHeader> headers{
      {"X-Auth", "BITSTAMP " + std::string(key)},
      {"X-Auth-Signature", std::string(signature)},
      {"X-Auth-Nonce", request.nonce},
      {"X-Auth-Timestamp", request.timestamp},
      {"X-Auth-Version", "v2"},
  };
  // Bitstamp refuses a Content-Type without a body.
  if (!request.body.empty()) headers.push_back({"Content-Type", kFormContentType});
  return headers;
}

std::string ReplySignature(std::string_view nonce, std::string_view timestamp,
                           std::string_view contentType, std::string_view body,
                           std::string_view secret) {
  std::string message(nonce);
  message += timestamp;
  message += contentType;
  message += body;
  return net::HmacSha256Hex(secret, message, net::HexCase::lower);
}

AddressParts SplitAddress(std::string_view address) {
  const std::size_t scheme = address.find("://");
  const std::string_view rest =
      scheme == std::string_view::npos ? address : address.substr(scheme + 3);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {std::string(rest), ""};
  return {std::string(rest.substr(0, slash)), std::string(rest.substr(slash))};
}

}  // namespace bitstamp
