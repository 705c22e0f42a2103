// The two looks: palettes, the stylesheet with its roles and placeholders, the glyph images
// in their private folder, and the set-up helpers for combo boxes, spin boxes and captions.
//
// With LU_DEMO_BILD=/folder the program instead writes a demo window in both themes as
// demo_hell.png and demo_dunkel.png into that folder.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "unterstuetzung/umgebung.h"
#include "theme.h"

namespace {


// A fresh temporary folder as the system's temporary folder, no runtime folder: the glyph
// folder then lies in <tmp>/lumeranthe-<uid>/lumeranthe_symbole and nothing is cached yet.
struct FrischerTemp {
  QTemporaryDir ordner;
  Umgebung tmp;
  Umgebung laufzeit;
  explicit FrischerTemp(const QString& unterordner = {})
      : tmp("TMPDIR", pfad_mit(unterordner)), laufzeit("XDG_RUNTIME_DIR", std::nullopt) {}
  QString pfad_mit(const QString& unterordner) {
    if (unterordner.isEmpty()) return ordner.path();
    QDir(ordner.path()).mkpath(unterordner);
    return ordner.path() + QLatin1Char('/') + unterordner;
  }
  QString basis() const {
    return QDir::tempPath() + QStringLiteral("/lumeranthe-") + QString::number(::geteuid());
  }
  QString symbole() const { return basis() + QStringLiteral("/lumeranthe_symbole"); }
};

mode_t modus(const QString& pfad) {
  struct stat st {};
  if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0) return 0;
  return st.st_mode;
}

ino_t inode(const QString& pfad) {
  struct stat st {};
  if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0) return 0;
  return st.st_ino;
}

QByteArray lesen(const QString& pfad) {
  QFile datei(pfad);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

void schreiben(const QString& pfad, const QByteArray& inhalt) {
  QFile datei(pfad);
  QVERIFY(datei.open(QIODevice::WriteOnly));
  datei.write(inhalt);
}

// Pixels of the image whose colour is `farbe` (with antialiased edges: close to it).
int pixel_in_farbe(const QImage& bild, const QColor& farbe, int toleranz = 24) {
  int n = 0;
  for (int y = 0; y < bild.height(); ++y)
    for (int x = 0; x < bild.width(); ++x) {
      const QColor p = bild.pixelColor(x, y);
      if (p.alpha() > 200 && std::abs(p.red() - farbe.red()) <= toleranz &&
          std::abs(p.green() - farbe.green()) <= toleranz && std::abs(p.blue() - farbe.blue()) <= toleranz)
        ++n;
    }
  return n;
}

QStringList platzhalter_in(const QString& text) {
  QStringList namen;
  static const QRegularExpression muster(QStringLiteral("@([a-z_]+)@"));
  for (auto it = muster.globalMatch(text); it.hasNext();) namen << it.next().captured(1);
  return namen;
}

// What the program saw before the application object existed.
struct VorDerAnwendung {
  QString sheet;
  QStringList angelegt;  // entries of the temporary folder afterwards
  bool dunkel_aktiv = true;
};
VorDerAnwendung VOR_DER_ANWENDUNG;

class Feste90 : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize sizeHint() const override { return {90, 30}; }
};

