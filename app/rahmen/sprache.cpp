#include "sprache.h"

#include "texte.h"
#include "ressourcen.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace sprache {

namespace {

// A catalogue is a few hundred kilobytes; anything far beyond is not ours.
constexpr qint64 KATALOG_GRENZE = 16 * 1024 * 1024;

struct Zustand {
  QString code = QStringLiteral("de");
  QHash<QString, QString> katalog;
  QPointer<QTranslator> uebersetzer;
};

Zustand& zustand() {
  static Zustand z;
  return z;
}

// Compiled once, before the first use, so that t() may run on several threads.
QRegularExpression vorbereitet(const QString& ausdruck) {
  QRegularExpression muster = texte::muster(ausdruck);
  muster.optimize();
  return muster;
}

// "des Shops" is singular; the plain rewrite would give "des Händler". After an article word
// of the genitive singular (an adjective may stand between) the genitive "Händlers" is right.
const QRegularExpression& genitiv_shops() {
  static const QRegularExpression muster = vorbereitet(QStringLiteral(
      "(?<!\\w)((?:[Dd]es|[Dd]ieses|[Dd]esselben|[Ee]ines|[Jj]edes|[Jj]enes|[Kk]eines|[Mm]eines|[Dd]eines|[Ss]eines|"
      "[Ii]hres|[Uu]nseres|[Ee]ures)\\s+(?:\\w+en\\s+)?)Shops(?!\\w)"));
  return muster;
}

// "im Shop" is no "im Händler": a retailer is someone, not a place, so it is "beim Händler".
const QRegularExpression& im_shop() {
  static const QRegularExpression muster = vorbereitet(QStringLiteral("(?<!\\w)im\\s+Shop(?!\\w)"));
  return muster;
}

const QRegularExpression& im_shop_gross() {
  static const QRegularExpression muster = vorbereitet(QStringLiteral("(?<!\\w)Im\\s+Shop(?!\\w)"));
  return muster;
}

const QRegularExpression& ganzes_wort_shops() {
  static const QRegularExpression muster = vorbereitet(QStringLiteral("(?<!\\w)Shops(?!\\w)"));
  return muster;
}

const QRegularExpression& wortanfang_shop() {
  static const QRegularExpression muster = vorbereitet(QStringLiteral("(?<!\\w)Shop"));
  return muster;
}

QHash<QString, QString> katalog_lesen(const QString& code) {
  QHash<QString, QString> ergebnis;
  QFile datei(ressourcen::pfad("app", "sprachen", code + QStringLiteral(".json")));
  if (!datei.open(QIODevice::ReadOnly) || datei.size() > KATALOG_GRENZE) return ergebnis;
  const QByteArray inhalt = datei.read(KATALOG_GRENZE + 1);
  if (inhalt.size() > KATALOG_GRENZE) return ergebnis;
  const auto json = nlohmann::ordered_json::parse(inhalt.constData(), inhalt.constData() + inhalt.size(), nullptr,
                                                  /*allow_exceptions=*/false);
  if (!json.is_object()) return ergebnis;
  for (auto eintrag = json.begin(); eintrag != json.end(); ++eintrag) {
    if (!eintrag.value().is_string()) continue;
    const QString text = texte::aus_utf8(eintrag.value().get<std::string>());
    if (texte::ist_leer(text)) continue;
    ergebnis.insert(texte::aus_utf8(eintrag.key()), text);
  }
  return ergebnis;
}

}  // namespace

const std::vector<std::pair<QString, QString>>& SPRACHEN() {
  static const std::vector<std::pair<QString, QString>> sprachen = {
      {QStringLiteral("de"), QStringLiteral("Deutsch")},
      {QStringLiteral("en"), QStringLiteral("English")},
  };
  return sprachen;
}

QString sprache_aus_name(const QString& locale_name) {
  return texte::klein(locale_name).startsWith(QLatin1String("de")) ? QStringLiteral("de") : QStringLiteral("en");
}

