// HttpClient on one libcurl easy handle. The handle is reset and configured anew for every call,
// which keeps its connection cache, so consecutive calls to one host share a connection.
//
// Extra trusted CAs: libcurl's CURLOPT_CAINFO would replace the system's bundle, so the PEM file
// is read once when the client is made and its certificates are added to the OpenSSL store of
// every new TLS connection from CURLOPT_SSL_CTX_FUNCTION, after libcurl has loaded the system's
// bundle into that store.
#include "net/http.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>

#include "net/redacted_url.h"

namespace net {
namespace {

// A reply larger than this is refused rather than held in memory.
constexpr std::size_t kMaxBody = std::size_t{64} << 20;
// Spare bytes kept after a body for JSON parsers that read whole blocks past its end.
constexpr std::size_t kParserPadding = 64;

// Timeouts at or below zero would mean "no limit" to libcurl; every call must have one.
constexpr std::chrono::milliseconds kDefaultConnect{10'000};
constexpr std::chrono::milliseconds kDefaultRequest{30'000};

bool GlobalInit() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, CurlSlistFree>;

// Every certificate of a PEM file; an error when it cannot be read or holds none.
Result<std::vector<X509Ptr>> LoadCertificates(const std::string& path) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "r"), &BIO_free);
  if (!bio) return Fail("http: cannot read CA file " + path);
  std::vector<X509Ptr> certs;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    certs.emplace_back(cert);
  }
  ERR_clear_error();  // the read that ended the loop leaves "no start line" queued
  if (certs.empty()) return Fail("http: no certificate in CA file " + path);
  return certs;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// What one transfer collects from libcurl's callbacks.
struct Transfer {
  HttpResponse response;
  BodySink* sink = nullptr;
  std::size_t received = 0;
  bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  if (transfer->received + bytes > kMaxBody) {
    transfer->tooLarge = true;
    return 0;  // makes libcurl abandon the transfer
  }
  transfer->received += bytes;
  std::string& body = transfer->response.body;
  if (transfer->sink == nullptr) {
    body.append(data, bytes);
    return bytes;
  }
  const std::size_t kept = std::min(bytes, kKeptBody - body.size());
  body.append(data, kept);
  if (kept < bytes) transfer->response.cut = true;
  transfer->sink->Write(std::string_view(data, bytes));
  return bytes;
}

// Sizes the body once from the announced length, so that a big reply is never copied while it
// grows, and leaves room for the padding that simdjson reads past the end of a document, so the
// decoders can parse the body where it lies. A wrong length costs only this reservation.
// With a sink, only the part that is kept is reserved, and the sink hears the length.
void ReserveBody(Transfer& transfer, std::string_view length) {
  std::size_t bytes = 0;
  const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
  if (error != std::errc() || end != length.data() + length.size() || bytes > kMaxBody) return;
  if (transfer.sink == nullptr) {
    transfer.response.body.reserve(bytes + kParserPadding);
    return;
  }
  transfer.response.body.reserve(std::min(bytes, kKeptBody) + kParserPadding);
  transfer.sink->Expect(bytes);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& headers = static_cast<Transfer*>(user)->response.headers;
  std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    headers.clear();  // a new status line (after 100 Continue, say) starts a new header block
  } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
    if (!headers.empty() && !Trim(line).empty()) {
      headers.back().value += ' ';  // an obsolete folded continuation of the previous header
      headers.back().value += Trim(line);
    }
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    headers.push_back(
        {std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1)))});
    if (EqualsIgnoreCase(headers.back().name, "Content-Length")) {
      ReserveBody(*static_cast<Transfer*>(user), headers.back().value);
    }
  }
  return bytes;
}

CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
  const auto& certs = *static_cast<const std::vector<X509Ptr>*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  for (const auto& cert : certs) {
    // Adding a certificate the store holds already succeeds, so a reused store is fine.
    if (X509_STORE_add_cert(store, cert.get()) != 1) return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The request's header lines; an empty result when a name or value would break the header block.
std::optional<SlistPtr> HeaderList(const std::vector<HttpHeader>& headers) {
  // libcurl would otherwise ask for "100 Continue" before larger bodies and wait for it.
  SlistPtr list(curl_slist_append(nullptr, "Expect:"));
  for (const auto& header : headers) {
    if (header.name.empty() || HasLineBreak(header.name) || HasLineBreak(header.value) ||
        header.name.find(':') != std::string::npos) {
      return std::nullopt;
    }
    // "Name;" is libcurl's way to send a header with an empty value ("Name:" would remove it).
    std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return std::nullopt;
    (void)list.release();
    list.reset(grown);
  }
  // libcurl gives every POST a form Content-Type of its own; a request carries only the one its
  // caller names (some servers refuse one on a request without a body).
  const bool named = std::any_of(headers.begin(), headers.end(), [](const HttpHeader& header) {
    return EqualsIgnoreCase(header.name, "Content-Type");
  });
  if (!named) {
    curl_slist* grown = curl_slist_append(list.get(), "Content-Type:");
    if (grown == nullptr) return std::nullopt;
    (void)list.release();
    list.reset(grown);
  }
  return list;
}

// A short lower-case text for a failed transfer; libcurl's own texts may carry host details.
std::string FailureText(CURLcode code, long osErrno, bool tooLarge) {
  if (tooLarge) return "reply too large";
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "cannot resolve host";
    case CURLE_COULDNT_CONNECT:
      return osErrno == ECONNREFUSED ? "connection refused" : "cannot connect";
    case CURLE_OPERATION_TIMEDOUT:
      return "time limit exceeded";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "certificate verification failed";
    case CURLE_SSL_CONNECT_ERROR:
      return "tls handshake failed";
    case CURLE_SSL_CACERT_BADFILE:
      return "cannot load trusted certificates";
    case CURLE_GOT_NOTHING:
      return "empty reply from server";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return "connection lost";
    default: {
      std::string text = curl_easy_strerror(code);
      if (!text.empty())
        text.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
      return text;
    }
  }
}

