#include "bilder.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "dateischreiber.h"
#include "db.h"
#include "hintergrund.h"
#include "netz.h"
#include "texte.h"

using namespace Qt::StringLiterals;

namespace bilder {

namespace {

bool ist_web_adresse(const QString& adresse) {
  if (!adresse.startsWith(u"http://"_s, Qt::CaseInsensitive) && !adresse.startsWith(u"https://"_s, Qt::CaseInsensitive))
    return false;
  const QUrl url(adresse);
  return url.isValid() && !url.host().isEmpty();
}

QString pfad_von(const QString& adresse) { return QDir(ordner()).filePath(dateiname(adresse)); }

// Reads by content, not by name: a ".jpg" may hold PNG bytes. Qt's allocation limit
// (256 MB by default) keeps a small file that claims a huge canvas from being decoded.
QImage lesen(QImageReader& leser) {
  leser.setDecideFormatFromContent(true);
  leser.setAutoTransform(true);
  QImage bild;
  if (!leser.read(&bild)) return {};
  return bild;
}

QImage lesen_aus(const QByteArray& daten) {
  QBuffer puffer;
  puffer.setData(daten);
  if (!puffer.open(QIODevice::ReadOnly)) return {};
  QImageReader leser(&puffer);
  return lesen(leser);
}

QImage lesen_aus(const QString& pfad) {
  QImageReader leser(pfad);
  return lesen(leser);
}

// Scaled to fit KANTENLAENGE and encoded as PNG or else as JPEG on an opaque white ground;
// empty when it cannot be encoded.
QByteArray kodieren(QImage bild, bool png) {
  if (bild.isNull()) return {};
  if (std::max(bild.width(), bild.height()) > KANTENLAENGE)
    bild = bild.scaled(KANTENLAENGE, KANTENLAENGE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (!png && bild.hasAlphaChannel()) {
    QImage grund(bild.size(), QImage::Format_RGB32);
    grund.fill(Qt::white);
    QPainter maler(&grund);
    maler.drawImage(0, 0, bild);
    maler.end();
    bild = grund;
  }
  QByteArray bytes;
  QBuffer puffer(&bytes);
  if (!puffer.open(QIODevice::WriteOnly)) return {};
  QImageWriter schreiber(&puffer, png ? "png" : "jpeg");
  if (!png) schreiber.setQuality(JPEG_QUALITAET);
  if (!schreiber.write(bild)) return {};
  return bytes;
}

bool schreiben(const QString& pfad, const QByteArray& bytes) {
  return !bytes.isEmpty() && dateischreiber::schreiben(pfad, bytes);
}

// Encoded by the file's name: PNG for ".png", else JPEG.
bool speichern(const QImage& bild, const QString& pfad) {
  return schreiben(pfad, kodieren(bild, pfad.endsWith(u".png"_s)));
}

// The clean-up's shrinking: an unreadable file goes; a small file of preview size stays as
// it is; anything else is re-encoded. Returns whether a readable file remains.
bool schrumpfen(const QString& pfad) {
  const QImage bild = lesen_aus(pfad);
  if (bild.isNull()) {
    QFile::remove(pfad);
    return false;
  }
  const qint64 groesse = QFileInfo(pfad).size();
  if (groesse <= GROSS_UEBER_BYTES && std::max(bild.width(), bild.height()) <= KANTENLAENGE) return true;
  speichern(bild, pfad);  // a failed save leaves the old file as it was
  return QFileInfo::exists(pfad);
}

struct Eintrag {
  QString pfad;
  QDateTime geaendert;
  qint64 groesse = 0;
};

// The plain files of the folder; links are not the cache's own and never counted.
std::vector<Eintrag> dateien() {
  std::vector<Eintrag> liste;
  const QFileInfoList infos = QDir(ordner()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  for (const QFileInfo& info : infos)
    liste.push_back({info.absoluteFilePath(), info.lastModified(), info.size()});
  return liste;
}

qint64 messen() {
  qint64 summe = 0;
  for (const Eintrag& eintrag : dateien()) summe += eintrag.groesse;
  return summe;
}

void kuerzen(qint64 max_bytes) {
  std::vector<Eintrag> liste = dateien();
  qint64 summe = 0;
  for (const Eintrag& eintrag : liste) summe += eintrag.groesse;
  if (summe <= max_bytes) return;
  std::sort(liste.begin(), liste.end(), [](const Eintrag& a, const Eintrag& b) {
    if (a.geaendert != b.geaendert) return a.geaendert < b.geaendert;
    return a.pfad < b.pfad;
  });
  for (const Eintrag& eintrag : liste) {
    if (summe <= max_bytes) break;
    if (QFile::remove(eintrag.pfad)) summe -= eintrag.groesse;
  }
}

}  // namespace

const QStringList& ERLAUBT() {
  static const QStringList liste = {u".jpg"_s, u".jpeg"_s, u".png"_s, u".webp"_s, u".gif"_s, u".avif"_s};
  return liste;
}

QString ordner() {
  const QString pfad = QDir(db::data_dir()).filePath(u"bilder"_s);
  QDir().mkpath(pfad);
  return pfad;
}

QString dateiname(const QString& adresse) {
  const QString name =
      QString::fromLatin1(QCryptographicHash::hash(adresse.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
  const QString klein = texte::klein(adresse);
  QString gefunden;
  for (const QString& endung : ERLAUBT()) {
    if (klein.contains(endung)) {
      gefunden = endung;
      break;
    }
  }
  return name + (gefunden == u".png"_s ? u".png"_s : u".jpg"_s);
}

std::optional<QString> vorhanden(const QString& adresse) {
  if (adresse.isEmpty()) return std::nullopt;
  const QString pfad = pfad_von(adresse);
  const QFileInfo info(pfad);
  if (!info.isFile() || info.size() <= 0) return std::nullopt;
  return pfad;
}

std::optional<QString> holen(const QString& adresse, int zeitgrenze) {
  if (!ist_web_adresse(adresse)) return std::nullopt;
  if (const auto pfad = vorhanden(adresse)) return pfad;
  return ablegen(adresse, vorschau_laden(adresse, zeitgrenze));
}

QByteArray vorschau_laden(const QString& adresse, int zeitgrenze) {
  if (!ist_web_adresse(adresse)) return {};
  netz::Anfrage anfrage;
  anfrage.url = adresse;
  anfrage.kopfzeilen = {{u"User-Agent"_s, u"Mozilla/5.0"_s}, {u"Accept"_s, u"image/*"_s}};
  const int ms = std::max(1, zeitgrenze) * 1000;
  anfrage.verbindung_ms = ms;
  anfrage.lesen_ms = ms;
  anfrage.gesamt_ms = ms;
  anfrage.hoechstgroesse = HOECHSTENS_BYTES;  // one byte more fails the call
  anfrage.entpacken = false;                  // exactly the two headers above
  const netz::Antwort antwort = netz::holen(anfrage);
  if (!antwort.ok) return {};
  if (!texte::klein(antwort.inhaltstyp).contains(u"image"_s)) return {};
  if (antwort.inhalt.isEmpty() || antwort.inhalt.size() > HOECHSTENS_BYTES) return {};

  // Decoded before anything is written: bytes that are no image never reach the folder.
  return kodieren(lesen_aus(antwort.inhalt), dateiname(adresse).endsWith(u".png"_s));
}

std::optional<QString> ablegen(const QString& adresse, const QByteArray& vorschau) {
  if (!ist_web_adresse(adresse) || vorschau.isEmpty()) return std::nullopt;
  const QString pfad = pfad_von(adresse);
  if (!schreiben(pfad, vorschau)) return std::nullopt;
  kuerzen(CACHE_MAX_BYTES);
  if (!QFileInfo::exists(pfad)) return std::nullopt;
  return pfad;
}

Bereinigung bereinigen(const QStringList& adressen, qint64 max_bytes) {
  QSet<QString> erlaubt;
  for (const QString& adresse : adressen)
    if (!adresse.isEmpty()) erlaubt.insert(dateiname(adresse));

  Bereinigung ergebnis;
  ergebnis.vorher = messen();
  const QFileInfoList infos = QDir(ordner()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& info : infos) {
    const QString name = info.fileName();
    const QString pfad = info.absoluteFilePath();
    // A link is never one of the cache's own files, whatever its name.
    if (info.isSymLink() || name.endsWith(u".tmp"_s) || !erlaubt.contains(name)) {
      if (QFile::remove(pfad)) ++ergebnis.verwaist;
      continue;  // what cannot be deleted stays, and is not shrunk either
    }
    schrumpfen(pfad);
  }
  kuerzen(max_bytes);
  ergebnis.nachher = messen();
  ergebnis.frei = std::max<qint64>(0, ergebnis.vorher - ergebnis.nachher);
  return ergebnis;
}

int platz_freigeben() {
  int entfernt = 0;
  const QFileInfoList infos =
      QDir(ordner()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& info : infos) {
    const QString pfad = info.absoluteFilePath();
    const bool weg = (info.isDir() && !info.isSymLink()) ? QDir(pfad).removeRecursively() : QFile::remove(pfad);
    if (weg) ++entfernt;
  }
  return entfernt;
}

}  // namespace bilder

// ---- fetching off the GUI thread -----------------------------------------------------------

// Shared by the pool's task and the fetcher: whichever lets go last deletes it, so a job that
// is still on its way when the fetcher goes ends without anyone to report to. A failed
// download is an empty preview.
struct Bildabholung::Auftrag : Hintergrundauftrag {
  QString adresse;
  int zeitgrenze_s = 8;
  Bildsignale signale;

  void arbeiten() override { emit signale.fertig(adresse, bilder::vorschau_laden(adresse, zeitgrenze_s)); }
  void scheitern(const QString&) override { emit signale.fertig(adresse, {}); }
};

Bildabholung::Bildabholung(QObject* eltern, int zeitgrenze_s)
    : QObject(eltern), _zeitgrenze_s(std::max(1, zeitgrenze_s)) {}

// Queued addresses are dropped; running jobs end on the pool after their time-out at most,
// and their report finds no receiver.
Bildabholung::~Bildabholung() = default;

void Bildabholung::anfordern(const QString& adresse, qint64 artikel_id) {
  if (adresse.isEmpty()) return;
  auto [eintrag, neu] = _wartende.try_emplace(adresse);
  if (!eintrag->second.contains(artikel_id)) eintrag->second.append(artikel_id);
  if (!neu) return;
  _schlange.push_back(adresse);
  _weiter();
}

void Bildabholung::_weiter() {
  while (int(_laufend.size()) < GLEICHZEITIG && !_schlange.empty()) {
    auto auftrag = std::make_shared<Auftrag>();
    auftrag->adresse = _schlange.front();
    auftrag->zeitgrenze_s = _zeitgrenze_s;
    _schlange.pop_front();
    connect(&auftrag->signale, &Bildsignale::fertig, this, &Bildabholung::_fertig, Qt::QueuedConnection);
    _laufend.emplace(auftrag->adresse, auftrag);
    hintergrund::starten(auftrag);
  }
}

void Bildabholung::_fertig(const QString& adresse, const QByteArray& vorschau) {
  _laufend.erase(adresse);
  QList<qint64> ids;
  if (const auto it = _wartende.find(adresse); it != _wartende.end()) {
    ids = std::move(it->second);
    _wartende.erase(it);
  }
  _weiter();
  emit angekommen(adresse, vorschau, ids);
  if (_wartende.empty()) emit alle_da();
}
