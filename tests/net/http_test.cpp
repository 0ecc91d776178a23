/*
 * Exercises net::HttpClient against local FakeHttpServer instances, over plain HTTP and TLS, and
 * checks FormEncode and RedactedUrl, which need no server. A typical test starts a server with a
 * handler, often Echo, sends requests to its BaseUrl(), and then looks at both ends: what Send
 * returned, and which requests and connections the server recorded. TLS tests take their
 * certificates from TestCertificates() and usually make the client trust the test CA through
 * HttpOptions::caFile. One test forks and changes mounts in the child, and skips itself where the
 * system does not permit that.
 */
#include "net/http.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>

#include "net/redacted_url.h"
#include "support/fake_http_server.h"
#include "support/test_tls.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::FakeHttpServer;
using testsupport::FakeRequest;
using testsupport::FakeResponse;
using testsupport::TestCertificates;

// Answers every request with its own method and body, a repeated header and a custom status.
FakeResponse Echo(const FakeRequest& request) {
  // A 201 shows that the status is passed through and not assumed to be 200. X-Twice and x-twice
  // differ only in case, so a lookup must ignore case to find both values.
  return FakeResponse{201,
                      {{"X-Method", request.method}, {"X-Twice", "1"}, {"x-twice", "2"}},
                      "got " + request.body,
                      false};
}

// Only caFile is named; the other options keep their defaults.
net::HttpOptions TrustingTestCa() {
  return {.caFile = TestCertificates().caFile};
}

// A port where nothing listens: one the system gave a server that is gone again.
unsigned short ClosedPort() {
  // The temporary server lives until the end of this statement: its port is read while it runs,
  // and it is destroyed before the caller gets the number. The port is not reserved afterwards, so
  // use it straight away.
  return FakeHttpServer(Echo).Port();
}

TEST(HttpClient, RoundTripsEveryMethodOverVerifiedTls) {
  FakeHttpServer server(Echo, TestCertificates().server);
  net::HttpClient http(TrustingTestCa());
  for (std::string method : {"GET", "POST", "DELETE"}) {
    SCOPED_TRACE(method);
    // For POST the body is "a=1&b=POST" and the echo "got a=1&b=POST"; GET has no body, so its
    // echo is just "got ".
    std::string body = method == "GET" ? "" : "a=1&b=" + method;
    auto reply = http.Send(
        {method, server.BaseUrl() + "/v2/x?n=1", {{"X-Key", "k1"}, {"X-Empty", ""}}, body});
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(reply->status, 201);
    EXPECT_EQ(reply->body, "got " + body);
    EXPECT_THAT(reply->HeaderValues("x-method"), ElementsAre(method));
    EXPECT_THAT(reply->HeaderValues("X-TWICE"), ElementsAre("1", "2"));
    EXPECT_THAT(reply->HeaderValues("X-Absent"), ElementsAre());

    FakeRequest seen = server.Requests().back();
    EXPECT_EQ(seen.method, method);
    EXPECT_EQ(seen.target, "/v2/x?n=1");
    EXPECT_EQ(seen.Header("X-Key"), "k1");
    EXPECT_EQ(seen.body, body);
    // libcurl can add an Expect: 100-continue header to a request with a body and then wait for
    // the server's interim reply. None may be sent.
    EXPECT_EQ(seen.Header("Expect"), "");
  }
  // Header() gives an empty string for an absent header as well, so only the recorded pairs can
  // show that X-Empty was really sent. It needs care because libcurl drops a custom header written
  // as a name and a colon with nothing after it.
  auto headers = server.Requests().back().headers;
  EXPECT_NE(
      std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>("X-Empty", "")),
      headers.end());
}

