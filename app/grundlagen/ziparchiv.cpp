#include "ziparchiv.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <zip.h>

#include <deque>
#include <limits>

using namespace Qt::StringLiterals;

namespace ziparchiv {

namespace {

constexpr zip_uint32_t ART_MASKE = 0170000;
constexpr zip_uint32_t ART_DATEI = 0100000;
constexpr zip_uint32_t ART_ORDNER = 0040000;
constexpr int STUFE = 6;

QString archivfehler(zip_t* archiv) { return QString::fromUtf8(zip_strerror(archiv)); }

QString fehlertext(int code) {
  zip_error_t fehler;
  zip_error_init_with_code(&fehler, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&fehler));
  zip_error_fini(&fehler);
  return text;
}

// libzip takes file names as UTF-8 on Windows and as the native bytes elsewhere.
QByteArray dateiname(const QString& pfad) {
#ifdef Q_OS_WIN
  return pfad.toUtf8();
#else
  return QFile::encodeName(pfad);
#endif
}

struct Dateischliesser {
  void operator()(zip_file_t* datei) const { zip_fclose(datei); }
};

}  // namespace

std::optional<QStringList> name_zerlegen(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  QString einheitlich = name;
  einheitlich.replace(u'\\', u'/');
  if (einheitlich.startsWith(u'/') || einheitlich.contains(u':')) return std::nullopt;
  for (const QChar zeichen : einheitlich)
    if (zeichen.unicode() < 0x20 || zeichen.unicode() == 0x7f) return std::nullopt;
  if (einheitlich.endsWith(u'/')) einheitlich.chop(1);
  const QStringList teile = einheitlich.split(u'/');
  for (const QString& teil : teile)
    if (teil.isEmpty() || teil == u"."_s || teil == u".."_s) return std::nullopt;
  return teile;
}

// ---- reading ------------------------------------------------------------------------------

struct Leser::Innen {
  zip_t* archiv = nullptr;
  Grenzen grenzen;
  qint64 gelesen = 0;  // unpacked bytes over every read, against grenzen.gesamt

  ~Innen() {
    if (archiv) zip_discard(archiv);
  }

  std::unique_ptr<zip_file_t, Dateischliesser> oeffnen(qint64 index) {
    std::unique_ptr<zip_file_t, Dateischliesser> datei(zip_fopen_index(archiv, zip_uint64_t(index), 0));
    if (!datei) throw Fehler(Fehler::Art::beschaedigt, archivfehler(archiv));
    return datei;
  }

  // Calls `nimm` with each piece; the CRC is checked by libzip when the end is reached.
  template <typename Nimm>
  void durchlesen(qint64 index, qint64 hoechstens, qint64 angegeben, Nimm nimm) {
    auto datei = oeffnen(index);
    char puffer[65536];
    qint64 eintrag = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(datei.get(), puffer, sizeof puffer);
      if (n < 0)
        throw Fehler(Fehler::Art::beschaedigt, QString::fromUtf8(zip_file_strerror(datei.get())));
      if (n == 0) break;
      eintrag += n;
      gelesen += n;
      // The sizes the directory states are what the checks before reading went by.
      if (eintrag > angegeben)
        throw Fehler(Fehler::Art::beschaedigt, u"Ein Eintrag des Archivs ist größer, als das Archiv angibt."_s);
      if (eintrag > hoechstens || gelesen > grenzen.gesamt)
        throw Fehler(Fehler::Art::zu_gross, u"Ein Eintrag des Archivs ist entpackt zu groß."_s);
      nimm(puffer, qsizetype(n));
    }
  }
};

Leser::Leser(const QString& pfad, Grenzen grenzen) : _innen(std::make_unique<Innen>()) {
  _innen->grenzen = grenzen;
  int code = 0;
  _innen->archiv = zip_open(dateiname(pfad).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!_innen->archiv) {
    const bool kein = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS;
    throw Fehler(kein ? Fehler::Art::kein_zip : Fehler::Art::datei, fehlertext(code));
  }
  const zip_int64_t anzahl = zip_get_num_entries(_innen->archiv, 0);
  if (anzahl < 0) throw Fehler(Fehler::Art::beschaedigt, archivfehler(_innen->archiv));
  if (anzahl > grenzen.eintraege)
    throw Fehler(Fehler::Art::zu_gross, u"Das Archiv hat zu viele Einträge."_s);
  _eintraege.reserve(std::size_t(anzahl));
  for (zip_int64_t i = 0; i < anzahl; ++i) {
    const char* roh = zip_get_name(_innen->archiv, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!roh) throw Fehler(Fehler::Art::beschaedigt, archivfehler(_innen->archiv));
    Eintrag eintrag;
    eintrag.index = i;
    eintrag.name = QString::fromUtf8(roh);
    eintrag.ordner = eintrag.name.endsWith(u'/') || eintrag.name.endsWith(u'\\');
    zip_stat_t stand;
    zip_stat_init(&stand);
    if (zip_stat_index(_innen->archiv, zip_uint64_t(i), 0, &stand) != 0 || !(stand.valid & ZIP_STAT_SIZE) ||
        !(stand.valid & ZIP_STAT_COMP_SIZE) || stand.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ||
        stand.comp_size > zip_uint64_t(std::numeric_limits<qint64>::max()))
      throw Fehler(Fehler::Art::beschaedigt, archivfehler(_innen->archiv));
    eintrag.groesse = qint64(stand.size);
    eintrag.gepackt = qint64(stand.comp_size);
    zip_uint8_t system = 0;
    zip_uint32_t attribute = 0;
    if (zip_file_get_external_attributes(_innen->archiv, zip_uint64_t(i), 0, &system, &attribute) == 0 &&
        system == ZIP_OPSYS_UNIX) {
      // Unix archivers keep the file mode in the upper half; a type of 0 means none was kept.
      const zip_uint32_t art = (attribute >> 16) & ART_MASKE;
      if (art == ART_ORDNER) eintrag.ordner = true;
      eintrag.regulaer = art == 0 || art == ART_DATEI || art == ART_ORDNER;
    }
    _eintraege.push_back(std::move(eintrag));
  }
}

