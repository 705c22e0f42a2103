#include "pruefmatrix.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "csv.h"
#include "db.h"
#include "fenster.h"
#include "layouthilfe.h"
#include "jsontext.h"
#include "rueckfrage.h"
#include "shopseite.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;
using Json = nlohmann::ordered_json;

namespace pruefmatrix {

const std::vector<std::pair<QString, QString>>& STATUS() {
  static const std::vector<std::pair<QString, QString>> status{
      {u"ungeprueft"_s, t(u"Nicht geprüft"_s)},
      {u"bestanden"_s, t(u"Bestanden"_s)},
      {u"teilweise"_s, t(u"Teilweise"_s)},
      {u"fehlgeschlagen"_s, t(u"Fehlgeschlagen"_s)},
  };
  return status;
}

const QStringList& SPALTEN() {
  static const QStringList titel{t(u"Händler"_s),        t(u"Anmeldung"_s),  t(u"Preisstelle"_s), t(u"Suche"_s),
                                 t(u"Artikel"_s),        t(u"Letzte Abfrage"_s), t(u"Zustand"_s),
                                 t(u"Praxistest"_s),     t(u"Getestet am"_s), t(u"Notiz"_s)};
  return titel;
}

namespace {

QString json_text(const Json& wert) {
  return wert.is_string() ? texte::aus_utf8(wert.get<std::string>()) : QString();
}

bool bekannt(const QString& status) {
  const auto& liste = STATUS();
  return std::any_of(liste.begin(), liste.end(), [&](const auto& eintrag) { return eintrag.first == status; });
}

}  // namespace

std::vector<Praxistest> liste_lesen(const QString& text) {
  const std::optional<Json> gelesen = jsontext::lesen(text);
  if (!gelesen || !gelesen->is_array()) return {};
  std::vector<Praxistest> liste;
  std::map<QString, std::size_t> platz;
  for (const Json& eintrag : *gelesen) {
    if (!eintrag.is_object()) continue;
    const auto feld = [&](const char* name) {
      const auto it = eintrag.find(name);
      return it == eintrag.end() ? QString() : json_text(*it);
    };
    Praxistest test{feld("shop"), feld("status"), feld("zeit"), feld("notiz")};
    if (test.shop.isEmpty()) continue;
    if (const auto frueher = platz.find(test.shop); frueher != platz.end()) {
      liste[frueher->second] = std::move(test);
      continue;
    }
    platz[test.shop] = liste.size();
    liste.push_back(std::move(test));
  }
  return liste;
}

std::map<QString, Praxistest> lesen(const QString& text) {
  std::map<QString, Praxistest> je_shop;
  for (Praxistest& test : liste_lesen(text)) je_shop[test.shop] = std::move(test);
  return je_shop;
}

QString schreiben(const std::vector<Praxistest>& liste) {
  Json aus = Json::array();
  for (const Praxistest& test : liste) {
    Json eintrag = Json::object();
    eintrag["shop"] = texte::nach_utf8(test.shop);
    eintrag["status"] = texte::nach_utf8(test.status);
    eintrag["zeit"] = texte::nach_utf8(test.zeit);
    eintrag["notiz"] = texte::nach_utf8(test.notiz);
    aus.push_back(std::move(eintrag));
  }
  return jsontext::kompakt(aus);
}

Praxistest neuer_stand(const std::optional<Praxistest>& alt, const QString& shop, const QString& status,
                       const QString& notiz, const QString& jetzt) {
  const QString vorher = alt && bekannt(alt->status) ? alt->status : u"ungeprueft"_s;
  QString zeitpunkt;
  if (status != u"ungeprueft"_s) zeitpunkt = status == vorher && alt ? alt->zeit : jetzt;
  return {shop, status, zeitpunkt, texte::trimmen(notiz)};
}

std::vector<Praxistest> zusammenfuehren(const std::vector<Praxistest>& gezeigt,
                                        const std::vector<Praxistest>& gespeichert) {
  std::vector<Praxistest> liste = gezeigt;
  std::set<QString> shops;
  for (const Praxistest& test : gezeigt) shops.insert(test.shop);
  for (const Praxistest& test : gespeichert)
    if (shops.insert(test.shop).second) liste.push_back(test);
  return liste;
}

std::vector<Matrixzeile> zeilen_aus(const QTableWidget* shoptabelle) {
  std::vector<Matrixzeile> zeilen;
  if (!shoptabelle) return zeilen;
  for (int zeile = 0; zeile < shoptabelle->rowCount(); ++zeile) {
    const QTableWidgetItem* erste = shoptabelle->item(zeile, shopseite::SPALTE_HAENDLER);
    if (!erste || erste->data(shopseite::ROLLE_EINTRAG).isValid()) continue;
    const QString domain = erste->data(shopseite::ROLLE_DOMAIN).toString();
    if (domain.isEmpty()) continue;
    Matrixzeile eintrag{domain, {}};
    for (int spalte = shopseite::SPALTE_ANMELDUNG; spalte <= shopseite::SPALTE_ZUSTAND; ++spalte) {
      const QTableWidgetItem* zelle = shoptabelle->item(zeile, spalte);
      eintrag.texte << (zelle ? zelle->text() : QString());
    }
    zeilen.push_back(std::move(eintrag));
  }
  return zeilen;
}

QString minute(const QDateTime& zeitpunkt) { return zeitpunkt.toString(u"yyyy-MM-ddTHH:mm"_s); }

}  // namespace pruefmatrix

