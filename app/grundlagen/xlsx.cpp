/*
 * Builds a workbook through libxlsxwriter in a temporary folder and hands it out as bytes. Mappe
 * owns the library workbook, the cache of formats and the Blatt objects; a Blatt holds a bare
 * worksheet pointer and goes back to its Mappe for formats and for logging. Closing frees the
 * library's workbook together with its sheets and formats, so cells, widths and validations have
 * to be written before bytes or speichern is called. A workbook that could not be created raises
 * nothing: its sheets ignore calls, and the reason comes out of bytes.
 */
#include "xlsx.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dateischreiber.h"
#include "netz.h"

using namespace Qt::StringLiterals;

namespace xlsx {

namespace {

// What a cell holds at most, in characters.
constexpr qsizetype ZELLE_MAX = 32767;
// Counted in code points, and the number that blatt() appends to a duplicate counts too.
constexpr qsizetype BLATTNAME_MAX = 31;

// The mask runs before the test for 0, so 0xFF000000 also ends up as black and 0xFF112233 becomes
// 0x112233.
lxw_color_t farbe(Farbe wert) {
  // The library reads 0 as "no colour"; black has its own value.
  const lxw_color_t rgb = static_cast<lxw_color_t>(wert & 0xFFFFFF);
  return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

uint8_t linie(Linie art) {
  switch (art) {
    case Linie::duenn: return LXW_BORDER_THIN;
    case Linie::mittel: return LXW_BORDER_MEDIUM;
    case Linie::dick: return LXW_BORDER_THICK;
    case Linie::keine: break;
  }
  return LXW_BORDER_NONE;
}

// The text without what XML 1.0 cannot carry, cut to what a cell holds.
QString zelltext(const QString& text) {
  QString ergebnis;
  ergebnis.reserve(text.size());
  qsizetype zeichen = 0;
  // The limit counts code points that were kept: dropped characters use up nothing, and a
  // surrogate pair counts once although it takes two QChars.
  for (qsizetype i = 0; i < text.size() && zeichen < ZELLE_MAX; ++i) {
    const QChar z = text.at(i);
    if (z.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ergebnis += z;
      ergebnis += text.at(++i);
      ++zeichen;
      continue;
    }
    // Half a pair has no valid UTF-8 form, and the text goes to the library as UTF-8.
    if (z.isSurrogate()) continue;
    const char16_t c = z.unicode();
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) continue;
    ergebnis += z;
    ++zeichen;
  }
  return ergebnis;
}

// Makes a name acceptable in its characters, not in its length; blatt() cuts it afterwards. "a/b"
// becomes "a_b".
QString blattname_bereinigt(const QString& name) {
  QString ergebnis;
  for (const QChar z : zelltext(name)) {
    // zelltext lets tab, line feed and carriage return through for cells; in a sheet name they
    // become underscores as well.
    if (u"[]:*?/\\"_s.contains(z) || z.unicode() < 0x20)
      ergebnis += u'_';
    else
      ergebnis += z;
  }
  while (ergebnis.startsWith(u'\'')) ergebnis.remove(0, 1);
  while (ergebnis.endsWith(u'\'')) ergebnis.chop(1);
  // Tested after the apostrophes are gone, because a name made of nothing else is empty just now.
  if (ergebnis.isEmpty()) ergebnis = u"Blatt"_s;
  return ergebnis;
}

// The first `anzahl` code points.
QString anfang(const QString& text, qsizetype anzahl) {
  // Steps over a surrogate pair as one unit so that the cut cannot split it: two code points of a
  // letter, an emoji and a letter give i = 3. A shorter text comes back whole.
  qsizetype i = 0;
  for (qsizetype n = 0; i < text.size() && n < anzahl; ++n) i += text.at(i).isHighSurrogate() ? 2 : 1;
  return text.left(i);
}

qsizetype code_punkte(const QString& text) { return text.toUcs4().size(); }

}  // namespace

// The key under which _format caches a style. A new field of Format has to be added here too, or
// two formats differing in that field alone would share the style built first. An unset colour
// gives the empty text and so differs from black, which gives "0". The free text of the number
// format stands last, behind the separated numeric fields.
QString Format::schluessel() const {
  auto farbtext = [](const std::optional<Farbe>& wert) {
    return wert ? QString::number(*wert, 16) : QString();
  };
  return QStringList{QString::number(fett), QString::number(kursiv), QString::number(unterstrichen),
                     schriftgroesse ? QString::number(*schriftgroesse) : QString(), farbtext(schriftfarbe),
                     farbtext(fuellung), QString::number(int(waagrecht)), QString::number(int(senkrecht)),
                     QString::number(umbruch), QString::number(int(rahmen_oben)),
                     QString::number(int(rahmen_unten)), QString::number(int(rahmen_links)),
                     QString::number(int(rahmen_rechts)), farbtext(rahmenfarbe), zahlformat}
      .join(u'\x1f');
}

struct Mappe::Innen {
  // Declared first and therefore destroyed last, after the other members.
  QTemporaryDir ordner;
  // The library is given a pointer into this string as its temporary directory, so the string must
  // stay unchanged for as long as the workbook is open.
  std::string ordnerpfad;
  QString datei;
  // Null when the workbook could not be created. It is not cleared on closing, so `geschlossen`
  // tells whether it still points to something.
  lxw_workbook* mappe = nullptr;
  // The formats belong to the workbook and are freed with it; the map holds borrowed pointers.
  std::map<QString, lxw_format*> formate;
  // Held by pointer so that a reference returned by blatt() stays valid when the vector grows.
  std::vector<std::unique_ptr<Blatt>> blaetter;
  std::set<QString> namen;  // case-folded, as the workbook compares sheet names
  bool geschlossen = false;
  // Filled once, after a successful close and read; later calls of bytes are answered from here.
  std::optional<QByteArray> ergebnis;
  QString fehler;
};

// A failure is kept in `fehler` and leaves `mappe` null instead of throwing; bytes reports it
// later.
Mappe::Mappe() : _innen(std::make_unique<Innen>()) {
  Innen& i = *_innen;
  if (!i.ordner.isValid()) {
    i.fehler = i.ordner.errorString();
    return;
  }
  i.ordnerpfad = QFile::encodeName(i.ordner.path()).toStdString();
  i.datei = i.ordner.filePath(u"mappe.xlsx"_s);
  lxw_workbook_options optionen{};
  // Puts the library's own temporary files into the same private folder, so they disappear with
  // it.
  optionen.tmpdir = i.ordnerpfad.data();
  i.mappe = workbook_new_opt(QFile::encodeName(i.datei).constData(), &optionen);
  if (!i.mappe) i.fehler = u"Die Arbeitsmappe ließ sich nicht anlegen."_s;
}

Mappe::~Mappe() {
  // An unsaved workbook is still closed, which frees it; the file goes with the folder.
  if (_innen->mappe && !_innen->geschlossen) workbook_close(_innen->mappe);
}

// A refused call ends in the log and does not touch `fehler`, so bytes can still succeed after it.
void Mappe::_problem(const QString& text) { qWarning().noquote() << "xlsx:" << text; }

// Looks the format up by its key and builds it on first use. Cells with equal formats share the
// returned object, so it must not be altered afterwards. Null means no format of its own to the
// library.
void* Mappe::_format(const Format* format) {
  if (!format || !_innen->mappe) return nullptr;
  const QString schluessel = format->schluessel();
  auto gefunden = _innen->formate.find(schluessel);
  if (gefunden != _innen->formate.end()) return gefunden->second;
  lxw_format* f = workbook_add_format(_innen->mappe);
  if (!f) return nullptr;
  if (format->fett) format_set_bold(f);
  if (format->kursiv) format_set_italic(f);
  if (format->unterstrichen) format_set_underline(f, LXW_UNDERLINE_SINGLE);
  if (format->schriftgroesse) format_set_font_size(f, *format->schriftgroesse);
  if (format->schriftfarbe) format_set_font_color(f, farbe(*format->schriftfarbe));
  if (format->fuellung) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, farbe(*format->fuellung));
  }
  switch (format->waagrecht) {
    case Waagrecht::links: format_set_align(f, LXW_ALIGN_LEFT); break;
    case Waagrecht::mitte: format_set_align(f, LXW_ALIGN_CENTER); break;
    case Waagrecht::rechts: format_set_align(f, LXW_ALIGN_RIGHT); break;
    case Waagrecht::keine: break;
  }
  // Both alignments go through the same library function, which keeps horizontal and vertical
  // values apart, so this call does not undo the one above.
  switch (format->senkrecht) {
    case Senkrecht::oben: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
    case Senkrecht::mitte: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
    case Senkrecht::unten: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
    case Senkrecht::keine: break;
  }
  if (format->umbruch) format_set_text_wrap(f);
  if (!format->zahlformat.isEmpty()) format_set_num_format(f, format->zahlformat.toUtf8().constData());
  if (format->rahmen_oben != Linie::keine) format_set_top(f, linie(format->rahmen_oben));
  if (format->rahmen_unten != Linie::keine) format_set_bottom(f, linie(format->rahmen_unten));
  if (format->rahmen_links != Linie::keine) format_set_left(f, linie(format->rahmen_links));
  if (format->rahmen_rechts != Linie::keine) format_set_right(f, linie(format->rahmen_rechts));
  // Colours the four sides at once; a side without a line style stays without a line.
  if (format->rahmenfarbe) format_set_border_color(f, farbe(*format->rahmenfarbe));
  _innen->formate.emplace(schluessel, f);
  return f;
}

