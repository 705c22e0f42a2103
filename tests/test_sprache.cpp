/*
 * Checks the language module: choosing a language, translating texts, loading Qt's own translation
 * and the completeness of the shipped English catalogue. Most tests work in a private resource
 * folder that is set up before and cleared after each test row, because the chosen language, the
 * catalogue and the resource base are state shared by the whole process. A small C++ tokenizer
 * pulls the literal texts of t() out of the program's sources, so the last tests can compare them
 * with the catalogue and check the form of address. The program also starts itself as a child
 * process to see how the system language follows from the environment.
 */
#include "ressourcen.h"
#include "sprache.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <cstdio>
#include <set>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Child mode: the process reports what it makes of its own environment.
constexpr const char* AUSKUNFT = "LU_SPRACHE_AUSKUNFT";

// True only if the file opened and all bytes were written. Empty content also succeeds and leaves
// an empty file, which some rows need as a case apart from a missing one.
bool datei_schreiben(const QString& pfad, const QByteArray& inhalt) {
  QDir().mkpath(QFileInfo(pfad).absolutePath());
  QFile datei(pfad);
  return datei.open(QIODevice::WriteOnly) && datei.write(inhalt) == inhalt.size();
}

// ---- The texts the code passes to t(), read from the sources as text ----

// Appends the value of one code point as UTF-8.
void utf8_anhaengen(QByteArray& ziel, char32_t wert) {
  const char32_t einzeln[] = {wert};
  ziel += QString::fromUcs4(einzeln, 1).toUtf8();
}

// Decodes the body of a C++ string literal. In a narrow literal \x and octal escapes are bytes
// (the literal is read as UTF-8); in a u"" literal (QStringLiteral, ""_s) they are code units.
QString literal_lesen(QStringView koerper, bool breit) {
  QByteArray bytes;
  const QByteArray roh = koerper.toUtf8();
  for (qsizetype i = 0; i < roh.size(); ++i) {
    const char c = roh[i];
    // A backslash at the very end has nothing to escape and is copied as it stands.
    if (c != '\\' || i + 1 >= roh.size()) {
      bytes += c;
      continue;
    }
    const char e = roh[++i];
    // Reads up to hoechstens digits after position i and leaves i on the last digit used, so the
    // loop's own ++i moves on to the next character. It stops at the first character that is no
    // digit in this base.
    auto zahl = [&](int basis, int hoechstens) {
      char32_t wert = 0;
      int gelesen = 0;
      while (gelesen < hoechstens && i + 1 < roh.size()) {
        bool ok = false;
        const int ziffer = QByteArray(1, roh[i + 1]).toInt(&ok, basis);
        if (!ok) break;
        wert = wert * basis + ziffer;
        ++i;
        ++gelesen;
      }
      return wert;
    };
    switch (e) {
      case 'n': bytes += '\n'; break;
      case 't': bytes += '\t'; break;
      case 'r': bytes += '\r'; break;
      case 'a': bytes += '\a'; break;
      case 'b': bytes += '\b'; break;
      case 'f': bytes += '\f'; break;
      case 'v': bytes += '\v'; break;
      case 'u': utf8_anhaengen(bytes, zahl(16, 4)); break;
      case 'U': utf8_anhaengen(bytes, zahl(16, 8)); break;
      case 'x': {
        const char32_t wert = zahl(16, 8);
        // In a wide literal \x2026 is the one character "…"; in a narrow one \x41 is the single
        // byte "A".
        if (breit) utf8_anhaengen(bytes, wert); else bytes += char(wert);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // zahl starts behind i, but the first octal digit is already e, so the index steps back
          // to have it read again. At most three digits belong to an octal escape.
          --i;
          const char32_t wert = zahl(8, 3);
          if (breit) utf8_anhaengen(bytes, wert); else bytes += char(wert);
        } else {
          bytes += e;  // \" \' \\ \?
        }
    }
  }
  return QString::fromUtf8(bytes);
}

// One token of the source. A Text token keeps its body undecoded, because whether its escapes are
// bytes or code units may depend on the wrapper around it, which only uebersetzte_texte sees.
struct Zeichen {
  enum Art { Name, Text, Sonst } art;
  QString wert;        // name, punctuation, or the literal's body as written
  bool breit = false;  // u"", U"", L"" literal
  bool roh = false;    // raw string: no escapes
};

// A raw string is taken as written. Otherwise the literal counts as wide if either its own prefix
// or the wrapper makes it so.
QString text_von(const Zeichen& z, bool breit) { return z.roh ? z.wert : literal_lesen(z.wert, breit || z.breit); }