using namespace pruefmatrix;

PruefmatrixDialog::PruefmatrixDialog(Datenbank* datenbank, std::vector<Matrixzeile> zeilen, QWidget* parent)
    : QDialog(parent), db(datenbank), _zeilen(std::move(zeilen)) {
  setWindowTitle(t(u"Händler-Prüfmatrix"_s));
  setSizeGripEnabled(true);
  resize(1180, 620);
  // An unreadable setting counts as no practice tests.
  _gespeichert = lesen(db ? db->einstellung(SCHLUESSEL) : einstellungstabelle::standardtext(SCHLUESSEL));

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(16, 14, 16, 14);
  aussen->setSpacing(10);
  auto* erklaerung = new QLabel(
      t(u"Anmeldung, Preisstelle, Suche und letzter Abruf werden automatisch aus Lumeranthe übernommen. Unter "
        u"„Praxistest“ dokumentieren Sie den echten Test im Shop; so wird ein eingerichteter Händler nicht mit einem "
        u"tatsächlich bestandenen Abruf verwechselt."_s));
  erklaerung->setTextFormat(Qt::PlainText);
  erklaerung->setWordWrap(true);
  erklaerung->setProperty("rolle", u"hinweis"_s);
  aussen->addWidget(erklaerung);

  tabelle = new QTableWidget(static_cast<int>(_zeilen.size()), static_cast<int>(SPALTEN().size()));
  tabelle->setHorizontalHeaderLabels(SPALTEN());
  tabelle->setAlternatingRowColors(true);
  tabelle->verticalHeader()->hide();
  tabelle->setEditTriggers(QAbstractItemView::AllEditTriggers);
  for (int zeile = 0; zeile < static_cast<int>(_zeilen.size()); ++zeile) {
    const Matrixzeile& eintrag = _zeilen[static_cast<std::size_t>(zeile)];
    const auto fest = [&](int spalte, const QString& text) {
      auto* zelle = new QTableWidgetItem(text);
      zelle->setFlags(zelle->flags() & ~Qt::ItemIsEditable);
      tabelle->setItem(zeile, spalte, zelle);
    };
    fest(SPALTE_HAENDLER, eintrag.domain);
    for (int i = 0; i < 6; ++i) fest(1 + i, i < eintrag.texte.size() ? eintrag.texte[i] : QString());
    const auto stand = _gespeichert.find(eintrag.domain);
    const std::optional<Praxistest> test =
        stand == _gespeichert.end() ? std::nullopt : std::optional<Praxistest>(stand->second);
    fest(SPALTE_ZEIT, test && !test->zeit.isEmpty() ? shopseite::zeitpunkt_anzeige(test->zeit) : QString());
    auto* notiz = new QTableWidgetItem(test ? test->notiz : QString());
    notiz->setToolTip(layouthilfe::tipp(notiz->text()));
    tabelle->setItem(zeile, SPALTE_NOTIZ, notiz);

    auto* wahl = new QComboBox;
    for (const auto& [schluessel, name] : STATUS()) wahl->addItem(name, schluessel);
    wahl->setProperty("kompakt", true);
    const int vorgabe = test ? wahl->findData(test->status) : -1;
    wahl->setCurrentIndex(std::max(0, vorgabe));
    const auto zustand_zeigen = [wahl] {
      wahl->setProperty("zustand", wahl->currentData().toString());
      wahl->style()->unpolish(wahl);
      wahl->style()->polish(wahl);
    };
    zustand_zeigen();
    connect(wahl, &QComboBox::currentIndexChanged, wahl, zustand_zeigen);
    theme::klappliste_einrichten(wahl);
    // In a holder that keeps the box at its own height in the middle of a taller row.
    auto* halter = new QWidget;
    halter->setObjectName(u"statushalter"_s);
    halter->setStyleSheet(u"QWidget#statushalter { background: transparent; }"_s);
    auto* mitte = new QVBoxLayout(halter);
    mitte->setContentsMargins(2, 0, 2, 0);
    mitte->addWidget(wahl, 0, Qt::AlignVCenter);
    tabelle->setCellWidget(zeile, SPALTE_PRAXISTEST, halter);
  }
  tabelle->resizeColumnsToContents();

  tabelle->horizontalHeader()->setSectionResizeMode(SPALTE_NOTIZ, QHeaderView::Stretch);
  // A long note wraps and its row grows; a short one keeps the row at its height.
  tabelle->setWordWrap(true);
  tabelle->verticalHeader()->setMinimumSectionSize(42);
  tabelle->verticalHeader()->setMaximumSectionSize(132);  // the rest of a very long note is in its tooltip
  tabelle->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  aussen->addWidget(tabelle, 1);

  auto* knoepfe = new QDialogButtonBox;
  btn_speichern = knoepfe->addButton(t(u"Prüfstände speichern"_s), QDialogButtonBox::AcceptRole);
  btn_speichern->setProperty("rolle", u"haupt"_s);
  btn_schliessen = knoepfe->addButton(t(u"Schließen"_s), QDialogButtonBox::RejectRole);
  btn_export = knoepfe->addButton(t(u"Als CSV exportieren …"_s), QDialogButtonBox::ActionRole);
  aussen->addWidget(knoepfe);
  connect(btn_speichern, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { speichern(); }));
  connect(btn_schliessen, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_export, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { exportieren(); }));
}