// A window with the controls and roles the program uses most.
QWidget* demo_fenster(bool dunkel) {
  auto* fenster = new QWidget;
  fenster->setWindowTitle(dunkel ? QStringLiteral("Dunkel") : QStringLiteral("Hell"));
  auto* spalte = new QVBoxLayout(fenster);
  spalte->setContentsMargins(16, 16, 16, 16);
  spalte->setSpacing(10);

  auto* leiste = new QFrame;
  leiste->setProperty("rolle", "leiste");
  auto* kopf = new QHBoxLayout(leiste);
  auto* marke = new QLabel(QStringLiteral("LUMERANTHE"));
  marke->setProperty("rolle", "wortmarke");
  auto* unter = new QLabel(QStringLiteral("Preise im Blick"));
  unter->setProperty("rolle", "unterzeile");
  auto* status = new QLabel(QStringLiteral("Nächste Abfrage 14:00"));
  status->setProperty("rolle", "kopfstatus");
  auto* trenner = new QFrame;
  trenner->setProperty("rolle", "kopftrenner");
  trenner->setFixedSize(1, 22);
  auto* schalter = new Themenschalter(theme::palette(dunkel));
  schalter->setChecked(dunkel);
  kopf->addWidget(marke);
  kopf->addWidget(unter);
  kopf->addStretch();
  kopf->addWidget(status);
  kopf->addWidget(trenner);
  kopf->addWidget(new QPushButton(QStringLiteral("Mitteilungen")));
  kopf->addWidget(schalter);
  spalte->addWidget(leiste);

  auto* titel = new QLabel(QStringLiteral("Welchen Artikel kaufen Sie ein?"));
  titel->setProperty("rolle", "gross");
  spalte->addWidget(titel);
  auto* hinweis = new QLabel(QStringLiteral("Bezeichnung eintippen – alle Händler auf einmal."));
  hinweis->setProperty("rolle", "hinweis");
  spalte->addWidget(hinweis);

  auto* karte = new QFrame;
  karte->setProperty("rolle", "karte");
  auto* innen = new QVBoxLayout(karte);
  auto* kartentitel = new QLabel(QStringLiteral("Stammdaten"));
  kartentitel->setProperty("rolle", "kartentitel");
  innen->addWidget(kartentitel);
  auto* name = new QLabel(QStringLiteral("Vollmilch 3,5 % 1 l"));
  name->setProperty("rolle", "kartenname");
  innen->addWidget(name);

  auto* reihe = new Flussbereich(nullptr, 0, 8);
  auto* feld = new QLineEdit;
  feld->setPlaceholderText(QStringLiteral("Suchen …"));
  feld->setMinimumWidth(180);
  auto* auswahl = new QComboBox;
  auswahl->addItems({QStringLiteral("Zusammengefasst"), QStringLiteral("Einzelne Quellen")});
  theme::klappliste_einrichten(auswahl);
  auto* zahl = new QSpinBox;
  zahl->setRange(0, 60000);
  zahl->setValue(500);
  zahl->setSuffix(QStringLiteral(" ms"));
  auto* dezimal = new QDoubleSpinBox;
  dezimal->setValue(19.0);
  dezimal->setSuffix(QStringLiteral(" %"));
  theme::zahlfelder_einrichten(zahl, dezimal);
  auto* haken = new QCheckBox(QStringLiteral("Abgelehnte mitzeigen"));
  haken->setChecked(true);
  reihe->addWidget(feld);
  reihe->addWidget(auswahl);
  reihe->addWidget(zahl);
  reihe->addWidget(dezimal);
  reihe->addWidget(haken);
  innen->addWidget(reihe);

  auto* chips = new Flussbereich(nullptr, 0, 6);
  for (const char* text : {"Shop: beispiel.test  ×", "Bereich: Molkerei  ×"}) {
    auto* chip = new QPushButton(QString::fromUtf8(text));
    chip->setProperty("rolle", "filterchip");
    chips->addWidget(chip);
  }
  innen->addWidget(chips);
  spalte->addWidget(karte);

  auto* tabelle = new QTableWidget(3, 3);
  tabelle->setHorizontalHeaderLabels({QString(), QStringLiteral("Artikel"), QStringLiteral("Preis")});
  tabelle->setAlternatingRowColors(true);
  tabelle->verticalHeader()->hide();
  const char* zeilen[][2] = {{"Vollmilch 1 l", "1,09 €"}, {"Butter 250 g", "2,29 €"}, {"Quark 500 g", "1,49 €"}};
  for (int i = 0; i < 3; ++i) {
    auto* markiert = new QTableWidgetItem;
    markiert->setCheckState(i == 1 ? Qt::Checked : Qt::Unchecked);
    tabelle->setItem(i, 0, markiert);
    tabelle->setItem(i, 1, new QTableWidgetItem(QString::fromUtf8(zeilen[i][0])));
    tabelle->setItem(i, 2, new QTableWidgetItem(QString::fromUtf8(zeilen[i][1])));
  }
  tabelle->setColumnWidth(0, 44);
  tabelle->horizontalHeader()->setStretchLastSection(true);
  tabelle->selectRow(2);
  tabelle->setFixedHeight(170);
  spalte->addWidget(tabelle);

  auto* status_feld = new QFrame;
  status_feld->setProperty("rolle", "statusfeld");
  auto* status_innen = new QHBoxLayout(status_feld);
  auto* ziffer = new QLabel(QStringLiteral("1"));
  ziffer->setProperty("rolle", "ziffer");
  ziffer->setFixedWidth(22);
  ziffer->setAlignment(Qt::AlignCenter);
  status_innen->addWidget(ziffer);
  auto* schritt = new QLabel(QStringLiteral("Suchen · Ein Begriff, alle Händler auf einmal."));
  schritt->setProperty("rolle", "feldname");
  status_innen->addWidget(schritt, 1);
  spalte->addWidget(status_feld);

  auto* reiter = new QTabWidget;
  reiter->setProperty("rolle", "detailreiter");
  auto* gruppe = new QGroupBox(QStringLiteral("Zeitplan"));
  auto* gruppe_innen = new QHBoxLayout(gruppe);
  gruppe_innen->addWidget(new QCheckBox(QStringLiteral("Automatisch abfragen")));
  auto* uhrzeit = new QTimeEdit(QTime(6, 0));
  theme::zahlfelder_einrichten(uhrzeit);
  gruppe_innen->addWidget(uhrzeit);
  gruppe_innen->addStretch();
  reiter->addTab(gruppe, QStringLiteral("Übersicht"));
  reiter->addTab(new QWidget, QStringLiteral("Verlauf"));
  spalte->addWidget(reiter);

  auto* fortschritt = new QProgressBar;
  fortschritt->setValue(40);
  spalte->addWidget(fortschritt);

  auto* haupt = new QPushButton(QStringLiteral("Suchen"));
  haupt->setProperty("rolle", "haupt");
  auto* gefahr = new QPushButton(QStringLiteral("Vorlage löschen"));
  gefahr->setProperty("rolle", "gefahr");
  auto* aus = new QPushButton(QStringLiteral("Nicht verfügbar"));
  aus->setEnabled(false);
  auto* knoepfe = theme::knopfzeile(haupt, new QPushButton(QStringLiteral("Von Hand anlegen")), gefahr, aus);
  knoepfe->addStretch();
  knoepfe->addWidget(new QPushButton(QStringLiteral("Schließen")));
  spalte->addWidget(knoepfe);
  return fenster;
}