// Splits C++ source into names, string literals and punctuation; comments, character
// literals and raw strings are skipped.
std::vector<Zeichen> zerlegen(const QString& quelle) {
  std::vector<Zeichen> zeichen;
  const qsizetype n = quelle.size();
  qsizetype i = 0;
  auto ist_namenszeichen = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
  while (i < n) {
    const QChar c = quelle[i];
    if (c.isSpace()) { ++i; continue; }
    // Comments are recognised only between tokens. A "//" inside a string never gets here, since
    // the string branches consume the whole literal first.
    if (quelle.mid(i, 2) == u"//") { while (i < n && quelle[i] != u'\n') ++i; continue; }
    if (quelle.mid(i, 2) == u"/*") {
      const qsizetype ende = quelle.indexOf(u"*/", i + 2);
      // A block comment without an end takes up the rest of the source.
      i = ende < 0 ? n : ende + 2;
      continue;
    }
    // Names and numbers share this branch. Without the separator rule, the quote in 1'000 would be
    // taken for the start of a character literal.
    if (ist_namenszeichen(c)) {
      qsizetype j = i;
      // Numbers may carry digit separators: 1'000.
      while (j < n && (ist_namenszeichen(quelle[j]) ||
                       (c.isDigit() && quelle[j] == u'\'' && j + 1 < n && ist_namenszeichen(quelle[j + 1]))))
        ++j;
      const QString name = quelle.mid(i, j - i);
      // These names are a prefix only when a quote follows directly; a variable called u stays an
      // ordinary name.
      const bool praefix = name == u"u8" || name == u"u" || name == u"U" || name == u"L" || name == u"R" ||
                           name == u"u8R" || name == u"uR" || name == u"UR" || name == u"LR";
      if (praefix && j < n && (quelle[j] == u'"' || quelle[j] == u'\'')) {
        if (name.endsWith(u'R') && quelle[j] == u'"') {
          // Raw string: R"tag( ... )tag"
          const qsizetype klammer = quelle.indexOf(u'(', j);
          // The end mark repeats the tag: R"q( ends at )q" and not at the first quote, so quotes
          // and brackets inside the body do no harm.
          const QString schluss = u')' + quelle.mid(j + 1, klammer - j - 1) + u'"';
          const qsizetype ende = quelle.indexOf(schluss, klammer);
          // A raw string becomes a Text token marked roh, so its backslashes stay as they are. The
          // prefixes u, U and L make it wide; plain R and u8R do not.
          zeichen.push_back({Zeichen::Text, quelle.mid(klammer + 1, ende - klammer - 1), name != u"R" && name != u"u8R", true});
          i = ende < 0 ? n : ende + schluss.size();
          continue;
        }
        i = j;  // the literal follows with its prefix noted
        // For a prefixed character literal such as u'x' nothing is stored here; i now stands on
        // the quote, and the next round skips it like one without a prefix.
        if (quelle[j] == u'"') {
          // A backslash jumps over the character after it, so an escaped quote does not end the
          // literal.
          qsizetype k = j + 1;
          while (k < n && quelle[k] != u'"') k += quelle[k] == u'\\' ? 2 : 1;
          zeichen.push_back({Zeichen::Text, quelle.mid(j + 1, k - j - 1), name != u"u8"});
          i = k + 1;
          while (i < n && ist_namenszeichen(quelle[i])) ++i;  // user-defined suffix such as _s
        }
        continue;
      }
      zeichen.push_back({Zeichen::Name, name});
      i = j;
      continue;
    }
    // Handles strings and character literals alike, but only strings leave a token. The search
    // also stops at a line break, so a stray quote spoils no more than its own line.
    if (c == u'"' || c == u'\'') {
      qsizetype k = i + 1;
      while (k < n && quelle[k] != c && quelle[k] != u'\n') k += quelle[k] == u'\\' ? 2 : 1;
      if (c == u'"') zeichen.push_back({Zeichen::Text, quelle.mid(i + 1, k - i - 1)});
      i = k + 1;
      while (c == u'"' && i < n && ist_namenszeichen(quelle[i])) ++i;
      continue;
    }
    // Kept as one token, so that uebersetzte_texte can tell a member or namespace access by
    // looking one token back.
    if (quelle.mid(i, 2) == u"::" || quelle.mid(i, 2) == u"->") {
      zeichen.push_back({Zeichen::Sonst, quelle.mid(i, 2)});
      i += 2;
      continue;
    }
    zeichen.push_back({Zeichen::Sonst, QString(c)});
    ++i;
  }
  return zeichen;
}

// The literal texts of every call t("…"), sprache::t("…"), t(QStringLiteral("…")) and
// t(u"…"_s); adjacent literals are joined as the compiler joins them.
QStringList uebersetzte_texte(const QString& quelle) {
  QStringList texte;
  const auto z = zerlegen(quelle);
  // Tests a token by position, kind and, if given, value. A position past the end gives false, so
  // callers may look ahead without checking the length.
  auto ist = [&](size_t k, Zeichen::Art art, const QString& wert = {}) {
    return k < z.size() && z[k].art == art && (wert.isEmpty() || z[k].wert == wert);
  };
  for (size_t k = 0; k < z.size(); ++k) {
    if (!ist(k, Zeichen::Name, u"t"_s) || !ist(k + 1, Zeichen::Sonst, u"("_s)) continue;
    if (k > 0) {
      // Needs two tokens in front, "sprache" and "::", hence the check that k is above 1 before
      // looking back to k - 2.
      const bool mit_namensraum = ist(k - 1, Zeichen::Sonst, u"::"_s) && k > 1 && ist(k - 2, Zeichen::Name, u"sprache"_s);
      // The token in front decides: x.t, p->t and anders::t are other functions, and a name
      // directly before, as in QString t("Erklärung"), makes it a declaration.
      const bool fremd = ist(k - 1, Zeichen::Sonst, u"."_s) || ist(k - 1, Zeichen::Sonst, u"->"_s) ||
                         (ist(k - 1, Zeichen::Sonst, u"::"_s) && !mit_namensraum) || ist(k - 1, Zeichen::Name);
      if (fremd) continue;  // a member, another namespace's t, or a declaration
    }
    size_t m = k + 2;
    // Wrappers that may stand between t( and the literal; the name and its bracket are stepped
    // over together.
    static const QStringList huellen = {u"QStringLiteral"_s, u"QString"_s, u"QLatin1String"_s,
                                        u"QLatin1StringView"_s, u"QStringView"_s};
    // QStringLiteral("…") is a u"" literal; the other wrappers read their text as UTF-8.
    bool breit = false;
    if (m < z.size() && z[m].art == Zeichen::Name && huellen.contains(z[m].wert) && ist(m + 1, Zeichen::Sonst, u"("_s)) {
      breit = z[m].wert == u"QStringLiteral"_s;
      m += 2;
    }
    // An argument that is no literal, as in t(name), has no text that can be read from the source.
    if (!ist(m, Zeichen::Text)) continue;
    QString text;
    while (ist(m, Zeichen::Text)) text += text_von(z[m++], breit);
    texte << text;
  }
  return texte;
}

