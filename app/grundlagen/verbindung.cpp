#include "verbindung.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <cmath>
#include <list>
#include <sqlite3.h>
#include <thread>

#include "dateischreiber.h"
#include "texte.h"
#include "zahltext.h"

namespace {

QString sql_kurz(const QString& sql) {
  const QString einzeilig = sql.simplified();
  if (texte::laenge(einzeilig) <= 160) return einzeilig;
  return texte::anfang(einzeilig, 160) + QStringLiteral("…");
}

QString aus_c(const char* text) { return QString::fromUtf8(text ? text : ""); }

// Whether an I/O error on `pfad` came from a disk that is (all but) full. Only asked after a
// failure, so the cost of looking does not matter.
bool platz_erschoepft(int code, const QString& pfad) {
  if ((code & 0xff) != SQLITE_IOERR || pfad.isEmpty() || pfad == QLatin1String(":memory:")) return false;
  return dateischreiber::platz_erschoepft(pfad);
}

QString datei_von(sqlite3* db) {
  const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
  return name ? QString::fromUtf8(name) : QString();
}

[[noreturn]] void fehler_werfen(sqlite3* db, int code, const QString& meldung, const QString& kontext,
                                const QString& pfad = {}) {
  throw DbFehler(code, meldung, kontext, platz_erschoepft(code, pfad.isEmpty() ? datei_von(db) : pfad));
}

// The engine's message for `rc`: the connection's own when it belongs to this failure.
[[noreturn]] void werfen(sqlite3* db, int rc, const QString& kontext = {}) {
  int code = rc;
  QString meldung;
  if (db && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) {
    code = sqlite3_extended_errcode(db);
    meldung = aus_c(sqlite3_errmsg(db));
  } else {
    meldung = aus_c(sqlite3_errstr(rc));
  }
  fehler_werfen(db, code, meldung, kontext);
}

[[noreturn]] void falsch_benutzt(const QString& meldung) { throw DbFehler(SQLITE_MISUSE, meldung); }

void befehl(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) werfen(db, rc, QString::fromLatin1(sql));
}

QString zahl_als_text(double wert) {
  char puffer[64];
  const auto [ende, fehler] = std::to_chars(puffer, puffer + sizeof puffer, wert);
  if (fehler != std::errc()) return QString::number(wert, 'g', 17);
  QString text = QString::fromLatin1(puffer, ende - puffer);
  bool nur_ziffern = true;
  for (QChar z : text)
    if (!z.isDigit() && z != QLatin1Char('-')) nur_ziffern = false;
  if (nur_ziffern) text += QStringLiteral(".0");
  return text;
}

std::optional<qint64> ganz_aus_zahl(double wert) {
  if (!std::isfinite(wert)) return std::nullopt;
  const double ganz = std::trunc(wert);
  // 2^63 is exact as a double; the qint64 range is [-2^63, 2^63).
  if (ganz < -9223372036854775808.0 || ganz >= 9223372036854775808.0) return std::nullopt;
  return static_cast<qint64>(ganz);
}

QString ascii_klein(const QString& text) {
  QString klein = text;
  for (QChar& z : klein)
    if (z.unicode() >= 'A' && z.unicode() <= 'Z') z = QChar(z.unicode() + ('a' - 'A'));
  return klein;
}

bool ist_bezeichner(const QString& name) {
  if (name.isEmpty()) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t z = name.at(i).unicode();
    const bool buchstabe = (z >= 'A' && z <= 'Z') || (z >= 'a' && z <= 'z') || z == '_';
    const bool ziffer = z >= '0' && z <= '9';
    if (!buchstabe && !(i > 0 && ziffer)) return false;
  }
  return true;
}

// Skips blanks, semicolons and comments; true when nothing else follows.
bool nur_leer(const char* p, const char* ende) {
  while (p < ende) {
    const char z = *p;
    if (z == ' ' || z == '\t' || z == '\n' || z == '\r' || z == '\f' || z == '\v' || z == ';') {
      ++p;
    } else if (z == '-' && p + 1 < ende && p[1] == '-') {
      while (p < ende && *p != '\n') ++p;
    } else if (z == '/' && p + 1 < ende && p[1] == '*') {
      p += 2;
      while (p + 1 < ende && !(p[0] == '*' && p[1] == '/')) ++p;
      p = p + 1 < ende ? p + 2 : ende;
    } else {
      return false;
    }
  }
  return true;
}

