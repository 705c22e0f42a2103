#include "signierer.h"

#include <openssl/evp.h>

#include <stdexcept>

struct TestSignierer::Innen {
  EVP_PKEY* schluessel = nullptr;
};

TestSignierer::TestSignierer(signiert::Schluessel art, bool vertrauen)
    : _innen(new Innen), _art(art), _vertrauen(vertrauen) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &_innen->schluessel) != 1)
    throw std::runtime_error("Ed25519 key generation failed");
  EVP_PKEY_CTX_free(ctx);
  unsigned char roh[32];
  size_t laenge = sizeof roh;
  if (EVP_PKEY_get_raw_public_key(_innen->schluessel, roh, &laenge) != 1 || laenge != 32)
    throw std::runtime_error("Ed25519 public key unavailable");
  _hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(roh), 32).toHex());
  if (_vertrauen) signiert::schluessel_setzen(_art, _hex);
}

TestSignierer::~TestSignierer() {
  if (_vertrauen) signiert::schluessel_setzen(_art, {});
  EVP_PKEY_free(_innen->schluessel);
  delete _innen;
}

QString TestSignierer::signatur(const QByteArray& daten) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char sig[64];
  size_t laenge = sizeof sig;
  const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, _innen->schluessel) == 1 &&
                  EVP_DigestSign(ctx, sig, &laenge, reinterpret_cast<const unsigned char*>(daten.constData()),
                                 static_cast<size_t>(daten.size())) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) throw std::runtime_error("Ed25519 signing failed");
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sig), static_cast<qsizetype>(laenge))
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

nlohmann::ordered_json TestSignierer::signiert(nlohmann::ordered_json dokument) const {
  dokument["signatur"] = signatur(signiert::kanonisch(dokument)).toStdString();
  return dokument;
}
