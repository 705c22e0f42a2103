#include "texte.h"

#include <QtTest>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

class TestTexte : public QObject {
  Q_OBJECT

 private slots:
  void falten_data();
  void falten();
  void klein_faltet_nicht();
  void trimmen_data();
  void trimmen();
  void laenge_data();
  void laenge();
  void anfang_data();
  void anfang();
  void muster_unicode_klassen_data();
  void muster_unicode_klassen();
  void muster_gross_klein();
  void utf8_grenze();
};

void TestTexte::falten_data() {
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("b");
  QTest::newRow("strasse") << u8("Straße") << u8("STRASSE");
  QTest::newRow("grosses eszett") << u8("STRAẞE") << u8("strasse");
  QTest::newRow("eszett allein") << u8("ß") << u8("SS");
  QTest::newRow("umlaute") << u8("ÄÖÜ") << u8("äöü");
  QTest::newRow("griechisches schluss-sigma") << u8("ΟΔΟΣ") << u8("οδος");
}

void TestTexte::falten() {
  QFETCH(QString, a);
  QFETCH(QString, b);
  QCOMPARE(texte::falten(a), texte::falten(b));
}

void TestTexte::klein_faltet_nicht() {
  // Lower-casing keeps ß and does not equate it with "ss"; folding does.
  QCOMPARE(texte::klein(u8("STRAẞE Äpfel")), u8("straße äpfel"));
  QCOMPARE(texte::falten(u8("Straße")), u8("strasse"));
  QVERIFY(texte::klein(u8("Straße")) != texte::klein(u8("STRASSE")));
}

void TestTexte::trimmen_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("getrimmt");
  QTest::newRow("ascii blanks") << u8(" \t\n\r\v\fabc \t\n\r\v\f") << u8("abc");
  QTest::newRow("no-break space") << u8("\u00a0abc\u00a0") << u8("abc");
  QTest::newRow("schmales und breites leerzeichen") << u8("\u202f\u3000abc\u2003\u2028") << u8("abc");
  QTest::newRow("informationstrenner") << u8("\x1c\x1d abc\x1e\x1f") << u8("abc");
  QTest::newRow("innen bleibt") << u8(" a \u00a0 b ") << u8("a \u00a0 b");
  QTest::newRow("nur blanks") << u8("\u00a0 \x1f\t") << QString();
  QTest::newRow("leer") << QString() << QString();
  // Not blank: zero-width space, byte order mark, other control characters.
  QTest::newRow("unsichtbar aber kein blank") << u8("\u200babc\ufeff") << u8("\u200babc\ufeff");
  QTest::newRow("steuerzeichen kein blank") << u8("\x01" "abc\x1b") << u8("\x01" "abc\x1b");
  QTest::newRow("emoji am rand") << u8(" 😀 ") << u8("😀");
}

void TestTexte::trimmen() {
  QFETCH(QString, text);
  QFETCH(QString, getrimmt);
  QCOMPARE(texte::trimmen(text), getrimmt);
  QCOMPARE(texte::ist_leer(text), getrimmt.isEmpty());
}

void TestTexte::laenge_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<qsizetype>("laenge");
  QTest::newRow("leer") << QString() << qsizetype(0);
  QTest::newRow("umlaute") << u8("äöü") << qsizetype(3);
  QTest::newRow("emoji zaehlt einmal") << u8("a😀b") << qsizetype(3);
  QTest::newRow("zwei emoji") << u8("😀😀") << qsizetype(2);
  QTest::newRow("kombinierendes zeichen zaehlt extra") << u8("e\u0301") << qsizetype(2);
  QTest::newRow("einzelnes surrogat") << (u8("a") + QChar(0xD83D)) << qsizetype(2);
  QTest::newRow("surrogate vertauscht") << (QString(QChar(0xDE00)) + QChar(0xD83D)) << qsizetype(2);
}

void TestTexte::laenge() {
  QFETCH(QString, text);
  QFETCH(qsizetype, laenge);
  QCOMPARE(texte::laenge(text), laenge);
}

void TestTexte::anfang_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<qsizetype>("anzahl");
  QTest::addColumn<QString>("anfang");
  QTest::newRow("vor emoji") << u8("a😀b") << qsizetype(1) << u8("a");
  QTest::newRow("emoji ganz") << u8("a😀b") << qsizetype(2) << u8("a😀");
  QTest::newRow("nur emoji") << u8("😀😀😀") << qsizetype(2) << u8("😀😀");
  QTest::newRow("laenger als text") << u8("ab😀") << qsizetype(10) << u8("ab😀");
  QTest::newRow("null") << u8("abc") << qsizetype(0) << QString();
  QTest::newRow("negativ") << u8("abc") << qsizetype(-3) << QString();
  QTest::newRow("einzelnes surrogat am ende") << (u8("a") + QChar(0xD83D)) << qsizetype(2) << (u8("a") + QChar(0xD83D));
}

void TestTexte::anfang() {
  QFETCH(QString, text);
  QFETCH(qsizetype, anzahl);
  QFETCH(QString, anfang);
  QCOMPARE(texte::anfang(text, anzahl), anfang);
}

void TestTexte::muster_unicode_klassen_data() {
  QTest::addColumn<QString>("ausdruck");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("treffer");
  QTest::newRow("\\d ascii") << u8("^\\d+$") << u8("123") << true;
  QTest::newRow("\\d arabisch-indisch") << u8("^\\d+$") << u8("\u0661\u0662\u0663") << true;
  QTest::newRow("\\d kein buchstabe") << u8("^\\d+$") << u8("12a") << false;
  QTest::newRow("\\w umlaute") << u8("^\\w+$") << u8("Müßiggänger") << true;
  QTest::newRow("\\w kein bindestrich") << u8("^\\w+$") << u8("Jahres-Abo") << false;
  QTest::newRow("\\b an umlaut") << u8("\\bÄpfel\\b") << u8("grüne Äpfel.") << true;
  QTest::newRow("\\b mitten im wort") << u8("\\bpfel") << u8("Äpfel") << false;
  QTest::newRow("\\s no-break space") << u8("^a\\sb$") << u8("a\u00a0b") << true;
}

void TestTexte::muster_unicode_klassen() {
  QFETCH(QString, ausdruck);
  QFETCH(QString, text);
  QFETCH(bool, treffer);
  const QRegularExpression ausdruck_ = texte::muster(ausdruck);
  QVERIFY2(ausdruck_.isValid(), qPrintable(ausdruck_.errorString()));
  QCOMPARE(ausdruck_.match(text).hasMatch(), treffer);
}

void TestTexte::muster_gross_klein() {
  QVERIFY(texte::muster(u8("^äpfel über öl$"), true).match(u8("ÄPFEL ÜBER ÖL")).hasMatch());
  QVERIFY(!texte::muster(u8("^äpfel$")).match(u8("ÄPFEL")).hasMatch());
  QVERIFY(texte::muster(u8("^\\w+$"), true).match(u8("ÉCOLE")).hasMatch());
}

void TestTexte::utf8_grenze() {
  const QString text = u8("Käse 😀");
  const std::string bytes = texte::nach_utf8(text);
  QCOMPARE(bytes, std::string("K\xc3\xa4se \xf0\x9f\x98\x80"));
  QCOMPARE(texte::aus_utf8(bytes), text);
  // Broken bytes are replaced, never dropped silently with what follows.
  QCOMPARE(texte::aus_utf8(std::string("a\xff" "b")), u8("a\ufffdb"));
}

QTEST_GUILESS_MAIN(TestTexte)
#include "test_texte.moc"
