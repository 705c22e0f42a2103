/*
 * Drives an element picker script in a real, visible web view and checks what comes out of it:
 * selectors, alternatives, label text and the JSON form of a selection. Browser cases inject the
 * picker, arm it where a capture is wanted, send real mouse input and poll until a selection shows
 * up. Two JavaScript worlds share one DOM: the picker's functions live in an isolated world, while
 * the page's own counters are read from world 0. Reloading the page before each case discards the
 * state of both. Clicks take effect asynchronously, so results are awaited with retrying checks.
 */
#include "unterstuetzung/testserver.h"
#include "unterstuetzung/webengine.h"

#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

#include "jsontext.h"
#include "webjs.h"
#include "webjs_picker.h"

using nlohmann::ordered_json;

// One server, profile, page and view serve the whole run, because starting them per case is
// unnecessary: a reload alone gives each case a new document.
class TestWebjsPicker : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  // Qt Test calls this before every data row as well as before every plain case, so rows cannot
  // influence each other through the page.
  void init();
  void cleanupTestCase();

  // Qt Test pairs a case with its table by name, so a rename must change both the slot and its
  // "_data" twin.
  void auswahl_aus_json_data();
  void auswahl_aus_json();
  void filter_data();
  void filter();
  void selektoren_data();
  void selektoren();
  void varianten_unsicher_hinten();
  void keine_breiten_ersatzwege_data();
  void keine_breiten_ersatzwege();
  void label_data();
  void label();

  void ohne_markierung_erreicht_klick_die_seite();
  void scharf_faengt_und_schluckt_klick();
  void foto_klick();
  void zweite_injektion();

 private:
  // The picker's functions and its pending selection can be reached only in this world; the same
  // expression run through seitenwelt would not find them.
  QVariant isoliert(const QString& js) { return skript(*_seite, js, 5000, webjs::welt()); }
  // World 0 is the page's main world, where its own scripts keep their globals. Counters read here
  // show what the page itself noticed.
  QVariant seitenwelt(const QString& js) { return skript(*_seite, js, 5000, 0); }
  void klicken(const QString& selektor);
  QString poll() { return isoliert(webjs::POLL_JS()).toString(); }

  // Declared in order of dependency: members are destroyed in reverse, so view, page, profile and
  // server go in the same order as in cleanupTestCase.
  std::unique_ptr<TestServer> _server;
  std::unique_ptr<QWebEngineProfile> _profil;
  std::unique_ptr<QWebEnginePage> _seite;
  std::unique_ptr<QWebEngineView> _ansicht;
};

void TestWebjsPicker::initTestCase() {
  _server = std::make_unique<TestServer>();
  QVERIFY(_server->datei("/produkt/1", "picker/seite.html", "text/html; charset=utf-8"));
  QVERIFY(_server->datei("/produkt/2", "picker/streichpreis.html", "text/html; charset=utf-8"));
  _profil = std::make_unique<QWebEngineProfile>();  // off the record
  _seite = std::make_unique<QWebEnginePage>(_profil.get());
  _ansicht = std::make_unique<QWebEngineView>();
  _ansicht->setPage(_seite.get());
  _ansicht->resize(800, 600);
  _ansicht->show();
  // The mouse input in klicken needs a window that is really on screen, so an unexposed one ends
  // the run here.
  QVERIFY(QTest::qWaitForWindowExposed(_ansicht.get()));
  // An empty script would run without an error and make later failures hard to read.
  QVERIFY(!webjs::PICKER_JS().isEmpty());
}

void TestWebjsPicker::init() {
  // Every case starts from a fresh document: nothing installed, nothing armed.
  QVERIFY(seite_laden(*_seite, QUrl(_server->adresse("laden.test", "/produkt/1"))));
  // Confirms that the expected document is loaded, not merely that some load finished. If this
  // fails, Qt Test skips the case.
  QCOMPARE(seitenwelt("document.title").toString(), QStringLiteral("Picker-Probe"));
}

void TestWebjsPicker::cleanupTestCase() {
  _ansicht.reset();
  _seite.reset();  // before the profile
  _profil.reset();
  _server.reset();
}

