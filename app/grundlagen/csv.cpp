#include "csv.h"

#include <QFile>
#include <QStringDecoder>
#include <map>
#include <new>

#include "dateilesen.h"
#include "zahltext.h"

#include "dateischreiber.h"

using namespace Qt::StringLiterals;

namespace csv {

namespace {

QChar gueltiger_trenner(QChar trenner) {
  if (trenner == u',' || trenner == u'\t') return trenner;
  return QLatin1Char(';');
}

bool formelartig(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar erstes = text.front();
  return erstes == u'=' || erstes == u'+' || erstes == u'-' || erstes == u'@';
}

}  // namespace

QChar trenner_aus_einstellung(const QString& wert) {
  if (wert == u","_s) return QLatin1Char(',');
  if (wert == u"\t"_s || wert.compare(u"TAB"_s, Qt::CaseInsensitive) == 0 ||
      wert.compare(u"Tabulator"_s, Qt::CaseInsensitive) == 0)
    return QLatin1Char('\t');
  return QLatin1Char(';');
}

QString feld(const Zelle& zelle, const Optionen& optionen) {
  QString text = zelle.text;
  if (optionen.formeln_entschaerfen && !zelle.zahl && formelartig(text)) text.prepend(u'\'');
  const QChar trenner = gueltiger_trenner(optionen.trenner);
  const bool quoten =
      text.contains(trenner) || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
  if (!quoten) return text;
  text.replace(u"\""_s, u"\"\""_s);
  return u'"' + text + u'"';
}

QByteArray schreiben(const std::vector<Zeile>& zeilen, const Optionen& optionen) {
  const QChar trenner = gueltiger_trenner(optionen.trenner);
  QString text;
  for (const Zeile& zeile : zeilen) {
    for (std::size_t i = 0; i < zeile.size(); ++i) {
      if (i) text += trenner;
      text += feld(zeile[i], optionen);
    }
    text += u"\r\n"_s;
  }
  QByteArray bytes = text.toUtf8();
  if (optionen.bom) bytes.prepend("\xEF\xBB\xBF");
  return bytes;
}

QByteArray schreiben(const std::vector<QStringList>& zeilen, const Optionen& optionen) {
  std::vector<Zeile> zellen;
  zellen.reserve(zeilen.size());
  for (const QStringList& zeile : zeilen) {
    Zeile z;
    z.reserve(zeile.size());
    for (const QString& wert : zeile) z.push_back(Zelle::als_text(wert));
    zellen.push_back(std::move(z));
  }
  return schreiben(zellen, optionen);
}

QString datei_schreiben(const QString& pfad, const QByteArray& inhalt) {
  const dateischreiber::Ergebnis ergebnis = dateischreiber::schreiben(pfad, inhalt);
  return ergebnis ? QString() : ergebnis.grund;
}

}  // namespace csv

// ---- reading ---------------------------------------------------------------------------------