int demo_schreiben(QApplication& anwendung, const QString& ziel) {
  QDir().mkpath(ziel);
  for (const bool dunkel : {false, true}) {
    theme::anwenden(&anwendung, dunkel);
    std::unique_ptr<QWidget> fenster(demo_fenster(dunkel));
    fenster->resize(640, 800);
    fenster->show();
    QCoreApplication::processEvents();
    const QString datei = ziel + (dunkel ? QStringLiteral("/demo_dunkel.png") : QStringLiteral("/demo_hell.png"));
    const QPixmap bild = fenster->grab();
    if (!bild.save(datei)) return 1;
    // The header and the first field row three times as large, to judge the details.
    const QString gross = QString(datei).replace(QStringLiteral(".png"), QStringLiteral("_gross.png"));
    if (!bild.copy(0, 0, 640, 280).scaled(1920, 840).save(gross)) return 1;
  }
  return 0;
}

}  // namespace

class TestTheme : public QObject {
  Q_OBJECT

 private slots:
  void paletten_data();
  void paletten();
  void paletten_identitaet_und_reihenfolge();
  void vorlage_platzhalter();
  void ohne_anwendung_keine_bilder();
  void gesperrter_hauptknopf_in_leiste();
  void gesperrter_gefahrknopf();
  void symbolnamen_data();
  void symbolnamen();
  void symbole_einmal_je_lauf();
  void fremde_dateien_werden_ersetzt();
  void symbolordner_privat();
  void symbolordner_unbrauchbar();
  void pfad_mit_leerzeichen_zeigt_haken();
  void sheet_ohne_fehlermeldung();
  void rollen_data();
  void rollen();
  void schriften_data();
  void schriften();
  void anwenden_merkt_thema();
  void klappliste_data();
  void klappliste();
  void zahlfelder();
  void beschriftung_data();
  void beschriftung();
};

void TestTheme::paletten_data() {
  QTest::addColumn<QString>("hell");
  QTest::addColumn<QString>("dunkel");
  const char* zeilen[][3] = {
      {"grund", "#f5f7fa", "#0d1117"},         {"flaeche", "#ffffff", "#161b22"},
      {"flaeche_alt", "#f1f4f8", "#1d232c"},   {"rand", "#e2e6ec", "#272e38"},
      {"rand_stark", "#c6ccd6", "#3a434f"},    {"schrift", "#0f1319", "#e9edf3"},
      {"schrift_leise", "#57606e", "#9aa3b1"}, {"schrift_zart", "#8b939f", "#6f7887"},
      {"akzent", "#0b62d4", "#4d9bff"},        {"akzent_dunkel", "#0a52b0", "#3d87e6"},
      {"akzent_schrift", "#ffffff", "#0b1017"}, {"auswahl", "#dceafb", "#16304f"},
      {"gut", "#12703f", "#5cc088"},           {"warnung", "#96580a", "#d9a557"},
      {"fehler", "#c0342a", "#ec8378"},        {"hinweis_grund", "#edf1f7", "#1b212a"},
      {"fehler_grund", "#fbeceb", "#2a1a18"}};
  for (const auto& z : zeilen) QTest::newRow(z[0]) << QString::fromLatin1(z[1]) << QString::fromLatin1(z[2]);
}

void TestTheme::paletten() {
  QFETCH(QString, hell);
  QFETCH(QString, dunkel);
  const QString schluessel = QString::fromLatin1(QTest::currentDataTag());
  QCOMPARE(theme::HELL().wert(schluessel), hell);
  QCOMPARE(theme::DUNKEL().wert(schluessel), dunkel);
}

void TestTheme::paletten_identitaet_und_reihenfolge() {
  QCOMPARE(&theme::palette(true), &theme::DUNKEL());
  QCOMPARE(&theme::palette(false), &theme::HELL());
  const QStringList erwartet{"grund",         "flaeche",      "flaeche_alt", "rand",          "rand_stark",
                             "schrift",       "schrift_leise", "schrift_zart", "akzent",       "akzent_dunkel",
                             "akzent_schrift", "auswahl",      "gut",          "warnung",       "fehler",
                             "hinweis_grund", "fehler_grund"};
  QCOMPARE(Farben::schluessel(), erwartet);
  const QRegularExpression form(QStringLiteral("^#[0-9a-f]{6}$"));
  for (const QString& s : erwartet) {
    QVERIFY2(form.match(theme::HELL().wert(s)).hasMatch(), qPrintable(s));
    QVERIFY2(form.match(theme::DUNKEL().wert(s)).hasMatch(), qPrintable(s));
  }
  QCOMPARE(theme::HELL().wert(QStringLiteral("gibtsnicht")), QString());
}

void TestTheme::vorlage_platzhalter() {
  // Exactly the 17 palette keys and the four images, each used.
  QStringList erwartet = Farben::schluessel() + theme::bild_schluessel();
  QStringList gefunden = platzhalter_in(theme::VORLAGE());
  gefunden.removeDuplicates();
  std::sort(erwartet.begin(), erwartet.end());
  std::sort(gefunden.begin(), gefunden.end());
  QCOMPARE(gefunden, erwartet);

  FrischerTemp temp;
  for (const bool dunkel : {false, true}) {
    const QString sheet = theme::stylesheet(dunkel);
    QVERIFY2(!sheet.contains(QLatin1Char('@')), "unfilled placeholder");
    const Farben& f = theme::palette(dunkel);
    for (const QString& s : Farben::schluessel()) QVERIFY2(sheet.contains(f.wert(s)), qPrintable(s));
    QCOMPARE(sheet.count(QStringLiteral("url(\"")), 5);  // chevron, plus, minus; haken for tables and boxes
  }
}

