/*
 * Makes a P-256 key pair each for a CA and a server, then a self-signed CA certificate and a
 * server certificate signed with the CA's key, without touching the disk. Each certificate is
 * first filled in, then given its extensions, then signed. The CA has to be finished first,
 * because the server certificate takes its issuer name and key identifier from it.
 */
#include "throwaway_tls.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <initializer_list>

namespace valmora::local_price_api {

namespace {

constexpr long kValiditySeconds = 7L * 24 * 60 * 60;

std::string openssl_error(const char* what) {
  char text[256] = "";
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return std::string(what) + ": " + text;
}

PrivateKey new_key() { return PrivateKey(EVP_EC_gen("P-256")); }

bool add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  // The context tells OpenSSL which certificates a value refers to: "hash" is computed from the
  // subject's key, and "keyid" is read from the issuer. There is no configuration database behind
  // it, so values must be complete in themselves.
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not it was added.
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `key` named `common_name`, valid from an hour ago (for
// clocks a little behind) for a week; self-signed when no issuer is given.
Certificate new_certificate(EVP_PKEY* key, const char* common_name, X509* issuer) {
  Certificate certificate(X509_new());
  std::uint64_t serial = 0;
  if (!certificate || RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) != 1) {
    return nullptr;
  }
  serial >>= 1U;  // positive
  X509* cert = certificate.get();
  X509_NAME* name = X509_get_subject_name(cert);
  // Version numbers start at zero, so 2 means v3, which extensions require. The common name must
  // be added before the issuer is set: a self-signed certificate copies its own subject there,
  // which would still be empty.
  const bool ok =
      X509_set_version(cert, 2) == 1 &&
      ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert), serial) == 1 &&
      X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(cert), kValiditySeconds) != nullptr &&
      X509_set_pubkey(cert, key) == 1 &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                 0) == 1 &&
      X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name) == 1;
  if (!ok) return nullptr;
  return certificate;
}

// An X.509 v3 extension, in the text form of OpenSSL's configuration files.
struct Extension {
  int nid;
  const char* value;
};

// Adds `extensions` to `certificate` and signs it with `issuer_key`.
bool finish(X509* certificate, X509* issuer, EVP_PKEY* issuer_key,
            std::initializer_list<Extension> extensions) {
  for (const Extension& extension : extensions) {
    if (!add_extension(certificate, issuer, extension.nid, extension.value)) return false;
  }
  // The signature covers the extensions, so it comes last. X509_sign returns the signature's size,
  // or 0 on failure.
  return X509_sign(certificate, issuer_key, EVP_sha256()) > 0;
}

}  // namespace

ThrowawayTls make_throwaway_tls(std::string& error) {
  ThrowawayTls tls;
  PrivateKey ca_key = new_key();
  PrivateKey server_key = new_key();
  if (!ca_key || !server_key) {
    error = openssl_error("cannot make a key");
    return {};
  }

  Certificate ca = new_certificate(ca_key.get(), "valmora local price API throw-away CA", nullptr);
  // The CA is its own issuer here. With pathlen:0 it can sign server certificates but no further
  // CAs.
  if (!ca || !finish(ca.get(), ca.get(), ca_key.get(),
                     {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                      {NID_key_usage, "critical,keyCertSign,cRLSign"},
                      {NID_subject_key_identifier, "hash"}})) {
    error = openssl_error("cannot make the CA certificate");
    return {};
  }

  Certificate server = new_certificate(server_key.get(), "localhost", ca.get());
  // Clients match the host against these alternative names, so each way of reaching the server
  // needs its entry.
  if (!server || !finish(server.get(), ca.get(), ca_key.get(),
                         {{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"},
                          {NID_basic_constraints, "CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_authority_key_identifier, "keyid:always"}})) {
    error = openssl_error("cannot make the server certificate");
    return {};
  }

  tls.ca_certificate = std::move(ca);
  tls.server_certificate = std::move(server);
  tls.server_key = std::move(server_key);
  return tls;
}

std::string to_pem(X509* certificate) {
  BIO* memory = BIO_new(BIO_s_mem());
  if (memory == nullptr) return {};
  std::string pem;
  if (PEM_write_bio_X509(memory, certificate) == 1) {
    char* data = nullptr;
    // This yields a pointer into the BIO's own buffer, so the text must be copied before the BIO
    // is freed.
    const long length = BIO_get_mem_data(memory, &data);
    if (length > 0) pem.assign(data, static_cast<std::size_t>(length));
  }
  BIO_free(memory);
  return pem;
}

}  // namespace valmora::local_price_api
