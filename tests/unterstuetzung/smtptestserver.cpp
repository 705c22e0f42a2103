#include "unterstuetzung/smtptestserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

QString system_python() {
  if (QFileInfo(u"/usr/bin/python3"_s).isExecutable()) return u"/usr/bin/python3"_s;
  return QStandardPaths::findExecutable(u"python3"_s);
}

namespace {

QByteArray lesen(const QString& pfad) {
  QFile datei(pfad);
  return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

bool zertifikat_machen(const QString& ordner, QString& fehler) {
  QProcess openssl;
  openssl.setWorkingDirectory(ordner);
  openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                               u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, u"schluessel.pem"_s,
                               u"-out"_s, u"zert.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=localhost"_s,
                               u"-addext"_s, u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s});
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
    fehler = u"openssl: "_s + QString::fromUtf8(openssl.readAllStandardError());
    return false;
  }
  return true;
}

}  // namespace

SmtpTestserver::SmtpTestserver(Modus modus, const QString& benutzer, const QString& passwort) {
  const QString python = system_python();
  if (python.isEmpty()) {
    _fehler = u"python3 fehlt"_s;
    return;
  }
  QStringList argumente{QString::fromUtf8(LU_QUELLEN) + u"/tests/unterstuetzung/smtpserver.py"_s, u"--ausgabe"_s,
                        _ordner.path()};
  const char* modi[] = {"plain", "starttls", "ssl"};
  argumente << u"--modus"_s << QString::fromLatin1(modi[int(modus)]);
  if (modus != Modus::plain) {
    if (!zertifikat_machen(_ordner.path(), _fehler)) return;
    argumente << u"--zert"_s << _ordner.filePath(u"zert.pem"_s) << u"--schluessel"_s
              << _ordner.filePath(u"schluessel.pem"_s);
  }
  if (!benutzer.isEmpty()) argumente << u"--benutzer"_s << benutzer << u"--passwort"_s << passwort;
  _prozess = std::make_unique<QProcess>();
  _prozess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  _prozess->start(python, argumente);
  if (!_prozess->waitForStarted(10000)) {
    _fehler = u"smtpserver.py startet nicht"_s;
    return;
  }
  QElapsedTimer uhr;
  uhr.start();
  QByteArray ausgabe;
  while (uhr.elapsed() < 20000 && !ausgabe.contains('\n')) {
    if (!_prozess->waitForReadyRead(200) && _prozess->state() != QProcess::Running) break;
    ausgabe += _prozess->readAllStandardOutput();
  }
  if (ausgabe.startsWith("PORT ")) _port = ausgabe.mid(5).trimmed().toInt();
  if (_port == 0) _fehler = u"smtpserver.py meldet keinen Port: "_s + QString::fromUtf8(ausgabe);
}

SmtpTestserver::~SmtpTestserver() {
  if (!_prozess) return;
  _prozess->closeWriteChannel();  // the server ends when its standard input closes
  if (!_prozess->waitForFinished(3000)) {
    _prozess->kill();
    _prozess->waitForFinished(3000);
  }
}

QString SmtpTestserver::ca_pfad() const {
  const QString pfad = _ordner.filePath(u"zert.pem"_s);
  return QFileInfo::exists(pfad) ? pfad : QString();
}

int SmtpTestserver::verbindungen() const { return lesen(_ordner.filePath(u"verbindungen.txt"_s)).toInt(); }

QJsonArray SmtpTestserver::anmeldungen() const {
  return QJsonDocument::fromJson(lesen(_ordner.filePath(u"anmeldungen.json"_s))).array();
}

std::optional<QJsonObject> SmtpTestserver::nachricht(int n) const {
  const QByteArray daten = lesen(_ordner.filePath(u"nachricht_%1.json"_s.arg(n)));
  if (daten.isEmpty()) return std::nullopt;
  return QJsonDocument::fromJson(daten).object();
}

int SmtpTestserver::anzahl_nachrichten() const {
  return int(QDir(_ordner.path()).entryList({u"nachricht_*.json"_s}, QDir::Files).size());
}

QByteArray SmtpTestserver::anhang(const QJsonObject& eintrag) const {
  return lesen(_ordner.filePath(eintrag.value(u"datei"_s).toString()));
}

bool SmtpTestserver::warten_auf(int n, int cap_ms) const {
  QElapsedTimer uhr;
  uhr.start();
  while (anzahl_nachrichten() < n) {
    if (uhr.elapsed() > cap_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return true;
}