void TestTheme::ohne_anwendung_keine_bilder() {
  const QString& sheet = VOR_DER_ANWENDUNG.sheet;
  QVERIFY(!sheet.isEmpty());
  QVERIFY(!sheet.contains(QLatin1Char('@')));
  QVERIFY(!sheet.contains(QStringLiteral("url(")));
  QCOMPARE(sheet.count(QStringLiteral("image: none")), 5);
  QCOMPARE(VOR_DER_ANWENDUNG.angelegt, QStringList());
  QVERIFY(!VOR_DER_ANWENDUNG.dunkel_aktiv);
}

// The ribbon paints its main button in the accent colour; switched off, it must not keep it,
// else its faint caption is lost on the accent.
void TestTheme::gesperrter_hauptknopf_in_leiste() {
  FrischerTemp temp;
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  for (const bool dunkel : {false, true}) {
    theme::anwenden(anwendung, dunkel);
    const QColor akzent(theme::palette(dunkel).wert(QStringLiteral("akzent")));
    QFrame leiste;
    leiste.setProperty("rolle", QStringLiteral("leiste"));
    leiste.resize(220, 60);
    auto* knopf = new QPushButton(QStringLiteral("Händler einrichten"), &leiste);
    knopf->setProperty("rolle", QStringLiteral("haupt"));
    knopf->move(10, 10);
    knopf->resize(200, 40);
    leiste.show();
    QCoreApplication::processEvents();
    QVERIFY(pixel_in_farbe(leiste.grab().toImage(), akzent, 8) > 1000);  // the accent when on
    knopf->setEnabled(false);
    QCoreApplication::processEvents();
    QCOMPARE(pixel_in_farbe(leiste.grab().toImage(), akzent, 8), 0);
  }
  anwendung->setStyleSheet(QString());
}

// A disabled danger button ("Löschen" on the standard profile) must not keep its red caption.
void TestTheme::gesperrter_gefahrknopf() {
  FrischerTemp temp;
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  for (const bool dunkel : {false, true}) {
    theme::anwenden(anwendung, dunkel);
    const QColor rot(theme::palette(dunkel).wert(QStringLiteral("fehler")));
    QPushButton knopf(QStringLiteral("LÖSCHEN LÖSCHEN"));
    knopf.setProperty("rolle", QStringLiteral("gefahr"));
    knopf.resize(220, 40);
    knopf.show();
    QCoreApplication::processEvents();
    QVERIFY(pixel_in_farbe(knopf.grab().toImage(), rot, 40) > 20);
    knopf.setEnabled(false);
    QCoreApplication::processEvents();
    QCOMPARE(pixel_in_farbe(knopf.grab().toImage(), rot, 40), 0);
  }
  anwendung->setStyleSheet(QString());
}

void TestTheme::symbolnamen_data() {
  QTest::addColumn<bool>("dunkel");
  QTest::addColumn<QString>("stamm");
  QTest::addColumn<QString>("farbe");
  QTest::addColumn<int>("pixel");
  for (const bool dunkel : {false, true}) {
    const QString leise = dunkel ? QStringLiteral("9aa3b1") : QStringLiteral("57606e");
    const char* thema = dunkel ? "dunkel" : "hell";
    QTest::addRow("%s chevron", thema) << dunkel << "chevron" << leise << 36;
    QTest::addRow("%s plus", thema) << dunkel << "plus" << leise << 36;
    QTest::addRow("%s minus", thema) << dunkel << "minus" << leise << 36;
    QTest::addRow("%s haken", thema) << dunkel << "haken" << "ffffff" << 32;
  }
}

void TestTheme::symbolnamen() {
  QFETCH(bool, dunkel);
  QFETCH(QString, stamm);
  QFETCH(QString, farbe);
  QFETCH(int, pixel);
  FrischerTemp temp;
  const QString sheet = theme::stylesheet(dunkel);
  const QString pfad = temp.symbole() + QLatin1Char('/') + stamm + QLatin1Char('_') + farbe + QStringLiteral(".png");
  QVERIFY2(sheet.contains(QStringLiteral("url(\"") + pfad + QStringLiteral("\")")), qPrintable(pfad));

  // A real picture of 2g × 2g pixels, drawn in its colour on a transparent ground.
  QImage bild(pfad, "PNG");
  QVERIFY(!bild.isNull());
  QCOMPARE(bild.size(), QSize(pixel, pixel));
  QCOMPARE(bild.pixelColor(0, 0).alpha(), 0);
  QVERIFY(pixel_in_farbe(bild, QColor(QLatin1Char('#') + farbe), 4) > 10);
}

