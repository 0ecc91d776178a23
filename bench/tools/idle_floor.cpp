// The floor of an idle polling loop's memory: the least any program pays to poll a signed REST
// API with libcurl and OpenSSL, measured by bench/idle.py beside each real `sell` loop.
//
//     idle_floor URL PASSES
//
// Prints "ready" and waits for a line on standard input (the benchmark samples the process there
// as its start, its libraries loaded and nothing done yet), then sets up libcurl, and makes PASSES GET requests to
// URL on one kept-alive handle, each with an HMAC-SHA256 signature header as the exchanges ask
// for. Prints "done" and waits until standard input closes, so the benchmark can sample it idle.
// The replies are read and dropped; a failed request ends the program with exit code 1.
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

size_t Drop(char*, size_t size, size_t count, void*) { return size * count; }

std::string SignatureHeader(int pass) {
  const std::string key = "an API secret of the usual length, 32";
  const std::string message = "nonce=" + std::to_string(pass) + "&key=0123456789";
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
       &length);
  std::string header = "X-Signature: ";
  for (unsigned int i = 0; i < length; ++i) {
    header += "0123456789abcdef"[digest[i] >> 4];
    header += "0123456789abcdef"[digest[i] & 0x0F];
  }
  return header;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: idle_floor URL PASSES\n");
    return 2;
  }
  const int passes = std::atoi(argv[2]);
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);

  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return 1;
  curl_easy_setopt(handle, CURLOPT_URL, argv[1]);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Drop);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 10L);
  for (int pass = 0; pass < passes; ++pass) {
    curl_slist* headers = curl_slist_append(nullptr, SignatureHeader(pass).c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
      std::fprintf(stderr, "idle_floor: %s\n", curl_easy_strerror(code));
      return 1;
    }
  }
  std::printf("done\n");
  std::fflush(stdout);
  while (std::getline(std::cin, line)) {
  }
  curl_easy_cleanup(handle);
  curl_global_cleanup();
  return 0;
}
