/*
 * Turns market positions and price events into a ranked list of cases per article, then shows it
 * as a table, a dashboard tile, a modal dialog or two count badges. Findings from three sources
 * run through one collection that merges them by identifier, so an article gets one row however
 * many problems it has. Status decides the order first and percentage second, and the finished
 * list arrives already sorted. The widget builders keep that order and add a click handler that
 * hands the row's identifier to the caller's jump function.
 */
#include "handlungsfaelle.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "dashformat.h"
#include "layouthilfe.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"

using sprache::t;

namespace handlungsfaelle {
namespace {

// Missing, infinite and NaN values count as 0, so the maxima and sort comparisons built on this
// see only finite numbers; a NaN would break the ordering that std::stable_sort requires.
double betrag(std::optional<double> wert) { return wert && std::isfinite(*wert) ? std::abs(*wert) : 0.0; }

// Warning from 10 %, critical from 20 %.
int status_von(double prozent) { return prozent >= 20.0 ? 2 : prozent >= 10.0 ? 1 : 0; }

// Cases keyed by the case-folded identifier, in order of creation.
class Sammlung {
 public:
  // The first contribution fixes the spelling of the identifier and the description; later ones
  // add only new problems and reasons and can raise rank and status, never lower them. An article
  // 25 % above the market (rank 2025, status 2) that also had a 12 % price change (1012, status 1)
  // stays at 2025 and critical, with both problems listed.
  void beitragen(const QString& kennung, const QString& bezeichnung, const QString& problem, const QString& grund,
                 double rang, int status) {
    // Without this, all findings lacking an identifier would merge into a single case.
    if (kennung.isEmpty()) return;
    const QString schluessel = texte::falten(kennung);
    auto it = _index.constFind(schluessel);
    if (it == _index.constEnd()) {
      Handlungsfall neu;
      neu.kennung = kennung;
      neu.bezeichnung = bezeichnung.isEmpty() ? QStringLiteral("—") : bezeichnung;
      // The size before push_back is the index of the new case, so this insert has to come first.
      // Positions are stored instead of pointers because push_back may move the cases.
      it = _index.insert(schluessel, _faelle.size());
      _faelle.push_back(std::move(neu));
    }
    Handlungsfall& fall = _faelle[*it];
    if (!fall.probleme.contains(problem)) fall.probleme.append(problem);
    if (!grund.isEmpty() && !fall.gruende.contains(grund)) fall.gruende.append(grund);
    fall.rang = std::max(fall.rang, rang);
    fall.status = std::max(fall.status, status);
  }

  // Callable only on an expiring collection, because it empties _faelle and leaves the positions
  // in _index meaningless.
  std::vector<Handlungsfall> fertig(const Farben& farben) && {
    for (Handlungsfall& fall : _faelle) {
      if (fall.status >= 2) {
        fall.status_text = t(QStringLiteral("Kritisch"));
        fall.farbe = farben.fehler;
      } else if (fall.status == 1) {
        fall.status_text = t(QStringLiteral("Warnung"));
        fall.farbe = farben.warnung;
      } else {
        fall.status_text = t(QStringLiteral("Beobachten"));
        fall.farbe = farben.akzent;
      }
    }
    // Folded identifiers are unique among the cases, so the tie-break settles every equal rank and
    // the result does not depend on the order of the contributions.
    std::stable_sort(_faelle.begin(), _faelle.end(), [](const Handlungsfall& a, const Handlungsfall& b) {
      if (a.rang != b.rang) return a.rang > b.rang;
      return texte::falten(a.kennung) < texte::falten(b.kennung);
    });
    return std::move(_faelle);
  }

 private:
  // Folded identifier to position in _faelle; valid as long as cases are only appended, which
  // holds until fertig sorts them.
  QHash<QString, qsizetype> _index;
  std::vector<Handlungsfall> _faelle;
};

QLabel* plakette(const QString& text, const QString& farbe, const Farben& farben) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                      " padding: 2px 7px; font-size: 8pt; font-weight: 700; }")
                           .arg(farbe, farben.flaeche_alt, farben.rand));
  return label;
}

}  // namespace

