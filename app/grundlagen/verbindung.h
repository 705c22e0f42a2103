#pragma once
// The one wrapper around the SQLite C API: values and rows, bound parameters only, the
// implicit transaction, online backup both ways, read-only opening and a thread check.
//
// Transaction rule: a transaction begins (deferred BEGIN) before the first statement that
// writes (INSERT, UPDATE, DELETE, REPLACE, WITH … INSERT, CREATE, DROP, ALTER and every
// other statement SQLite does not call read-only) when none is open. Reads never begin one,
// and neither do BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE, PRAGMA, VACUUM, ATTACH
// and DETACH. An open transaction ends only with commit() or rollback(); schliessen() and
// the destructor roll it back. When the statement that opened the transaction fails, the
// transaction (which holds nothing else) is rolled back at once; a failing statement in a
// transaction that already holds writes leaves that transaction open.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

// A failure of the database engine (with its extended result code) or a misuse of the
// connection (code SQLITE_MISUSE, 21): closed connection, wrong thread, wrong parameters.
class DbFehler : public std::runtime_error {
 public:
  // `kontext` (the statement, the file) goes into what() only. `platz_erschoepft`: the
  // connection found the disk of its file full when the failure came.
  DbFehler(int code, const QString& meldung, const QString& kontext = {}, bool platz_erschoepft = false);

  int code() const { return _code; }                  // extended result code
  int grundcode() const { return _code & 0xff; }      // primary result code
  QString meldung() const { return _meldung; }        // the engine's (or our) message
  bool belegt() const;       // the file is locked by someone else (BUSY, LOCKED)
  bool beschaedigt() const;  // damaged file or not a database (CORRUPT, NOTADB)
  // The disk ran full: FULL, or an I/O error while the file's disk had next to no space left
  // (the engine says "disk I/O error" when it cannot even set up its shared-memory file).
  bool voll() const;

 private:
  int _code;
  QString _meldung;
  bool _platz_erschoepft;
};

// One SQL value: null, integer, real, text or blob.
class Wert {
 public:
  enum class Art { null, ganz, zahl, text, blob };
  using Daten = std::variant<std::monostate, qint64, double, QString, QByteArray>;

  Wert() = default;
  Wert(std::nullopt_t) {}
  Wert(std::nullptr_t) {}
  Wert(bool w) : _daten(qint64(w ? 1 : 0)) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Wert(T w) : _daten(ganz_aus(w)) {}
  Wert(double w) : _daten(w) {}  // NaN is stored as null by SQLite
  Wert(float w) : _daten(double(w)) {}
  Wert(const QString& w) : _daten(w) {}  // a null QString is the empty text, not SQL null
  Wert(const char* w) : _daten(QString::fromUtf8(w)) {}
  Wert(const QByteArray& w) : _daten(w) {}  // always a blob, also when empty
  template <typename T>
  Wert(const std::optional<T>& w) {
    if (w) *this = Wert(*w);
  }

  Art art() const { return static_cast<Art>(_daten.index()); }
  bool ist_null() const { return art() == Art::null; }
  const Daten& daten() const { return _daten; }

  // "" for null; integers in decimal; reals in the shortest text that reads back to the same
  // value, with a fraction (5.0 → "5.0"); blobs read as UTF-8.
  QString text() const;
  // Null, a blob, or a text that is no number → nullopt. Reals are cut toward zero (as SQL's
  // CAST); reals outside the 64-bit range → nullopt. Texts are read trimmed, as a whole number
  // or a decimal number with a point.
  std::optional<qint64> ganz() const;
  std::optional<double> zahl() const;
  QByteArray bytes() const;  // blob as is, text as UTF-8, numbers as their text, null empty

  bool operator==(const Wert&) const = default;

 private:
  template <typename T>
  static qint64 ganz_aus(T w) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) {
      if (w > static_cast<T>(std::numeric_limits<qint64>::max()))
        throw std::overflow_error("Wert: Ganzzahl größer als 64 Bit mit Vorzeichen");
    }
    return static_cast<qint64>(w);
  }

  Daten _daten;
};

// The column names of one result, shared by its rows.
class ZeilenKopf;

