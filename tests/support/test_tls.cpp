// Test certificates with the OpenSSL 3 API: a CA (P-256 key, basicConstraints CA:TRUE), a server
// certificate it signs for IP 127.0.0.1 and DNS localhost, and a self-signed one for the same
// names. The extensions are those OpenSSL's strict chain checks ask for (key identifiers, key
// usage), so verification fails only where a test means it to.
#include "support/test_tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace testsupport {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "test_tls: %s failed\n", what);
  ERR_print_errors_fp(stderr);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Die(what);
}

KeyPtr NewKey() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "certificate extension");
  X509_EXTENSION_free(ext);
}

// A certificate for `subject` with `key`, signed by `issuerKey`; self-signed when `issuer` is
// null. CA certificates may sign others; leaf certificates name `altNames`.
CertPtr NewCertificate(const char* subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                       bool isCa, long serial,
                       const char* altNames = "IP:127.0.0.1,DNS:localhost") {
  CertPtr cert(X509_new(), &X509_free);
  Check(cert != nullptr, "X509_new");
  X509* c = cert.get();
  Check(X509_set_version(c, X509_VERSION_3) == 1, "set version");
  Check(ASN1_INTEGER_set(X509_get_serialNumber(c), serial) == 1, "set serial");
  Check(X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr, "not before");
  Check(X509_gmtime_adj(X509_getm_notAfter(c), 7L * 24 * 3600) != nullptr, "not after");
  Check(X509_set_pubkey(c, key) == 1, "set public key");
  X509_NAME* name = X509_get_subject_name(c);
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(subject), -1, -1, 0) == 1,
        "subject name");
  X509* signer = issuer != nullptr ? issuer : c;
  Check(X509_set_issuer_name(c, X509_get_subject_name(signer)) == 1, "issuer name");
  AddExtension(c, signer, NID_subject_key_identifier, "hash");
  AddExtension(c, signer, NID_authority_key_identifier, "keyid:always");
  if (isCa) {
    AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(c, signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(c, signer, NID_ext_key_usage, "serverAuth");
    AddExtension(c, signer, NID_subject_alt_name, altNames);
  }
  Check(X509_sign(c, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "sign");
  return cert;
}

std::string TakeBio(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

std::string CertificatePem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  Check(bio != nullptr && PEM_write_bio_X509(bio, cert) == 1, "write certificate");
  return TakeBio(bio);
}

std::string KeyPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  Check(bio != nullptr &&
            PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "write key");
  return TakeBio(bio);
}

// A file that holds `text` for as long as the process runs.
std::string WriteTemporaryFile(const std::string& text) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/test-ca-XXXXXX";
  int fd = mkstemp(path.data());
  Check(fd >= 0, "mkstemp");
  close(fd);
  std::ofstream(path) << text;
  return path;
}

struct OwnedPki {
  TestPki pki;
  OwnedPki() {
    KeyPtr caKey = NewKey();
    CertPtr ca = NewCertificate("dipharvester test CA", caKey.get(), nullptr, nullptr, true, 1);
    KeyPtr serverKey = NewKey();
    CertPtr server = NewCertificate("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), false, 2);
    KeyPtr strayKey = NewKey();
    CertPtr stray = NewCertificate("127.0.0.1", strayKey.get(), nullptr, nullptr, false, 3);
    KeyPtr otherKey = NewKey();
    CertPtr other = NewCertificate("example.com", otherKey.get(), ca.get(), caKey.get(), false, 4,
                                   "DNS:example.com");
    pki.caCertificatePem = CertificatePem(ca.get());
    pki.server = {CertificatePem(server.get()), KeyPem(serverKey.get())};
    pki.untrusted = {CertificatePem(stray.get()), KeyPem(strayKey.get())};
    pki.otherHost = {CertificatePem(other.get()), KeyPem(otherKey.get())};
    pki.caFile = WriteTemporaryFile(pki.caCertificatePem);
  }
  ~OwnedPki() { std::remove(pki.caFile.c_str()); }
  OwnedPki(const OwnedPki&) = delete;
  OwnedPki& operator=(const OwnedPki&) = delete;
};

}  // namespace

const TestPki& TestCertificates() {
  static const OwnedPki owned;
  return owned.pki;
}

}  // namespace testsupport