// Joins each event with the market detail of its article, keeps the strongest event per article
// and returns them by falling strength.
std::vector<Auffaelligkeit> auffaelligkeits_daten(const Marktpositionsergebnis& mp,
                                                  const std::vector<Preisereignis>& ereignisse) {
  // Points into mp.details, which outlives the map; a match is copied into the result. If a number
  // occurs twice, the later detail wins.
  QHash<QString, const Marktpositionsdetail*> details;
  for (const Marktpositionsdetail& d : mp.details) details.insert(texte::falten(d.eigene_nummer), &d);

  std::vector<Auffaelligkeit> behalten;  // in order of the keys' first appearance
  QHash<QString, size_t> platz;
  for (size_t i = 0; i < ereignisse.size(); ++i) {
    const Preisereignis& e = ereignisse[i];
    Auffaelligkeit a;
    a.ereignis = e;
    if (const Marktpositionsdetail* d = details.value(texte::falten(e.eigene_nummer))) a.detail = *d;
    // The larger of price change and market distance, signs ignored: a change of −4 % on an
    // article 12 % off the market gives 12.
    a.staerke = std::max(betrag(e.prozent), a.detail ? betrag(a.detail->abstand_prozent) : 0.0);
    // The article id comes first, then the own number. An event with neither gets a key from its
    // index, so it stands alone and is not grouped with other unidentified events.
    const QString schluessel = e.artikel_id != 0      ? QString::number(e.artikel_id)
                               : !e.eigene_nummer.isEmpty() ? e.eigene_nummer
                                                            : QStringLiteral("ereignis-%1").arg(i);
    auto it = platz.constFind(schluessel);
    if (it == platz.constEnd()) {
      platz.insert(schluessel, behalten.size());
      behalten.push_back(std::move(a));
    } else if (a.staerke > behalten[*it].staerke) {
      // Replaces in place, so the article keeps its position from the first appearance; at equal
      // strength the earlier event stays.
      behalten[*it] = std::move(a);
    }
  }
  std::stable_sort(behalten.begin(), behalten.end(),
                   [](const Auffaelligkeit& a, const Auffaelligkeit& b) { return a.staerke > b.staerke; });
  return behalten;
}

// Collects overpriced articles, articles without a market price and price changes, in that order,
// which is also the order of problems and reasons within a merged case.
std::vector<Handlungsfall> faelle(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse,
                                  const Farben& farben) {
  Sammlung sammlung;
  for (const Marktpositionsdetail& d : mp.details) {
    if (d.lage != QLatin1String("darueber")) continue;
    // A position above the market with no usable distance still becomes a case, with distance 0
    // and the lowest status.
    const double a = d.abstand_prozent && std::isfinite(*d.abstand_prozent) ? *d.abstand_prozent : 0.0;
    const int status = status_von(std::abs(a));
    const QString grund = t(QStringLiteral("Eigener VK {vk} · Marktmitte {markt} · {abstand}"))
                              .replace(QLatin1String("{vk}"), dashformat::geld(d.eigener_preis))
                              .replace(QLatin1String("{markt}"), dashformat::geld(d.markt_median))
                              .replace(QLatin1String("{abstand}"), dashformat::proz(a));
    // The rank puts the status in the thousands: 8 % gives 8, 12.5 % gives 1012.5, 25 % gives
    // 2025. The bands cannot overlap, because status 0 ends below 10 and status 1 below 1020.
    sammlung.beitragen(d.eigene_nummer, d.bezeichnung, t(QStringLiteral("VK prüfen")), grund,
                       status * 1000.0 + std::abs(a), status);
  }
  for (const Gruppenhinweis& h : mp.ohne_markt_details) {
    // The fixed 1500 places a missing market price above every percentage warning (below 1020) and
    // under every critical case (2020 and up).
    sammlung.beitragen(h.eigene_nummer, h.bezeichnung, t(QStringLiteral("Marktpreis fehlt")),
                       t(QStringLiteral("Keine aktuelle Händlerquelle im gewählten Zeitraum und Filter.")), 1500.0, 1);
  }
  for (const Auffaelligkeit& a : auffaelligkeits_daten(mp, ereignisse)) {
    const Preisereignis& e = a.ereignis;
    const double p = betrag(e.prozent);
    // The strength may come from the market distance alone; an event without a usable price change
    // gives no reason to check one.
    if (p == 0.0) continue;
    const int status = status_von(p);
    const QString grund = t(QStringLiteral("{haendler}: {vorher} → {jetzt} · {prozent}"))
                              .replace(QLatin1String("{haendler}"), e.shop.isEmpty() ? QStringLiteral("—") : e.shop)
                              .replace(QLatin1String("{vorher}"), dashformat::geld(e.vorher))
                              .replace(QLatin1String("{jetzt}"), dashformat::geld(e.jetzt))
                              .replace(QLatin1String("{prozent}"), dashformat::proz(e.prozent));
    // The own number is preferred here so that the event merges with the market findings, which
    // use the same identifier. With neither number nor id the string is empty and beitragen drops
    // the event.
    const QString kennung = !e.eigene_nummer.isEmpty() ? e.eigene_nummer
                            : e.artikel_id != 0        ? QString::number(e.artikel_id)
                                                       : QString();
    sammlung.beitragen(kennung, e.bezeichnung, t(QStringLiteral("Preisänderung prüfen")), grund,
                       status * 1000.0 + p, status);
  }
  return std::move(sammlung).fertig(farben);
}