// Gives the text with quotes and JSON escapes, so a line of the failure message can be pasted into
// the catalogue.
QString json_text(const QString& text) {
  return QString::fromStdString(nlohmann::json(text.toStdString()).dump());
}

}  // namespace

class TestSprache : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void deutsch_umschreiben_data();
  void deutsch_umschreiben();
  void englisch_aus_katalog();
  void feldname_und_datum_data();
  void feldname_und_datum();
  void einstellung_data();
  void einstellung();
  void katalog_unbrauchbar_data();
  void katalog_unbrauchbar();
  void deutsch_liest_keinen_katalog();
  void namen();
  void system_sprache_data();
  void system_sprache();
  void qt_uebersetzung();
  void qt_uebersetzung_fehlt_oder_kaputt_data();
  void qt_uebersetzung_fehlt_oder_kaputt();
  void quelltext_lesen_data();
  void quelltext_lesen();
  void katalog_deckt_alle_texte();
  void anrede_ist_sie();

 private:
  // Made new by init and dropped by cleanup, so no test row sees the files of another.
  std::unique_ptr<QTemporaryDir> _basis;
  // A private base folder holding the given English catalogue.
  void katalog_anlegen(const QByteArray& inhalt);
};

// QtTest calls this before each row. The fresh folder is empty, so a test that writes no catalogue
// has none.
void TestSprache::init() {
  _basis = std::make_unique<QTemporaryDir>();
  QVERIFY(_basis->isValid());
  ressourcen::basis_setzen(_basis->path());
}

void TestSprache::cleanup() {
  // German, and no Qt translation left installed: the private base holds none.
  ressourcen::basis_setzen(_basis->path());
  // A broken translation file from a test must be gone before the reload below, so that this
  // reload finds none.
  QFile::remove(_basis->filePath(u"assets/qtbase_de.qm"_s));
  sprache::waehlen(u"de"_s);
  sprache::qt_uebersetzung_laden(*QCoreApplication::instance());
  // The base is released before the folder is deleted, so it never points to a path that no longer
  // exists.
  ressourcen::basis_setzen({});
  _basis.reset();
}

// Has to run before waehlen, which is what reads the catalogue; a file written later would have no
// effect on the chosen language.
void TestSprache::katalog_anlegen(const QByteArray& inhalt) {
  QVERIFY(datei_schreiben(_basis->filePath(u"app/sprachen/en.json"_s), inhalt));
}