long Millis(std::chrono::milliseconds limit, std::chrono::milliseconds fallback) {
  return static_cast<long>((limit.count() > 0 ? limit : fallback).count());
}

}  // namespace

std::vector<std::string> HttpResponse::HeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& header : headers) {
    if (EqualsIgnoreCase(header.name, name)) values.push_back(header.value);
  }
  return values;
}

struct HttpClient::Impl {
  HttpOptions options;
  CURL* curl = nullptr;
  std::vector<X509Ptr> extraCAs;
  // Trust the system's CA bundle file alone, without also looking up its certificate folder.
  // libcurl keeps the store it builds from a bundle file for the connections that follow, but
  // builds it anew for every connection when a folder is set too; parsing the bundle costs
  // tens of milliseconds, which every order request (always on a new connection) would pay.
  // On Debian the folder holds the same certificates as the bundle.
  bool bundleOnly = false;
  std::string setupError;  // why no call can be made, when the client could not be set up

  explicit Impl(HttpOptions opts) : options(std::move(opts)) {
    if (!GlobalInit() || (curl = curl_easy_init()) == nullptr) {
      setupError = "http: cannot start libcurl";
      return;
    }
    const char* bundle = nullptr;
    bundleOnly = curl_easy_getinfo(curl, CURLINFO_CAINFO, &bundle) == CURLE_OK &&
                 bundle != nullptr && access(bundle, R_OK) == 0;
    if (!options.caFile.empty()) {
      auto certs = LoadCertificates(options.caFile);
      if (certs) {
        extraCAs = std::move(*certs);
      } else {
        setupError = certs.error().message;
      }
    }
  }
  ~Impl() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Sets every option of one call; false when libcurl refuses one.
  bool Configure(const HttpRequest& request, curl_slist* headers, Transfer& transfer) {
    curl_easy_reset(curl);  // keeps the live connections and the TLS session cache
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
      ok = ok && curl_easy_setopt(curl, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (bundleOnly) set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    set(CURLOPT_CONNECTTIMEOUT_MS, Millis(options.connectTimeout, kDefaultConnect));
    set(CURLOPT_TIMEOUT_MS, Millis(options.requestTimeout, kDefaultRequest));
    set(CURLOPT_TCP_KEEPALIVE, 1L);
    // libcurl resends a request by itself only when it went out on a reused connection, so a
    // fresh connection is what keeps a `once` request from being sent twice. The connection is
    // kept afterwards for the requests that may reuse it; the TLS session cache keeps the new
    // handshake short.
    set(CURLOPT_FRESH_CONNECT, request.once ? 1L : 0L);
    set(CURLOPT_USERAGENT, "dipharvester/" DIPHARVESTER_VERSION);
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set(CURLOPT_HEADERFUNCTION, &OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    if (!extraCAs.empty()) {
      set(CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
      set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&extraCAs));
    }
    if (request.method == "POST") {
      set(CURLOPT_POST, 1L);
    } else if (request.method != "GET") {
      set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.method == "POST" || !request.body.empty()) {
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      set(CURLOPT_POSTFIELDS, request.body.data());
    }
    return ok;
  }

  Result<HttpResponse> Send(const HttpRequest& request) {
    auto fail = [&](std::string_view what) {
      return Fail("http: " + request.method + " " + RedactedUrl(request.url) + ": " +
                  std::string(what));
    };
    if (!setupError.empty()) return Fail(setupError);
    if (request.method != "GET" && request.method != "POST" && request.method != "DELETE") {
      return fail("unsupported method");
    }
    auto headers = HeaderList(request.headers);
    if (!headers) return fail("invalid header");
    Transfer transfer;
    transfer.sink = request.sink;
    if (!Configure(request, headers->get(), transfer)) return fail("cannot set up request");
    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
      long osErrno = 0;
      curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
      return fail(FailureText(code, osErrno, transfer.tooLarge));
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
  }
};

HttpClient::HttpClient(HttpOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HttpClient::~HttpClient() = default;

Result<HttpResponse> HttpClient::Send(const HttpRequest& request) {
  return impl_->Send(request);
}

}  // namespace net
