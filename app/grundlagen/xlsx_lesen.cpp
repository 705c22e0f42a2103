/*
 * Reads the active sheet of an XLSX workbook into rows of typed cells. aktives_blatt_lesen loads a
 * file and passes its bytes to aktives_blatt, which runs mappe_lesen and turns a Lesefehler into a
 * message for the caller. mappe_lesen finds the workbook part through the package relationships,
 * then loads shared strings and date styles before the sheet, because cells refer to both by
 * index. The parts come through one Archiv, whose running total bounds what is unpacked
 * altogether, while further limits cap entries, rows and cells. Damaged structure ends the reading
 * as a whole; no partial sheet is returned.
 */
#include "xlsx_lesen.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>

#include "dateilesen.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace xlsx {

namespace {

// Thrown inside the reader with the message for the user; caught at the door.
struct Lesefehler {
  QString meldung;
};

const QString BESCHAEDIGT = u"Die Arbeitsmappe ist beschädigt oder keine Excel-Datei (.xlsx)."_s;
const QString ZU_WENIG_SPEICHER = u"Für diese Arbeitsmappe reicht der Arbeitsspeicher nicht."_s;

// Releases the archive without writing anything back.
struct ArchivSchliesser {
  void operator()(zip_t* archiv) const { zip_discard(archiv); }
};

// An opened ZIP archive over bytes it does not copy: the QByteArray given to the constructor has
// to outlive this object.
class Archiv {
 public:
  Archiv(const QByteArray& bytes, const Lesegrenzen& grenzen) : _grenzen(grenzen) {
    zip_error_t fehler;
    zip_error_init(&fehler);
    // The 0 leaves the buffer with the caller, so the library does not free it.
    zip_source_t* quelle = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &fehler);
    if (!quelle) throw Lesefehler{BESCHAEDIGT};
    _archiv.reset(zip_open_from_source(quelle, ZIP_RDONLY, &fehler));
    zip_error_fini(&fehler);
    if (!_archiv) {
      // A successful open takes the source over; after a failed one it still belongs to this code
      // and has to be freed here.
      zip_source_free(quelle);
      throw Lesefehler{u"Die Datei ist keine Excel-Arbeitsmappe (.xlsx)."_s};
    }
    // Checked before a part is read. If this throws, the member _archiv is already built and
    // closes the archive.
    if (zip_get_num_entries(_archiv.get(), 0) > _grenzen.eintraege)
      throw Lesefehler{u"Die Arbeitsmappe enthält zu viele Teile."_s};
  }

  bool hat(const QString& name) const { return index(name) >= 0; }

  // One part, read in pieces so that a size the archive claims is never trusted.
  QByteArray lesen(const QString& name) {
    const zip_int64_t nummer = index(name);
    if (nummer < 0) throw Lesefehler{BESCHAEDIGT};
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> datei(zip_fopen_index(_archiv.get(), zip_uint64_t(nummer), 0),
                                                             zip_fclose);
    if (!datei) throw Lesefehler{BESCHAEDIGT};
    QByteArray inhalt;
    char puffer[65536];
    for (;;) {
      const zip_int64_t gelesen = zip_fread(datei.get(), puffer, sizeof puffer);
      if (gelesen < 0) throw Lesefehler{BESCHAEDIGT};
      if (gelesen == 0) break;
      // Counts across calls for the life of the archive, so many parts of modest size still reach
      // the total limit, and a part read twice counts twice.
      _gesamt += gelesen;
      // Compared before appending, so `inhalt` never grows past the limit; at most one buffer is
      // unpacked beyond it.
      if (inhalt.size() + gelesen > _grenzen.eintrag || _gesamt > _grenzen.gesamt)
        throw Lesefehler{u"Die Arbeitsmappe ist entpackt zu groß und wird nicht gelesen."_s};
      inhalt.append(puffer, qsizetype(gelesen));
    }
    return inhalt;
  }