void TestTheme::symbole_einmal_je_lauf() {
  FrischerTemp temp;
  theme::stylesheet(false);
  const QString chevron = temp.symbole() + QStringLiteral("/chevron_57606e.png");
  const ino_t erst = inode(chevron);
  QVERIFY(erst != 0);
  theme::stylesheet(false);
  QCOMPARE(inode(chevron), erst);  // not drawn again

  // The check mark is one file for both themes.
  const QString hell_haken = theme::stylesheet(false);
  const QString dunkel_haken = theme::stylesheet(true);
  const QString haken = temp.symbole() + QStringLiteral("/haken_ffffff.png");
  QVERIFY(hell_haken.contains(haken) && dunkel_haken.contains(haken));

  // A file removed meanwhile is drawn again.
  QVERIFY(QFile::remove(chevron));
  theme::stylesheet(false);
  QVERIFY(!QImage(chevron, "PNG").isNull());
}

void TestTheme::fremde_dateien_werden_ersetzt() {
  FrischerTemp temp;
  QVERIFY(QDir().mkpath(temp.symbole()));
  QVERIFY(::chmod(QFile::encodeName(temp.basis()).constData(), 0700) == 0);
  QVERIFY(::chmod(QFile::encodeName(temp.symbole()).constData(), 0700) == 0);

  // A file this run did not write, and a link planted under a glyph's name.
  const QString chevron = temp.symbole() + QStringLiteral("/chevron_57606e.png");
  schreiben(chevron, "kein Bild");
  const QString ziel = temp.ordner.path() + QStringLiteral("/ziel.txt");
  schreiben(ziel, "bleibt");
  const QString plus = temp.symbole() + QStringLiteral("/plus_57606e.png");
  QVERIFY(QFile::link(ziel, plus));

  theme::stylesheet(false);
  QVERIFY(!QImage(chevron, "PNG").isNull());
  QVERIFY(S_ISREG(modus(plus)));
  QVERIFY(!QImage(plus, "PNG").isNull());
  QCOMPARE(lesen(ziel), QByteArray("bleibt"));
}