void TestSprache::deutsch_umschreiben_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("erwartet");
  // "Shops" as a whole word becomes "Händler", the plural without an s.
  QTest::newRow("ganzes wort") << u8("Nutzungsbedingungen der Shops beachten") << u8("Nutzungsbedingungen der Händler beachten");
  QTest::newRow("vor bindestrich") << u8("Anmeldungen, Märkte und Shop-Vorlagen") << u8("Anmeldungen, Märkte und Händler-Vorlagen");
  QTest::newRow("wortanfang") << u8("Bilder der Shopseiten mitladen") << u8("Bilder der Händlerseiten mitladen");
  // The preposition changes along with the noun and keeps its capital: "Im Shop" becomes "Beim
  // Händler".
  QTest::newRow("im shop") << u8("Im Shop suchen nach; den echten Test im Shop") << u8("Beim Händler suchen nach; den echten Test beim Händler");
  // "im" stays when the word goes on after "Shop", and the "Im" of "Imbiss" is no word of its own.
  QTest::newRow("im shopfenster") << u8("im Shopfenster, Imbiss Shop") << u8("im Händlerfenster, Imbiss Händler");
  QTest::newRow("allein") << u8("Shop") << u8("Händler");
  QTest::newRow("mehrzahl allein") << u8("Shops") << u8("Händler");
  // A digit behind the word does not block the rewrite, while one in front does, as "3Shop"
  // further down shows.
  QTest::newRow("mehrere") << u8("(Shops, Shop und Shop2)") << u8("(Händler, Händler und Händler2)");
  QTest::newRow("nach bindestrich") << u8("Nicht-Shops") << u8("Nicht-Händler");
  // The no-break space separates words like an ordinary one.
  QTest::newRow("nach geschuetztem leerzeichen") << u8("10\u00a0Shops") << u8("10\u00a0Händler");
  // "Shops" followed by a letter is no whole word; the "Shop" at its start still is rewritten.
  QTest::newRow("shops vor buchstabe") << u8("Shopsystem") << u8("Händlersystem");
  // Only the four letters of "Shop" are replaced; the s stays, which gives "Händlers" plus
  // "übersicht".
  QTest::newRow("shops vor umlaut") << u8("Shopsübersicht") << u8("Händlersübersicht");
  QTest::newRow("shops vor ziffer") << u8("Shops2") << u8("Händlers2");
  QTest::newRow("shops vor unterstrich") << u8("Shops_a") << u8("Händlers_a");
  // Only the spelling with one capital S is rewritten; lower case and all capitals stay.
  QTest::newRow("klein") << u8("shop und shops") << u8("shop und shops");
  QTest::newRow("gross") << u8("SHOP und SHOPS") << u8("SHOP und SHOPS");
  // A letter, digit or underscore in front means the word does not begin there. Umlauts count as
  // letters.
  QTest::newRow("im wort") << u8("XShop OnlineShops") << u8("XShop OnlineShops");
  QTest::newRow("nach umlaut") << u8("ÖShop äShops") << u8("ÖShop äShops");
  QTest::newRow("nach ziffer") << u8("3Shop") << u8("3Shop");
  QTest::newRow("nach unterstrich") << u8("_Shops") << u8("_Shops");
  // The genitive singular keeps its ending; the genitive plural and other cases do not take one.
  QTest::newRow("genitiv dieses") << u8("Neue Artikel dieses Shops übernehmen ihn") << u8("Neue Artikel dieses Händlers übernehmen ihn");
  QTest::newRow("genitiv desselben, eines, des") << u8("desselben Shops, eines Shops, des Shops, Jedes Shops")
                                                 << u8("desselben Händlers, eines Händlers, des Händlers, Jedes Händlers");
  // An adjective may stand between the article and the noun, and the ending is still kept.
  QTest::newRow("genitiv mit adjektiv") << u8("des jeweiligen Shops") << u8("des jeweiligen Händlers");
  QTest::newRow("genitiv plural") << u8("der Shops, keines der Shops") << u8("der Händler, keines der Händler");
  // "Indes" ends in "des" but is no article, so the plural form applies.
  QTest::newRow("artikel im wort") << u8("Indes Shops") << u8("Indes Händler");
  QTest::newRow("genitiv vor kompositum") << u8("eines Shopsystems") << u8("eines Händlersystems");
  QTest::newRow("haendler bleibt") << u8("Händler öffnen") << u8("Händler öffnen");
  QTest::newRow("ohne shop") << u8("Speichern …\n„Zeile“") << u8("Speichern …\n„Zeile“");
  QTest::newRow("leer") << QString() << QString();
}

void TestSprache::deutsch_umschreiben() {
  QFETCH(QString, text);
  QFETCH(QString, erwartet);
  // Chosen anew for each row, since the language belongs to the process and not to the test
  // object.
  QCOMPARE(sprache::waehlen(u"de"_s), u"de"_s);
  QCOMPARE(sprache::t(text), erwartet);
}

void TestSprache::englisch_aus_katalog() {
  // Four entries are usable. The other five are empty, only blanks (a no-break space included), a
  // number, null and a list, and loading must leave them out one by one without giving up the
  // rest.
  katalog_anlegen(u8(R"({
    "Speichern": "Save",
    "Zeile\nzwei „Zitat“ …": "Line\ntwo “quote” …",
    "Abstand": "  Gap ",
    "Shop öffnen": "Open shop",
    "Leer": "",
    "Blank": " \t\u00a0",
    "Zahl": 5,
    "Nichts": null,
    "Liste": ["a"]
  })").toUtf8());
  QCOMPARE(sprache::waehlen(u"en"_s), u"en"_s);
  QCOMPARE(sprache::aktuell(), u"en"_s);
  QCOMPARE(sprache::t(u"Speichern"_s), u"Save"_s);
  // The \n in the JSON is decoded to a real line break, so the key matches the text as the program
  // passes it.
  QCOMPARE(sprache::t(u8("Zeile\nzwei „Zitat“ …")), u8("Line\ntwo “quote” …"));
  // Blanks around a translation are part of it and are kept; only a value made up of nothing else
  // is refused.
  QCOMPARE(sprache::t(u"Abstand"_s), u"  Gap "_s);
  // The key is the text before the word rewrite.
  QCOMPARE(sprache::t(u8("Shop öffnen")), u"Open shop"_s);
  // Without a usable entry the German text comes back untouched, not rewritten.
  for (const char* deutsch : {"Leer", "Blank", "Zahl", "Nichts", "Liste", "Shops anzeigen", "Shop"})
    QCOMPARE(sprache::t(u8(deutsch)), u8(deutsch));
  QCOMPARE(sprache::t(QString()), QString());
  // Speichern, the two-line text, Abstand and "Shop öffnen".
  QCOMPARE(sprache::katalog().size(), 4);
}