// A row read from the store: columns by name (ASCII case does not matter, as in SQL; with
// repeated names the first column wins) and by index, in column order, with real nulls.
// An unknown name or index is a programming error: std::out_of_range. hat() checks first.
class Zeile {
 public:
  Zeile();
  Zeile(const QStringList& spalten, std::vector<Wert> werte);  // sizes must match

  int anzahl() const { return static_cast<int>(_werte.size()); }
  QStringList spalten() const;
  bool hat(const QString& name) const;

  const Wert& wert(const QString& name) const;
  const Wert& wert(int index) const;
  const std::vector<Wert>& werte() const { return _werte; }

  bool ist_null(const QString& name) const { return wert(name).ist_null(); }
  QString text(const QString& name) const { return wert(name).text(); }
  std::optional<qint64> ganz(const QString& name) const { return wert(name).ganz(); }
  std::optional<double> zahl(const QString& name) const { return wert(name).zahl(); }

 private:
  friend class Verbindung;
  Zeile(std::shared_ptr<const ZeilenKopf> kopf, std::vector<Wert> werte);
  int index_von(const QString& name) const;  // -1 when absent

  std::shared_ptr<const ZeilenKopf> _kopf;
  std::vector<Wert> _werte;
};

// The places of a fixed list of column names in rows that share one header (the rows of one
// query), worked out once per header; a column the rows lack reads as null. For loops over
// many rows, where looking a name up per value would dominate.
class Spaltenplaetze {
 public:
  explicit Spaltenplaetze(QStringList namen) : _namen(std::move(namen)), _index(_namen.size(), -1) {}

  // Before von(); cheap when the header is the one seen last.
  void binden(const Zeile& zeile);
  // The value of the `stelle`-th name of the list.
  const Wert& von(const Zeile& zeile, int stelle) const {
    const int i = _index[static_cast<std::size_t>(stelle)];
    return i < 0 ? _null : zeile.wert(i);
  }

 private:
  QStringList _namen;
  std::vector<int> _index;
  bool _gesetzt = false;
  QStringList _kopf;
  Wert _null;
};

// A connection to one database file (or ":memory:"). It belongs to the thread that opened
// it: every call that touches the database from any other thread throws DbFehler (offen(),
// pfad() and wartezeit() only read the object). Prepared statements are kept in a small
// cache keyed by the SQL text. Every statement takes one SQL statement; skript() takes many.
//
// Backup: a backup copies committed data only. sichern_nach() refuses (DbFehler) while this
// connection holds uncommitted writes, because the engine cannot copy a database in the middle
// of a write transaction; an open read transaction is fine. The side that receives the copy
// (the target of sichern_nach, this connection in einspielen_von) must have no open
// transaction. The copy replaces the target's whole content.
class Verbindung {
 public:
  using Parameter = std::vector<Wert>;
  // Named parameters: Verbindung::Benannt{{":name", name}, {"preis", preis}}. A key may be
  // written with or without its prefix; a key given twice is a misuse. Its own type (not a
  // plain map) keeps a braced list of values, {"a", "b"}, unambiguously positional.
  class Benannt {
   public:
    Benannt(std::initializer_list<std::pair<const QString, Wert>> werte);
    explicit Benannt(std::map<QString, Wert> werte) : _werte(std::move(werte)) {}
    const std::map<QString, Wert>& werte() const { return _werte; }

   private:
    std::map<QString, Wert> _werte;
  };

  static constexpr int standard_wartezeit_ms = 5000;
  static constexpr int cache_groesse = 64;

  Verbindung();                          // closed; open with oeffnen()
  explicit Verbindung(const QString& pfad);  // oeffnen(pfad)
  ~Verbindung();                         // as schliessen()
  Verbindung(Verbindung&& andere) noexcept;
  Verbindung& operator=(Verbindung&& andere) noexcept;  // closes this one first
  Verbindung(const Verbindung&) = delete;
  Verbindung& operator=(const Verbindung&) = delete;

  // Read-write, creating a missing file. Opening reads the schema once, so a damaged file or
  // one that is not a database fails here. Opening an open connection is a misuse.
  void oeffnen(const QString& pfad);
  // Read-only; never creates a file, so a missing file fails.
  void oeffnen_nur_lesen(const QString& pfad);
  // Closes without committing: an open transaction is rolled back. Idempotent.
  void schliessen();