void TestWebjsPicker::klicken(const QString& selektor) {
  // Takes the element's centre in viewport coordinates from the live layout. Nothing scrolls here,
  // so the target must lie within the visible 800 by 600 area. A box with left 10 and width 21
  // gives 20.5, which is rounded to 21 below.
  const QVariantList mitte =
      seitenwelt(QStringLiteral("(function () { var r = document.querySelector(\"%1\").getBoundingClientRect();"
                                " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                     .arg(webjs::js_zeichenkette(selektor)))
          .toList();
  QCOMPARE(mitte.size(), 2);
  // The view forwards input to an inner widget, its focus proxy; mouse events have to be sent to
  // that one to reach the page.
  QWidget* ziel = _ansicht->focusProxy();
  QVERIFY(ziel);
  const QPoint punkt(qRound(mitte[0].toDouble()), qRound(mitte[1].toDouble()));
  // Right after a load the renderer may still drop input: move until the page sees the mouse.
  seitenwelt("window.bewegt = false");
  bool bewegt = false;
  for (int i = 0; i < 100 && !bewegt; ++i) {
    // The x offset alternates between 0 and 1 so that each move differs from the one before; a
    // repeated position might not count as movement. The loop depends on the page setting
    // window.bewegt in its own world, and gives up after 100 rounds of at least 10 ms.
    QTest::mouseMove(ziel, punkt + QPoint(i % 2, 0));
    QTest::qWait(10);
    bewegt = seitenwelt("window.bewegt === true").toBool();
  }
  QVERIFY(bewegt);
  // Returns before the renderer has handled the click, which is why callers wait for its effect
  // with QTRY macros.
  QTest::mouseClick(ziel, Qt::LeftButton, Qt::NoModifier, punkt);
}

void TestWebjsPicker::auswahl_aus_json_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<bool>("da");
  QTest::addColumn<QString>("selektor");
  QTest::addColumn<QStringList>("varianten");
  QTest::addColumn<int>("textlaenge");

  // The text length is counted in QString units: "12,99 €" has 7, although the euro sign takes
  // more than one byte in UTF-8.
  QTest::newRow("vollstaendig") << "{\"selektor\":\"#preis\",\"varianten\":[\"#preis\",\"span.wert\"],\"text\":\"12,99 €\"}"
                                << true << "#preis" << QStringList{"#preis", "span.wert"} << 7;
  // A missing list of alternatives is no error and stays empty; the selector is not copied into
  // it.
  QTest::newRow("ohne_varianten") << "{\"selektor\":\"b\",\"text\":\"x\"}" << true << "b" << QStringList{} << 1;
  // Numbers, null, objects, empty strings and the second "b" are dropped one by one, leaving "b"
  // and "i" in their original order. A bad entry does not reject the selection.
  QTest::newRow("fremde_eintraege_fallen_weg")
      << "{\"selektor\":\"b\",\"varianten\":[1,null,\"b\",\"\",\"b\",{\"a\":1},\"i\"]}" << true << "b"
      << QStringList{"b", "i"} << 0;
  // The limit is 90 characters, not bytes: cut at 90 bytes of UTF-8, this text of two-byte letters
  // would keep only 45.
  QTest::newRow("text_gekappt") << "{\"selektor\":\"b\",\"text\":\"" + QString(120, QChar(0x00e4)) + "\"}" << true
                                << "b" << QStringList{} << 90;
  QTest::newRow("null") << "null" << false << "" << QStringList{} << 0;
  QTest::newRow("leer") << "" << false << "" << QStringList{} << 0;
  QTest::newRow("kaputt") << "{\"selektor\":" << false << "" << QStringList{} << 0;
  QTest::newRow("liste") << "[\"#preis\"]" << false << "" << QStringList{} << 0;
  // A selector of blanks counts as missing, and the usable alternative "b" does not step in for
  // it.
  QTest::newRow("leerer_selektor") << "{\"selektor\":\"  \",\"varianten\":[\"b\"]}" << false << "" << QStringList{} << 0;
  QTest::newRow("selektor_keine_zeichenkette") << "{\"selektor\":5}" << false << "" << QStringList{} << 0;
}

void TestWebjsPicker::auswahl_aus_json() {
  QFETCH(QString, json);
  QFETCH(bool, da);
  QFETCH(QString, selektor);
  QFETCH(QStringList, varianten);
  QFETCH(int, textlaenge);
  const auto auswahl = Elementauswahl::aus_json(json);
  QCOMPARE(auswahl.has_value(), da);
  // The remaining columns are only placeholders in these rows, and an empty optional must not be
  // dereferenced.
  if (!da) return;
  QCOMPARE(auswahl->selektor, selektor);
  QCOMPARE(auswahl->varianten, varianten);
  QCOMPARE(auswahl->text.size(), textlaenge);
}

// The two flags are separate predicates. In this table every value that is mere appearance is also
// unstable, but not the reverse: "is-open" is unstable without being a utility class.
void TestWebjsPicker::filter_data() {
  QTest::addColumn<QString>("wert");
  QTest::addColumn<bool>("aussehen");
  QTest::addColumn<bool>("unstabil");

  // Utility classes: words, prefixes with "-", variants, arbitrary values, a leading digit.
  for (const char* k : {"flex", "mt-6", "text-2xl", "top-[15px]", "lg:block", "hover:underline", "!flex", "!mt-2",
                        "px-4", "p-0", "sr-only", "capitalize", "inline-block", "2xl", "grid-cols-3", "z-10"})
    QTest::newRow(k) << QString(k) << true << true;
  // Case-sensitive words; a prefix needs its "-".
  for (const char* k : {"Flex", "preis", "product-price", "textblock", "price-box", "Mui"})
    QTest::newRow(k) << QString(k) << false << false;
  // Generated or state-bound values.
  for (const char* k : {"product-12345", "is-open", "Has-Error", "js-hook", "activeTab", "Selected", "ng-star",
                        "css-1q2w3e", "sc-bdVaJa", "jsx-99", "emotion_x", "styled-box", "MuiB-root", "openDetails"})
    QTest::newRow(k) << QString(k) << false << true;
  // Needs its own row name, since the loops above use the value itself as the name.
  QTest::newRow("leer") << QString() << true << true;
  // Three digits are still accepted, while the five in "product-12345" above make a value
  // unstable.
  QTest::newRow("drei_ziffern") << "artikel-123" << false << false;
  // Counterpart to "MuiB-root" above: the shared prefix alone must not mark a class as unstable.
  QTest::newRow("mui_wort") << "MuiButton-root" << false << false;
}

void TestWebjsPicker::filter() {
  QFETCH(QString, wert);
  QFETCH(bool, aussehen);
  QFETCH(bool, unstabil);
  isoliert(webjs::PICKER_JS());
  // Turns the value into a quoted JavaScript literal, so brackets, colons and the empty string
  // reach the predicates unchanged.
  const QString w = webjs::literal(ordered_json(wert.toStdString()));
  QCOMPARE(isoliert("window.__wkNurAussehen(" + w + ")").toBool(), aussehen);
  QCOMPARE(isoliert("window.__wkInstabil(" + w + ")").toBool(), unstabil);
}

void TestWebjsPicker::selektoren_data() {
  QTest::addColumn<QString>("element");   // expression for the clicked element
  QTest::addColumn<QString>("erwartet");  // the main selector
  QTest::addColumn<QString>("verboten");  // must appear in no selector (empty: no check)

  QTest::newRow("testattribut") << "document.querySelector('[data-testid=preis]')" << "[data-testid=\"preis\"]" << "";
  QTest::newRow("testattribut_mit_ziffern") << "document.querySelector('.wert')" << "span.wert" << "12345";
  // The result is a bare tag, the one kind of main selector that the last check in selektoren
  // allows to be absent from the alternatives.
  QTest::newRow("id_mit_ziffern") << "document.querySelector('em')" << "em" << "98765";
  // With no usable class on the element, its position must identify it: the second div inside the
  // row, which is itself the fifth div among its siblings.
  QTest::newRow("nur_hilfsklassen") << "document.querySelectorAll('.reihe > div')[1]"
                                    << "div.reihe:nth-of-type(5) > div:nth-of-type(2)" << "mt-6";
  QTest::newRow("anker_mit_weg") << "document.querySelector('.betrag-wert')"
                                 << "#kasse > div:nth-child(2) > span.betrag-wert" << "";
  // Together with the next row this bounds the climb to an id: "#tief" must not be used here,
  // whereas "#nah" still serves as anchor eleven steps above its element.
  QTest::newRow("anker_zu_weit_oben") << "document.querySelector('.ganz-innen')" << "b.ganz-innen" << "#tief";
  QTest::newRow("anker_nah") << "document.querySelector('#nah i')"
                             << "#nah" + QString(" > div:nth-child(1)").repeated(10) + " > i:nth-child(1)" << "";
  // Index 1 picks the second of the matching elements. The class path alone fits both copies, so
  // the outer block needs its position to make the selector unique.
  QTest::newRow("versteckte_kopie") << "document.querySelectorAll('.preis-gross')[1]"
                                    << "div.spalte:nth-of-type(7) > div.preis-block > p.preis-gross" << "mobil";
}

void TestWebjsPicker::selektoren() {
  QFETCH(QString, element);
  QFETCH(QString, erwartet);
  QFETCH(QString, verboten);
  isoliert(webjs::PICKER_JS());
  // The helper n lists the hits of a selector without the picker's own data-wk elements, and
  // returns null if the selector is invalid. The main selector must hit exactly the element. An
  // alternative is wrong if it is invalid, misses the element or has more than 4 hits: two hits
  // including the element pass, five do not.
  const QString pruefung = QStringLiteral(
      "(function () {"
      "  var el = %1;"
      "  function n(q) { try { return Array.prototype.filter.call(document.querySelectorAll(q),"
      "    function (e) { return !e.closest('[data-wk]'); }); } catch (x) { return null; } }"
      "  var s = __wkPfad(el), v = __wkVarianten(el), t = n(s) || [];"
      "  var falsch = v.filter(function (q) { var m = n(q); return !m || m.length > 4 || m.indexOf(el) < 0; });"
      "  return JSON.stringify({ s: s, eindeutig: t.length === 1 && t[0] === el, v: v, falsch: falsch });"
      "})()")
                               .arg(element);
  const auto ergebnis = jsontext::lesen(isoliert(pruefung).toString());
  QVERIFY(ergebnis && ergebnis->is_object());
  const QString selektor = QString::fromStdString((*ergebnis)["s"].get<std::string>());
  QCOMPARE(selektor, erwartet);
  QVERIFY((*ergebnis)["eindeutig"].get<bool>());
  // The offending alternatives are printed, so a failure names the selectors at once.
  QVERIFY2((*ergebnis)["falsch"].empty(), (*ergebnis)["falsch"].dump().c_str());
  const auto& varianten = (*ergebnis)["v"];
  QVERIFY(!varianten.empty());
  QCOMPARE(QString::fromStdString(varianten[0].get<std::string>()).isEmpty(), false);
  bool enthalten = false;
  for (const auto& v : varianten) {
    const QString s = QString::fromStdString(v.get<std::string>());
    enthalten = enthalten || s == selektor;
    // The main selector needs no such check, as it has already been compared with the exact
    // expected text.
    if (!verboten.isEmpty()) QVERIFY2(!s.contains(verboten), qPrintable(s));
    // Applies to each row, whatever its forbidden text: utility classes must not leak into any
    // alternative.
    for (const char* hilfe : {"flex", "mt-6", "text-2xl", "top-", "lg:"}) QVERIFY2(!s.contains(hilfe), qPrintable(s));
  }
  // The main selector stands among the alternatives unless it is a bare tag chain.
  QVERIFY(enthalten || !selektor.contains(QRegularExpression("[#.\\[:]")));
}

void TestWebjsPicker::varianten_unsicher_hinten() {
  // The mobile copy of the block makes the class path hit two elements: kept, but after every
  // selector that hits the element alone.
  isoliert(webjs::PICKER_JS());
  // Yields pairs of selector and hit count in the order the picker returned them, since that order
  // is what is tested.
  const auto v = jsontext::lesen(
      isoliert("JSON.stringify(__wkVarianten(document.querySelectorAll('.preis-gross')[1]).map(function (q) {"
               " return [q, document.querySelectorAll(q).length]; }))")
          .toString());
  QVERIFY(v && v->is_array());
  QVERIFY2(v->size() >= 2, v->dump().c_str());
  bool unsicher_gesehen = false;
  bool p_klasse = false;
  for (const auto& eintrag : *v) {
    const int anzahl = eintrag[1].get<int>();
    // Once an ambiguous selector has been seen, a later unambiguous one fails. Counts of 1, 1, 2
    // pass; 1, 2, 1 fail at the third entry.
    if (anzahl > 1) unsicher_gesehen = true;
    else QVERIFY2(!unsicher_gesehen, v->dump().c_str());
    // The ambiguous class path must be present with exactly two hits; dropping it would satisfy
    // the order check but lose a fallback.
    if (eintrag[0] == "div.spalte > div.preis-block > p.preis-gross") p_klasse = anzahl == 2;
  }
  QVERIFY2(unsicher_gesehen, v->dump().c_str());
  QVERIFY2(p_klasse, v->dump().c_str());
}

void TestWebjsPicker::keine_breiten_ersatzwege_data() {
  QTest::addColumn<QString>("element");
  QTest::addColumn<QString>("selektor");  // the main selector, one of the alternatives
  QTest::newRow("nackte_tagkette") << "#preis" << "#preis";
  QTest::newRow("mehrdeutige_klassen") << "#betrag" << "#betrag";
}

// A price beside its crossed-out old price: an alternative that is a bare tag chain, or that
// also hits the old price, would read it once the marked spot is empty.
void TestWebjsPicker::keine_breiten_ersatzwege() {
  QFETCH(QString, element);
  QFETCH(QString, selektor);
  // Replaces the page loaded by init, so the picker has to be injected after this load, not
  // before.
  QVERIFY(seite_laden(*_seite, QUrl(_server->adresse("laden.test", "/produkt/2"))));
  isoliert(webjs::PICKER_JS());
  // Each entry holds the selector followed by the trimmed text of everything it hits. The element
  // selector is pasted between single quotes, so the table must not use any in it.
  const auto v = jsontext::lesen(
      isoliert(QStringLiteral("JSON.stringify(__wkVarianten(document.querySelector('%1')).map(function (q) {"
                              "  return [q].concat(Array.prototype.map.call(document.querySelectorAll(q),"
                              "    function (e) { return e.textContent.trim(); })); }))")
                   .arg(element))
          .toString());
  QVERIFY(v && v->is_array());
  QStringList gesehen;
  for (const auto& eintrag : *v) {
    const QString s = QString::fromStdString(eintrag[0].get<std::string>());
    gesehen << s;
    // Demands an id, class, attribute or pseudo-class somewhere: "div > span" fails, "span.wert"
    // passes.
    QVERIFY2(s.contains(QRegularExpression("[#.\\[:]")), qPrintable(s));
    // Several hits are tolerated as long as they all read the same; a second hit showing the old
    // price would differ from the first and fail.
    for (std::size_t i = 1; i < eintrag.size(); ++i) QVERIFY2(eintrag[i] == eintrag[1], v->dump().c_str());
  }
  QVERIFY2(gesehen.contains(selektor), qPrintable(gesehen.join(" ‖ ")));
}

void TestWebjsPicker::label_data() {
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("erwartet");

  // Runs of blanks, tabs and line breaks shrink to one space, and the ends are trimmed.
  QTest::newRow("leerraum") << "<p id='z'>  Kaffee\n\n  500 g\t mild </p>" << "Kaffee 500 g mild";
  QTest::newRow("content") << "<meta id='z' content=' 4,99 '>" << "4,99";
  // Only the part after the last slash is kept, without the query string.
  QTest::newRow("bild_mit_abfrage") << "<img id='z' src='/b/gross/tasse-rot.webp?w=900&h=2'>" << "Bild: tasse-rot.webp";
  // An inline data image is treated as a placeholder, so the lazy-loading attribute supplies the
  // name.
  QTest::newRow("bild_data_platzhalter")
      << "<img id='z' src='data:image/gif;base64,R0lGODlhAQABAAAAACw=' data-src='/b/lazy.jpg'>" << "Bild: lazy.jpg";
  QTest::newRow("bild_data_original") << "<img id='z' data-original='https://cdn.test/x/orig.png'>"
                                      << "Bild: orig.png";
  // Nothing follows the last slash, so the whole address is shown in place of an empty file name.
  QTest::newRow("bild_endet_mit_strich") << "<img id='z' src='https://cdn.test/bilder/'>"
                                         << "Bild: https://cdn.test/bilder/";
  // The address must be recognised despite the blanks and quotes inside url().
  QTest::newRow("hintergrund") << "<div id='z' style=\"width:9px;height:9px;background-image:url( '/k/flach.png?x=1' )\"></div>"
                               << "Bild: flach.png";
  QTest::newRow("nichts") << "<div id='z'></div>" << "";
  QTest::newRow("lang") << "<p id='z'>" + QString(100, 'x') + "</p>" << QString(90, 'x');
  // File names have their own limit of 60: the 74 characters here lose ten letters and the
  // extension.
  QTest::newRow("langer_dateiname") << "<img id='z' src='/b/" + QString(70, 'n') + ".jpg'>"
                                    << "Bild: " + QString(60, 'n');
}

void TestWebjsPicker::label() {
  QFETCH(QString, html);
  QFETCH(QString, erwartet);
  isoliert(webjs::PICKER_JS());
  // The snippet is attached to the document so that it can be found by id and takes part in
  // styling, then removed again. The returned label is computed before the removal.
  const QString js = QStringLiteral("(function () { var h = document.createElement('div'); h.innerHTML = %1;"
                                    " document.body.appendChild(h); var t = __wkLabel(document.getElementById('z'));"
                                    " h.remove(); return t; })()")
                         .arg(webjs::literal(ordered_json(html.toStdString())));
  QCOMPARE(isoliert(js).toString(), erwartet);
}

void TestWebjsPicker::ohne_markierung_erreicht_klick_die_seite() {
  // The polling snippet must cope with a page that has no picker yet, and answers with the text
  // "null" just as it does when nothing is selected.
  QCOMPARE(poll(), QStringLiteral("null"));  // not even installed
  isoliert(webjs::PICKER_JS());
  QCOMPARE(poll(), QStringLiteral("null"));
  // Installed disarmed: the overlay exists, the bar stays out of the way.
  QCOMPARE(isoliert("document.querySelectorAll('[data-wk]').length").toInt(), 2);
  QCOMPARE(isoliert("getComputedStyle(document.querySelectorAll('[data-wk]')[1]).display").toString(),
           QStringLiteral("none"));
  klicken("#weiter");
  QTRY_COMPARE(seitenwelt("window.seitenklicks").toInt(), 1);
  // The changed hash shows that the link's default action ran too, not only the page's click
  // handler.
  QCOMPARE(seitenwelt("location.hash").toString(), QStringLiteral("#weg"));
  QCOMPARE(seitenwelt("window.druecke").toInt(), 1);
  QCOMPARE(poll(), QStringLiteral("null"));
}

void TestWebjsPicker::scharf_faengt_und_schluckt_klick() {
  isoliert(webjs::PICKER_JS());
  isoliert(webjs::SCHARF_JS());
  // Arming by itself must not produce a selection, otherwise the wait below would end before the
  // click.
  QCOMPARE(poll(), QStringLiteral("null"));
  klicken("#weiter");
  // Waiting for the selection first gives the zero counts below their meaning: the click has
  // demonstrably been handled by then.
  QTRY_VERIFY(poll() != QStringLiteral("null"));
  // Polls a second time after the wait, so reading must not consume the selection.
  const auto auswahl = Elementauswahl::aus_json(poll());
  QVERIFY(auswahl);
  QCOMPARE(auswahl->selektor, QStringLiteral("#weiter"));
  QCOMPARE(auswahl->text, QStringLiteral("Zum Angebot jetzt"));
  QVERIFY(auswahl->varianten.contains("#weiter"));
  // Neither the link nor the page's handlers (in the page's own world) saw the click.
  QCOMPARE(seitenwelt("location.hash").toString(), QString());
  QCOMPARE(seitenwelt("window.seitenklicks").toInt(), 0);
  QCOMPARE(seitenwelt("window.dokumentklicks === undefined").toBool(), true);
  QCOMPARE(seitenwelt("window.druecke === undefined").toBool(), true);
  QCOMPARE(isoliert("document.querySelectorAll('[data-wk]')[1].textContent").toString(),
           QStringLiteral("Gewaehlt: #weiter"));

  // Disarmed after the capture: the next click is the page's, the selection stays pending.
  klicken("#weiter");
  QTRY_COMPARE(seitenwelt("window.seitenklicks").toInt(), 1);
  QCOMPARE(Elementauswahl::aus_json(poll())->selektor, QStringLiteral("#weiter"));
}

void TestWebjsPicker::foto_klick() {
  isoliert(webjs::PICKER_JS());
  isoliert(webjs::SCHARF_JS());
  klicken("#foto");
  QTRY_VERIFY(poll() != QStringLiteral("null"));
  const auto auswahl = Elementauswahl::aus_json(poll());
  QVERIFY(auswahl);
  // An image has no text of its own, so its file name becomes the label.
  QCOMPARE(auswahl->text, QStringLiteral("Bild: kaffee-500g.jpg"));
  QCOMPARE(auswahl->selektor, QStringLiteral("#foto"));
}

void TestWebjsPicker::zweite_injektion() {
  isoliert(webjs::PICKER_JS());
  isoliert(webjs::PICKER_JS());
  // A second injection must reuse the existing overlay; a duplicate would bring the count to four.
  QCOMPARE(isoliert("document.querySelectorAll('[data-wk]').length").toInt(), 2);
  // Sending the picker again (as the detection does for its builders) does not arm it ...
  klicken("#knopf");
  // Serves as the baseline for the rest of the case: the two clicks that follow are captured, so
  // this counter has to stay at 1.
  QTRY_COMPARE(seitenwelt("window.dokumentklicks").toInt(), 1);
  QCOMPARE(poll(), QStringLiteral("null"));

  // ... nor disarm a marking in progress.
  isoliert(webjs::SCHARF_JS());
  isoliert(webjs::PICKER_JS());
  QCOMPARE(isoliert("document.querySelectorAll('[data-wk]').length").toInt(), 2);
  klicken("#knopf");
  QTRY_VERIFY(poll() != QStringLiteral("null"));
  QCOMPARE(Elementauswahl::aus_json(poll())->selektor, QStringLiteral("#knopf"));
  QCOMPARE(seitenwelt("window.dokumentklicks").toInt(), 1);

  // The re-arm snippet clears the pending selection and catches the next click.
  isoliert(webjs::SCHARF_JS());
  // Without this clearing, the wait below would succeed at once on the old "#knopf" selection.
  QCOMPARE(poll(), QStringLiteral("null"));
  klicken("#weiter");
  QTRY_VERIFY(poll() != QStringLiteral("null"));
  QCOMPARE(Elementauswahl::aus_json(poll())->selektor, QStringLiteral("#weiter"));
  QCOMPARE(seitenwelt("window.dokumentklicks").toInt(), 1);
}

// The .moc include that follows is required because the Q_OBJECT class is defined in a source
// file, so its generated code has to be compiled here.
LU_WEBENGINE_TEST_MAIN(TestWebjsPicker)
#include "test_webjs_picker.moc"