QByteArray erstes_wort(const char* sql) {
  const char* p = sql ? sql : "";
  const char* ende = p + std::strlen(p);
  for (;;) {
    while (p < ende && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) ++p;
    if (p + 1 < ende && p[0] == '-' && p[1] == '-') {
      while (p < ende && *p != '\n') ++p;
    } else if (p + 1 < ende && p[0] == '/' && p[1] == '*') {
      p += 2;
      while (p + 1 < ende && !(p[0] == '*' && p[1] == '/')) ++p;
      p = p + 1 < ende ? p + 2 : ende;
    } else {
      break;
    }
  }
  QByteArray wort;
  while (p < ende && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) wort += *p++;
  return wort.toUpper();
}

enum class Rolle { lesend, schreibend, steuerung };

struct Einordnung {
  Rolle rolle = Rolle::lesend;
  bool aendert_zeilen = false;
  bool kann_aendern = false;  // the content, for stand(): a write, or a rollback undoing one
};

Einordnung einordnen(sqlite3_stmt* stmt) {
  static const QByteArray steuernd[] = {"BEGIN", "COMMIT",  "END",    "ROLLBACK", "SAVEPOINT",
                                        "RELEASE", "PRAGMA", "VACUUM", "ATTACH",   "DETACH"};
  const QByteArray wort = erstes_wort(sqlite3_sql(stmt));
  Einordnung e;
  e.kann_aendern = !sqlite3_stmt_readonly(stmt) || wort == "ROLLBACK";
  for (const QByteArray& s : steuernd)
    if (wort == s) {
      e.rolle = Rolle::steuerung;
      return e;
    }
  if (sqlite3_stmt_readonly(stmt) || sqlite3_stmt_isexplain(stmt)) return e;
  e.rolle = Rolle::schreibend;
  e.aendert_zeilen = wort == "INSERT" || wort == "UPDATE" || wort == "DELETE" || wort == "REPLACE" ||
                     wort == "WITH";
  return e;
}

void binde_wert(sqlite3* db, sqlite3_stmt* stmt, int index, const Wert& wert, const QString& sql) {
  int rc = SQLITE_OK;
  switch (wert.art()) {
    case Wert::Art::null:
      rc = sqlite3_bind_null(stmt, index);
      break;
    case Wert::Art::ganz:
      rc = sqlite3_bind_int64(stmt, index, std::get<qint64>(wert.daten()));
      break;
    case Wert::Art::zahl:
      rc = sqlite3_bind_double(stmt, index, std::get<double>(wert.daten()));
      break;
    case Wert::Art::text: {
      const QByteArray utf8 = std::get<QString>(wert.daten()).toUtf8();
      // An empty text needs a non-null pointer, or SQLite binds null.
      rc = sqlite3_bind_text64(stmt, index, utf8.isEmpty() ? "" : utf8.constData(),
                               static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case Wert::Art::blob: {
      const QByteArray& daten = std::get<QByteArray>(wert.daten());
      rc = daten.isEmpty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                           : sqlite3_bind_blob64(stmt, index, daten.constData(),
                                                 static_cast<sqlite3_uint64>(daten.size()), SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) werfen(db, rc, sql_kurz(sql));
}

// A stored text as it stands: QString::fromUtf8 would drop a leading byte order mark.
QString gespeicherter_text(const char* text, int laenge) {
  if (laenge >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    QStringDecoder dekoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return dekoder.decode(QByteArrayView(text, laenge));
  }
  return QString::fromUtf8(text, laenge);
}

std::vector<Wert> werte_von(sqlite3* db, sqlite3_stmt* stmt) {
  const int n = sqlite3_column_count(stmt);
  std::vector<Wert> werte;
  werte.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER:
        werte.emplace_back(static_cast<qint64>(sqlite3_column_int64(stmt, i)));
        break;
      case SQLITE_FLOAT:
        werte.emplace_back(sqlite3_column_double(stmt, i));
        break;
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        if (!text) werfen(db, SQLITE_NOMEM);
        werte.emplace_back(gespeicherter_text(text, sqlite3_column_bytes(stmt, i)));
        break;
      }
      case SQLITE_BLOB: {
        const auto* daten = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        const int laenge = sqlite3_column_bytes(stmt, i);
        werte.emplace_back(laenge > 0 ? QByteArray(daten, laenge) : QByteArray(""));
        break;
      }
      default:
        werte.emplace_back();
        break;
    }
  }
  return werte;
}

bool gleiche_datei(const QString& a, const QString& b) {
  const QString ka = QFileInfo(a).canonicalFilePath();
  return !ka.isEmpty() && ka == QFileInfo(b).canonicalFilePath();
}

const QString uebertragungshinweis = QStringLiteral(
    "Die Datenbankverbindung gehört einem anderen Thread und darf nur dort benutzt werden.");

}  // namespace

// ---------------------------------------------------------------------------------------------