// Field names and written-out dates follow the language; German shows both as they stand, a
// field name without the word rewrite.
void TestSprache::feldname_und_datum_data() {
  QTest::addColumn<QString>("sprache");
  QTest::addColumn<QString>("art");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("en feld") << u"en"_s << u"feld"_s << u"Preis"_s << u"Price"_s;
  // A field the catalogue does not know, such as one the user named, keeps its own name.
  QTest::newRow("en eigenes feld") << u"en"_s << u"feld"_s << u"Lieferzeit"_s << u"Lieferzeit"_s;
  // Neither the catalogue entry "Shop number" nor the rewrite to "Händler" may touch the field
  // name in German.
  QTest::newRow("de feld ohne umschreibung") << u"de"_s << u"feld"_s << u"Shop-Nummer"_s << u"Shop-Nummer"_s;
  QTest::newRow("en datum") << u"en"_s << u"datum"_s << u8("1. März 2026") << u"1 March 2026"_s;
  // Outer blanks are dropped, and the blank after the day's dot may be missing.
  QTest::newRow("en datum mit blanks") << u"en"_s << u"datum"_s << u" 31.Dezember 2025 "_s << u"31 December 2025"_s;
  // Shaped like a date but no day of the calendar, so the text comes back unchanged, as does one
  // with more text behind the date.
  QTest::newRow("en kein tag") << u"en"_s << u"datum"_s << u"30. Februar 2026"_s << u"30. Februar 2026"_s;
  QTest::newRow("en kein datum") << u"en"_s << u"datum"_s << u8("März 2026") << u8("März 2026");
  QTest::newRow("en mit rest") << u"en"_s << u"datum"_s << u8("1. März 2026, 12 Uhr") << u8("1. März 2026, 12 Uhr");
  QTest::newRow("de datum") << u"de"_s << u"datum"_s << u8("1. März 2026") << u8("1. März 2026");
}

void TestSprache::feldname_und_datum() {
  QFETCH(QString, sprache);
  QFETCH(QString, art);
  QFETCH(QString, text);
  QFETCH(QString, erwartet);
  // The same catalogue lies ready for the German rows too, which shows that they do not use it.
  katalog_anlegen(u8(R"({"Preis": "Price", "Shop-Nummer": "Shop number"})").toUtf8());
  QCOMPARE(sprache::waehlen(sprache), sprache);
  QCOMPARE(art == u"feld"_s ? sprache::feldname(text) : sprache::datum(text), erwartet);
}

void TestSprache::einstellung_data() {
  QTest::addColumn<QString>("einstellung");
  QTest::addColumn<QString>("erwartet");  // "system": whatever the system language is
  QTest::newRow("en") << u"en"_s << u"en"_s;
  // Blanks, tabs and line breaks around the code are ignored, and so is its case.
  QTest::newRow("EN mit blanks") << u" EN\t"_s << u"en"_s;
  QTest::newRow("En") << u"En\n"_s << u"en"_s;
  QTest::newRow("de") << u"de"_s << u"de"_s;
  QTest::newRow("DE mit blanks") << u"  DE "_s << u"de"_s;
  QTest::newRow("auto") << u"auto"_s << u"system"_s;
  QTest::newRow("AUTO") << u" AUTO "_s << u"system"_s;
  QTest::newRow("leer") << QString() << u"system"_s;
  // An unknown value is treated like "auto": the system language decides, and no error is raised.
  QTest::newRow("unbekannt") << u"fr"_s << u"system"_s;
  QTest::newRow("name statt code") << u"English"_s << u"system"_s;
}

void TestSprache::einstellung() {
  QFETCH(QString, einstellung);
  QFETCH(QString, erwartet);
  // Worked out at run time, because the system language depends on the machine the test runs on.
  if (erwartet == u"system"_s) erwartet = sprache::system_sprache();
  QCOMPARE(sprache::waehlen(einstellung), erwartet);
  QCOMPARE(sprache::aktuell(), erwartet);
}

void TestSprache::katalog_unbrauchbar_data() {
  QTest::addColumn<QByteArray>("inhalt");  // null: no file at all
  // QByteArray() is null while QByteArray("") is only empty, and isNull in the test tells the
  // missing file from the empty one.
  QTest::newRow("fehlt") << QByteArray();
  QTest::newRow("kein json") << QByteArray("{\"Speichern\": \"Save\",");
  // Valid JSON, but only an object can hold text pairs; a list or a bare string gives an empty
  // catalogue.
  QTest::newRow("liste") << QByteArray("[[\"Speichern\", \"Save\"]]");
  QTest::newRow("text") << QByteArray("\"Speichern\"");
  // E9 opens a three-byte sequence in UTF-8, but a quote follows.
  QTest::newRow("kein utf-8") << QByteArray("{\"Speichern\": \"Sav\xe9\"}");
  QTest::newRow("leer") << QByteArray("");
}

void TestSprache::katalog_unbrauchbar() {
  QFETCH(QByteArray, inhalt);
  if (!inhalt.isNull()) katalog_anlegen(inhalt);
  // English stays chosen even without a catalogue. Texts then appear in German, and without the
  // word rewrite, which belongs to German only.
  QCOMPARE(sprache::waehlen(u"en"_s), u"en"_s);
  QVERIFY(sprache::katalog().isEmpty());
  QCOMPARE(sprache::t(u"Speichern"_s), u"Speichern"_s);
  QCOMPARE(sprache::t(u"Shops"_s), u"Shops"_s);
}

