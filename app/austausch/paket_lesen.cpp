// Reading an article package: the file's bytes, a first pass that only counts (and finds the
// place of a syntax error), then the tree. The counts are capped before any node of the tree is
// built. An entry's history and evidence, the bulk of a backup, stay the compact JSON text of
// their list inside the tree and are unfolded one entry at a time when taken over (listen());
// as nodes they would take ten times the file.

#include "paket.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <new>

#include "fehler.h"
#include "jsontext.h"
#include "programm.h"
#include "sprache.h"
#include "texte.h"

using namespace Qt::StringLiterals;

namespace paket {

namespace {

// The package format nests six deep; a little room for keys of later versions.
constexpr int TIEFE_MAX = 64;
// Nodes of the tree: at least this many, and one per eight bytes of the file beyond, which no
// package the program writes comes near; a node takes some fifty bytes.
constexpr qint64 KNOTEN_MIN = 100000;
constexpr qint64 BYTES_JE_KNOTEN = 8;

QString qs(const Json& wert) { return wert.is_string() ? texte::aus_utf8(wert.get<std::string>()) : QString(); }

bool ist_textliste(const std::string& schluessel) { return schluessel == "verlauf" || schluessel == "belege"; }


// One pass over the text. Counting, it builds nothing; building, it makes the tree, with the
// two lists of an entry as their text. Either way it stops at the first cap.
class Leser : public nlohmann::json_sax<Json> {
 public:
  Leser(bool bauen, qint64 knoten_max) : _bauen(bauen), _knoten_max(knoten_max) {}

  Json wurzel;
  qint64 knoten = 0;
  qint64 artikel = 0;
  bool zu_tief = false;
  std::optional<std::size_t> fehler_stelle;
  QString fehler_text;

  bool gekappt() const { return zu_tief || knoten > _knoten_max || artikel > ARTIKEL_MAX; }

  bool null() override { return wert(nullptr, "null"); }
  bool boolean(bool w) override { return wert(w, w ? "true" : "false"); }
  bool number_integer(number_integer_t w) override { return wert(w, std::to_string(w)); }
  bool number_unsigned(number_unsigned_t w) override { return wert(w, std::to_string(w)); }
  bool number_float(number_float_t w, const string_t& roh) override { return wert(w, roh); }
  bool string(string_t& w) override {
    if (_aufnahme > 0) {
      trenner();
      jsontext::zeichenkette_anhaengen(_text, w);
      return true;
    }
    return wert(std::move(w), {});
  }
  bool binary(binary_t&) override { return false; }  // JSON text has none

  bool start_object(std::size_t) override {
    if (_aufnahme > 0) return aufnahme_hinein('{');
    _textliste_folgt = false;
    if (!knoten_zaehlen()) return false;
    if (!tiefer()) return false;
    if (_tiefe == 3 && _in_artikel) ++artikel;
    if (_bauen) _stapel.push_back(einsetzen(Json::object()));
    return artikel <= ARTIKEL_MAX;
  }
  bool key(string_t& schluessel) override {
    if (_aufnahme > 0) {
      trenner();
      jsontext::zeichenkette_anhaengen(_text, schluessel);
      _text += ':';
      _erstes.back() = true;  // the value follows without a comma
      return true;
    }
    if (_tiefe == 1) _schluessel_artikel = schluessel == "artikel";
    _textliste_folgt = _tiefe == 3 && _in_artikel && ist_textliste(schluessel);
    if (_bauen) _platz = &(*_stapel.back())[schluessel];
    return true;
  }
  bool end_object() override {
    if (_aufnahme > 0) return aufnahme_hinaus('}');
    return hinaus();
  }
  bool start_array(std::size_t) override {
    if (_aufnahme > 0) return aufnahme_hinein('[');
    if (_textliste_folgt) {
      _textliste_folgt = false;
      _aufnahme = 1;
      _text.assign(1, '[');
      _erstes = {true};
      return knoten_zaehlen();
    }
    if (!knoten_zaehlen()) return false;
    if (!tiefer()) return false;
    if (_tiefe == 2 && _schluessel_artikel) _in_artikel = true;
    if (_tiefe == 3 && _in_artikel) ++artikel;
    if (_bauen) _stapel.push_back(einsetzen(Json::array()));
    return artikel <= ARTIKEL_MAX;
  }
  bool end_array() override {
    if (_aufnahme > 0) return aufnahme_hinaus(']');
    if (_tiefe == 2) _in_artikel = false;
    return hinaus();
  }
  bool parse_error(std::size_t stelle, const std::string&, const nlohmann::detail::exception& fehler) override {
    fehler_stelle = stelle;
    fehler_text = QString::fromUtf8(fehler.what());
    return false;
  }