void TestTheme::symbolordner_privat() {
  {
    FrischerTemp temp;
    QCOMPARE(theme::symbol_ordner(), temp.symbole());
    QCOMPARE(modus(temp.basis()) & 0777, mode_t(0700));
    QCOMPARE(modus(temp.symbole()) & 0777, mode_t(0700));
    QVERIFY(S_ISDIR(modus(temp.symbole())));
  }
  {
    // A folder of ours with a wider mode is narrowed.
    FrischerTemp temp;
    QVERIFY(QDir().mkpath(temp.symbole()));
    QVERIFY(::chmod(QFile::encodeName(temp.basis()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(temp.symbole()).constData(), 0777) == 0);
    QCOMPARE(theme::symbol_ordner(), temp.symbole());
    QCOMPARE(modus(temp.basis()) & 0777, mode_t(0700));
    QCOMPARE(modus(temp.symbole()) & 0777, mode_t(0700));
  }
  {
    // A private runtime folder is preferred; one open to the group is not used.
    FrischerTemp temp;
    QTemporaryDir laufzeit;
    {
      Umgebung xdg("XDG_RUNTIME_DIR", laufzeit.path());
      QCOMPARE(theme::symbol_ordner(), laufzeit.path() + QStringLiteral("/lumeranthe_symbole"));
      QVERIFY(theme::stylesheet(true).contains(laufzeit.path() + QStringLiteral("/lumeranthe_symbole/chevron_9aa3b1.png")));
      QVERIFY(::chmod(QFile::encodeName(laufzeit.path()).constData(), 0770) == 0);
      QCOMPARE(theme::symbol_ordner(), temp.symbole());
      ::chmod(QFile::encodeName(laufzeit.path()).constData(), 0700);
    }
  }
}

void TestTheme::symbolordner_unbrauchbar() {
  // The per-user folder is a link to elsewhere: not followed, the sheet names no images.
  {
    FrischerTemp temp;
    QTemporaryDir anderswo;
    QVERIFY(QFile::link(anderswo.path(), temp.basis()));
    QCOMPARE(theme::symbol_ordner(), QString());
    const QString sheet = theme::stylesheet(false);
    QVERIFY(!sheet.contains(QStringLiteral("url(")));
    QCOMPARE(sheet.count(QStringLiteral("image: none")), 5);
    QVERIFY(QDir(anderswo.path()).isEmpty());
  }
  // The folder belongs to another user.
  {
    FrischerTemp temp;
    QVERIFY(QDir().mkpath(temp.symbole()));
    if (::chown(QFile::encodeName(temp.symbole()).constData(), 65534, 65534) != 0)
      QSKIP("changing the owner needs root");
    QCOMPARE(theme::symbol_ordner(), QString());
  }
}

void TestTheme::pfad_mit_leerzeichen_zeigt_haken() {
  // Blanks and brackets in the folder name, as in many Windows profile paths.
  FrischerTemp temp(QStringLiteral("Max Muster (Büro)"));
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  theme::anwenden(anwendung, true);
  QVERIFY(anwendung->styleSheet().contains(QStringLiteral("Max Muster (Büro)/lumeranthe-")));

  // Dark theme: the only white in a check box without caption is the check-mark image.
  for (const bool angehakt : {false, true}) {
    QWidget huelle;
    huelle.resize(60, 40);
    auto* kasten = new QCheckBox(&huelle);
    kasten->move(10, 8);
    kasten->setChecked(angehakt);
    huelle.show();
    QCoreApplication::processEvents();
    const int weiss = pixel_in_farbe(huelle.grab().toImage(), Qt::white, 40);
    if (angehakt)
      QVERIFY2(weiss >= 6, qPrintable(QString::number(weiss)));
    else
      QCOMPARE(weiss, 0);
  }
  anwendung->setStyleSheet(QString());
}

namespace {
QStringList MELDUNGEN;
void meldung_merken(QtMsgType, const QMessageLogContext&, const QString& text) {
  // The off-screen platform says this whenever a window's size limits change.
  if (!text.contains(QStringLiteral("propagateSizeHints"))) MELDUNGEN << text;
}
}  // namespace

void TestTheme::sheet_ohne_fehlermeldung() {
  // Qt reports a sheet it cannot parse, and every property it does not know, as a warning.
  FrischerTemp temp;
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  MELDUNGEN.clear();
  const QtMessageHandler vorher = qInstallMessageHandler(meldung_merken);
  for (const bool dunkel : {false, true}) {
    theme::anwenden(anwendung, dunkel);
    std::unique_ptr<QWidget> fenster(demo_fenster(dunkel));
    fenster->show();
    QCoreApplication::processEvents();
    fenster->grab();
  }
  qInstallMessageHandler(vorher);
  QVERIFY2(MELDUNGEN.isEmpty(), qPrintable(MELDUNGEN.join(QLatin1Char('\n'))));

  // The font: "Segoe UI" first, any sans-serif after it (here DejaVu Sans), 10 pt.
  QLabel text(QStringLiteral("Preis"));
  text.ensurePolished();
  QCOMPARE(text.font().families().value(0), QStringLiteral("Segoe UI"));
  QCOMPARE(text.font().families().value(1), QStringLiteral("sans-serif"));
  QCOMPARE(text.font().pointSizeF(), 10.0);
  if (!QFontInfo(text.font()).family().contains(QStringLiteral("Segoe")))
    QCOMPARE(QFontInfo(text.font()).family(), QStringLiteral("DejaVu Sans"));
  anwendung->setStyleSheet(QString());
}

// Each case builds its widget inside a host of the window colour; the colour sampled at a
// point (host coordinates) must be the palette's colour under that key.
using Bauer = std::function<QWidget*(QWidget* huelle)>;
Q_DECLARE_METATYPE(Bauer)

void TestTheme::rollen_data() {
  QTest::addColumn<Bauer>("bauer");
  QTest::addColumn<QPoint>("punkt");
  QTest::addColumn<QString>("farbe");

  const auto mit_rolle = [](QWidget* w, const char* rolle) {
    w->setProperty("rolle", rolle);
    return w;
  };
  const auto rahmen = [mit_rolle](const char* rolle) {
    return Bauer([=](QWidget* h) {
      auto* f = mit_rolle(new QFrame(h), rolle);
      f->setGeometry(10, 10, 120, 60);
      return f;
    });
  };
  const auto knopf = [mit_rolle](const char* rolle) {
    return Bauer([=](QWidget* h) {
      auto* k = new QPushButton(QStringLiteral("Los"), h);
      if (rolle) mit_rolle(k, rolle);
      k->setGeometry(10, 10, 120, 40);
      return k;
    });
  };
  const auto etikett = [mit_rolle](const char* rolle, QWidget* (*eltern)(QWidget*)) {
    return Bauer([=](QWidget* h) {
      auto* l = static_cast<QLabel*>(mit_rolle(new QLabel(QString(), eltern(h)), rolle));
      l->setGeometry(10, 10, 60, 40);
      return l;
    });
  };
  // A card that fills the host, to hold a child.
  static QWidget* (*const in_karte)(QWidget*) = [](QWidget* h) -> QWidget* {
    auto* k = new QFrame(h);
    k->setProperty("rolle", "karte");
    k->setGeometry(0, 0, 160, 100);
    return k;
  };
  static QWidget* (*const direkt)(QWidget*) = [](QWidget* h) { return h; };

  for (const bool dunkel : {false, true}) {
    const char* t = dunkel ? "dunkel" : "hell";
    const auto zeile = [&](const char* name, const Bauer& bauer, QPoint punkt, const char* farbe) {
      QTest::addRow("%s %s", t, name) << bauer << punkt << (dunkel ? QStringLiteral("D:") : QStringLiteral("H:")) +
                                                              QString::fromLatin1(farbe);
    };
    zeile("fenster", rahmen("keine"), QPoint(150, 90), "grund");
    zeile("karte", rahmen("karte"), QPoint(70, 40), "flaeche");
    zeile("karte rand", rahmen("karte"), QPoint(70, 10), "rand");
    zeile("statusfeld", rahmen("statusfeld"), QPoint(70, 40), "hinweis_grund");
    zeile("statusfeld linke kante", rahmen("statusfeld"), QPoint(12, 40), "akzent");
    zeile("filterleiste", rahmen("filterleiste"), QPoint(70, 40), "flaeche_alt");
    zeile("leiste", rahmen("leiste"), QPoint(70, 40), "flaeche");
    zeile("leiste unterkante", rahmen("leiste"), QPoint(70, 69), "rand");
    zeile("kopftrenner", rahmen("kopftrenner"), QPoint(70, 40), "rand");
    zeile("reiterzeile", rahmen("reiterzeile"), QPoint(70, 40), "grund");
    zeile("knopf", knopf(nullptr), QPoint(16, 30), "flaeche");
    zeile("knopf haupt", knopf("haupt"), QPoint(16, 30), "akzent");
    zeile("knopf filterchip", knopf("filterchip"), QPoint(24, 30), "auswahl");
    zeile("ziffer", etikett("ziffer", direkt), QPoint(40, 30), "akzent");
    zeile("bild in karte", etikett("bild", in_karte), QPoint(40, 30), "flaeche_alt");
    zeile("etikett in karte", etikett("hinweis", in_karte), QPoint(40, 30), "flaeche");
    for (const char* name : {"namensblock", "bandplatz"})
      zeile(name, Bauer([name](QWidget* h) {
              auto* w = new QWidget(in_karte(h));
              w->setObjectName(QString::fromLatin1(name));
              w->setGeometry(10, 10, 100, 60);
              return w;
            }),
            QPoint(50, 40), "flaeche");
    zeile("haken in karte", Bauer([](QWidget* h) {
            auto* k = new QCheckBox(QStringLiteral("mmmmmmmm"), in_karte(h));
            k->setGeometry(10, 10, 140, 40);
            return k;
          }),
          QPoint(140, 12), "flaeche");
    zeile("ziffer rund", etikett("ziffer", direkt), QPoint(10, 10), "grund");
    zeile("zeile deaktiviert", Bauer([](QWidget* h) {
            auto* e = new QLineEdit(h);
            e->setEnabled(false);
            e->setGeometry(10, 10, 120, 40);
            return e;
          }),
          QPoint(70, 30), "flaeche_alt");
  }
}

void TestTheme::rollen() {
  QFETCH(Bauer, bauer);
  QFETCH(QPoint, punkt);
  QFETCH(QString, farbe);
  const bool dunkel = farbe.startsWith(QLatin1Char('D'));
  FrischerTemp temp;
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  theme::anwenden(anwendung, dunkel);
  QWidget huelle;
  huelle.resize(160, 100);
  bauer(&huelle);
  huelle.show();
  QCoreApplication::processEvents();
  const QImage bild = huelle.grab().toImage();
  const QString erwartet = theme::palette(dunkel).wert(farbe.mid(2));
  QCOMPARE(bild.pixelColor(punkt).name(), erwartet);
  anwendung->setStyleSheet(QString());
}

void TestTheme::schriften_data() {
  QTest::addColumn<Bauer>("bauer");
  QTest::addColumn<double>("punkte");  // negative: size in pixels
  QTest::addColumn<int>("gewicht");
  QTest::addColumn<bool>("gross");
  QTest::addColumn<double>("sperrung");
  const auto etikett = [](const char* rolle) {
    return Bauer([=](QWidget* h) {
      auto* l = new QLabel(QStringLiteral("Text"), h);
      if (rolle) l->setProperty("rolle", rolle);
      return l;
    });
  };
  QTest::newRow("etikett") << etikett(nullptr) << 10.0 << 400 << false << 0.0;
  QTest::newRow("marke") << etikett("marke") << 12.0 << 600 << false << 0.0;
  QTest::newRow("gross") << etikett("gross") << 19.0 << 600 << false << 0.0;
  QTest::newRow("hinweis") << etikett("hinweis") << 9.0 << 400 << false << 0.0;
  QTest::newRow("ziffer") << etikett("ziffer") << 9.0 << 700 << false << 0.0;
  QTest::newRow("wortmarke") << etikett("wortmarke") << 13.0 << 700 << false << 0.6;
  QTest::newRow("kartentitel") << etikett("kartentitel") << 8.0 << 700 << true << 0.7;
  QTest::newRow("zoomknopf") << Bauer([](QWidget* h) {
    auto* k = new QPushButton(QStringLiteral("+"), h);
    k->setProperty("rolle", "zoomknopf");
    return k;
  }) << -15.0 << 600 << false << 0.0;
  // The group box's only text is its title; what it holds keeps the normal font.
  QTest::newRow("gruppe") << Bauer([](QWidget* h) { return new QGroupBox(QStringLiteral("Zeitplan"), h); })
                          << 8.0 << 700 << true << 1.0;
  QTest::newRow("in der gruppe") << Bauer([](QWidget* h) {
    auto* g = new QGroupBox(QStringLiteral("Zeitplan"), h);
    auto* k = new QCheckBox(QStringLiteral("Automatisch"), g);
    (new QVBoxLayout(g))->addWidget(k);
    return k;
  }) << 10.0 << 400 << false << 0.0;
}

void TestTheme::schriften() {
  QFETCH(Bauer, bauer);
  QFETCH(double, punkte);
  QFETCH(int, gewicht);
  QFETCH(bool, gross);
  QFETCH(double, sperrung);
  FrischerTemp temp;
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  theme::anwenden(anwendung, false);
  QWidget huelle;
  QWidget* w = bauer(&huelle);
  huelle.show();
  QCoreApplication::processEvents();
  const QFont f = w->font();
  if (punkte > 0)
    QCOMPARE(f.pointSizeF(), punkte);
  else
    QCOMPARE(f.pixelSize(), int(-punkte));
  QCOMPARE(f.weight(), gewicht);
  QCOMPARE(f.capitalization() == QFont::AllUppercase, gross);
  QVERIFY2(std::abs(f.letterSpacing() - sperrung) < 0.05, qPrintable(QString::number(f.letterSpacing())));
  anwendung->setStyleSheet(QString());
}

void TestTheme::anwenden_merkt_thema() {
  FrischerTemp temp;
  auto* anwendung = qobject_cast<QApplication*>(QCoreApplication::instance());
  theme::anwenden(anwendung, true);
  QVERIFY(theme::dunkel_aktiv());
  QCOMPARE(anwendung->styleSheet(), theme::stylesheet(true));
  theme::anwenden(anwendung, false);
  QVERIFY(!theme::dunkel_aktiv());
  QCOMPARE(anwendung->styleSheet(), theme::stylesheet(false));
  // Without an application only the flag follows.
  theme::anwenden(nullptr, true);
  QVERIFY(theme::dunkel_aktiv());
  QCOMPARE(anwendung->styleSheet(), theme::stylesheet(false));
  theme::anwenden(anwendung, false);
  anwendung->setStyleSheet(QString());

  // The title bar: a null window is ignored; elsewhere than Windows nothing changes.
  theme::titelleiste_faerben(nullptr, true);
  QWidget fenster;
  theme::titelleiste_faerben(&fenster, true);
  QVERIFY(!fenster.isVisible());
}

void TestTheme::klappliste_data() {
  QTest::addColumn<int>("mindestbreite");
  QTest::addColumn<int>("listenbreite");
  QTest::newRow("ohne") << 0 << 180;
  QTest::newRow("schmal") << 120 << 180;
  QTest::newRow("genau 180") << 180 << 180;
  QTest::newRow("breit") << 250 << 250;
}

void TestTheme::klappliste() {
  QFETCH(int, mindestbreite);
  QFETCH(int, listenbreite);
  QComboBox feld;
  QComboBox zweites;
  for (int i = 0; i < 30; ++i) feld.addItem(QString::number(i));
  if (mindestbreite) feld.setMinimumWidth(mindestbreite);
  theme::klappliste_einrichten(&feld, nullptr, &zweites);
  QCOMPARE(feld.maxVisibleItems(), theme::KLAPPLISTE_ZEILEN);
  QCOMPARE(feld.maxVisibleItems(), 14);
  QCOMPARE(feld.view()->minimumWidth(), listenbreite);
  QCOMPARE(zweites.maxVisibleItems(), 14);
  QCOMPARE(zweites.view()->minimumWidth(), 180);
}

void TestTheme::zahlfelder() {
  QSpinBox ganz;
  QDoubleSpinBox dezimal;
  QTimeEdit zeit;
  for (QAbstractSpinBox* feld : std::initializer_list<QAbstractSpinBox*>{&ganz, &dezimal, &zeit})
    feld->setButtonSymbols(QAbstractSpinBox::NoButtons);
  theme::zahlfelder_einrichten(&ganz, nullptr, &dezimal, &zeit);
  QCOMPARE(ganz.buttonSymbols(), QAbstractSpinBox::UpDownArrows);
  QCOMPARE(dezimal.buttonSymbols(), QAbstractSpinBox::UpDownArrows);
  QCOMPARE(zeit.buttonSymbols(), QAbstractSpinBox::UpDownArrows);
  theme::zahlfelder_einrichten(QList<QAbstractSpinBox*>{nullptr});
}

void TestTheme::beschriftung_data() {
  QTest::addColumn<int>("vorher");
  QTest::addColumn<int>("nachher");
  QTest::newRow("ohne mindestbreite") << 0 << 100;
  QTest::newRow("knapp darunter") << 99 << 100;
  QTest::newRow("schon breiter") << 150 << 150;
}

void TestTheme::beschriftung() {
  QFETCH(int, vorher);
  QFETCH(int, nachher);
  Feste90 knopf(QStringLiteral("Aus Excel übernehmen"));
  QCheckBox kasten(QStringLiteral("Abgelehnte mitzeigen"));
  knopf.setMinimumWidth(vorher);
  theme::beschriftung_sichern(&knopf, nullptr, &kasten);
  QCOMPARE(knopf.minimumWidth(), nachher);
  QCOMPARE(kasten.minimumWidth(), kasten.sizeHint().width() + 10);
  // A second call changes nothing: the margin is not added twice.
  theme::beschriftung_sichern(QList<QWidget*>{&knopf, &kasten});
  QCOMPARE(knopf.minimumWidth(), nachher);
  QCOMPARE(kasten.minimumWidth(), kasten.sizeHint().width() + 10);
}

int main(int argc, char** argv) {
  {
    // Before the application object: the sheet has no images and creates nothing.
    QTemporaryDir basis;
    Umgebung tmp("TMPDIR", basis.path());
    Umgebung laufzeit("XDG_RUNTIME_DIR", std::nullopt);
    VOR_DER_ANWENDUNG.dunkel_aktiv = theme::dunkel_aktiv();
    VOR_DER_ANWENDUNG.sheet = theme::stylesheet(false);
    VOR_DER_ANWENDUNG.angelegt = QDir(basis.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }
  QApplication anwendung(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  const QString demo = qEnvironmentVariable("LU_DEMO_BILD");
  if (!demo.isEmpty()) return demo_schreiben(anwendung, demo);
  TestTheme test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_theme.moc"
