#pragma once

#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace valmora::local_price_api {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Certificate = std::unique_ptr<X509, X509Free>;
using PrivateKey = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// A CA made for this run only and a server certificate for localhost,
// 127.0.0.1 and ::1 signed by it. The keys live in memory and die with the
// process; only the CA's certificate is written out, for clients to trust.
struct ThrowawayTls {
  Certificate ca_certificate;
  Certificate server_certificate;
  PrivateKey server_key;
};

// Empty pointers when OpenSSL fails; `error` then says why.
ThrowawayTls make_throwaway_tls(std::string& error);

// The certificate in PEM form.
std::string to_pem(X509* certificate);

}  // namespace valmora::local_price_api