QString system_sprache() {
  QString name = QLocale::system().name();
  // Qt reports "C" when the environment names no language; then the variables themselves.
  if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")) {
    name = qEnvironmentVariable("LANG");
    if (name.isEmpty()) name = qEnvironmentVariable("LANGUAGE");
  }
  return sprache_aus_name(name);
}

QString waehlen(const QString& einstellung) {
  QString code = texte::klein(texte::trimmen(einstellung));
  const auto& sprachen = SPRACHEN();
  const bool bekannt =
      std::any_of(sprachen.begin(), sprachen.end(), [&](const auto& eintrag) { return eintrag.first == code; });
  if (!bekannt) code = system_sprache();

  Zustand& z = zustand();
  z.code = code;
  z.katalog.clear();
  if (code != QLatin1String("de")) z.katalog = katalog_lesen(code);
  // Compile the patterns now, while start-up still runs on one thread.
  im_shop();
  im_shop_gross();
  genitiv_shops();
  ganzes_wort_shops();
  wortanfang_shop();
  return code;
}

QString aktuell() { return zustand().code; }

QString name(const std::optional<QString>& code) {
  const QString gesucht = code.value_or(aktuell());
  for (const auto& [kuerzel, anzeige] : SPRACHEN())
    if (kuerzel == gesucht) return anzeige;
  return gesucht;
}

QString t(const QString& text) {
  const Zustand& z = zustand();
  if (z.code == QLatin1String("de") || text.isEmpty()) {
    if (!text.contains(QLatin1String("Shop"))) return text;
    QString ergebnis = text;
    ergebnis.replace(im_shop(), QStringLiteral("beim Händler"));
    ergebnis.replace(im_shop_gross(), QStringLiteral("Beim Händler"));
    ergebnis.replace(genitiv_shops(), QStringLiteral("\\1Händlers"));
    ergebnis.replace(ganzes_wort_shops(), QStringLiteral("Händler"));
    ergebnis.replace(wortanfang_shop(), QStringLiteral("Händler"));
    return ergebnis;
  }
  return z.katalog.value(text, text);
}

QString feldname(const QString& name) {
  const Zustand& z = zustand();
  if (z.code == QLatin1String("de")) return name;
  return z.katalog.value(name, name);
}

QString datum(const QString& text) {
  if (zustand().code == QLatin1String("de")) return text;
  static const QStringList MONATE = QStringLiteral(
      "Januar Februar März April Mai Juni Juli August September Oktober November Dezember").split(u' ');
  static const QRegularExpression muster = vorbereitet(
      QStringLiteral("^\\s*(\\d{1,2})\\.\\s*(") + MONATE.join(u'|') + QStringLiteral(")\\s+(\\d{4})\\s*$"));
  const QRegularExpressionMatch treffer = muster.match(text);
  if (!treffer.hasMatch()) return text;
  const QDate tag(treffer.captured(3).toInt(), int(MONATE.indexOf(treffer.captured(2))) + 1, treffer.captured(1).toInt());
  if (!tag.isValid()) return text;
  return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(tag, QStringLiteral("d MMMM yyyy"));
}

const QHash<QString, QString>& katalog() { return zustand().katalog; }

void qt_uebersetzung_laden(QCoreApplication& anwendung) {
  Zustand& z = zustand();
  // Only the current code's translation may stay installed.
  if (z.uebersetzer) {
    QCoreApplication::removeTranslator(z.uebersetzer);
    delete z.uebersetzer.data();
  }
  const QString datei = ressourcen::pfad("assets", QStringLiteral("qtbase_%1.qm").arg(z.code));
  if (!QFile::exists(datei)) return;
  auto* uebersetzer = new QTranslator(&anwendung);
  if (!uebersetzer->load(datei) || !QCoreApplication::installTranslator(uebersetzer)) {
    delete uebersetzer;
    return;
  }
  z.uebersetzer = uebersetzer;
}

}  // namespace sprache