// Builds one row per case in the given order. With an unset sprung the table has no click
// behaviour.
QTableWidget* tabelle(const std::vector<Handlungsfall>& faelle, bool kompakt, const Farben& farben,
                      const Sprung& sprung, QWidget* eltern) {
  QTableWidget* tab = dashformat::tabelle(
      {t(QStringLiteral("Status")), t(QStringLiteral("Aufgabe")), t(QStringLiteral("Artikel")),
       t(QStringLiteral("Begründung"))},
      farben, eltern);
  QHeaderView* kopf = tab->horizontalHeader();
  kopf->setStretchLastSection(false);
  kopf->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  kopf->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  kopf->setSectionResizeMode(2, QHeaderView::Interactive);
  kopf->resizeSection(2, 250);
  kopf->setSectionResizeMode(3, QHeaderView::Stretch);

  tab->setRowCount(static_cast<int>(faelle.size()));
  for (int r = 0; r < tab->rowCount(); ++r) {
    // Row r shows faelle[r], and the click handler relies on this; sorting the table afterwards
    // would make clicks open the wrong article.
    const Handlungsfall& fall = faelle[r];
    auto* status = new QTableWidgetItem(fall.status_text);
    status->setForeground(QColor(fall.farbe));
    tab->setItem(r, 0, status);
    tab->setItem(r, 1, new QTableWidgetItem(fall.probleme.join(QStringLiteral(" · "))));
    const QString artikel = fall.kennung + QStringLiteral(" · ") + fall.bezeichnung;
    auto* artikel_zelle = new QTableWidgetItem(artikel);
    artikel_zelle->setToolTip(layouthilfe::tipp(artikel));
    tab->setItem(r, 2, artikel_zelle);
    const QString gruende = fall.gruende.join(QStringLiteral("  |  "));
    auto* grund_zelle = new QTableWidgetItem(gruende);
    grund_zelle->setToolTip(layouthilfe::tipp(gruende));
    tab->setItem(r, 3, grund_zelle);
  }

  if (sprung) {
    tab->setSelectionMode(QAbstractItemView::SingleSelection);
    tab->setSelectionBehavior(QAbstractItemView::SelectRows);
    tab->viewport()->setCursor(Qt::PointingHandCursor);
    tab->setToolTip(t(QStringLiteral("Klick auf eine Zeile öffnet den Artikel.")));
    // The identifiers are copied into the handler because faelle may be a temporary that is gone
    // by the time of a click.
    QStringList kennungen;
    for (const Handlungsfall& fall : faelle) kennungen.append(fall.kennung);
    QObject::connect(tab, &QTableWidget::cellClicked, tab, [sprung, kennungen](int zeile, int) {
      if (zeile >= 0 && zeile < kennungen.size()) sprung(kennungen[zeile]);
    });
  }

  if (kompakt) {
    dashformat::kompakt_machen(tab);
  } else {
    // Row heights depend on the cell texts, so this has to follow the filling.
    tab->resizeRowsToContents();
  }
  return tab;
}

// Only builds the dialog; showing and deleting it is up to the caller.
QDialog* alle_dialog(QWidget* eltern, const std::vector<Handlungsfall>& faelle, const Farben& farben,
                     const Sprung& sprung) {
  auto* dialog = new QDialog(eltern);
  dialog->setWindowTitle(t(QStringLiteral("Gesamter Handlungsbedarf")));
  dialog->resize(1100, 620);
  auto* stapel = new QVBoxLayout(dialog);
  auto* hinweis = new QLabel(
      t(QStringLiteral("Jede Zeile ist einem Artikel zugeordnet. Ein Klick auf die Zeile führt direkt zur "
                       "Artikelliste, damit Sie Preis, Quellen oder Stammdaten prüfen können.")));
  hinweis->setWordWrap(true);
  hinweis->setProperty("rolle", QStringLiteral("hinweis"));
  stapel->addWidget(hinweis);
  stapel->addWidget(tabelle(faelle, false, farben, sprung), 1);
  auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Close);
  // The Close button has the reject role, so it emits rejected, not accepted.
  QObject::connect(knoepfe, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  stapel->addWidget(knoepfe);
  return dialog;
}