void TestSprache::deutsch_liest_keinen_katalog() {
  katalog_anlegen(R"({"Speichern": "Save", "Shop": "Store"})");
  sprache::waehlen(u"en"_s);
  // Shows that the catalogue was really loaded, so the empty one below comes from the switch to
  // German.
  QCOMPARE(sprache::katalog().size(), 2);
  // Choosing German empties the catalogue and reads none.
  QCOMPARE(sprache::waehlen(u"de"_s), u"de"_s);
  QVERIFY(sprache::katalog().isEmpty());
  QCOMPARE(sprache::t(u"Speichern"_s), u"Speichern"_s);
  QCOMPARE(sprache::t(u"Shop"_s), u8("Händler"));
}

void TestSprache::namen() {
  QCOMPARE(sprache::SPRACHEN().size(), size_t(2));
  QCOMPARE(sprache::SPRACHEN()[0], std::make_pair(u"de"_s, u"Deutsch"_s));
  QCOMPARE(sprache::SPRACHEN()[1], std::make_pair(u"en"_s, u"English"_s));
  QCOMPARE(sprache::name(u"en"_s), u"English"_s);
  // An unknown code serves as its own name.
  QCOMPARE(sprache::name(u"fr"_s), u"fr"_s);
  sprache::waehlen(u"de"_s);
  // Without an argument the name of the chosen language is given, so it has to follow each
  // waehlen.
  QCOMPARE(sprache::name(), u"Deutsch"_s);
  sprache::waehlen(u"en"_s);
  QCOMPARE(sprache::name(), u"English"_s);
}

void TestSprache::system_sprache_data() {
  // Each entry has the form NAME=value and is set in the child process only.
  QTest::addColumn<QStringList>("umgebung");
  QTest::addColumn<QString>("erwartet");
  QTest::newRow("deutsch") << QStringList{u"LANG=de_DE.UTF-8"_s} << u"de"_s;
  QTest::newRow("oesterreich") << QStringList{u"LANG=de_AT"_s} << u"de"_s;
  QTest::newRow("englisch") << QStringList{u"LANG=en_US.UTF-8"_s} << u"en"_s;
  // Any of these languages other than German leads to English.
  QTest::newRow("franzoesisch") << QStringList{u"LANG=fr_FR.UTF-8"_s} << u"en"_s;
  // LC_ALL outranks LANG, whichever of the two names German.
  QTest::newRow("lc_all vor lang") << QStringList{u"LC_ALL=de_CH.UTF-8"_s, u"LANG=en_GB.UTF-8"_s} << u"de"_s;
  QTest::newRow("lc_all englisch") << QStringList{u"LC_ALL=en_GB.UTF-8"_s, u"LANG=de_DE.UTF-8"_s} << u"en"_s;
  // Without a locale Qt reports "C"; then LANG, else LANGUAGE decides.
  QTest::newRow("nur language") << QStringList{u"LANGUAGE=de:en"_s} << u"de"_s;
  QTest::newRow("language gross") << QStringList{u"LANGUAGE=DE"_s} << u"de"_s;
  QTest::newRow("c-locale") << QStringList{u"LANG=C"_s} << u"en"_s;
  QTest::newRow("nichts") << QStringList{} << u"en"_s;
}

void TestSprache::system_sprache() {
  QFETCH(QStringList, umgebung);
  QFETCH(QString, erwartet);
  // Starts from the real environment, because the child may need other variables to run at all,
  // and removes only those that set a locale.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& name : env.keys())
    if (name == u"LANG"_s || name == u"LANGUAGE"_s || name.startsWith(u"LC_"_s)) env.remove(name);
  // The value is all that follows the first "=", so it may contain further ones.
  for (const QString& paar : umgebung) env.insert(paar.section(u'=', 0, 0), paar.section(u'=', 1));
  // Makes main in the child print its report and leave before any test runs. Without it, the child
  // would run the whole test suite and start children of its own.
  env.insert(QString::fromLatin1(AUSKUNFT), u"1"_s);
  QProcess kind;
  kind.setProcessEnvironment(env);
  kind.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(kind.waitForFinished(30000));
  QCOMPARE(kind.exitCode(), 0);
  // system_sprache, then waehlen("auto") and waehlen("xx"), which both follow it; English loads
  // the shipped catalogue staged beside the program.
  const QString katalog = erwartet == u"en"_s ? u"mit"_s : u"ohne"_s;
  // The order must match the printf in main: for German the line reads "de de de ohne", for
  // English "en en en mit".
  QCOMPARE(QString::fromUtf8(kind.readAllStandardOutput()).trimmed(),
           QStringList({erwartet, erwartet, erwartet, katalog}).join(u' '));
}

void TestSprache::qt_uebersetzung() {
  // The build folder holds Qt's German translation beside the program.
  ressourcen::basis_setzen({});
  if (!QFileInfo::exists(ressourcen::pfad("assets", "qtbase_de.qm")))
    QSKIP("Qt's German translation is not staged beside the test (package qt6-translations-l10n).");
  // The language must be chosen first, since loading goes by the current one.
  sprache::waehlen(u"de"_s);
  sprache::qt_uebersetzung_laden(*QCoreApplication::instance());
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen"_s);
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), u"&Ja"_s);
  // Loading for English replaces the German translation.
  sprache::waehlen(u"en"_s);
  sprache::qt_uebersetzung_laden(*QCoreApplication::instance());
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
  // Repeated loading must not pile up translators on the application object.
  QVERIFY(QCoreApplication::instance()->findChildren<QTranslator*>().size() <= 1);
}