void PruefmatrixDialog::showEvent(QShowEvent* ereignis) {
  QDialog::showEvent(ereignis);
  // Cell widgets are not seen by sizing to contents: the column takes the widest box.
  int breite = tabelle->columnWidth(SPALTE_PRAXISTEST);
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile)
    if (QComboBox* wahl = statuswahl(zeile)) {
      wahl->ensurePolished();
      breite = std::max(breite, wahl->sizeHint().width() + 12);
    }
  // A bold status is wider than a plain one: every box gets the widest, whatever it shows later.
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile)
    if (QComboBox* wahl = statuswahl(zeile)) wahl->setMinimumWidth(breite - 12);
  tabelle->setColumnWidth(SPALTE_PRAXISTEST, breite);
}

QComboBox* PruefmatrixDialog::statuswahl(int zeile) const {
  const QWidget* halter = tabelle->cellWidget(zeile, SPALTE_PRAXISTEST);
  return halter ? halter->findChild<QComboBox*>() : nullptr;
}

void PruefmatrixDialog::speichern() {
  const QString jetzt = minute(zeit::jetzt());
  std::vector<Praxistest> gezeigt;
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile) {
    const QString shop = _zeilen[static_cast<std::size_t>(zeile)].domain;
    const auto stand = _gespeichert.find(shop);
    const QTableWidgetItem* notiz = tabelle->item(zeile, SPALTE_NOTIZ);
    gezeigt.push_back(neuer_stand(stand == _gespeichert.end() ? std::nullopt : std::optional<Praxistest>(stand->second),
                                  shop, statuswahl(zeile)->currentData().toString(), notiz ? notiz->text() : QString(),
                                  jetzt));
  }
  // Read again: the records of shops not shown here are kept as they are stored now.
  const std::vector<Praxistest> gespeichert = liste_lesen(db->einstellung(SCHLUESSEL));
  db->einstellung_setzen(SCHLUESSEL, schreiben(zusammenfuehren(gezeigt, gespeichert)));
  accept();
}

void PruefmatrixDialog::exportieren() {
  const QString vorschlag = QDir(QDir::homePath())
                                .filePath(u"lumeranthe_haendler_pruefmatrix_"_s +
                                          zeit::heute().toString(u"yyyy-MM-dd"_s) + u".csv"_s);
  const QString pfad =
      rueckfrage::datei_speichern(this, t(u"Händler-Prüfmatrix exportieren"_s), vorschlag, t(u"CSV-Datei (*.csv)"_s));
  if (pfad.isEmpty()) return;
  if (const QString fehler = csv_schreiben(pfad); !fehler.isEmpty()) {
    rueckfrage::warnung(this, t(u"Export fehlgeschlagen"_s), fehler);
    return;
  }
  rueckfrage::information(this, t(u"Export abgeschlossen"_s),
                          t(u"Die Prüfmatrix wurde gespeichert unter:"_s) + u"\n\n"_s + pfad);
}

QString PruefmatrixDialog::csv_schreiben(const QString& pfad) const {
  // The cells as shown; a status not yet saved is exported as chosen.
  std::vector<QStringList> zeilen{SPALTEN()};
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile) {
    QStringList felder;
    for (int spalte = 0; spalte < tabelle->columnCount(); ++spalte) {
      if (spalte == SPALTE_PRAXISTEST) {
        felder << statuswahl(zeile)->currentText();
        continue;
      }
      const QTableWidgetItem* zelle = tabelle->item(zeile, spalte);
      felder << (zelle ? zelle->text() : QString());
    }
    zeilen.push_back(felder);
  }
  csv::Optionen optionen;
  optionen.trenner = u';';
  optionen.bom = true;
  return csv::datei_schreiben(pfad, csv::schreiben(zeilen, optionen));
}