DbFehler::DbFehler(int code, const QString& meldung, const QString& kontext, bool platz_erschoepft)
    : std::runtime_error(texte::nach_utf8(
          meldung + QStringLiteral(" (SQLite-Code %1)").arg(code) +
          (kontext.isEmpty() ? QString() : QStringLiteral(" — bei: ") + kontext))),
      _code(code),
      _meldung(meldung),
      _platz_erschoepft(platz_erschoepft) {}

bool DbFehler::belegt() const { return grundcode() == SQLITE_BUSY || grundcode() == SQLITE_LOCKED; }

bool DbFehler::beschaedigt() const { return grundcode() == SQLITE_CORRUPT || grundcode() == SQLITE_NOTADB; }

bool DbFehler::voll() const { return grundcode() == SQLITE_FULL || (grundcode() == SQLITE_IOERR && _platz_erschoepft); }

// ---------------------------------------------------------------------------------------------

QString Wert::text() const {
  switch (art()) {
    case Art::null:
      return QString();
    case Art::ganz:
      return QString::number(std::get<qint64>(_daten));
    case Art::zahl:
      return zahl_als_text(std::get<double>(_daten));
    case Art::text:
      return std::get<QString>(_daten);
    case Art::blob:
      return QString::fromUtf8(std::get<QByteArray>(_daten));
  }
  return QString();
}

std::optional<qint64> Wert::ganz() const {
  switch (art()) {
    case Art::ganz:
      return std::get<qint64>(_daten);
    case Art::zahl:
      return ganz_aus_zahl(std::get<double>(_daten));
    case Art::text: {
      const QString t = texte::trimmen(std::get<QString>(_daten));
      bool ok = false;
      const qint64 n = t.toLongLong(&ok, 10);
      if (ok) return n;
      if (const auto z = zahltext::lesen(t)) return ganz_aus_zahl(*z);
      return std::nullopt;
    }
    case Art::null:
    case Art::blob:
      break;
  }
  return std::nullopt;
}

std::optional<double> Wert::zahl() const {
  switch (art()) {
    case Art::ganz:
      return static_cast<double>(std::get<qint64>(_daten));
    case Art::zahl:
      return std::get<double>(_daten);
    case Art::text:
      return zahltext::lesen(texte::trimmen(std::get<QString>(_daten)));
    case Art::null:
    case Art::blob:
      break;
  }
  return std::nullopt;
}

QByteArray Wert::bytes() const {
  switch (art()) {
    case Art::null:
      return QByteArray();
    case Art::blob:
      return std::get<QByteArray>(_daten);
    default:
      return text().toUtf8();
  }
}

// ---------------------------------------------------------------------------------------------

class ZeilenKopf {
 public:
  explicit ZeilenKopf(QStringList spalten) : namen(std::move(spalten)) {
    for (int i = 0; i < namen.size(); ++i) {
      if (!genau.contains(namen.at(i))) genau.insert(namen.at(i), i);
      const QString klein = ascii_klein(namen.at(i));
      if (!gefaltet.contains(klein)) gefaltet.insert(klein, i);
    }
  }

  QStringList namen;
  QHash<QString, int> genau;
  QHash<QString, int> gefaltet;
};

Zeile::Zeile() = default;

Zeile::Zeile(const QStringList& spalten, std::vector<Wert> werte)
    : _kopf(std::make_shared<const ZeilenKopf>(spalten)), _werte(std::move(werte)) {
  if (static_cast<qsizetype>(_werte.size()) != spalten.size())
    throw std::invalid_argument("Zeile: Anzahl der Spalten und der Werte verschieden");
}

Zeile::Zeile(std::shared_ptr<const ZeilenKopf> kopf, std::vector<Wert> werte)
    : _kopf(std::move(kopf)), _werte(std::move(werte)) {}

QStringList Zeile::spalten() const { return _kopf ? _kopf->namen : QStringList(); }

void Spaltenplaetze::binden(const Zeile& zeile) {
  const QStringList kopf = zeile.spalten();
  if (_gesetzt && kopf == _kopf) return;
  _kopf = kopf;
  for (qsizetype s = 0; s < _namen.size(); ++s) {
    _index[static_cast<std::size_t>(s)] = -1;
    for (qsizetype i = 0; i < kopf.size(); ++i)
      if (kopf.at(i).compare(_namen.at(s), Qt::CaseInsensitive) == 0) {
        _index[static_cast<std::size_t>(s)] = static_cast<int>(i);
        break;
      }
  }
  _gesetzt = true;
}

int Zeile::index_von(const QString& name) const {
  if (!_kopf) return -1;
  if (const auto it = _kopf->genau.constFind(name); it != _kopf->genau.constEnd()) return *it;
  return _kopf->gefaltet.value(ascii_klein(name), -1);
}