TEST(HttpClient, SendsOnlyTheContentTypeTheCallerNames) {
  FakeHttpServer server(Echo);
  net::HttpClient http;
  // libcurl labels POST data as a form by itself when no type is given. The row with body a=1 and
  // no headers would catch that label slipping through.
  const struct {
    std::string body;
    std::vector<net::HttpHeader> headers;
    const char* seen;  // "" for none
  } cases[] = {
      {"", {}, ""},
      {"a=1", {}, ""},
      {"",
       {{"Content-Type", "application/x-www-form-urlencoded"}},
       "application/x-www-form-urlencoded"},
      {"{}", {{"content-type", "application/json"}}, "application/json"},
  };
  for (const auto& c : cases) {
    auto reply = http.Send({"POST", server.BaseUrl() + "/x", c.headers, c.body});
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    const FakeRequest seen = server.Requests().back();
    EXPECT_EQ(seen.Header("Content-Type"), c.seen) << c.body;
    EXPECT_EQ(seen.body, c.body);
  }
}

TEST(HttpClient, KeepsTheConnectionAliveBetweenCalls) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    // Wrapping the certificate in std::optional gives both branches of ?: a common type. Without a
    // certificate the server speaks plain HTTP.
    FakeHttpServer server(Echo, tls ? std::optional(TestCertificates().server) : std::nullopt);
    net::HttpClient http(TrustingTestCa());
    ASSERT_TRUE(http.Send({"GET", server.BaseUrl() + "/a"}).has_value());
    ASSERT_TRUE(http.Send({"POST", server.BaseUrl() + "/b", {}, "x=1"}).has_value());
    ASSERT_TRUE(http.Send({"DELETE", server.BaseUrl() + "/c"}).has_value());
    EXPECT_EQ(server.Requests().size(), 3u);
    // The three requests use three methods, so this also shows that a change of method does not
    // cost a new connection.
    EXPECT_EQ(server.Connections(), 1u);
  }
}

// The server answers the first request, keeps the connection, then carries out the second and
// closes the connection without a word. libcurl sends a request again by itself when a reused
// connection dies like that; an order request must reach the server once, and its caller must
// learn that the reply was lost. Any other request may be sent again and is still answered.
TEST(HttpClient, NeverResendsARequestMarkedOnceWhenAKeptConnectionDies) {
  const struct {
    const char* name;
    bool once;
    // Includes the first GET. A once request makes 2, the GET and the lost POST; otherwise the
    // repeated POST makes 3.
    std::size_t requestsSeen;
    bool answered;
  } cases[] = {
      {"order request", true, 2, false},
      {"public read", false, 3, true},
  };
  for (const auto& c : cases) {
    for (const bool tls : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (tls ? " over TLS" : " over plain HTTP"));
      // Declared before the server because the handler refers to it: locals are destroyed in
      // reverse order, so the counter outlives the server.
      std::atomic<int> seen{0};
      FakeHttpServer server(
          [&](const FakeRequest& request) {
            // The GET raises the count to 1 and is echoed, the POST raises it to 2 and is dropped,
            // and a repeated POST would be number 3 and is echoed.
            return ++seen == 2 ? FakeResponse::Dropped() : Echo(request);
          },
          tls ? std::optional(TestCertificates().server) : std::nullopt);
      net::HttpClient http(TrustingTestCa());
      ASSERT_TRUE(http.Send({"GET", server.BaseUrl() + "/ticker"}).has_value());

      net::HttpRequest next{"POST", server.BaseUrl() + "/buy", {}, "amount=1"};
      // This flag is the only difference between the rows. A once request opens a connection of
      // its own, as the next test counts, and so avoids the reuse that makes libcurl send again.
      next.once = c.once;
      auto reply = http.Send(next);

      EXPECT_EQ(server.Requests().size(), c.requestsSeen);
      EXPECT_EQ(reply.has_value(), c.answered);
      if (!reply) {
        EXPECT_THAT(reply.error().message, HasSubstr("http: POST"));
      }
    }
  }
}

// Once-only requests still share the client: the connection they open serves the next reads.
TEST(HttpClient, KeepsReadingOnTheConnectionAnOrderRequestOpened) {
  FakeHttpServer server(Echo);
  net::HttpClient http;
  net::HttpRequest order{"POST", server.BaseUrl() + "/buy", {}, "amount=1"};
  order.once = true;
  // The read ahead of each order leaves a kept connection that the order could take, and the order
  // must still open its own.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(http.Send({"GET", server.BaseUrl() + "/ticker"}).has_value());
    ASSERT_TRUE(http.Send(order).has_value());
  }
  ASSERT_TRUE(http.Send({"GET", server.BaseUrl() + "/ticker"}).has_value());
  // One connection for the first read, then a new one for each order; reads reuse kept ones.
  EXPECT_EQ(server.Connections(), 3u);
}