Leser::~Leser() = default;

std::optional<qint64> Leser::finden(const QString& name) const {
  for (const Eintrag& eintrag : _eintraege)
    if (eintrag.name == name) return eintrag.index;
  return std::nullopt;
}

qint64 Leser::angegeben(qint64 index) const {
  if (index < 0 || index >= qint64(_eintraege.size())) throw Fehler(Fehler::Art::beschaedigt, u"Kein solcher Eintrag."_s);
  return _eintraege[std::size_t(index)].groesse;
}

QByteArray Leser::lesen(qint64 index, qint64 hoechstens) {
  QByteArray inhalt;
  const qint64 groesse = angegeben(index);
  if (groesse <= hoechstens) inhalt.reserve(qsizetype(groesse));
  _innen->durchlesen(index, hoechstens, groesse, [&](const char* stueck, qsizetype n) { inhalt.append(stueck, n); });
  return inhalt;
}

void Leser::nach_datei(qint64 index, const QString& ziel) {
  // Unbuffered, so that every failed write is seen at the write that failed, with its reason.
  QFile datei(ziel);
  if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    throw Fehler(Fehler::Art::datei, datei.errorString());
  const auto schreibfehler = [&](qint64 gewollt) {
    // Qt names a full disk as a resource error on some systems only; the space left tells it
    // everywhere.
    const QStorageInfo platz(QFileInfo(ziel).absolutePath());
    const bool voll = datei.error() == QFileDevice::ResourceError ||
                      (platz.isValid() && platz.bytesAvailable() >= 0 && platz.bytesAvailable() < gewollt);
    return voll ? Fehler(Fehler::Art::voll, datei.errorString()) : Fehler(Fehler::Art::datei, datei.errorString());
  };
  _innen->durchlesen(index, _innen->grenzen.gesamt, angegeben(index), [&](const char* stueck, qsizetype n) {
    if (datei.write(stueck, n) != n) throw schreibfehler(n);
  });
  datei.close();
  if (datei.error() != QFileDevice::NoError) throw schreibfehler(1);
}

void Leser::pruefen(qint64 index) {
  _innen->durchlesen(index, _innen->grenzen.gesamt, angegeben(index), [](const char*, qsizetype) {});
}

// ---- writing ------------------------------------------------------------------------------

struct Schreiber::Innen {
  zip_t* archiv = nullptr;
  std::deque<QByteArray> puffer;  // buffer sources point into these until the archive is written

  ~Innen() {
    if (archiv) zip_discard(archiv);
  }

  void hinzufuegen(const QString& name, zip_source_t* quelle) {
    if (!quelle) throw Fehler(Fehler::Art::datei, archivfehler(archiv));
    const zip_int64_t index =
        zip_file_add(archiv, name.toUtf8().constData(), quelle, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(quelle);
      throw Fehler(Fehler::Art::datei, archivfehler(archiv));
    }
    if (zip_set_file_compression(archiv, zip_uint64_t(index), ZIP_CM_DEFLATE, STUFE) != 0)
      throw Fehler(Fehler::Art::datei, archivfehler(archiv));
  }
};

Schreiber::Schreiber(const QString& pfad) : _innen(std::make_unique<Innen>()) {
  int code = 0;
  _innen->archiv = zip_open(dateiname(pfad).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!_innen->archiv) throw Fehler(Fehler::Art::datei, fehlertext(code));
}

Schreiber::~Schreiber() = default;

void Schreiber::daten(const QString& name, const QByteArray& inhalt) {
  const QByteArray& gehalten = _innen->puffer.emplace_back(inhalt);
  _innen->hinzufuegen(name, zip_source_buffer(_innen->archiv, gehalten.constData(), zip_uint64_t(gehalten.size()), 0));
}

void Schreiber::datei(const QString& name, const QString& quelle) {
  _innen->hinzufuegen(name, zip_source_file(_innen->archiv, dateiname(quelle).constData(), 0, -1));
}

void Schreiber::schliessen() {
  if (zip_close(_innen->archiv) != 0) {
    const QString text = archivfehler(_innen->archiv);
    throw Fehler(Fehler::Art::datei, text);
  }
  _innen->archiv = nullptr;
  _innen->puffer.clear();
}

}  // namespace ziparchiv