// Returns a usable object in each case: without a worksheet behind it, the Blatt ignores its
// calls. The reference is valid as long as the Mappe lives.
Blatt& Mappe::blatt(const QString& name) {
  Innen& i = *_innen;
  lxw_worksheet* blatt = nullptr;
  if (i.mappe && !i.geschlossen) {
    const QString grund = anfang(blattname_bereinigt(name), BLATTNAME_MAX);
    QString wahl = grund;
    // Compares case-folded, so "umsatz" after "Umsatz" is a duplicate and becomes "umsatz (2)".
    for (int n = 2; i.namen.count(wahl.toCaseFolded()); ++n) {
      const QString zusatz = u" ("_s + QString::number(n) + u')';
      // Cuts the base name, not the previous attempt, so suffixes do not pile up. " (2)" takes 4
      // of the 31 code points and leaves 27 for the name; " (10)" leaves 26.
      wahl = anfang(grund, BLATTNAME_MAX - code_punkte(zusatz)) + zusatz;
    }
    blatt = workbook_add_worksheet(i.mappe, wahl.toUtf8().constData());
    if (blatt)
      i.namen.insert(wahl.toCaseFolded());
    else
      _problem(u"sheet not added: "_s + wahl);
  }
  // The constructor is private to Blatt and its friend Mappe, so std::make_unique could not call
  // it.
  i.blaetter.push_back(std::unique_ptr<Blatt>(new Blatt(*this, blatt)));
  return *i.blaetter.back();
}