TEST(HttpClient, ReadsALargeBodyWhole) {
  std::string big(3'000'000, 'x');
  // A different last byte makes a lost, repeated or misplaced piece visible, since the reply must
  // hold a y exactly at the end of each half.
  big.back() = 'y';
  FakeHttpServer server([&](const FakeRequest& r) {
    return FakeResponse{200, {}, big + r.body, false};
  });
  net::HttpClient http;
  auto reply = http.Send({"POST", server.BaseUrl() + "/", {}, big});
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  EXPECT_EQ(reply->body, big + big);
  EXPECT_EQ(server.Requests().at(0).body, big);
  // Sized once from Content-Length, with room left for a JSON parser's padding, so that the
  // decoders can read the body where it lies.
  EXPECT_GE(reply->body.capacity(), reply->body.size() + 64);
  // The upper bound rules out a buffer grown by repeated doubling, which could end far above the
  // 6,000,000 bytes needed here.
  EXPECT_LT(reply->body.capacity(), reply->body.size() + 4096);
}

// With a sink, the body goes to the sink piece by piece and the response keeps only its start.
TEST(HttpClient, HandsTheBodyToASinkAndKeepsItsStart) {
  // Keeps the announced size apart from the bytes received, so the test can check each against the
  // real length. Pieces are appended in the order they arrive.
  struct Collect : net::BodySink {
    std::size_t expected = 0;
    std::string body;
    void Expect(std::size_t bytes) override { expected = bytes; }
    void Write(std::string_view piece) override { body.append(piece); }
  };
  // The sizes lie on both sides of the limit: a body of exactly net::kKeptBody bytes is kept
  // whole, and one byte more sets cut.
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, net::kKeptBody, net::kKeptBody + 1,
                           std::size_t{3'000'000}}) {
    std::string big(size, 'x');
    if (size > 0) big.back() = 'y';
    // The 404 shows that error bodies go to the sink too, so a caller has to check the status
    // before using what the sink collected.
    FakeHttpServer server([&](const FakeRequest&) { return FakeResponse{404, {}, big, false}; });
    net::HttpClient http;
    Collect sink;
    net::HttpRequest request{"GET", server.BaseUrl() + "/"};
    request.sink = &sink;
    auto reply = http.Send(request);
    ASSERT_TRUE(reply.has_value()) << reply.error().message;
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(sink.body, big);
    // For size 0 this holds whether Expect was called with 0 or not called, because the field
    // starts at 0.
    EXPECT_EQ(sink.expected, size);
    // substr stops at the end of the string, so shorter bodies are compared whole.
    EXPECT_EQ(reply->body, big.substr(0, net::kKeptBody));
    EXPECT_EQ(reply->cut, size > net::kKeptBody);
  }
}

TEST(HttpClient, DoesNotFollowRedirects) {
  // The same server would also answer /elsewhere, so a followed redirect would show up as a second
  // request.
  FakeHttpServer server([](const FakeRequest&) {
    return FakeResponse{302, {{"Location", "/elsewhere"}}, "", false};
  });
  net::HttpClient http;
  auto reply = http.Send({"GET", server.BaseUrl() + "/here"});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 302);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpClient, RefusesAnUntrustedCertificate) {
  for (bool withCaFile : {false, true}) {
    SCOPED_TRACE(withCaFile ? "with the test CA" : "system store only");
    FakeHttpServer server(Echo, TestCertificates().untrusted);
    net::HttpClient http(withCaFile ? TrustingTestCa() : net::HttpOptions{});
    // The key in the query must be missing from the error text, which is expected to end at the
    // path.
    auto reply = http.Send({"GET", server.BaseUrl() + "/x?key=secret"});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().message,
              "http: GET " + server.BaseUrl() + "/x: certificate verification failed");
    // Verification fails during the handshake, before the request line with its key is sent.
    EXPECT_TRUE(server.Requests().empty());
  }
}

