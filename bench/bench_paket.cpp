// Article package benchmark: reads a backup package of about 100 MB (sources with their fields,
// last reads and 500 history rows each, as a backup writes them) and shows the time and the
// memory the reading took, as the peak resident size above the start and as a multiple of the
// file's size.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

#include "paket.h"
#include "zahltext.h"

namespace {

constexpr int QUELLEN = 1250;
constexpr int VERLAUF_JE_QUELLE = 500;

qint64 spitze_bytes() {
  rusage nutzung{};
  getrusage(RUSAGE_SELF, &nutzung);
  return qint64(nutzung.ru_maxrss) * 1024;
}

// Written as text piece by piece, so that making the file does not raise the peak itself.
bool paket_schreiben(const QString& pfad) {
  QFile datei(pfad);
  if (!datei.open(QIODevice::WriteOnly)) return false;
  datei.write("{\"art\":\"lumeranthe-artikelpaket\",\"fassung\":1,\"artikel\":[");
  for (int q = 0; q < QUELLEN; ++q) {
    QByteArray eintrag = (q ? "," : "") + QByteArray("{\"eigene_nummer\":\"N-") + QByteArray::number(q) +
                         "\",\"bezeichnung\":\"Kaffee ganze Bohne 1 kg\",\"url\":\"https://shop.test/p/" +
                         QByteArray::number(q) +
                         "\",\"felder\":[{\"name\":\"Preis\",\"selektor\":\".preis\",\"ist_preis\":true,"
                         "\"letzter_wert\":\"12,99 €\",\"letzte_zahl\":12.99,\"vorheriger_wert\":null,"
                         "\"vorherige_zahl\":null,\"letzter_status\":\"ok\"}],\"letzter_preis\":12.99,"
                         "\"letzte_pruefung\":\"2026-03-01T06:00:00\",\"verlauf\":[";
    for (int v = 0; v < VERLAUF_JE_QUELLE; ++v)
      eintrag += (v ? "," : "") + QByteArray("{\"zeitpunkt\":\"2026-03-01T06:00:00\",\"preis\":12.99,"
                                             "\"waehrung\":\"EUR\",\"status\":\"ok\",\"rohtext\":\"12,99 €\","
                                             "\"werte_json\":\"{\\\"Preis\\\":\\\"12,99 €\\\"}\",\"aktion\":false}");
    eintrag += "]}";
    if (datei.write(eintrag) != eintrag.size()) return false;
  }
  datei.write("],\"shop_vorlagen\":{},\"einstellungen\":{}}");
  return datei.flush();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication anwendung(argc, argv);
  QTemporaryDir ordner;
  const QString pfad = ordner.filePath(QStringLiteral("gross.obpaket"));
  if (!ordner.isValid() || !paket_schreiben(pfad)) {
    std::printf("Das Paket ließ sich nicht schreiben.\n");
    return 1;
  }
  const qint64 groesse = QFileInfo(pfad).size();
  const qint64 vorher = spitze_bytes();
  QElapsedTimer uhr;
  uhr.start();
  const paket::Json daten = paket::paket_lesen(pfad);
  const double ms = double(uhr.nsecsElapsed()) / 1e6;
  const qint64 zuwachs = spitze_bytes() - vorher;
  std::printf("Paket                           %10s MB, %d Quellen\n",
              qPrintable(zahltext::fest(double(groesse) / 1e6, 1)), int(daten["artikel"].size()));
  std::printf("Lesen                           %10s ms\n", qPrintable(zahltext::fest(ms, 1)));
  std::printf("Spitze über dem Start           %10s MB (%s × die Datei)\n",
              qPrintable(zahltext::fest(double(zuwachs) / 1e6, 1)),
              qPrintable(zahltext::fest(double(zuwachs) / double(groesse), 1)));
  return 0;
}