bool Zeile::hat(const QString& name) const { return index_von(name) >= 0; }

const Wert& Zeile::wert(const QString& name) const {
  const int i = index_von(name);
  if (i < 0)
    throw std::out_of_range(texte::nach_utf8(QStringLiteral("Zeile: keine Spalte „%1“ (vorhanden: %2)")
                                                 .arg(name, spalten().join(QStringLiteral(", ")))));
  return _werte[static_cast<std::size_t>(i)];
}

const Wert& Zeile::wert(int index) const {
  if (index < 0 || index >= anzahl())
    throw std::out_of_range(texte::nach_utf8(
        QStringLiteral("Zeile: Spalte %1 außerhalb von 0..%2").arg(index).arg(anzahl() - 1)));
  return _werte[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------------

struct Verbindung::Anweisung {
  QString sql;
  sqlite3_stmt* stmt = nullptr;  // null for a text of blanks and comments only
  Einordnung einordnung;
};

struct Verbindung::Innen {
  sqlite3* db = nullptr;
  QString pfad;
  std::thread::id besitzer = std::this_thread::get_id();
  int wartezeit = standard_wartezeit_ms;
  bool nur_lesen = false;
  std::optional<qint64> arbeit_rest;  // steps left under arbeitsgrenze_setzen
  quint64 oeffnung = 0;
  quint64 schritte = 0;
  std::list<Anweisung> cache;  // most recently used first
  QHash<QString, std::list<Anweisung>::iterator> cache_index;

  void cache_leeren() {
    for (Anweisung& a : cache) sqlite3_finalize(a.stmt);
    cache.clear();
    cache_index.clear();
  }
};

Verbindung::Benannt::Benannt(std::initializer_list<std::pair<const QString, Wert>> werte) {
  for (const auto& paar : werte)
    if (!_werte.insert(paar).second)
      falsch_benutzt(QStringLiteral("Parameter „%1“ ist doppelt angegeben").arg(paar.first));
}

class Verbindung::Binder {
 public:
  explicit Binder(const Parameter* positional) : _positional(positional) {}
  explicit Binder(const Benannt* benannt) : _benannt(benannt) {}

  void binden(sqlite3* db, sqlite3_stmt* stmt, const QString& sql) const {
    const int anzahl = sqlite3_bind_parameter_count(stmt);
    if (_positional) {
      if (static_cast<qsizetype>(_positional->size()) != anzahl)
        falsch_benutzt(QStringLiteral("Die Anweisung erwartet %1 Parameter, übergeben sind %2: %3")
                           .arg(anzahl)
                           .arg(_positional->size())
                           .arg(sql_kurz(sql)));
      for (int i = 0; i < anzahl; ++i) binde_wert(db, stmt, i + 1, (*_positional)[std::size_t(i)], sql);
      return;
    }
    std::map<QString, const Wert*> namen;
    for (const auto& [schluessel, wert] : _benannt->werte()) {
      QString name = schluessel;
      if (name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) ||
          name.startsWith(QLatin1Char('$')))
        name.remove(0, 1);
      if (!namen.emplace(name, &wert).second)
        falsch_benutzt(QStringLiteral("Parameter „%1“ ist doppelt angegeben").arg(name));
    }
    std::size_t benutzt = 0;
    for (int i = 1; i <= anzahl; ++i) {
      const char* roh = sqlite3_bind_parameter_name(stmt, i);
      if (!roh || roh[0] == '?')
        falsch_benutzt(QStringLiteral("Positionsparameter in einer Anweisung mit benannten Parametern: %1")
                           .arg(sql_kurz(sql)));
      const QString name = QString::fromUtf8(roh + 1);
      const auto it = namen.find(name);
      if (it == namen.end())
        falsch_benutzt(QStringLiteral("Parameter „%1“ fehlt: %2").arg(name, sql_kurz(sql)));
      binde_wert(db, stmt, i, *it->second, sql);
      ++benutzt;
    }
    if (benutzt != namen.size()) {
      QStringList unbekannt;
      for (const auto& [name, wert] : namen) {
        const QByteArray mit_doppelpunkt = (QLatin1Char(':') + name).toUtf8();
        const QByteArray mit_at = (QLatin1Char('@') + name).toUtf8();
        const QByteArray mit_dollar = (QLatin1Char('$') + name).toUtf8();
        if (!sqlite3_bind_parameter_index(stmt, mit_doppelpunkt.constData()) &&
            !sqlite3_bind_parameter_index(stmt, mit_at.constData()) &&
            !sqlite3_bind_parameter_index(stmt, mit_dollar.constData()))
          unbekannt << name;
      }
      falsch_benutzt(QStringLiteral("Unbekannte Parameter %1: %2")
                         .arg(unbekannt.join(QStringLiteral(", ")), sql_kurz(sql)));
    }
  }

 private:
  const Parameter* _positional = nullptr;
  const Benannt* _benannt = nullptr;
};

namespace {

// Steps a prepared statement under the transaction rule. `zeile` is called per row and returns
// false to stop early. The caller resets or finalises the statement.
template <typename ProZeile>
void durchlaufen(sqlite3* db, sqlite3_stmt* stmt, Rolle rolle, const QString& sql, ProZeile&& zeile) {
  bool selbst_begonnen = false;
  if (rolle == Rolle::schreibend && sqlite3_get_autocommit(db)) {
    befehl(db, "BEGIN");
    selbst_begonnen = true;
  }
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      if (!zeile()) return;
      continue;
    }
    if (rc == SQLITE_DONE) return;
    const int code = sqlite3_extended_errcode(db);
    const QString meldung = aus_c(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
    // The transaction was opened for this statement alone and holds nothing else.
    if (selbst_begonnen && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    fehler_werfen(db, (code & 0xff) == (rc & 0xff) ? code : rc, meldung, sql_kurz(sql));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Verbindung::Verbindung() : _d(std::make_unique<Innen>()) {}

Verbindung::Verbindung(const QString& pfad) : Verbindung() { oeffnen(pfad); }

Verbindung::~Verbindung() { schliessen_ohne_pruefung(); }

Verbindung::Verbindung(Verbindung&& andere) noexcept : _d(std::move(andere._d)) {}

Verbindung& Verbindung::operator=(Verbindung&& andere) noexcept {
  if (this != &andere) {
    schliessen_ohne_pruefung();
    _d = std::move(andere._d);
  }
  return *this;
}

void Verbindung::oeffnen(const QString& pfad) { oeffnen_mit(pfad, false); }

void Verbindung::oeffnen_nur_lesen(const QString& pfad) { oeffnen_mit(pfad, true); }

void Verbindung::oeffnen_mit(const QString& pfad, bool nur_lesen) {
  if (offen()) falsch_benutzt(QStringLiteral("Die Verbindung ist schon geöffnet: %1").arg(_d->pfad));
  if (pfad.isEmpty()) falsch_benutzt(QStringLiteral("Kein Datenbankpfad angegeben"));
  if (!_d) _d = std::make_unique<Innen>();

  // This SQLite build reads "file:" names as URIs; a relative path stays a plain path.
  QString name = pfad;
  if (name.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) name = QStringLiteral("./") + name;
  // One thread at a time uses a connection (pruefen() sees to it): the engine's own lock on
  // every column read would only cost time.
  const int flags = (nur_lesen ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.toUtf8().constData(), &db, flags, nullptr);
  const QString kontext = QStringLiteral("beim Öffnen von %1").arg(pfad);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, _d->wartezeit);
    // Backups to restore come from outside: no extensions, no schema tricks, no functions
    // with side effects in a file's views and triggers.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Opening is lazy; reading the schema once makes a damaged or locked file fail here.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    int code = rc;
    QString meldung = aus_c(sqlite3_errstr(rc));
    if (db && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) {
      code = sqlite3_extended_errcode(db);
      meldung = aus_c(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
    fehler_werfen(nullptr, code, meldung, kontext, pfad);
  }
  static std::atomic<quint64> oeffnungen{0};
  _d->db = db;
  _d->pfad = pfad;
  _d->besitzer = std::this_thread::get_id();
  _d->nur_lesen = nur_lesen;
  _d->oeffnung = ++oeffnungen;
  _d->schritte = 0;
}

void Verbindung::pruefen() const {
  if (!_d || !_d->db) falsch_benutzt(QStringLiteral("Die Datenbankverbindung ist nicht geöffnet."));
  if (std::this_thread::get_id() != _d->besitzer) falsch_benutzt(uebertragungshinweis);
}

void Verbindung::schliessen() {
  if (!offen()) return;
  pruefen();
  schliessen_ohne_pruefung();
}

void Verbindung::schliessen_ohne_pruefung() noexcept {
  if (!_d || !_d->db) return;
  _d->cache_leeren();
  if (!sqlite3_get_autocommit(_d->db)) sqlite3_exec(_d->db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(_d->db);
  _d->db = nullptr;
  _d->nur_lesen = false;
  _d->arbeit_rest.reset();
}

bool Verbindung::offen() const { return _d && _d->db; }

bool Verbindung::nur_lesen() const { return offen() && _d->nur_lesen; }

QString Verbindung::pfad() const { return _d ? _d->pfad : QString(); }

void Verbindung::wartezeit_setzen(int millisekunden) {
  if (!_d) _d = std::make_unique<Innen>();
  if (offen()) pruefen();
  _d->wartezeit = std::max(0, millisekunden);
  if (offen()) sqlite3_busy_timeout(_d->db, _d->wartezeit);
}

int Verbindung::wartezeit() const { return _d ? _d->wartezeit : standard_wartezeit_ms; }

namespace {

// The engine calls the handler every ARBEITSTAKT steps; a non-zero answer interrupts.
constexpr int ARBEITSTAKT = 1000;

int arbeit_zaehlen(void* rest) {
  auto& uebrig = *static_cast<std::optional<qint64>*>(rest);
  if (!uebrig) return 0;
  *uebrig -= ARBEITSTAKT;
  return *uebrig < 0 ? 1 : 0;
}

}  // namespace

void Verbindung::arbeitsgrenze_setzen(std::optional<qint64> schritte) {
  pruefen();
  _d->arbeit_rest = schritte ? std::optional<qint64>(std::max<qint64>(0, *schritte)) : std::nullopt;
  if (_d->arbeit_rest)
    sqlite3_progress_handler(_d->db, ARBEITSTAKT, arbeit_zaehlen, &_d->arbeit_rest);
  else
    sqlite3_progress_handler(_d->db, 0, nullptr, nullptr);
}

void Verbindung::auf_diesen_thread_uebertragen() {
  if (!_d) _d = std::make_unique<Innen>();
  _d->besitzer = std::this_thread::get_id();
}

// ---------------------------------------------------------------------------------------------

Verbindung::Anweisung* Verbindung::holen(const QString& sql) {
  Innen& d = *_d;
  if (const auto it = d.cache_index.constFind(sql); it != d.cache_index.constEnd()) {
    d.cache.splice(d.cache.begin(), d.cache, *it);
    return &*d.cache.begin();
  }
  const QByteArray utf8 = sql.toUtf8();
  if (utf8.size() > std::numeric_limits<int>::max()) werfen(nullptr, SQLITE_TOOBIG);
  sqlite3_stmt* stmt = nullptr;
  const char* rest = nullptr;
  const int rc = sqlite3_prepare_v3(d.db, utf8.constData(), static_cast<int>(utf8.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, &rest);
  if (rc != SQLITE_OK) werfen(d.db, rc, sql_kurz(sql));
  if (!nur_leer(rest, utf8.constData() + utf8.size())) {
    sqlite3_finalize(stmt);
    falsch_benutzt(
        QStringLiteral("Nur eine Anweisung je Aufruf (mehrere mit skript()): %1").arg(sql_kurz(sql)));
  }
  Anweisung neu;
  neu.sql = sql;
  neu.stmt = stmt;
  if (stmt) neu.einordnung = einordnen(stmt);
  d.cache.push_front(std::move(neu));
  d.cache_index.insert(sql, d.cache.begin());
  while (d.cache.size() > static_cast<std::size_t>(cache_groesse)) {
    sqlite3_finalize(d.cache.back().stmt);
    d.cache_index.remove(d.cache.back().sql);
    d.cache.pop_back();
  }
  return &*d.cache.begin();
}

qint64 Verbindung::laufen(const QString& sql, const Binder& binder, std::vector<Zeile>* zeilen,
                          std::size_t hoechstens) {
  pruefen();
  Anweisung* a = holen(sql);
  if (!a->stmt) return 0;
  sqlite3* db = _d->db;
  sqlite3_stmt* stmt = a->stmt;
  // Back to a clean state for the next use, also when reading stops early or fails.
  struct Zuruecksetzen {
    sqlite3_stmt* stmt;
    ~Zuruecksetzen() {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
  } zuruecksetzen{stmt};

  binder.binden(db, stmt, sql);
  if (a->einordnung.kann_aendern) ++_d->schritte;
  std::shared_ptr<const ZeilenKopf> kopf;
  durchlaufen(db, stmt, a->einordnung.rolle, sql, [&]() {
    if (!zeilen) return true;
    if (!kopf) {
      QStringList namen;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) namen << aus_c(sqlite3_column_name(stmt, i));
      kopf = std::make_shared<const ZeilenKopf>(std::move(namen));
    }
    zeilen->push_back(Zeile(kopf, werte_von(db, stmt)));
    return zeilen->size() < hoechstens;
  });
  return a->einordnung.aendert_zeilen ? static_cast<qint64>(sqlite3_changes64(db)) : 0;
}

qint64 Verbindung::ausfuehren(const QString& sql, const Parameter& parameter) {
  return laufen(sql, Binder(&parameter), nullptr, 0);
}

qint64 Verbindung::ausfuehren(const QString& sql, const Benannt& parameter) {
  return laufen(sql, Binder(&parameter), nullptr, 0);
}

std::vector<Zeile> Verbindung::abfragen(const QString& sql, const Parameter& parameter) {
  std::vector<Zeile> zeilen;
  laufen(sql, Binder(&parameter), &zeilen, std::numeric_limits<std::size_t>::max());
  return zeilen;
}

std::vector<Zeile> Verbindung::abfragen(const QString& sql, const Benannt& parameter) {
  std::vector<Zeile> zeilen;
  laufen(sql, Binder(&parameter), &zeilen, std::numeric_limits<std::size_t>::max());
  return zeilen;
}

std::optional<Zeile> Verbindung::eine(const QString& sql, const Parameter& parameter) {
  std::vector<Zeile> zeilen;
  laufen(sql, Binder(&parameter), &zeilen, 1);
  if (zeilen.empty()) return std::nullopt;
  return std::move(zeilen.front());
}

std::optional<Zeile> Verbindung::eine(const QString& sql, const Benannt& parameter) {
  std::vector<Zeile> zeilen;
  laufen(sql, Binder(&parameter), &zeilen, 1);
  if (zeilen.empty()) return std::nullopt;
  return std::move(zeilen.front());
}

Wert Verbindung::wert(const QString& sql, const Parameter& parameter) {
  const auto zeile = eine(sql, parameter);
  return zeile && zeile->anzahl() > 0 ? zeile->wert(0) : Wert();
}

Wert Verbindung::wert(const QString& sql, const Benannt& parameter) {
  const auto zeile = eine(sql, parameter);
  return zeile && zeile->anzahl() > 0 ? zeile->wert(0) : Wert();
}

qint64 Verbindung::letzte_id() const {
  pruefen();
  return static_cast<qint64>(sqlite3_last_insert_rowid(_d->db));
}

void Verbindung::skript(const QString& sql_text) {
  pruefen();
  sqlite3* db = _d->db;
  const QByteArray utf8 = sql_text.toUtf8();
  if (utf8.size() > std::numeric_limits<int>::max()) werfen(nullptr, SQLITE_TOOBIG);
  const char* p = utf8.constData();
  const char* const ende = p + utf8.size();
  while (p < ende) {
    sqlite3_stmt* roh = nullptr;
    const char* rest = nullptr;
    const int rc = sqlite3_prepare_v2(db, p, static_cast<int>(ende - p), &roh, &rest);
    const QString sql = QString::fromUtf8(p, (rest && rest > p ? rest : ende) - p);
    if (rc != SQLITE_OK) werfen(db, rc, sql_kurz(sql));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(roh, sqlite3_finalize);
    if (!rest || rest <= p) break;
    p = rest;
    if (!stmt) continue;  // blanks and comments
    if (sqlite3_bind_parameter_count(stmt.get()) > 0)
      falsch_benutzt(QStringLiteral("skript() nimmt keine Parameter: %1").arg(sql_kurz(sql)));
    ++_d->schritte;
    durchlaufen(db, stmt.get(), einordnen(stmt.get()).rolle, sql, [] { return true; });
  }
}

Verbindung::Stand Verbindung::stand() {
  pruefen();
  Stand stand{_d->oeffnung, _d->schritte, 0};
  // Run past the statement cache and the counting: asking must not change the mark.
  sqlite3_stmt* roh = nullptr;
  const int rc = sqlite3_prepare_v2(_d->db, "PRAGMA data_version", -1, &roh, nullptr);
  if (rc != SQLITE_OK) werfen(_d->db, rc, QStringLiteral("PRAGMA data_version"));
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(roh, sqlite3_finalize);
  const int schritt = sqlite3_step(stmt.get());
  if (schritt == SQLITE_ROW)
    stand.fremd = sqlite3_column_int64(stmt.get(), 0);
  else
    werfen(_d->db, sqlite3_extended_errcode(_d->db), QStringLiteral("PRAGMA data_version"));
  return stand;
}

void Verbindung::commit() {
  pruefen();
  if (!sqlite3_get_autocommit(_d->db)) ausfuehren(QStringLiteral("COMMIT"));
}

void Verbindung::rollback() {
  pruefen();
  if (!sqlite3_get_autocommit(_d->db)) ausfuehren(QStringLiteral("ROLLBACK"));
}

bool Verbindung::in_transaktion() const {
  if (!offen()) return false;
  pruefen();
  return !sqlite3_get_autocommit(_d->db);
}

// ---------------------------------------------------------------------------------------------

namespace {

void quelle_ohne_offene_schreibtransaktion(sqlite3* db) {
  if (sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE)
    falsch_benutzt(QStringLiteral(
        "Eine Sicherung kopiert nur festgeschriebene Daten: erst commit() oder rollback() der Quelle."));
}

void ziel_ohne_transaktion(sqlite3* db) {
  if (!sqlite3_get_autocommit(db))
    falsch_benutzt(QStringLiteral("Das Ziel einer Sicherung hat eine offene Transaktion."));
}

}  // namespace

void Verbindung::kopieren(Verbindung& quelle, Verbindung& ziel) {
  quelle.pruefen();
  ziel.pruefen();
  if (quelle._d->db == ziel._d->db) falsch_benutzt(QStringLiteral("Quelle und Ziel sind dieselbe Verbindung."));
  quelle_ohne_offene_schreibtransaktion(quelle._d->db);
  ziel_ohne_transaktion(ziel._d->db);
  ziel._d->cache_leeren();  // the schema is replaced under these statements
  ++ziel._d->schritte;

  sqlite3* zdb = ziel._d->db;
  sqlite3_backup* sicherung = sqlite3_backup_init(zdb, "main", quelle._d->db, "main");
  if (!sicherung) werfen(zdb, sqlite3_extended_errcode(zdb), QStringLiteral("Sicherung"));
  // One step copies everything under a single read lock, so the copy is consistent.
  const int rc = sqlite3_backup_step(sicherung, -1);
  const int rc_ende = sqlite3_backup_finish(sicherung);
  if (rc != SQLITE_DONE) werfen(zdb, rc_ende != SQLITE_OK ? rc_ende : rc, QStringLiteral("Sicherung"));
  if (rc_ende != SQLITE_OK) werfen(zdb, rc_ende, QStringLiteral("Sicherung"));
}

void Verbindung::sichern_nach(Verbindung& ziel) { kopieren(*this, ziel); }

void Verbindung::einspielen_von(Verbindung& quelle) { kopieren(quelle, *this); }

void Verbindung::sichern_nach(const QString& ziel_pfad) {
  pruefen();
  quelle_ohne_offene_schreibtransaktion(_d->db);
  if (gleiche_datei(_d->pfad, ziel_pfad))
    falsch_benutzt(QStringLiteral("Eine Datenbank kann nicht in sich selbst gesichert werden."));
  const bool war_da = QFileInfo::exists(ziel_pfad);
  try {
    Verbindung ziel;
    ziel.wartezeit_setzen(wartezeit());
    ziel.oeffnen(ziel_pfad);
    kopieren(*this, ziel);
    // The copy takes the source's journal mode. A copy is a file of its own, read elsewhere
    // and perhaps only read: it leaves the write-ahead log, so it needs no files beside it.
    if (ziel.wert(QStringLiteral("PRAGMA journal_mode")).text().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
      ziel.ausfuehren(QStringLiteral("PRAGMA journal_mode = DELETE"));
    ziel.schliessen();
  } catch (...) {
    if (!war_da) {
      for (const char* endung : {"", "-journal", "-wal", "-shm"}) QFile::remove(ziel_pfad + QLatin1String(endung));
    }
    throw;
  }
}

void Verbindung::einspielen_von(const QString& quelle_pfad) {
  pruefen();
  ziel_ohne_transaktion(_d->db);
  if (gleiche_datei(_d->pfad, quelle_pfad))
    falsch_benutzt(QStringLiteral("Eine Datenbank kann nicht aus sich selbst wiederhergestellt werden."));
  Verbindung quelle;
  quelle.wartezeit_setzen(wartezeit());
  quelle.oeffnen_nur_lesen(quelle_pfad);
  kopieren(quelle, *this);
  quelle.schliessen();
}

// ---------------------------------------------------------------------------------------------

QStringList Verbindung::tabellen_spalten(const QString& tabelle) {
  pruefen();
  if (!ist_bezeichner(tabelle))
    falsch_benutzt(QStringLiteral("Kein gültiger Tabellenname: „%1“").arg(tabelle));
  QStringList namen;
  for (const Zeile& z : abfragen(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"), {tabelle}))
    namen << z.text(QStringLiteral("name"));
  return namen;
}

bool Verbindung::tabelle_vorhanden(const QString& name) {
  return eine(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
              {name})
      .has_value();
}

QString Verbindung::integritaet() {
  const Parameter keine;
  std::vector<Zeile> zeilen;
  QStringList bericht;
  try {
    laufen(QStringLiteral("PRAGMA integrity_check"), Binder(&keine), &zeilen,
           std::numeric_limits<std::size_t>::max());
  } catch (const DbFehler& f) {
    // The check often stops on the damage it reports: the report is the result, not a failure.
    if (!f.beschaedigt()) throw;
    bericht << f.meldung();
  }
  QStringList zeilen_text;
  for (const Zeile& z : zeilen) zeilen_text << z.wert(0).text();
  return (zeilen_text + bericht).join(QLatin1Char('\n'));
}