 private:
  // Gives a negative number for a missing part. Upper and lower case are not told apart, so a name
  // written differently in the relationships is still found.
  zip_int64_t index(const QString& name) const {
    return zip_name_locate(_archiv.get(), name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
  }

  std::unique_ptr<zip_t, ArchivSchliesser> _archiv;
  Lesegrenzen _grenzen;
  qint64 _gesamt = 0;
};

// Every read of a part goes through here: a document type declaration ends it at once, before
// anything could be expanded.
void pruefen(QXmlStreamReader& xml) {
  // Predefined entities, such as the one for an ampersand, arrive as ordinary characters and are
  // not affected.
  if (xml.tokenType() == QXmlStreamReader::DTD || xml.tokenType() == QXmlStreamReader::EntityReference)
    throw Lesefehler{u"Die Arbeitsmappe enthält eine Dokumenttyp-Deklaration und wird aus Sicherheitsgründen nicht "
                     u"gelesen."_s};
}

// Moves to the next token and returns false at the end of the document. The declaration check
// comes before the error check so that its own message wins. A part that breaks off in the middle
// is an XML error, so it throws instead of looking like a normal end.
bool weiter(QXmlStreamReader& xml) {
  if (xml.atEnd()) return false;
  xml.readNext();
  pruefen(xml);
  if (xml.hasError()) throw Lesefehler{BESCHAEDIGT};
  return !xml.atEnd();
}

// A missing attribute gives the empty text, which toInt turns into 0; several callers rely on that
// as their default.
QString attribut(const QXmlStreamReader& xml, const QString& name) { return xml.attributes().value(name).toString(); }

// The relationship id of an element (r:id, whatever the prefix).
QString beziehung(const QXmlStreamReader& xml) {
  // The namespace tells the relationship id from a plain id attribute, which has none.
  for (const QXmlStreamAttribute& a : xml.attributes())
    if (a.name() == u"id"_s && !a.namespaceUri().isEmpty()) return a.value().toString();
  return {};
}

// A relationship target as an archive name: relative to the part's folder or absolute in the
// package; a target leaving the package is refused.
QString ziel_aufloesen(const QString& ordner, const QString& ziel) {
  // With the folder "xl", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
  // "/xl/styles.xml" becomes "xl/styles.xml" and "../docProps/app.xml" becomes "docProps/app.xml".
  QStringList teile;
  if (!ziel.startsWith(u'/')) teile = ordner.split(u'/', Qt::SkipEmptyParts);
  for (const QString& teil : ziel.split(u'/', Qt::SkipEmptyParts)) {
    if (teil == u"."_s) continue;
    if (teil == u".."_s) {
      if (teile.isEmpty()) throw Lesefehler{BESCHAEDIGT};
      teile.removeLast();
      continue;
    }
    teile << teil;
  }
  return teile.join(u'/');
}

struct Beziehung {
  QString typ;
  QString ziel;
};

// id → relationship of a part's .rels file (none when the file is missing).
std::map<QString, Beziehung> beziehungen(Archiv& archiv, const QString& teil) {
  const qsizetype schnitt = teil.lastIndexOf(u'/');
  const QString ordner = schnitt < 0 ? QString() : teil.left(schnitt);
  // "xl/workbook.xml" leads to "xl/_rels/workbook.xml.rels"; the empty part name leads to
  // "_rels/.rels", the relationships of the package itself.
  const QString datei = (ordner.isEmpty() ? QString() : ordner + u'/') + u"_rels/"_s +
                        teil.mid(schnitt + 1) + u".rels"_s;
  std::map<QString, Beziehung> ergebnis;
  if (!archiv.hat(datei)) return ergebnis;
  QXmlStreamReader xml(archiv.lesen(datei));
  while (weiter(xml)) {
    if (!xml.isStartElement() || xml.name() != u"Relationship"_s) continue;
    // An external target is an address outside the archive and must not be resolved as a part
    // name.
    if (attribut(xml, u"TargetMode"_s).compare(u"External"_s, Qt::CaseInsensitive) == 0) continue;
    ergebnis[attribut(xml, u"Id"_s)] = {attribut(xml, u"Type"_s), ziel_aufloesen(ordner, attribut(xml, u"Target"_s))};
  }
  return ergebnis;
}

// Compares the end of the type, because the strict and the transitional form of the format use
// different prefixes. With several matches the first in the order of ids wins; with none,
// `standard` is returned.
QString ziel_der_art(const std::map<QString, Beziehung>& liste, QStringView endung, const QString& standard) {
  for (const auto& [id, b] : liste)
    if (b.typ.endsWith(endung)) return b.ziel;
  return standard;
}

// "_x000D_" and the like stand for characters a cell's XML cannot hold as they are.
QString maskierung_aufloesen(QString text) {
  if (!text.contains(u"_x"_s)) return text;
  static const QRegularExpression muster(u"_x([0-9A-Fa-f]{4})_"_s);
  QString ergebnis;
  qsizetype stand = 0;
  // Matches are taken from the left and do not overlap, which makes an escaped underscore work:
  // "_x005F_x000D_" gives "_" for its first seven characters, the rest "x000D_" no longer matches,
  // and the result is the literal text "_x000D_".
  for (auto treffer = muster.globalMatch(text); treffer.hasNext();) {
    const auto t = treffer.next();
    ergebnis += QStringView(text).mid(stand, t.capturedStart() - stand);
    ergebnis += QChar(char16_t(t.captured(1).toUShort(nullptr, 16)));
    stand = t.capturedEnd();
  }
  ergebnis += QStringView(text).mid(stand);
  return ergebnis;
}

// The text of a string item (<si> or <is>): plain <t> or the runs' <t>, phonetic runs left out.
QString zeichenfolge(QXmlStreamReader& xml) {
  // The reader has to stand on the opening tag. Its name is kept because the same code serves both
  // elements, and on return the reader stands on the matching closing tag.
  const QString ende = xml.name().toString();
  QString text;
  int phonetisch = 0;
  while (weiter(xml)) {
    if (xml.isStartElement()) {
      if (xml.name() == u"rPh"_s) ++phonetisch;
      else if (xml.name() == u"t"_s && phonetisch == 0) {
        QString stueck;
        // One text can arrive as several character tokens, so the pieces are joined up to the
        // closing tag.
        while (weiter(xml) && !xml.isEndElement()) {
          pruefen(xml);
          if (xml.isCharacters()) stueck += xml.text();
        }
        text += stueck;
      }
    } else if (xml.isEndElement()) {
      if (xml.name() == u"rPh"_s) --phonetisch;
      else if (xml.name() == ende) break;
    }
  }
  return maskierung_aufloesen(text);
}

// The position in the result is the index that cells use, so an empty item is stored too. A
// missing part gives an empty list, which is valid as long as no cell refers to it.
std::vector<QString> gemeinsame_texte(Archiv& archiv, const QString& teil, const Lesegrenzen& grenzen) {
  std::vector<QString> texte;
  if (teil.isEmpty() || !archiv.hat(teil)) return texte;
  QXmlStreamReader xml(archiv.lesen(teil));
  while (weiter(xml)) {
    if (!xml.isStartElement() || xml.name() != u"si"_s) continue;
    // The limit for cells also bounds this table, which is filled before the first cell is
    // counted.
    if (qint64(texte.size()) >= grenzen.zellen) throw Lesefehler{u"Die Arbeitsmappe enthält zu viele Zellen."_s};
    texte.push_back(zeichenfolge(xml));
  }
  return texte;
}

// Per cell style (index of cellXfs): whether its number format is a date.
std::vector<bool> datumsstile(Archiv& archiv, const QString& teil) {
  std::vector<bool> stile;
  if (teil.isEmpty() || !archiv.hat(teil)) return stile;
  QXmlStreamReader xml(archiv.lesen(teil));
  std::map<int, QString> codes;
  // The xf element also occurs in cellStyleXfs. Counting those as well would shift the indexes
  // that cells refer to.
  bool in_xfs = false;
  while (weiter(xml)) {
    if (xml.isStartElement()) {
      // The number formats stand before cellXfs in the part, so `codes` is filled by the time a
      // style looks its code up.
      if (xml.name() == u"numFmt"_s) codes[attribut(xml, u"numFmtId"_s).toInt()] = attribut(xml, u"formatCode"_s);
      else if (xml.name() == u"cellXfs"_s) in_xfs = true;
      else if (in_xfs && xml.name() == u"xf"_s) {
        const int id = attribut(xml, u"numFmtId"_s).toInt();
        stile.push_back(datumsformat(id, codes.count(id) ? codes.at(id) : QString()));
      }
    } else if (xml.isEndElement() && xml.name() == u"cellXfs"_s) {
      in_xfs = false;
    }
  }
  return stile;
}

// "BC12" → column 1-based 55 and row 12; 0 for a part that is missing.
std::pair<int, int> bezug(QStringView r) {
  // Letters count in base 26 without a zero: B is 2, then C gives 2 * 26 + 3 = 55.
  int spalte = 0, zeile = 0;
  qsizetype i = 0;
  for (; i < r.size() && r[i].isLetter(); ++i) {
    const char16_t c = r[i].toUpper().unicode();
    // The test for 16384 comes before the multiplication and keeps a long run of letters from
    // overflowing. The result can still lie above 16384, so the caller checks it again. The row
    // below is guarded in the same way.
    if (c < u'A' || c > u'Z' || spalte > 16384) return {0, 0};
    spalte = spalte * 26 + (c - u'A' + 1);
  }
  for (; i < r.size(); ++i) {
    if (!r[i].isDigit() || zeile > 1048576) return {spalte, 0};
    zeile = zeile * 10 + r[i].digitValue();
  }
  return {spalte, zeile};
}

// Collects the value up to the closing tag of the cell and interprets it afterwards by the type
// attribute. The reader enters on the opening tag and leaves on the closing one, which blatt_lesen
// needs to find the next cell.
Zellwert zelle_lesen(QXmlStreamReader& xml, const std::vector<QString>& texte, const std::vector<bool>& stile,
                     bool ab_1904) {
  const QString typ = attribut(xml, u"t"_s);
  // A cell without a style attribute gets 0, the first style of the list.
  const int stil = attribut(xml, u"s"_s).toInt();
  QString wert;
  bool hat_wert = false;
  std::optional<QString> inline_text;
  while (weiter(xml)) {
    if (xml.isStartElement()) {
      if (xml.name() == u"v"_s) {
        wert = xml.readElementText();  // plain character data only; entities cannot occur
        hat_wert = true;
      } else if (xml.name() == u"is"_s) {
        inline_text = zeichenfolge(xml);
      }
    } else if (xml.isEndElement() && xml.name() == u"c"_s) {
      break;
    }
  }
  Zellwert zelle;
  if (typ == u"inlineStr"_s) return inline_text ? Zellwert::als_text(*inline_text) : zelle;
  // A cell that exists for its format alone has no value and counts as empty.
  if (!hat_wert) return zelle;
  if (typ == u"s"_s) {
    bool gut = false;
    const qulonglong index = wert.trimmed().toULongLong(&gut);
    // Also catches a workbook whose string table is missing: the list is empty, so no index fits.
    if (!gut || index >= texte.size()) throw Lesefehler{BESCHAEDIGT};
    return Zellwert::als_text(texte[index]);
  }
  // The text result of a formula stands in the cell itself, not in the shared table.
  if (typ == u"str"_s) return Zellwert::als_text(maskierung_aufloesen(wert));
  if (typ == u"b"_s) {
    zelle.art = Zellwert::Art::wahrheit;
    zelle.zahl = wert.trimmed() == u"1"_s || wert.trimmed().compare(u"true"_s, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return zelle;
  }
  if (typ == u"e"_s) {
    zelle.art = Zellwert::Art::fehler;
    zelle.text = wert.trimmed();
    return zelle;
  }
  if (typ == u"d"_s) {
    QDateTime datum = QDateTime::fromString(wert.trimmed(), Qt::ISODateWithMs);
    if (!datum.isValid()) datum = QDateTime(QDate::fromString(wert.trimmed(), Qt::ISODate), QTime(0, 0));
    // An unreadable date is kept as text so that the content is not lost.
    if (!datum.isValid()) return Zellwert::als_text(wert.trimmed());
    zelle.art = Zellwert::Art::datum;
    // Rebuilt from date and time alone, which drops a UTC mark or offset: 10:00 written with a Z
    // stays 10:00.
    zelle.datum = QDateTime(datum.date(), datum.time());
    return zelle;
  }
  bool gut = false;
  const double zahl = wert.trimmed().toDouble(&gut);
  if (!gut || !std::isfinite(zahl)) return Zellwert::als_text(wert.trimmed());
  // A style index outside the list is ignored, and the number stays a number.
  if (stil >= 0 && std::size_t(stil) < stile.size() && stile[stil]) {
    const QDateTime datum = datum_aus_seriell(zahl, ab_1904);
    // A number no date can be made of, such as -5 in a date format, falls through and is returned
    // as a number.
    if (datum.isValid()) {
      zelle.art = Zellwert::Art::datum;
      zelle.datum = datum;
      return zelle;
    }
  }
  return Zellwert::als_zahl(zahl);
}

// Returns the rows that hold at least one value, each with its sheet number, so gaps show as jumps
// in `nummer`.
std::vector<Blattzeile> blatt_lesen(Archiv& archiv, const QString& teil, const std::vector<QString>& texte,
                                    const std::vector<bool>& stile, bool ab_1904, const Lesegrenzen& grenzen) {
  std::vector<Blattzeile> zeilen;
  QXmlStreamReader xml(archiv.lesen(teil));
  int zeile = 0;   // 1-based row being read
  int spalte = 0;  // 1-based column of the last cell
  qint64 zellen = 0;
  while (weiter(xml)) {
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"row"_s) {
      const QString r = attribut(xml, u"r"_s);
      // The row number is optional in the file; without it the row follows the previous one.
      const int nummer = r.isEmpty() ? zeile + 1 : r.toInt();
      // Rows have to ascend. An unreadable number becomes 0 in toInt and is refused here as well.
      if (nummer <= zeile || nummer > 1048576) throw Lesefehler{BESCHAEDIGT};
      zeile = nummer;
      spalte = 0;
    } else if (xml.name() == u"c"_s) {
      if (zeile == 0) throw Lesefehler{BESCHAEDIGT};
      // Counts empty cells too, so a sheet of formatted but empty cells also reaches the limit.
      if (++zellen > grenzen.zellen) throw Lesefehler{u"Die Arbeitsmappe enthält zu viele Zellen."_s};
      const QString r = attribut(xml, u"r"_s);
      int nummer = spalte + 1;
      if (!r.isEmpty()) {
        const auto [s, z] = bezug(r);
        // A reference without a row number is accepted; one that names a different row is not.
        if (s == 0 || s > 16384 || (z != 0 && z != zeile)) throw Lesefehler{BESCHAEDIGT};
        nummer = s;
      }
      // Cells have to run from left to right, which Zellenzeile::setzen requires. This also stops
      // a cell without a reference after the last column.
      if (nummer <= spalte || nummer > 16384) throw Lesefehler{BESCHAEDIGT};
      spalte = nummer;
      Zellwert wert = zelle_lesen(xml, texte, stile, ab_1904);
      // Left after `spalte` has moved on, so a following cell without a reference is still placed
      // correctly.
      if (wert.leer()) continue;
      // The row is created by its first cell with a value, so the row limit counts rows with
      // content.
      if (zeilen.empty() || zeilen.back().nummer != zeile) {
        if (qint64(zeilen.size()) >= grenzen.zeilen)
          throw Lesefehler{
              u"Die Arbeitsmappe hat zu viele Zeilen (höchstens %1)."_s.arg(zahltext::tausender(grenzen.zeilen))};
        zeilen.push_back({zeile, {}});
      }
      // File columns count from 1, Zellenzeile from 0: column C is 3 here and is stored as 2.
      zeilen.back().zellen.setzen(std::size_t(spalte) - 1, std::move(wert));
    }
  }
  return zeilen;
}

Blattinhalt mappe_lesen(const QByteArray& bytes, const Lesegrenzen& grenzen) {
  Archiv archiv(bytes, grenzen);
  // The empty part name asks for the relationships of the package, which name the workbook part.
  const QString mappe = ziel_der_art(beziehungen(archiv, {}), u"/officeDocument", u"xl/workbook.xml"_s);
  if (!archiv.hat(mappe)) throw Lesefehler{u"Die Datei ist keine Excel-Arbeitsmappe (.xlsx)."_s};

  struct Blatteintrag {
    QString name, id;
  };
  std::vector<Blatteintrag> blaetter;
  int aktiv = -1;
  bool ab_1904 = false;
  {
    QXmlStreamReader xml(archiv.lesen(mappe));
    while (weiter(xml)) {
      if (!xml.isStartElement()) continue;
      if (xml.name() == u"workbookPr"_s) {
        const QString wert = attribut(xml, u"date1904"_s);
        ab_1904 = wert == u"1"_s || wert.compare(u"true"_s, Qt::CaseInsensitive) == 0;
      } else if (xml.name() == u"workbookView"_s && aktiv < 0) {
        aktiv = attribut(xml, u"activeTab"_s).toInt();
      } else if (xml.name() == u"sheet"_s) {
        blaetter.push_back({attribut(xml, u"name"_s), beziehung(xml)});
      }
    }
  }
  if (blaetter.empty()) throw Lesefehler{u"Die Arbeitsmappe enthält kein Tabellenblatt."_s};
  // An index such as 5 in a workbook of three sheets falls back to the first sheet.
  if (aktiv < 0 || std::size_t(aktiv) >= blaetter.size()) aktiv = 0;

  const std::map<QString, Beziehung> teile = beziehungen(archiv, mappe);
  const auto gefunden = teile.find(blaetter[std::size_t(aktiv)].id);
  if (gefunden == teile.end() || !archiv.hat(gefunden->second.ziel)) throw Lesefehler{BESCHAEDIGT};
  // "xl/workbook.xml" gives "xl". Without a slash lastIndexOf returns -1, and the maximum with 0
  // makes the folder empty instead of passing a negative length.
  const QString ordner = mappe.left(std::max<qsizetype>(0, mappe.lastIndexOf(u'/')));
  const QString praefix = ordner.isEmpty() ? QString() : ordner + u'/';
  const std::vector<QString> texte =
      gemeinsame_texte(archiv, ziel_der_art(teile, u"/sharedStrings", praefix + u"sharedStrings.xml"_s), grenzen);
  const std::vector<bool> stile = datumsstile(archiv, ziel_der_art(teile, u"/styles", praefix + u"styles.xml"_s));

  Blattinhalt inhalt;
  inhalt.name = blaetter[std::size_t(aktiv)].name;
  inhalt.zeilen = blatt_lesen(archiv, gefunden->second.ziel, texte, stile, ab_1904, grenzen);
  return inhalt;
}

}  // namespace