void TestSprache::qt_uebersetzung_fehlt_oder_kaputt_data() {
  QTest::addColumn<QByteArray>("inhalt");  // null: no file
  QTest::newRow("fehlt") << QByteArray();
  QTest::newRow("kaputt") << QByteArray("das ist keine Übersetzungsdatei");
  QTest::newRow("leer") << QByteArray("");
}

void TestSprache::qt_uebersetzung_fehlt_oder_kaputt() {
  QFETCH(QByteArray, inhalt);
  // A null value writes no file, so the empty private folder stands for the missing translation.
  if (!inhalt.isNull()) QVERIFY(datei_schreiben(_basis->filePath(u"assets/qtbase_de.qm"_s), inhalt));
  sprache::waehlen(u"de"_s);
  sprache::qt_uebersetzung_laden(*QCoreApplication::instance());
  // Qt gives back the source text when no translator knows it, so the failed load shows as the
  // English word.
  QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
  // A translator that did not load is not left behind on the application object.
  QVERIFY(QCoreApplication::instance()->findChildren<QTranslator*>().isEmpty());
}

void TestSprache::quelltext_lesen_data() {
  QTest::addColumn<QString>("quelle");
  QTest::addColumn<QStringList>("erwartet");
  QTest::newRow("formen") << u8(R"q(a(t("Eins")); b(sprache::t(QStringLiteral("Zwei"))); c(t(u"Drei"_s));)q")
                          << QStringList{u"Eins"_s, u"Zwei"_s, u"Drei"_s};
  // The first literal is narrow, so \x41 is a byte, "A". The second sits in QStringLiteral, so
  // \x2026 is one character, "…".
  QTest::newRow("escapes") << u8(R"q(t("Zeile\neins \"zitiert\" \\ \u00e4\x41"); t(QStringLiteral("\u201eA\u201c\t\x2026"));)q")
                           << QStringList{u8("Zeile\neins \"zitiert\" \\ äA"), u8("„A“\t…")};
  QTest::newRow("utf-8 und aneinander") << u8("t(\"Größe \"\n   \"– Maße …\");")
                                        << QStringList{u8("Größe – Maße …")};
  // None of these is a call of t() with fixed text. In the last one the inner t( lies within a
  // string and so never becomes a token of its own.
  QTest::newRow("nicht gemeint")
      << u8(R"q(// t("Kommentar")
/* t("Block") */ x.t("Glied"); p->t("Zeiger"); anders::t("Fremd"); QString t("Erklärung"); t(name); kurz("t(\"Im Text\")");)q")
      << QStringList{};
  // The "//" of the address must not be taken for a comment, which would swallow the rest of the
  // line along with the second call.
  QTest::newRow("url im text") << u8(R"q(t("Siehe https://beispiel.test/a"); t("Zwei"))q")
                               << QStringList{u"Siehe https://beispiel.test/a"_s, u"Zwei"_s};
}

void TestSprache::quelltext_lesen() {
  QFETCH(QString, quelle);
  QFETCH(QStringList, erwartet);
  QCOMPARE(uebersetzte_texte(quelle), erwartet);
}

void TestSprache::katalog_deckt_alle_texte() {
  // LU_QUELLEN is set when building and names the root of the source tree, so the test reads the
  // sources themselves.
  const QString wurzel = QString::fromUtf8(LU_QUELLEN);
  QFile katalogdatei(wurzel + u"/app/sprachen/en.json"_s);
  QVERIFY2(katalogdatei.open(QIODevice::ReadOnly), "app/sprachen/en.json fehlt");
  // Keys of the top level as the parser meets them: a second entry of one text silently wins
  // over the first, so each text stands once.
  QStringList doppelt;
  // insert reports in second whether the key was new; false marks a repeated one.
  std::set<std::string> gesehen;
  const nlohmann::json::parser_callback_t mitzaehlen = [&](int tiefe, nlohmann::json::parse_event_t art,
                                                           nlohmann::json& wert) {
    // Depth 1 restricts this to keys of the outermost object.
    if (art == nlohmann::json::parse_event_t::key && tiefe == 1 && !gesehen.insert(wert.get<std::string>()).second)
      doppelt << QString::fromStdString(wert.get<std::string>());
    return true;
  };
  // The last argument turns exceptions off. Broken JSON then gives a discarded value, which the
  // is_object check below reports with a clear message.
  const auto json = nlohmann::json::parse(katalogdatei.readAll().toStdString(), mitzaehlen, false);
  QVERIFY2(json.is_object(), "app/sprachen/en.json ist kein JSON-Objekt");
  QVERIFY2(doppelt.isEmpty(), qPrintable(u"Doppelte Einträge in app/sprachen/en.json:\n"_s + doppelt.join(u'\n')));

  // Every entry must survive loading: a blank or non-text value would silently stay German.
  QStringList unbrauchbar;
  QSet<QString> schluessel;
  for (auto eintrag = json.begin(); eintrag != json.end(); ++eintrag) {
    schluessel.insert(QString::fromStdString(eintrag.key()));
    // The type is tested first, because get<std::string> throws on a value that is no string.
    if (!eintrag.value().is_string() || QString::fromStdString(eintrag.value().get<std::string>()).trimmed().isEmpty())
      unbrauchbar << json_text(QString::fromStdString(eintrag.key()));
  }
  QVERIFY2(unbrauchbar.isEmpty(), qPrintable(u"Einträge ohne englischen Text in app/sprachen/en.json:\n"_s +
                                              unbrauchbar.join(u'\n')));

  // main.cpp lies outside app and is therefore added by hand.
  QStringList dateien{wurzel + u"/main.cpp"_s};
  QDirIterator suche(wurzel + u"/app"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
  while (suche.hasNext()) dateien << suche.next();
  // The map keeps the texts sorted, so the list in the message has the same order on each run.
  QMap<QString, QString> fehlend;  // text → first file that uses it
  int gefunden = 0;
  for (const QString& pfad : dateien) {
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly)) continue;
    for (const QString& text : uebersetzte_texte(QString::fromUtf8(datei.readAll()))) {
      // Counts calls, not different texts, so the number may be larger than the number of entries.
      ++gefunden;
      if (!text.isEmpty() && !schluessel.contains(text) && !fehlend.contains(text))
        fehlend.insert(text, QDir(wurzel).relativeFilePath(pfad));
    }
  }
  QStringList zeilen;
  // Each line is a ready catalogue entry with an empty translation, followed by the file to look
  // in; the part in brackets must not go into the JSON.
  for (auto it = fehlend.cbegin(); it != fehlend.cend(); ++it)
    zeilen << u"  %1: \"\",   (%2)"_s.arg(json_text(it.key()), it.value());
  QVERIFY2(fehlend.isEmpty(),
           qPrintable(u"%1 Texte aus t() fehlen in app/sprachen/en.json; englischen Text eintragen:\n"_s.arg(fehlend.size()) +
                      zeilen.join(u'\n')));

  // The shipped catalogue loads completely.
  ressourcen::basis_setzen(wurzel);
  sprache::waehlen(u"en"_s);
  // The loader drops unusable entries silently, so equal counts show that none was lost.
  QCOMPARE(sprache::katalog().size(), schluessel.size());
  qInfo("%d Aufrufe von t() mit festem Text, %d Einträge im Katalog", gefunden, int(schluessel.size()));
}