std::optional<QByteArray> Mappe::bytes(QString* fehler) {
  Innen& i = *_innen;
  if (!i.geschlossen && i.mappe) {
    // Set before the outcome is known, because workbook_close frees the workbook even when it
    // fails; the destructor must not close it a second time.
    i.geschlossen = true;
    const lxw_error ergebnis = workbook_close(i.mappe);
    if (ergebnis != LXW_NO_ERROR) {
      // The library names no cause; a private folder on a full disk is the usual one.
      i.fehler = dateischreiber::platz_erschoepft(i.ordner.path()) ? dateischreiber::voll_text()
                                                                   : QString::fromUtf8(lxw_strerror(ergebnis));
    } else {
      // The library writes the file during the close, so there is nothing to read earlier.
      QFile datei(i.datei);
      if (datei.open(QIODevice::ReadOnly))
        i.ergebnis = datei.readAll();
      else
        i.fehler = datei.errorString();
    }
  }
  // Also covers a workbook that was never created: the constructor's message is still in `fehler`.
  // On success the caller's text stays untouched.
  if (!i.ergebnis && fehler) *fehler = i.fehler;
  return i.ergebnis;
}

// Works from the bytes kept by bytes(), so the same workbook can be saved to several targets.
QString Mappe::speichern(const QString& ziel) {
  QString fehler;
  const std::optional<QByteArray> inhalt = bytes(&fehler);
  if (!inhalt) return fehler;
  const dateischreiber::Ergebnis ergebnis = dateischreiber::schreiben(ziel, *inhalt);
  return ergebnis ? QString() : ergebnis.grund;
}

// The header keeps the worksheet as void* and so needs no library header; the cast back happens
// here.
#define LU_BLATT static_cast<lxw_worksheet*>(_blatt)

void Blatt::text(int zeile, int spalte, const QString& text, const Format* format) {
  if (!_blatt) return;
  const lxw_error e = worksheet_write_string(LU_BLATT, zeile, spalte, zelltext(text).toUtf8().constData(),
                                             static_cast<lxw_format*>(_mappe._format(format)));
  if (e != LXW_NO_ERROR) _mappe._problem(QString::fromUtf8(lxw_strerror(e)));
}

void Blatt::zahl(int zeile, int spalte, double wert, const Format* format) {
  if (!_blatt) return;
  lxw_format* f = static_cast<lxw_format*>(_mappe._format(format));
  // Infinity and not-a-number have no form in a workbook: the cell stays empty.
  const lxw_error e = std::isfinite(wert) ? worksheet_write_number(LU_BLATT, zeile, spalte, wert, f)
                                          : worksheet_write_blank(LU_BLATT, zeile, spalte, f);
  if (e != LXW_NO_ERROR) _mappe._problem(QString::fromUtf8(lxw_strerror(e)));
}

// Writes a cell that carries nothing but its format, hence the reference: the library ignores a
// blank cell without one.
void Blatt::leer(int zeile, int spalte, const Format& format) {
  if (!_blatt) return;
  worksheet_write_blank(LU_BLATT, zeile, spalte, static_cast<lxw_format*>(_mappe._format(&format)));
}