TEST(HttpClient, TrustsTheTestCaOnlyThroughTheCaFile) {
  FakeHttpServer server(Echo, TestCertificates().server);
  // This half is the control: if the machine's own store already held the test CA, the success
  // below would prove nothing about the CA file.
  net::HttpClient plain;
  auto refused = plain.Send({"GET", server.BaseUrl() + "/"});
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error().message, HasSubstr("certificate verification failed"));

  net::HttpClient trusting(TrustingTestCa());
  EXPECT_TRUE(trusting.Send({"GET", server.BaseUrl() + "/"}).has_value());
}

// In a child process with its own mount namespace, the system's CA bundle is replaced by one that
// holds only the test CA; the extra CA file holds the self-signed certificate. Both servers must
// then be trusted: the CA file adds to the system's store rather than replacing it.
int TrustCheckInPrivateMountNamespace(const std::string& extraCaFile) {
  // 77 means that the check cannot be made here, and the parent turns it into a skip. It stays
  // apart from 0 for success and 1 for a failed check.
  if (unshare(CLONE_NEWNS) != 0) return 77;
  // A new mount namespace inherits the propagation settings of the old one. Unless the whole tree
  // is made private first, the bind mount below could spread back and replace the CA bundle for
  // other processes.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
  // A bind mount needs an existing target, so a system that keeps its CA bundle elsewhere also
  // ends in 77.
  if (mount(TestCertificates().caFile.c_str(), "/etc/ssl/certs/ca-certificates.crt", nullptr,
            MS_BIND, nullptr) != 0) {
    return 77;
  }
  FakeHttpServer bySystemCa(Echo, TestCertificates().server);
  FakeHttpServer byExtraCa(Echo, TestCertificates().untrusted);
  net::HttpClient plain;
  net::HttpClient extended({.caFile = extraCaFile});
  // The second condition is the control: the plain client must refuse the extra certificate, or
  // the fourth would pass without the CA file. The third shows that naming a CA file keeps the
  // system's store in use.
  bool ok = plain.Send({"GET", bySystemCa.BaseUrl() + "/"}).has_value() &&
            !plain.Send({"GET", byExtraCa.BaseUrl() + "/"}).has_value() &&
            extended.Send({"GET", bySystemCa.BaseUrl() + "/"}).has_value() &&
            extended.Send({"GET", byExtraCa.BaseUrl() + "/"}).has_value();
  return ok ? 0 : 1;
}

TEST(HttpClient, TrustsTheSystemStoreAndTheCaFileTogether) {
  std::string extraCaFile = ::testing::TempDir() + "extra-ca.pem";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the child reads it.
  std::ofstream(extraCaFile) << TestCertificates().untrusted.certificatePem;
  // fork copies unwritten stdio buffers, so output still pending here could otherwise appear
  // twice.
  fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);  // never outlive a broken check
    // _exit ends the child without returning to GoogleTest, so it cannot go on to run the
    // remaining tests, and skips the parent's exit handlers.
    _exit(TrustCheckInPrivateMountNamespace(extraCaFile));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Removed before the checks that may leave the test early.
  std::remove(extraCaFile.c_str());
  // Fails if a signal ended the child, such as the SIGALRM of its 60-second alarm; there is then
  // no exit code to read.
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HttpClient, ChecksTheHostName) {
  FakeHttpServer server(Echo, TestCertificates().otherHost);
  net::HttpClient http(TrustingTestCa());
  auto reply = http.Send({"GET", server.BaseUrl() + "/"});
  ASSERT_FALSE(reply.has_value());
  // A wrong host name gives the same message as an untrusted certificate, so the text does not
  // tell the two apart.
  EXPECT_THAT(reply.error().message, HasSubstr("certificate verification failed"));
}

