// The saving side of the article editor: validation, own-number check, saving as a shop
// template.

#include <QLineEdit>
#include <algorithm>
#include <set>

#include "rueckfrage.h"
#include "texte.h"
#include "picker.h"
#include "price_parse.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

// Guards the two ways out of the editor that store something: closing with a saved article, and
// keeping the marked fields as a shop template. Closing runs through a chain of checks that either
// return with the dialog still open or fall through to accept(). The duplicate check in the middle
// may end the dialog itself with another result code, leaving aktualisiere_id or springe_zu behind
// for the caller. Saving a template leaves the dialog open, writes to the database at once and
// reports through _melden. Both paths use the same test for price fields whose marked spot holds
// no number.
void ArtikelDialog::pruefen_und_schliessen() {
  if (texte::ist_leer(feld_nummer->text())) {
    rueckfrage::warnung(this, t(u"Angabe fehlt"_s), t(u"Bitte die eigene Artikelnummer eintragen."_s));
    feld_nummer->setFocus();
    return;
  }
  if (texte::ist_leer(feld_url->text())) {
    rueckfrage::warnung(this, t(u"Angabe fehlt"_s), t(u"Bitte die Adresse der Produktseite eintragen."_s));
    feld_url->setFocus();
    return;
  }
  // Only a web page is a source; an address without a scheme is stored as it was loaded.
  const std::optional<QString> adresse = picker::webadresse(feld_url->text());
  // An empty optional means the text is not accepted as a web address. This is a hard stop, unlike
  // the later questions, which the user may answer with Yes.
  if (!adresse) {
    rueckfrage::warnung(this, t(u"Keine Webadresse"_s),
                        t(u"Als Adresse der Produktseite gehen nur Webadressen mit http:// oder https://."_s));
    feld_url->setFocus();
    return;
  }
  // The field takes over the checked form of the address, because _duplikat_pruefen() reads
  // feld_url again instead of receiving adresse. Comparing with the trimmed text means that
  // surrounding blanks alone do not cause a rewrite.
  if (*adresse != texte::trimmen(feld_url->text())) feld_url->setText(*adresse);

  // An address whose page did not load is no source yet: saving it is the exception.
  const bool nichts_markiert = !db::hat_eingerichtete_nutzfelder(_felder);
  // The lookup uses the checked address, not the raw field text. An empty result means no load
  // failure is known for it, and the question is skipped.
  const std::optional<QString> ladefehler = _ladefehler_fuer(*adresse);
  if (ladefehler) {
    QString text = t(u"Die Seite unter dieser Adresse ließ sich nicht laden:"_s) + u"\n\n"_s + *ladefehler + u"\n\n"_s;
    // Both problems go into one question here, so the branch for unmarked fields further down can
    // stay silent when ladefehler is set.
    if (nichts_markiert) text += t(u"Es ist auch noch kein Feld auf der Seite markiert. "_s);
    text += t(u"Mit dieser Adresse bleibt die Abfrage für diesen Artikel ohne Ergebnis. Trotzdem speichern?"_s);
    const auto antwort = rueckfrage::frage(this, t(u"Seite nicht geladen"_s), text,
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (antwort != QMessageBox::Yes) {
      feld_url->setFocus();
      return;
    }
  }
  // False has two meanings: the user went back to the number field, or done() has already closed
  // the dialog with a different result. In both cases accept() must not follow, as it would
  // replace that result. This has to come after the address was written back and before the
  // questions about fields.
  if (!_duplikat_pruefen()) return;

  if (nichts_markiert) {
    // After a failed load the question above said so already.
    if (!ladefehler) {
      const auto antwort = rueckfrage::frage(
          this, t(u"Nichts markiert"_s),
          t(u"Es ist noch kein Feld auf der Seite markiert. Trotzdem speichern?\n\nDie Abfrage bleibt für diesen Artikel ohne Ergebnis."_s),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
      if (antwort != QMessageBox::Yes) return;
    }
  } else {
    // At least one useful field is set up here, so a gap is a partial setup. The question lists
    // each field with a blank selector by its display name, and its default is Yes, while the
    // other questions in this method default to No.
    QStringList offen;
    for (const Feld& feld : _felder)
      if (texte::ist_leer(feld.selektor)) offen << sprache::feldname(feld.name);
    if (!offen.isEmpty()) {
      const auto antwort = rueckfrage::frage(
          this, t(u"Felder ohne festgelegte Stelle"_s),
          t(u"Für diese Felder ist noch nicht festgelegt, wo ihr Wert steht:\n\n  "_s) + offen.join(u"\n  "_s) +
              t(u"\n\nSie bleiben bei der Abfrage leer. Trotzdem speichern?"_s),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
      if (antwort != QMessageBox::Yes) return;
    }
  }

  // A price field marked on a spot without a number (say "Lieferbar") reads no price in any run.
  const QStringList ohne_zahl = picker::preisstellen_ohne_zahl(_felder);
  // This runs whatever the branches above decided, since a field can have a selector and still
  // point at text without a price.
  if (!ohne_zahl.isEmpty()) {
    const auto antwort = rueckfrage::frage(
        this, t(u"Preis ohne Zahl"_s),
        t(u"An der markierten Stelle dieser Preisfelder steht keine Zahl:\n\n  "_s) + ohne_zahl.join(u"\n  "_s) +
            t(u"\n\nDie Abfrage findet dort keinen Preis und meldet ihn bei jedem Lauf als Fehler. Als Vorlage für "
              u"den Shop wird dieser Aufbau nicht gemerkt. Trotzdem speichern?"_s),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (antwort != QMessageBox::Yes) return;
  }
  accept();
}

// Returns one display line per price field whose last read value holds no number, and an empty
// list if there is nothing to object to. It works on the values already stored in the fields and
// loads no page. Fields without a selector and product image fields are skipped even when flagged
// as a price.
QStringList picker::preisstellen_ohne_zahl(const Feldsatz& felder) {
  QStringList ohne_zahl;
  for (const Feld& feld : felder) {
    if (!feld.ist_preis || texte::ist_leer(feld.selektor) || db::ist_produktbild_feld(feld)) continue;
    // A field that was never read has no value; it becomes an empty string here and is passed over
    // by the next test.
    const QString wert = texte::trimmen(feld.wert.value_or(QString()));
    if (wert.isEmpty()) continue;  // nothing read yet: nothing to judge
    // The selector decides the parser: one beginning with @ has its value read by zahl_aus_daten,
    // any other goes through find_price, where a missing betrag counts as no number. A spot
    // reading "Lieferbar" yields no betrag and is reported.
    const bool zahl = feld.selektor.startsWith(u'@') ? price_parse::zahl_aus_daten(wert).has_value()
                                                     : price_parse::find_price(wert).betrag.has_value();
    if (!zahl) ohne_zahl << sprache::feldname(feld.name) + u": „"_s + texte::anfang(wert, 60) + u"“"_s;
  }
  return ohne_zahl;
}

// Returns true when saving may continue, and false when the user goes back or the dialog was
// closed here through done(). Without a database there is nothing to compare with, and when an
// existing article is being edited its own number would be found, so both cases pass unchecked.
bool ArtikelDialog::_duplikat_pruefen() {
  if (!_datenbank || _artikel) return true;
  const QString nummer = texte::trimmen(feld_nummer->text());
  const std::optional<Quelle> gefunden = _datenbank->artikel_nach_nummer(nummer);
  if (!gefunden) return true;

  const QString eigene_domain = db::domain_von(texte::trimmen(feld_url->text()));
  const std::vector<Quelle> quellen = _datenbank->quellen_der_nummer(nummer);
  std::vector<qint64> eigene;
  // The set names each shop once and in sorted order, even if several sources of the number belong
  // to it.
  std::set<QString> shops;
  for (const Quelle& quelle : quellen) {
    const QString url = texte::trimmen(Datenbank::_wert(quelle, u"url"_s, QString()).text());
    const QString shop = db::domain_von(url);
    if (!url.isEmpty() && !shop.isEmpty()) shops.insert(shop);
    // Without the test for an empty domain, an unreadable own address would match every source
    // that has no domain either. Example: sources 12 and 7 from the own shop and 9 from another
    // give eigene = {12, 7} and two entries in shops.
    if (!eigene_domain.isEmpty() && shop == eigene_domain)
      if (const std::optional<qint64> id = quelle.ganz(u"id"_s)) eigene.push_back(*id);
  }
  // When the dialog was set to add a further source, a known number is expected; only a source
  // from the same shop still needs a decision.
  if (weitere_quelle && eigene.empty()) return true;

  QStringList shopliste(shops.begin(), shops.end());
  const QString bisher = t(u"Bisher: "_s) + shopliste.join(u", "_s);
  QString text = (quellen.size() == 1 ? t(u"Zur Nummer „{nummer}“ gibt es bereits 1 Quelle."_s)
                                      : t(u"Zur Nummer „{nummer}“ gibt es bereits {anzahl} Quellen."_s))
                     .replace(u"{nummer}"_s, nummer)
                     .replace(u"{anzahl}"_s, QString::number(quellen.size()));
  QStringList knoepfe;
  if (!eigene.empty()) {
    text += u"\n\n"_s + bisher + u"\n\n"_s +
            t(u"Für {eigene_domain} gibt es diese Quelle schon. Sie können sie mit den jetzt eingestellten Feldern überschreiben – oder sie als zweite, getrennte Quelle desselben Shops anlegen (meist unbeabsichtigt)."_s)
                .replace(u"{eigene_domain}"_s, eigene_domain);
    knoepfe << t(u"Diese Quelle aktualisieren"_s);
  } else {
    text += u"\n\n"_s + bisher + u"\n\n"_s +
            t(u"Mit {eigene_domain} kommt ein weiterer Wettbewerber dazu. In der Übersicht erscheinen sie zusammen als ein Artikel mit mehreren Quellen."_s)
                .replace(u"{eigene_domain}"_s, eigene_domain);
  }
  // The button positions depend on whether the update button exists, so each index is taken from
  // the list size just before its button is appended. With an own source they are 0, 1, 2 and 3;
  // without one, aktualisieren is -1 and the others are 0, 1 and 2. A new button must keep this
  // order.
  const int aktualisieren = eigene.empty() ? -1 : 0;
  const int weitere = int(knoepfe.size());
  knoepfe << t(u"Als weitere Quelle anlegen"_s);
  const int oeffnen = int(knoepfe.size());
  knoepfe << t(u"Vorhandene Quelle öffnen"_s);
  const int zurueck = int(knoepfe.size());
  knoepfe << t(u"Zurück"_s);

  // Overwriting the shop's source is never the Enter key's choice: then "Zurück" is.
  const int wahl = rueckfrage::wahl(this, rueckfrage::Art::frage, t(u"Nummer bereits vorhanden"_s), text, knoepfe,
                                    aktualisieren >= 0 ? zurueck : weitere, zurueck);
  // The second condition keeps a choice of -1 from matching the missing update button, which would
  // dereference min_element of an empty vector.
  if (wahl == aktualisieren && aktualisieren >= 0) {
    // If the shop has several sources under this number, the lowest id is overwritten: for 12 and
    // 7 it is 7.
    aktualisiere_id = *std::min_element(eigene.begin(), eigene.end());
    done(ERGEBNIS_AKTUALISIEREN);
    return false;
  }
  if (wahl == oeffnen) {
    // The jump goes to the source that artikel_nach_nummer returned, which need not be the one
    // from the own shop.
    springe_zu = gefunden->ganz(u"id"_s);
    done(ERGEBNIS_SPRINGEN);
    return false;
  }
  // Nothing is stored yet: the caller goes on with its questions about fields and may still stop.
  if (wahl == weitere) return true;
  feld_nummer->setFocus();
  feld_nummer->selectAll();
  return false;
}

// Can be used repeatedly while the dialog is open. Unlike closing, it asks no question about
// doubtful input: a missing database, an address without a domain, no field set up or a price spot
// without a number each end it with a warning.
void ArtikelDialog::als_vorlage_speichern() {
  if (!_datenbank) {
    _melden(t(u"Vorlagen brauchen eine geöffnete Datenbank."_s), u"warnung"_s);
    return;
  }
  const QString url = texte::trimmen(feld_url->text());
  const QString domain = db::domain_von(url);
  if (domain.isEmpty()) {
    _melden(t(u"Erst eine gültige Adresse eintragen."_s), u"warnung"_s);
    return;
  }
  if (!db::hat_eingerichtete_nutzfelder(_felder)) {
    _melden(t(u"Es ist noch kein Feld eingerichtet – eine leere Vorlage bringt nichts."_s), u"warnung"_s);
    return;
  }
  // Later articles of the shop would take over a spot that holds no price.
  if (const QStringList ohne_zahl = picker::preisstellen_ohne_zahl(_felder); !ohne_zahl.isEmpty()) {
    _melden(t(u"An der Preisstelle steht keine Zahl – so wird daraus keine Vorlage. Bitte den Preis neu markieren: "_s) +
                ohne_zahl.join(u", "_s),
            u"warnung"_s);
    return;
  }

  try {
    const Feldsatz felder = feldliste();
    const QString art = Datenbank::art_erkennen(felder);

    // A name from an earlier save in this dialog is offered again; otherwise a free name is built
    // from the kind of price.
    QString vorschlag = _vorlage_name;
    if (vorschlag.isEmpty()) {
      const QString grund = art == u"staffel"_s ? t(u"Staffelpreis"_s) : t(u"Einzelpreis"_s);
      std::set<QString> vergeben;
      for (const Variante& variante : _datenbank->varianten(domain)) vergeben.insert(variante.name);
      vorschlag = grund;
      // Counting starts at 2 because the plain name is the first one. If "Einzelpreis" and
      // "Einzelpreis 2" are taken, the suggestion is "Einzelpreis 3". This covers the suggestion
      // alone; the name the user types is not compared with vergeben.
      for (int n = 2; vergeben.count(vorschlag); ++n) vorschlag = grund + u' ' + QString::number(n);
    }

    QStringList namen;
    for (const Feld& feld : felder) namen << sprache::feldname(feld.name);
    const QString beschriftung =
        t(u"Diese Felder werden als Vorlage für „{domain}“ gemerkt:\n  {namen}\n\nEin Shop kann mehrere Vorlagen haben – etwa eine für Staffel- und\neine für Einzelpreisartikel. Wie soll diese heißen?"_s)
            .replace(u"{domain}"_s, domain)
            .replace(u"{namen}"_s, namen.join(u", "_s));
    const std::optional<QString> antwort =
        rueckfrage::text_eingeben(this, t(u"Vorlage speichern"_s), beschriftung, vorschlag);
    // Cancelling and confirming a blank name both end here, before anything is written.
    if (!antwort || texte::ist_leer(*antwort)) return;
    const QString name = texte::trimmen(*antwort);

    // Records which article the template came from. For an article without an id yet, the id stays
    // an empty Wert while number and address are still passed on.
    const Zeile herkunft({u"id"_s, u"eigene_nummer"_s, u"url"_s},
                         {artikel_id ? Wert(*artikel_id) : Wert(), Wert(texte::trimmen(feld_nummer->text())), Wert(url)});
    const QString gespeichert = _datenbank->variante_speichern(domain, name, felder, art, herkunft);
    // Only the name is kept: the edited source is marked as checked with this variant by the
    // caller once it writes the source, so cancelling never leaves a source confirmed with
    // fields it does not have.
    _vorlage_name = gespeichert.isEmpty() ? name : gespeichert;

    // Counted after saving, so the new template is included and 1 means it is the shop's sole
    // template.
    const qsizetype anzahl = qsizetype(_datenbank->varianten(domain).size());
    // With several templates it is open which one fits which article, so no transfer is offered
    // and the message points to the function that finds out.
    if (anzahl > 1) {
      // The way there by its captions: ribbon tab, ribbon button, the template manager's run.
      _melden(t(u"Vorlage „{name}“ gespeichert. Für {domain} gibt es jetzt {anzahl} Vorlagen – welche zu welchem Artikel passt, ermittelt „{weg}“."_s)
                  .replace(u"{weg}"_s, t(u"Händler"_s) + u" → "_s + t(u"Preisstelle"_s) + u" → "_s +
                                           t(u"Auf alle Artikel dieses Shops anwenden …"_s))
                  .replace(u"{domain}"_s, domain)
                  .replace(u"{anzahl}"_s, QString::number(anzahl))
                  .replace(u"{name}"_s, _vorlage_name),
              u"gut"_s);
      return;
    }
    const auto frage = rueckfrage::frage(
        this, t(u"Vorlage gespeichert"_s),
        t(u"Die Vorlage „{name}“ für „{domain}“ wurde gespeichert.\n\nSoll sie auch auf bereits vorhandene Artikel dieses Shops angewendet werden, bei denen noch nichts markiert ist?"_s)
            .replace(u"{domain}"_s, domain)
            .replace(u"{name}"_s, _vorlage_name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (frage == QMessageBox::Yes) {
      // The transfer writes to other articles immediately; cancelling the editor afterwards does
      // not take it back. The returned count selects the singular or plural message.
      const qint64 uebertragen = _datenbank->vorlage_anwenden(domain, true);
      _melden((uebertragen == 1 ? t(u"Vorlage gespeichert und auf 1 weiteren Artikel von {domain} übertragen."_s)
                                : t(u"Vorlage gespeichert und auf {anzahl} weitere Artikel von {domain} übertragen."_s)
                                      .replace(u"{anzahl}"_s, QString::number(uebertragen)))
                  .replace(u"{domain}"_s, domain),
              u"gut"_s);
    } else {
      _melden(t(u"Vorlage für {domain} gespeichert. Neue Artikel dieses Shops übernehmen sie automatisch."_s)
                  .replace(u"{domain}"_s, domain),
              u"gut"_s);
    }
  } catch (const DbFehler& fehler) {
    _melden(t(u"Die Vorlage konnte nicht gespeichert werden: "_s) + fehler.meldung(), u"fehler"_s);
  } catch (const std::exception& fehler) {
    _melden(t(u"Die Vorlage konnte nicht gespeichert werden: "_s) + QString::fromUtf8(fehler.what()), u"fehler"_s);
  }
}