  bool offen() const;
  bool nur_lesen() const;
  QString pfad() const;  // as given to oeffnen

  // How long a statement waits for a file that another connection has locked. May be set
  // before opening; it holds for later openings too.
  void wartezeit_setzen(int millisekunden);
  int wartezeit() const;

  // Caps the work of everything this opening runs from now on: once its statements have taken
  // about `schritte` steps of the engine's virtual machine in all, the statement running stops
  // with DbFehler (SQLITE_INTERRUPT), as does any later one of more than a few steps. For files
  // from outside, whose views may run without end. nullopt lifts the cap; closing ends it.
  void arbeitsgrenze_setzen(std::optional<qint64> schritte);

  // Runs one statement; returns the rows changed by INSERT, UPDATE, DELETE or REPLACE
  // (0 for any other statement). Parameters must match the statement's exactly; without
  // parameters leave the argument out (an empty {} would fit both overloads).
  qint64 ausfuehren(const QString& sql, const Parameter& parameter = {});
  qint64 ausfuehren(const QString& sql, const Benannt& parameter);
  std::vector<Zeile> abfragen(const QString& sql, const Parameter& parameter = {});
  std::vector<Zeile> abfragen(const QString& sql, const Benannt& parameter);
  std::optional<Zeile> eine(const QString& sql, const Parameter& parameter = {});
  std::optional<Zeile> eine(const QString& sql, const Benannt& parameter);
  // The first column of the first row; null when there is none.
  Wert wert(const QString& sql, const Parameter& parameter = {});
  Wert wert(const QString& sql, const Benannt& parameter);
  qint64 letzte_id() const;
  // A text of several statements without parameters (schema set-up); each statement follows
  // the transaction rule above.
  void skript(const QString& sql_text);

  // A mark of the database's content: two marks are equal only when nothing can have changed
  // it in between — no statement of this connection other than a read (a failed or rolled-back
  // write counts too), no script, no restore into it, no reopening, and no commit of another
  // connection or process. For results kept while the store stays as it is.
  struct Stand {
    quint64 oeffnung = 0;   // unique per opening in this process
    quint64 schritte = 0;   // statements of this connection that may change something
    qint64 fremd = 0;       // PRAGMA data_version: commits of other connections
    bool operator==(const Stand&) const = default;
  };
  Stand stand();

  void commit();    // no-op without an open transaction
  void rollback();  // no-op without an open transaction
  bool in_transaktion() const;

  // Online backup: copies this database into the file (created or replaced in place; a caller
  // that needs an atomic replacement writes to a temporary name and renames), or into `ziel`.
  void sichern_nach(const QString& ziel_pfad);
  void sichern_nach(Verbindung& ziel);
  // Restore: replaces this database's content with the file's (opened read-only) or quelle's.
  void einspielen_von(const QString& quelle_pfad);
  void einspielen_von(Verbindung& quelle);

  // Hands the connection over to the calling thread; the previous thread must be done with it.
  void auf_diesen_thread_uebertragen();

  // Column names of a table in order (empty when it does not exist); the name must be a
  // plain identifier [A-Za-z_][A-Za-z0-9_]*, otherwise DbFehler.
  QStringList tabellen_spalten(const QString& tabelle);
  bool tabelle_vorhanden(const QString& name);  // ASCII case does not matter, as in SQL
  // The result of PRAGMA integrity_check, "ok" when fine. Damage that stops the check is
  // reported in the text (the engine's message as the last line), not thrown.
  QString integritaet();

 private:
  struct Innen;
  struct Anweisung;
  class Binder;

  void oeffnen_mit(const QString& pfad, bool nur_lesen);
  void pruefen() const;  // open and on the owning thread
  void schliessen_ohne_pruefung() noexcept;
  Anweisung* holen(const QString& sql);
  qint64 laufen(const QString& sql, const Binder& binder, std::vector<Zeile>* zeilen,
                std::size_t hoechstens);
  static void kopieren(Verbindung& quelle, Verbindung& ziel);

  std::unique_ptr<Innen> _d;
};
