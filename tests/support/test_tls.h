// Certificates made at test time, so TLS tests verify real chains without any file in the tree:
//
//   const auto& pki = testsupport::TestCertificates();
//   testsupport::FakeHttpServer server(handler, pki.server);      // trusted through pki.caFile
//   net::HttpClient http({.caFile = pki.caFile});
//
// `untrusted` is a self-signed certificate for the same names that no store trusts, and
// `otherHost` a trusted one for another name, to test that verification fails cleanly.
#pragma once

#include <string>

namespace testsupport {

// A certificate chain and its private key, both PEM, as a TLS server presents them.
struct TlsIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

struct TestPki {
  std::string caCertificatePem;  // the test CA
  std::string caFile;            // a temporary file holding caCertificatePem (removed at exit)
  TlsIdentity server;            // for 127.0.0.1 and localhost, signed by the test CA
  TlsIdentity untrusted;         // for 127.0.0.1 and localhost, self-signed
  TlsIdentity otherHost;         // signed by the test CA, but for example.com only
};

// The process's test certificates, made on first use (thread-safe); aborts the test run when
// OpenSSL fails, since no TLS test could mean anything then.
const TestPki& TestCertificates();

}  // namespace testsupport