// Binary search, which relies on setzen having stored the cells in ascending order. A column
// without a value, even one beyond the width, gives a reference to one shared empty cell.
const Zellwert& Zellenzeile::operator[](std::size_t spalte) const {
  static const Zellwert leer;
  const auto treffer = std::lower_bound(_zellen.begin(), _zellen.end(), spalte,
                                        [](const Belegt& zelle, std::size_t s) { return zelle.first < s; });
  return treffer != _zellen.end() && treffer->first == spalte ? treffer->second : leer;
}

void Zellenzeile::setzen(std::size_t spalte, Zellwert wert) {
  // An order violation is an error of the calling code, so it is a std::logic_error, which
  // aktives_blatt does not catch. blatt_lesen rules it out beforehand.
  if (spalte < _breite) throw std::logic_error("Zellenzeile::setzen: Spalten nur von links nach rechts");
  _breite = spalte + 1;
  // The width also counts an empty cell, though it is not stored: setting column 2 first makes the
  // width 3.
  if (!wert.leer()) _zellen.emplace_back(spalte, std::move(wert));
}

// Whole days are the integer part, the time of day is the fraction: 45292.5 in the 1900 system is
// 1 January 2024, 12:00. A value outside the range gives an invalid QDateTime, which callers have
// to test.
QDateTime datum_aus_seriell(double seriell, bool ab_1904) {
  if (!std::isfinite(seriell) || seriell < 0 || seriell > 2958465.0) return {};  // up to 9999-12-31
  const qint64 tage = qint64(std::floor(seriell));
  qint64 ms = std::llround((seriell - double(tage)) * 86400000.0);
  qint64 tag = tage;
  // A fraction just below 1 can round up to a full day, which is no valid time; it becomes
  // midnight of the next day.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++tag;
  }
  QDate datum;
  // Day 0 is 1 January 1904 here. In the 1900 system day 59 is 28 February 1900, day 60 gives the
  // same date and day 61 is 1 March.
  if (ab_1904) datum = QDate(1904, 1, 1).addDays(tag);
  // The 1900 system counts a 29 February 1900 that never was: from day 61 on one day less.
  else if (tag < 61) datum = QDate(1899, 12, 31).addDays(tag == 60 ? 59 : tag);
  else datum = QDate(1899, 12, 30).addDays(tag);
  return QDateTime(datum, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool datumsformat(int format_id, const QString& formatcode) {
  if ((format_id >= 14 && format_id <= 22) || (format_id >= 27 && format_id <= 36) ||
      (format_id >= 45 && format_id <= 47) || (format_id >= 50 && format_id <= 58))
    return true;
  // Numbers below 164 are built in, and those for dates were handled above; without a code of its
  // own such a format is no date.
  if (format_id < 164 && formatcode.isEmpty()) return false;
  // Only the first section counts; quoted text, escaped characters and bracketed colours or
  // locales say nothing, while [h], [mm] and [ss] are elapsed times.
  QString code;
  bool in_quotes = false;
  for (qsizetype i = 0; i < formatcode.size(); ++i) {
    const QChar c = formatcode[i];
    if (in_quotes) {
      if (c == u'"') in_quotes = false;
      continue;
    }
    if (c == u'"') in_quotes = true;
    else if (c == u';') break;
    else if (c == u'\\' || c == u'_' || c == u'*') ++i;
    else if (c == u'[') {
      const qsizetype ende = formatcode.indexOf(u']', i);
      if (ende < 0) break;
      const QString innen = formatcode.mid(i + 1, ende - i - 1).toLower();
      static const QRegularExpression zeit(u"^(h+|m+|s+)$"_s);
      if (zeit.match(innen).hasMatch()) return true;
      i = ende;
    } else {
      code += c.toLower();
    }
  }
  // "dd.mm.yyyy" counts as a date. For [Red]0.00 and for 0 "Stunden" the remaining code holds none
  // of these letters, nor does "General".
  for (const QChar c : code)
    if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's') return true;
  return false;
}

