#pragma once
// The XLSX writer of every workbook the program makes, over libxlsxwriter. The library writes
// only to a named file, so a workbook is built in a private temporary folder and read back as
// bytes; `speichern` puts those bytes in place through a temporary file of the target folder.
//
// Text is always written as a string cell, never as a formula, so a value scraped from a shop
// page that begins with "=" stays inert. Characters a cell cannot hold (control characters
// other than tab, line feed and carriage return) are dropped, and a text longer than a cell
// holds is cut. Hyperlinks are written only for absolute http(s) addresses; any other address
// becomes plain text.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace xlsx {

// A colour as 0xRRGGBB.
using Farbe = std::uint32_t;

enum class Waagrecht { keine, links, mitte, rechts };
enum class Senkrecht { keine, oben, mitte, unten };
enum class Linie { keine, duenn, mittel, dick };

// A cell or column format. Equal formats share one style of the workbook.
struct Format {
  bool fett = false;
  bool kursiv = false;
  bool unterstrichen = false;
  std::optional<double> schriftgroesse;
  std::optional<Farbe> schriftfarbe;
  std::optional<Farbe> fuellung;  // solid fill
  Waagrecht waagrecht = Waagrecht::keine;
  Senkrecht senkrecht = Senkrecht::keine;
  bool umbruch = false;
  QString zahlformat;  // e.g. "#,##0.00", "#,##0.00 \"€\"", "+0.00\" %\";-0.00\" %\";\"—\""
  Linie rahmen_oben = Linie::keine;
  Linie rahmen_unten = Linie::keine;
  Linie rahmen_links = Linie::keine;
  Linie rahmen_rechts = Linie::keine;
  std::optional<Farbe> rahmenfarbe;

  // The text that identifies the format within a workbook.
  QString schluessel() const;
};

class Mappe;

// One worksheet of a Mappe; rows and columns count from 0. A call the workbook refuses (a
// cell outside the sheet's limits) writes nothing and leaves a warning in the log.
class Blatt {
 public:
  void text(int zeile, int spalte, const QString& text, const Format* format = nullptr);
  void zahl(int zeile, int spalte, double wert, const Format* format = nullptr);
  void leer(int zeile, int spalte, const Format& format);
  // A hyperlink cell showing `text` (the address when empty); not http(s): a text cell.
  void link(int zeile, int spalte, const QString& adresse, const QString& text = {},
            const Format* format = nullptr);
  // Width in characters for columns erste..letzte, optionally with a whole-column format.
  void spaltenbreite(int erste, int letzte, double breite, const Format* format = nullptr);
  void zeilenhoehe(int zeile, double hoehe, const Format* format = nullptr);
  // The panes are frozen above `zeile` and left of `spalte` (1, 3 keeps row 1 and A..C).
  void fixieren(int zeile, int spalte);
  void autofilter(int erste_zeile, int erste_spalte, int letzte_zeile, int letzte_spalte);
  void gitternetz_ausblenden();
  // A drop-down list of allowed values over a range.
  void auswahlliste(int erste_zeile, int erste_spalte, int letzte_zeile, int letzte_spalte,
                    const QStringList& werte);
  // Whole numbers from minimum to maximum over a range.
  void ganzzahlbereich(int erste_zeile, int erste_spalte, int letzte_zeile, int letzte_spalte,
                       long long minimum, long long maximum);
  // Decimal numbers from minimum to maximum over a range.
  void dezimalbereich(int erste_zeile, int erste_spalte, int letzte_zeile, int letzte_spalte, double minimum,
                      double maximum);

 private:
  friend class Mappe;
  Blatt(Mappe& mappe, void* blatt) : _mappe(mappe), _blatt(blatt) {}
  Mappe& _mappe;
  void* _blatt;  // lxw_worksheet*
};

class Mappe {
 public:
  Mappe();
  ~Mappe();
  Mappe(const Mappe&) = delete;
  Mappe& operator=(const Mappe&) = delete;

  // A new sheet at the end. A name a workbook cannot take (too long, a character of
  // []:*?/\, a duplicate) is shortened or numbered so that the sheet still comes.
  Blatt& blatt(const QString& name);

  // Closes the workbook and returns its bytes; nothing on failure, with the reason in
  // `fehler`. A workbook is closed once; later calls give the same result.
  std::optional<QByteArray> bytes(QString* fehler = nullptr);
  // Closes the workbook and writes it to `ziel` through the file writer; the empty text on
  // success, else the reason (dateischreiber::voll_text() for a full disk).
  QString speichern(const QString& ziel);

 private:
  friend class Blatt;
  struct Innen;
  void* _format(const Format* format);  // lxw_format*, null for none
  void _problem(const QString& text);
  std::unique_ptr<Innen> _innen;
};

}  // namespace xlsx