namespace csv {

namespace {

constexpr char16_t KANDIDATEN[] = {u';', u',', u'\t'};

bool ist_kandidat(QChar zeichen) {
  return zeichen == u';' || zeichen == u',' || zeichen == u'\t';
}

bool zeilenende(QChar zeichen) { return zeichen == u'\n' || zeichen == u'\r'; }

// What the quoted fields of a sample show for one quote character: how many there are, which
// delimiter stands beside them and how inner quotes are escaped.
struct Quotebefund {
  int felder = 0;
  std::map<QChar, int> trenner;
  bool doppelt = false;
  bool rueckstrich = false;
};

Quotebefund quotes_pruefen(QStringView probe, QChar quote) {
  Quotebefund befund;
  const qsizetype n = probe.size();
  qsizetype i = 0;
  while (i < n) {
    // a field starts at the beginning, after a line break or after a candidate (one blank allowed)
    const bool anfang = i == 0 || zeilenende(probe[i - 1]) || ist_kandidat(probe[i - 1]) ||
                        (probe[i - 1] == u' ' && (i == 1 || ist_kandidat(probe[i - 2])));
    if (!anfang || probe[i] != quote) {
      ++i;
      continue;
    }
    const QChar davor = i > 0 && probe[i - 1] == u' ' && i > 1 ? probe[i - 2] : (i > 0 ? probe[i - 1] : QChar());
    qsizetype j = i + 1;
    bool geschlossen = false;
    bool doppelt = false, rueckstrich = false;
    while (j < n) {
      if (probe[j] == u'\\' && j + 1 < n && probe[j + 1] == quote) {
        rueckstrich = true;
        j += 2;
        continue;
      }
      if (probe[j] == quote) {
        if (j + 1 < n && probe[j + 1] == quote) {
          doppelt = true;
          j += 2;
          continue;
        }
        const bool danach_ende = j + 1 == n || zeilenende(probe[j + 1]) || ist_kandidat(probe[j + 1]);
        if (danach_ende) {
          geschlossen = true;
          ++befund.felder;
          if (ist_kandidat(davor)) ++befund.trenner[davor];
          if (j + 1 < n && ist_kandidat(probe[j + 1])) ++befund.trenner[probe[j + 1]];
          befund.doppelt |= doppelt;
          befund.rueckstrich |= rueckstrich;
        }
        break;
      }
      ++j;
    }
    i = geschlossen ? j + 1 : i + 1;
  }
  return befund;
}

// Share of records whose field count equals the most common count, and that count.
std::pair<double, qsizetype> gleichmass(const std::vector<QStringList>& saetze) {
  std::map<qsizetype, int> haeufigkeit;
  for (const QStringList& satz : saetze) ++haeufigkeit[satz.size()];
  qsizetype modus = 0;
  int meist = 0;
  for (const auto& [anzahl, wie_oft] : haeufigkeit)
    if (wie_oft > meist || (wie_oft == meist && anzahl > modus)) {
      modus = anzahl;
      meist = wie_oft;
    }
  if (saetze.empty()) return {0.0, 0};
  return {double(meist) / double(saetze.size()), modus};
}

}  // namespace

Dialekt dialekt_erkennen(QStringView probe) {
  const bool abgeschnitten = probe.size() > PROBE;
  probe = probe.left(PROBE);
  Dialekt dialekt;

  Quotebefund bester;
  for (const QChar quote : {QChar(u'"'), QChar(u'\'')}) {
    Quotebefund befund = quotes_pruefen(probe, quote);
    if (befund.felder > bester.felder) {
      bester = std::move(befund);
      dialekt.quote = quote;
    }
  }
  dialekt.doppelt = bester.doppelt || !bester.rueckstrich;

  // The delimiter beside quoted fields decides first; otherwise the candidate that splits
  // the sample's records most evenly into more than one field.
  int stimmen = 0;
  for (const auto& [trenner, anzahl] : bester.trenner)
    if (anzahl > stimmen) {
      stimmen = anzahl;
      dialekt.trenner = trenner;
    }
  if (stimmen > 0) {
    dialekt.erkannt = true;
    return dialekt;
  }
  double beste_quote = 0.0;
  for (const char16_t kandidat : KANDIDATEN) {
    Dialekt versuch = dialekt;
    versuch.trenner = QChar(kandidat);
    std::vector<QStringList> saetze = zerlegen(probe, versuch);
    // the record cut by the sample's end says nothing
    if (abgeschnitten && saetze.size() > 1) saetze.pop_back();
    const auto [anteil, felder] = gleichmass(saetze);
    // as a well-kept file splits nearly every record alike
    if (felder >= 2 && anteil >= 0.9 && anteil > beste_quote) {
      beste_quote = anteil;
      dialekt.trenner = versuch.trenner;
      dialekt.erkannt = true;
    }
  }
  if (!dialekt.erkannt) dialekt = Dialekt{};
  return dialekt;
}

namespace {

// Thrown inside the reader at a cap, with the message for the user.
struct Lesefehler {
  QString meldung;
};

const QString ZU_WENIG_SPEICHER = u"Für diese Datei reicht der Arbeitsspeicher nicht."_s;

// The records of `text`, each handed to `ziel` when complete. Fields and records are counted
// before they are added, so nothing past a cap is ever built.
void zerlegen_in(QStringView text, const Dialekt& dialekt, const Lesegrenzen& grenzen, const Satzziel& ziel) {
  QStringList satz;
  QString feld;
  bool in_quotes = false;
  bool gequotet = false;
  qint64 felder = 0, saetze = 0;
  const QChar quote = dialekt.quote;
  const QChar trenner = dialekt.trenner;
  const qsizetype n = text.size();

  const auto feld_ende = [&] {
    if (satz.size() >= grenzen.spalten)
      throw Lesefehler{
          u"Eine Zeile der Datei hat zu viele Spalten (höchstens %1)."_s.arg(zahltext::tausender(grenzen.spalten))};
    if (++felder > grenzen.felder)
      throw Lesefehler{u"Die Datei hat zu viele Felder (höchstens %1)."_s.arg(zahltext::tausender(grenzen.felder))};
    satz.append(std::move(feld));
    feld = QString();
    gequotet = false;
  };
  const auto satz_ende = [&] {
    if (++saetze > grenzen.zeilen)
      throw Lesefehler{u"Die Datei hat zu viele Zeilen (höchstens %1)."_s.arg(zahltext::tausender(grenzen.zeilen))};
    ziel(std::move(satz));
    satz = QStringList();
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (in_quotes) {
      if (!dialekt.doppelt && c == u'\\' && i + 1 < n && text[i + 1] == quote) {
        feld += quote;
        ++i;
      } else if (c == quote) {
        if (dialekt.doppelt && i + 1 < n && text[i + 1] == quote) {
          feld += quote;
          ++i;
        } else {
          in_quotes = false;
        }
      } else {
        feld += c;
      }
      continue;
    }
    if (c == quote && feld.isEmpty() && !gequotet) {
      in_quotes = gequotet = true;
    } else if (c == trenner) {
      feld_ende();
    } else if (zeilenende(c)) {
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      if (satz.isEmpty() && feld.isEmpty() && !gequotet) continue;  // a blank line
      feld_ende();
      satz_ende();
    } else {
      feld += c;
    }
  }
  if (!satz.isEmpty() || !feld.isEmpty() || gequotet) {
    feld_ende();
    satz_ende();
  }
}

}  // namespace

std::vector<QStringList> zerlegen(QStringView text, const Dialekt& dialekt) {
  std::vector<QStringList> saetze;
  try {
    zerlegen_in(text, dialekt, {}, [&](QStringList&& satz) { saetze.push_back(std::move(satz)); });
  } catch (const Lesefehler&) {
    // a sample past a cap says what it said up to there
  }
  return saetze;
}

namespace {

QString zu_gross(const Lesegrenzen& grenzen) {
  return u"Die Datei ist zu groß (mehr als %1 MB)."_s.arg(grenzen.bytes / (1024 * 1024));
}

// Decodes `bytes` and releases them before the records are built, so the file is held once as
// text while it is split.
bool text_lesen(QByteArray&& bytes, const Satzziel& ziel, QString* fehler, const Lesegrenzen& grenzen) {
  const auto scheitern = [&](const QString& grund) {
    if (fehler) *fehler = grund;
    return false;
  };
  if (bytes.size() > grenzen.bytes) return scheitern(zu_gross(grenzen));
  try {
    QString text;
    {
      QByteArrayView ansicht(bytes);
      if (ansicht.startsWith("\xEF\xBB\xBF")) ansicht = ansicht.sliced(3);
      QStringDecoder decoder(QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
      text = decoder.decode(ansicht);
      if (decoder.hasError())
        return scheitern(u"Die Datei ist kein UTF-8-Text. Bitte als „CSV UTF-8“ speichern und erneut einlesen."_s);
    }
    bytes = QByteArray();
    zerlegen_in(text, dialekt_erkennen(QStringView(text).left(PROBE + 1)), grenzen, ziel);
  } catch (const Lesefehler& f) {
    return scheitern(f.meldung);
  } catch (const std::bad_alloc&) {
    // What was built is released on the way here, so the message can still be shown.
    return scheitern(ZU_WENIG_SPEICHER);
  }
  return true;
}

}  // namespace

bool lesen(const QByteArray& inhalt, const Satzziel& ziel, QString* fehler, const Lesegrenzen& grenzen) {
  return text_lesen(QByteArray(inhalt), ziel, fehler, grenzen);
}

bool datei_lesen(const QString& pfad, const Satzziel& ziel, QString* fehler, const Lesegrenzen& grenzen) {
  dateilesen::Inhalt inhalt = dateilesen::lesen(pfad, grenzen.bytes);
  if (!inhalt) {
    if (fehler) {
      using Grund = dateilesen::Inhalt::Grund;
      *fehler = inhalt.grund == Grund::zu_gross   ? zu_gross(grenzen)
                : inhalt.grund == Grund::speicher ? ZU_WENIG_SPEICHER
                                                  : inhalt.fehler;
    }
    return false;
  }
  return text_lesen(std::move(inhalt.bytes), ziel, fehler, grenzen);
}

std::optional<std::vector<QStringList>> lesen(const QByteArray& inhalt, QString* fehler) {
  std::vector<QStringList> saetze;
  if (!lesen(inhalt, [&](QStringList&& satz) { saetze.push_back(std::move(satz)); }, fehler)) return std::nullopt;
  return saetze;
}

std::optional<std::vector<QStringList>> datei_lesen(const QString& pfad, QString* fehler) {
  std::vector<QStringList> saetze;
  if (!datei_lesen(pfad, [&](QStringList&& satz) { saetze.push_back(std::move(satz)); }, fehler))
    return std::nullopt;
  return saetze;
}

}  // namespace csv