// The message is set on failure and left alone on success. Exceptions other than the two caught
// here pass through to the caller.
std::optional<Blattinhalt> aktives_blatt(const QByteArray& mappe, QString* fehler, const Lesegrenzen& grenzen) {
  try {
    return mappe_lesen(mappe, grenzen);
  } catch (const Lesefehler& f) {
    if (fehler) *fehler = f.meldung;
  } catch (const std::bad_alloc&) {
    // What was built is released on the way here, so the message can still be shown.
    if (fehler) *fehler = ZU_WENIG_SPEICHER;
  }
  return std::nullopt;
}

std::optional<Blattinhalt> aktives_blatt_lesen(const QString& pfad, QString* fehler, const Lesegrenzen& grenzen) {
  // This limit concerns the packed file; the limits for unpacked content apply later, in Archiv.
  const dateilesen::Inhalt inhalt = dateilesen::lesen(pfad, grenzen.datei);
  if (!inhalt) {
    if (fehler) {
      using Grund = dateilesen::Inhalt::Grund;
      *fehler = inhalt.grund == Grund::zu_gross ? u"Die Arbeitsmappe ist zu groß und wird nicht gelesen."_s
                : inhalt.grund == Grund::speicher ? ZU_WENIG_SPEICHER
                                                  : inhalt.fehler;
    }
    return std::nullopt;
  }
  // `inhalt` stays alive during the call, as Archiv needs because it reads from these bytes
  // without a copy.
  return aktives_blatt(inhalt.bytes, fehler, grenzen);
}

}  // namespace xlsx
