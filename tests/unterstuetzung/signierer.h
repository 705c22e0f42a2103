#pragma once
// A signing key made at run time for tests of the vendor documents. While it lives, the
// program trusts it in place of the built-in key of its kind; nothing of it is ever written.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include "signiert.h"

class TestSignierer {
 public:
  explicit TestSignierer(signiert::Schluessel art = signiert::Schluessel::update, bool vertrauen = true);
  ~TestSignierer();
  TestSignierer(const TestSignierer&) = delete;
  TestSignierer& operator=(const TestSignierer&) = delete;

  QString hex() const { return _hex; }
  // The base64url signature (no padding) over the bytes.
  QString signatur(const QByteArray& daten) const;
  // The document with "signatur" set over its canonical form.
  nlohmann::ordered_json signiert(nlohmann::ordered_json dokument) const;

 private:
  struct Innen;
  Innen* _innen;
  signiert::Schluessel _art;
  bool _vertrauen;
  QString _hex;
};