 private:
  bool _bauen;
  qint64 _knoten_max;
  int _tiefe = 0;
  bool _schluessel_artikel = false;
  bool _in_artikel = false;     // inside the top-level "artikel" list
  bool _textliste_folgt = false;
  std::vector<Json*> _stapel;
  Json* _platz = nullptr;        // where an object's next value goes
  int _aufnahme = 0;             // nesting inside a list kept as text
  std::string _text;
  std::vector<bool> _erstes;     // per level of the list kept as text: no comma before the next

  bool knoten_zaehlen() { return ++knoten <= _knoten_max; }
  bool tiefer() {
    if (++_tiefe > TIEFE_MAX) {
      zu_tief = true;
      return false;
    }
    return true;
  }
  bool hinaus() {
    --_tiefe;
    if (_bauen && !_stapel.empty()) _stapel.pop_back();
    return true;
  }

  // Puts a value at the current place and returns it there.
  Json* einsetzen(Json&& neu) {
    if (_stapel.empty()) {
      wurzel = std::move(neu);
      return &wurzel;
    }
    Json& oben = *_stapel.back();
    if (oben.is_array()) {
      oben.push_back(std::move(neu));
      return &oben.back();
    }
    *_platz = std::move(neu);
    return _platz;
  }

  template <typename T>
  bool wert(T&& w, const std::string& text) {
    if (_aufnahme > 0) {
      trenner();
      _text += text;
      return true;
    }
    _textliste_folgt = false;
    if (!knoten_zaehlen()) return false;
    if (_tiefe == 2 && _in_artikel) ++artikel;
    if (_bauen) einsetzen(Json(std::forward<T>(w)));
    return artikel <= ARTIKEL_MAX;
  }

