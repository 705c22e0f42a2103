#pragma once
// The program's name and version, and the names it carried before: data folders and the
// database file of an earlier name are taken over once. Also the vendor server's base address.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <array>

namespace programm {

inline constexpr const char* PROGRAMM = "Lumeranthe";
inline constexpr const char* VERSION = "0.9.1";
// Newest first; takeovers try them in this order.
inline constexpr std::array<const char*, 2> FRUEHERE_NAMEN = {"Orbintaler", "Welkosandt"};
// Shown under the word mark in the main window's header, in every language.
inline constexpr const char* SLOGAN = "Marktpreise im Blick, Tag für Tag";

namespace intern {
inline QMutex& anbieter_sperre() {
  static QMutex sperre;
  return sperre;
}
inline QString& anbieter_vorgabe() {
  static QString adresse;
  return adresse;
}
}  // namespace intern

// The vendor server's base address: the build constant LU_ANBIETER_URL, unless a test set
// another one. Every vendor request appends its path to it. Safe from any thread.
inline QString anbieter_url() {
  QMutexLocker halt(&intern::anbieter_sperre());
  if (!intern::anbieter_vorgabe().isEmpty()) return intern::anbieter_vorgabe();
#ifdef LU_ANBIETER_URL
  return QString::fromUtf8(LU_ANBIETER_URL);
#else
  return {};
#endif
}

// For tests: another base address; an empty text returns to the build constant.
inline void anbieter_url_setzen(const QString& adresse) {
  QMutexLocker halt(&intern::anbieter_sperre());
  intern::anbieter_vorgabe() = adresse;
}

}  // namespace programm
