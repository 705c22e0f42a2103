/*
 * Supplies the status words from one table built on the first call, so each word passes through t
 * just once.
 */
#include "statustexte.h"

#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace statustexte {

const std::map<QString, QString>& STATUS_TEXT() {
  static const std::map<QString, QString> woerter{
      {u"ok"_s, t(u"gelesen"_s)},
      {u"neu"_s, t(u"noch nicht abgefragt"_s)},
      {u"prüfen"_s, t(u"auffällig – bitte prüfen"_s)},
  };
  return woerter;
}

}  // namespace statustexte