  void trenner() {
    if (!_erstes.back()) _text += ',';
    _erstes.back() = false;
  }
  bool aufnahme_hinein(char klammer) {
    trenner();
    _text += klammer;
    _erstes.push_back(true);
    if (++_aufnahme > TIEFE_MAX) {
      zu_tief = true;
      return false;
    }
    return true;
  }
  bool aufnahme_hinaus(char klammer) {
    _text += klammer;
    _erstes.pop_back();
    if (--_aufnahme > 0) return true;
    if (_bauen) einsetzen(Json(std::move(_text)));
    _text.clear();
    return true;
  }
};

bool gueltiges_utf8(const QByteArray& roh) {
  // In pieces: the decoded text is never kept.
  constexpr qsizetype STUECK = 1 << 20;
  QStringDecoder dekoder(QStringConverter::Utf8);
  for (qsizetype ab = 0; ab < roh.size(); ab += STUECK) {
    [[maybe_unused]] const QString stueck =
        dekoder.decode(QByteArrayView(roh.constData() + ab, std::min(STUECK, roh.size() - ab)));
    if (dekoder.hasError()) return false;
  }
  return !dekoder.hasError();
}

Meldungsfehler syntaxfehler(const QByteArray& roh, std::size_t stelle, QString nachricht) {
  const std::size_t bis = std::min<std::size_t>(stelle, std::size_t(roh.size()));
  const qint64 zeile = 1 + std::count(roh.constBegin(), roh.constBegin() + qsizetype(bis), '\n');
  const qsizetype ende = nachricht.indexOf(u"] "_s);
  if (nachricht.startsWith(u'[') && ende > 0) nachricht = nachricht.mid(ende + 2);
  return Meldungsfehler(u"Die Datei ließ sich nicht lesen – sie ist beschädigt oder gar keine Paketdatei.\n\n"
                        u"Technische Angabe: Zeile "_s +
                        QString::number(zeile) + u", "_s + nachricht);
}

Json lesen(const QString& pfad) {
  QFile datei(pfad);
  if (!datei.open(QIODevice::ReadOnly)) throw Meldungsfehler(datei.errorString());
  if (datei.size() > DATEI_MAX) throw Meldungsfehler(u"Die Datei ist zu groß für ein Artikelpaket."_s);
  QByteArray roh = datei.read(DATEI_MAX + 1);
  datei.close();
  if (roh.startsWith("\xEF\xBB\xBF")) roh.remove(0, 3);
  if (!gueltiges_utf8(roh)) throw Meldungsfehler(u"Die Datei ist kein gültiger UTF-8-Text."_s);

  const qint64 knoten_max = std::max(KNOTEN_MIN, qint64(roh.size()) / BYTES_JE_KNOTEN);
  Leser zaehler(false, knoten_max);
  const bool gelesen = Json::sax_parse(roh.constBegin(), roh.constEnd(), &zaehler);
  if (zaehler.fehler_stelle) throw syntaxfehler(roh, *zaehler.fehler_stelle, zaehler.fehler_text);
  if (zaehler.zu_tief) throw syntaxfehler(roh, 0, u"zu tief verschachtelt"_s);
  if (zaehler.artikel > ARTIKEL_MAX)
    throw Meldungsfehler(sprache::t(u"Das Paket enthält mehr als {anzahl} Artikel und wird nicht eingelesen."_s)
                             .replace(u"{anzahl}"_s, QString::number(ARTIKEL_MAX)));
  if (!gelesen || zaehler.gekappt())
    throw Meldungsfehler(sprache::t(u"Das Paket enthält zu viele Einträge und wird nicht eingelesen."_s));

  Leser bauer(true, knoten_max);
  if (!Json::sax_parse(roh.constBegin(), roh.constEnd(), &bauer) || bauer.gekappt())
    throw syntaxfehler(roh, bauer.fehler_stelle.value_or(0), bauer.fehler_text);
  roh = QByteArray();
  Json daten = std::move(bauer.wurzel);

  const QString art = daten.is_object() ? qs(daten.value("art", Json())) : QString();
  if (art != PAKET_ART && !PAKET_ART_FRUEHER().contains(art))
    throw Meldungsfehler(u"Das ist keine Lumeranthe-Paketdatei. Erwartet wird eine Datei, die über „Artikel "
                         u"weitergeben“ aus {PROGRAMM} erzeugt wurde."_s.replace(u"{PROGRAMM}"_s,
                                                                                QString::fromUtf8(programm::PROGRAMM)));
  qint64 fassung = 0;
  const auto f = daten.find("fassung");
  if (f != daten.end()) {
    static const QRegularExpression ziffern(u"^[0-9]{1,9}$"_s);
    if (f->is_number_integer())
      fassung = f->get<qint64>();
    else if (f->is_number_unsigned())
      fassung = qint64(std::min<std::uint64_t>(f->get<std::uint64_t>(), 1u << 30));
    else if (f->is_string() && ziffern.match(qs(*f)).hasMatch())
      fassung = qs(*f).toLongLong();
    else
      throw Meldungsfehler(u"Das Paket ist beschädigt: Die Angabe der Fassung ist keine ganze Zahl."_s);
  }
  if (fassung > PAKET_FASSUNG)
    throw Meldungsfehler(u"Das Paket stammt aus einer neueren Fassung des Programms. Bitte zuerst aktualisieren."_s);
  const auto artikel = daten.find("artikel");
  if (artikel == daten.end() || !artikel->is_array()) throw Meldungsfehler(u"Das Paket enthält keine Artikel."_s);
  return daten;
}

}  // namespace

Json paket_lesen(const QString& pfad) {
  try {
    return lesen(pfad);
  } catch (const std::bad_alloc&) {
    // The caps keep ordinary packages far from this; a machine short of memory still gets an
    // answer instead of the program's end.
    throw Meldungsfehler(sprache::t(u"Für dieses Paket reicht der freie Arbeitsspeicher nicht. Bitte schließen Sie "
                                    u"andere Programme und versuchen Sie es erneut."_s));
  }
}

Liste::Liste(const Json& eintrag, const char* schluessel) {
  const auto it = eintrag.find(schluessel);
  if (it == eintrag.end()) return;
  if (it->is_array()) {
    _liste = &*it;
  } else if (it->is_string()) {
    if (std::optional<Json> entfaltet = jsontext::lesen(QByteArray::fromStdString(it->get_ref<const std::string&>()));
        entfaltet && entfaltet->is_array()) {
      _eigen = std::move(*entfaltet);
      _liste = &_eigen;
    }
  }
}

const Json& Liste::operator*() const {
  static const Json leer = Json::array();
  return _liste ? *_liste : leer;
}

}  // namespace paket