void alle_zeigen(QWidget* eltern, const std::vector<Handlungsfall>& faelle, const Farben& farben,
                 const Sprung& sprung) {
  // Held by guard: a jump may close the dashboard's dialogs, and the parent may go first.
  QPointer<QDialog> dialog = alle_dialog(eltern, faelle, farben, sprung);
  dialog->exec();
  // The dialog is a child of eltern, so without this each opening would leave one behind until the
  // parent is destroyed.
  if (dialog) dialog->deleteLater();
}

// Shows the first KACHEL_FAELLE cases, which are the most urgent if the list is sorted, and a
// button for the full list when there are more. The returned widget has no parent yet; fenster
// serves only as parent of the dialog.
QWidget* kachel(QWidget* fenster, const std::vector<Handlungsfall>& faelle, const Farben& farben,
                const Sprung& sprung) {
  if (faelle.empty()) {
    auto* gut = new QLabel(t(QStringLiteral("Alles im grünen Bereich – keine offenen Punkte.")));
    gut->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(farben.gut));
    return gut;
  }
  auto* inhalt = new QWidget;
  auto* stapel = new QVBoxLayout(inhalt);
  stapel->setContentsMargins(0, 0, 0, 0);
  stapel->setSpacing(7);
  const size_t gezeigt = std::min<size_t>(faelle.size(), KACHEL_FAELLE);
  stapel->addWidget(tabelle({faelle.begin(), faelle.begin() + gezeigt}, true, farben, sprung));
  if (faelle.size() > KACHEL_FAELLE) {
    auto* knopf = new QPushButton(
        t(QStringLiteral("Alle {n} Handlungspunkte anzeigen …")).replace(QLatin1String("{n}"), QString::number(faelle.size())));
    knopf->setCursor(Qt::PointingHandCursor);
    // The window may be destroyed before the click; the pointer is then null and the dialog opens
    // without a parent.
    QPointer<QWidget> ziel(fenster);
    // Captures the full list by value, since the overload below passes a temporary that ends with
    // the call.
    QObject::connect(knopf, &QPushButton::clicked, knopf, [ziel, faelle, farben, sprung] {
      alle_zeigen(ziel, faelle, farben, sprung);
    });
    stapel->addWidget(knopf, 0, Qt::AlignRight);
  }
  stapel->addStretch();
  return inhalt;
}

QWidget* kachel(QWidget* fenster, const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse,
                const Farben& farben, const Sprung& sprung) {
  return kachel(fenster, faelle(mp, ereignisse, farben), farben, sprung);
}

// Counts critical and warning cases; a count of 0 is still shown, and cases with status 0 appear
// in neither badge. Three critical cases read "●  3 Kritisch" when untranslated.
QWidget* badges(const std::vector<Handlungsfall>& faelle, const Farben& farben) {
  const auto zaehlen = [&](int status) {
    return std::count_if(faelle.begin(), faelle.end(), [status](const Handlungsfall& f) { return f.status == status; });
  };
  auto* reihe = new QWidget;
  auto* zeile = new QHBoxLayout(reihe);
  zeile->setContentsMargins(0, 0, 0, 0);
  zeile->setSpacing(6);
  zeile->addWidget(plakette(QStringLiteral("●  %1 ").arg(zaehlen(2)) + t(QStringLiteral("Kritisch")), farben.fehler, farben));
  zeile->addWidget(plakette(QStringLiteral("●  %1 ").arg(zaehlen(1)) + t(QStringLiteral("Warnung")), farben.warnung, farben));
  return reihe;
}

// Evaluates all positions and events again; a caller that already holds the cases can use the
// overload above.
QWidget* badges(const Marktpositionsergebnis& mp, const std::vector<Preisereignis>& ereignisse, const Farben& farben) {
  return badges(faelle(mp, ereignisse, farben), farben);
}

}  // namespace handlungsfaelle