void Blatt::link(int zeile, int spalte, const QString& adresse, const QString& text, const Format* format) {
  if (!_blatt) return;
  const QString anzeige = text.isEmpty() ? adresse : text;
  if (netz::ist_webadresse(adresse)) {
    const lxw_error e = worksheet_write_url_opt(LU_BLATT, zeile, spalte, adresse.toUtf8().constData(),
                                                static_cast<lxw_format*>(_mappe._format(format)),
                                                zelltext(anzeige).toUtf8().constData(), nullptr);
    // A refused hyperlink is not logged here, since the text below still fills the cell and
    // reports its own failure.
    if (e == LXW_NO_ERROR) return;
  }
  // Too long, too many or no web address: the text alone.
  Blatt::text(zeile, spalte, anzeige, format);
}

void Blatt::spaltenbreite(int erste, int letzte, double breite, const Format* format) {
  if (!_blatt) return;
  worksheet_set_column(LU_BLATT, erste, letzte, breite, static_cast<lxw_format*>(_mappe._format(format)));
}

void Blatt::zeilenhoehe(int zeile, double hoehe, const Format* format) {
  if (!_blatt) return;
  worksheet_set_row(LU_BLATT, zeile, hoehe, static_cast<lxw_format*>(_mappe._format(format)));
}

// A 0 leaves that direction free: (1, 0) holds the top row and no column.
void Blatt::fixieren(int zeile, int spalte) {
  if (_blatt) worksheet_freeze_panes(LU_BLATT, zeile, spalte);
}

// Both corners belong to the range: 0, 0, 10, 3 covers A1 to D11.
void Blatt::autofilter(int erste_zeile, int erste_spalte, int letzte_zeile, int letzte_spalte) {
  if (!_blatt) return;
  const lxw_error e = worksheet_autofilter(LU_BLATT, erste_zeile, erste_spalte, letzte_zeile, letzte_spalte);
  if (e != LXW_NO_ERROR) _mappe._problem(QString::fromUtf8(lxw_strerror(e)));
}

void Blatt::gitternetz_ausblenden() {
  if (_blatt) worksheet_gridlines(LU_BLATT, LXW_HIDE_ALL_GRIDLINES);
}

void Blatt::auswahlliste(int erste_zeile, int erste_spalte, int letzte_zeile, int letzte_spalte,
                         const QStringList& werte) {
  if (!_blatt || werte.isEmpty()) return;
  std::vector<std::string> texte;
  // The strings have to be complete before pointers into them are taken, because a growing vector
  // moves them.
  for (const QString& wert : werte) texte.push_back(zelltext(wert).toUtf8().toStdString());
  std::vector<char*> liste;
  for (std::string& text : texte) liste.push_back(text.data());
  // The library finds the end of the list by this null.
  liste.push_back(nullptr);
  lxw_data_validation pruefung{};
  pruefung.validate = LXW_VALIDATION_TYPE_LIST;
  pruefung.value_list = liste.data();
  const lxw_error e =
      worksheet_data_validation_range(LU_BLATT, erste_zeile, erste_spalte, letzte_zeile, letzte_spalte, &pruefung);
  // The library also refuses a list that is too long in total, 255 characters with its commas; the
  // cells then accept any input.
  if (e != LXW_NO_ERROR) _mappe._problem(QString::fromUtf8(lxw_strerror(e)));
}

// Both bounds are allowed values. They travel as double, which is exact for whole numbers up to
// 2^53.
void Blatt::ganzzahlbereich(int erste_zeile, int erste_spalte, int letzte_zeile, int letzte_spalte,
                            long long minimum, long long maximum) {
  if (!_blatt) return;
  lxw_data_validation pruefung{};
  pruefung.validate = LXW_VALIDATION_TYPE_INTEGER;
  pruefung.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
  pruefung.minimum_number = static_cast<double>(minimum);
  pruefung.maximum_number = static_cast<double>(maximum);
  const lxw_error e =
      worksheet_data_validation_range(LU_BLATT, erste_zeile, erste_spalte, letzte_zeile, letzte_spalte, &pruefung);
  if (e != LXW_NO_ERROR) _mappe._problem(QString::fromUtf8(lxw_strerror(e)));
}

void Blatt::dezimalbereich(int erste_zeile, int erste_spalte, int letzte_zeile, int letzte_spalte, double minimum,
                           double maximum) {
  if (!_blatt) return;
  // Zeroed fields mean the library's defaults for whatever is not set here.
  lxw_data_validation pruefung{};
  pruefung.validate = LXW_VALIDATION_TYPE_DECIMAL;
  pruefung.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
  pruefung.minimum_number = minimum;
  pruefung.maximum_number = maximum;
  const lxw_error e =
      worksheet_data_validation_range(LU_BLATT, erste_zeile, erste_spalte, letzte_zeile, letzte_spalte, &pruefung);
  if (e != LXW_NO_ERROR) _mappe._problem(QString::fromUtf8(lxw_strerror(e)));
}

#undef LU_BLATT

}  // namespace xlsx