// The program addresses the user in one form, "Sie": no text of t() and no line of the German
// manual uses the familiar form.
void TestSprache::anrede_ist_sie() {
  // The pronouns are matched with a small or capital first letter, the verb forms in lower case
  // only. The Unicode option makes umlauts count as letters for \b, so that a form is not found in
  // the middle of a word behind an ä or ü.
  static const QRegularExpression du_form(
      u"\\b(?:[Dd]u|[Dd]ich|[Dd]ir|[Dd]ein(?:e[mnrs]?)?|kannst|musst|möchtest|siehst|willst|brauchst|wechselst|"
      u"übernimmst|legst|meldest|richtest|fügst|findest|löst|hast|bist)\\b"_s,
      QRegularExpression::UseUnicodePropertiesOption);
  const QString wurzel = QString::fromUtf8(LU_QUELLEN);
  QStringList funde;
  int gelesen = 0;
  QDirIterator suche(wurzel + u"/app"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
  while (suche.hasNext()) {
    QFile datei(suche.next());
    if (!datei.open(QIODevice::ReadOnly)) continue;
    for (const QString& text : uebersetzte_texte(QString::fromUtf8(datei.readAll()))) {
      ++gelesen;
      // Only the first hit in a text is reported; a second one shows up once the first is
      // corrected.
      if (const auto treffer = du_form.match(text); treffer.hasMatch())
        funde << QDir(wurzel).relativeFilePath(datei.fileName()) + u": „"_s + treffer.captured() + u"“ in "_s + text;
    }
  }
  // Guards against an empty search: if the folder or the tokenizer yielded next to nothing, the
  // test would otherwise pass without having looked at any text.
  QVERIFY(gelesen > 1000);
  QFile handbuch(wurzel + u"/app/handbuch/handbuch_de.md"_s);
  QVERIFY(handbuch.open(QIODevice::ReadOnly));
  // Goes line by line, so the message can quote the line concerned instead of the whole manual.
  for (const QString& zeile : QString::fromUtf8(handbuch.readAll()).split(u'\n'))
    if (const auto treffer = du_form.match(zeile); treffer.hasMatch())
      funde << u"handbuch_de.md: „"_s + treffer.captured() + u"“ in "_s + zeile;
  QVERIFY2(funde.isEmpty(), qPrintable(funde.join(u'\n')));
}

// Written out instead of using a QtTest main macro, because the child mode has to branch off
// before the application object exists.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(AUSKUNFT)) {
    // Asked before waehlen is called, so it gives the plain system language. The two calls after
    // it must come to the same result.
    const QString system = sprache::system_sprache();
    const QString automatisch = sprache::waehlen(u"auto"_s);
    const QString unbekannt = sprache::waehlen(u"xx"_s);
    // Still without an application object: the catalogue is found beside the program.
    const char* katalog = sprache::katalog().isEmpty() ? "ohne" : "mit";
    // Exactly one line of four words with single blanks between them; system_sprache compares it
    // as a whole after trimming.
    std::printf("%s %s %s %s\n", qPrintable(system), qPrintable(automatisch), qPrintable(unbekannt), katalog);
    return 0;
  }
  QCoreApplication anwendung(argc, argv);
  TestSprache test;
  // Tells QtTest where this source file lies, as its own main macros do.
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "test_sprache.moc"