TEST(HttpClient, AbandonsAServerThatNeverAnswers) {
  FakeHttpServer server([](const FakeRequest&) { return FakeResponse::Silence(); });
  net::HttpClient http({.requestTimeout = std::chrono::milliseconds(300)});
  auto reply = http.Send({"POST", server.BaseUrl() + "/slow?sig=abc", {}, "secret=1"});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message, "http: POST " + server.BaseUrl() + "/slow: time limit exceeded");
  // The request did arrive, so exceeding the time limit does not mean that the server never got
  // it. The count of 1 shows that the client did not try again.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpClient, ErrorTextsCarryNoSecrets) {
  std::string port = std::to_string(ClosedPort());
  net::HttpClient http;
  // Secrets sit in the user information, the query, a header and the body. The closed port forces
  // an error, whose text may keep only the method, scheme, host, port and path.
  auto reply = http.Send({"GET",
                          "http://user:pw@127.0.0.1:" + port + "/v1/x?apikey=SECRET#frag",
                          {{"X-Sign", "SIGNATURE"}},
                          "body=SECRET"});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().message,
            "http: GET http://127.0.0.1:" + port + "/v1/x: connection refused");
}

TEST(HttpClient, RejectsHeadersThatWouldSplitTheRequest) {
  FakeHttpServer server(Echo);
  net::HttpClient http;
  // A line break in a value or a name would end the header line early and let the rest pass as a
  // header of its own. All three are refused before anything reaches the server.
  for (net::HttpHeader header : {net::HttpHeader{"X-A", "v\r\nX-Injected: 1"},
                                 net::HttpHeader{"X-B\n", "v"}, net::HttpHeader{"", "v"}}) {
    auto reply = http.Send({"GET", server.BaseUrl() + "/", {header}});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().message, "http: GET " + server.BaseUrl() + "/: invalid header");
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpClient, ReportsAnUnreadableCaFileAndUnsupportedMethods) {
  // The constructor does not report the unreadable file; the error comes out of Send.
  net::HttpClient missing({.caFile = "/nonexistent/ca.pem"});
  EXPECT_EQ(missing.Send({"GET", "https://127.0.0.1:1/"}).error().message,
            "http: cannot read CA file /nonexistent/ca.pem");

  net::HttpClient http;
  EXPECT_EQ(http.Send({"PUT", "http://127.0.0.1:1/x?k=v"}).error().message,
            "http: PUT http://127.0.0.1:1/x: unsupported method");
}

TEST(FormEncode, EscapesLikeAnHtmlForm) {
  EXPECT_EQ(net::FormEncode({}), "");
  EXPECT_EQ(net::FormEncode({{"token", "abc"}, {"user", "u1"}}), "token=abc&user=u1");
  // A space becomes +, so a literal + has to become %2B or the receiver would read it back as a
  // space.
  EXPECT_EQ(net::FormEncode({{"message", "Bitstamp - ERROR: a+b=c&d/e?"}}),
            "message=Bitstamp+-+ERROR%3A+a%2Bb%3Dc%26d%2Fe%3F");
  EXPECT_EQ(net::FormEncode({{"k", "A-Z_a.z~09"}, {"", ""}}), "k=A-Z_a.z~09&=");
  // Escaping goes byte by byte: the two UTF-8 bytes C3 A9 become %C3%A9, and a newline becomes %0A
  // with its leading zero.
  EXPECT_EQ(net::FormEncode({{"t", "\xC3\xA9\n%"}}), "t=%C3%A9%0A%25");
}

TEST(RedactedUrl, DropsQueryFragmentAndUserInfo) {
  // The last @ before the path ends the user information, so a@b@host becomes host, while the @ in
  // /p@q belongs to the path and stays. A ? ends the host even when no slash comes before it.
  struct Case {
    const char* url;
    const char* redacted;
  } cases[] = {
      {"https://host/p", "https://host/p"},
      {"https://host:8443/v1/x?apikey=k&nonce=1", "https://host:8443/v1/x"},
      {"https://u:p@host/p?q#f", "https://host/p"},
      {"https://u:p@host", "https://host"},
      {"https://host?x=1", "https://host"},
      {"wss://ws-feed.example/#frag", "wss://ws-feed.example/"},
      {"https://a@b@host/p@q", "https://host/p@q"},
  };
  for (const auto& c : cases) EXPECT_EQ(net::RedactedUrl(c.url), c.redacted) << c.url;
}

}  // namespace
