/*
 * Builds a MIME message and hands it to libcurl for one SMTP session. senden first runs pruefen,
 * because nachricht writes the addresses into the headers as they stand, then builds the whole
 * message in memory and lets nachricht_lesen feed it to libcurl piece by piece. The handle, the
 * recipient list, the read position and the error buffer are locals of senden, so each send has
 * its own. A refused value or a failed step ends in a Meldungsfehler; for a failed transfer
 * fehlermeldung supplies its words.
 */
#include "mailversand.h"

#include "fehler.h"
#include "netz.h"
#include "sprache.h"
#include "texte.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;
using sprache::t;

namespace mailversand {

namespace {

constexpr qsizetype BASE64_ZEILE = 76;

QByteArray base64_zeilen(const QByteArray& daten) {
  const QByteArray kodiert = daten.toBase64();
  QByteArray aus;
  // Room for the text and two bytes per line end. 100 bytes encode to 136 characters, cut into
  // lines of 76 and 60: 136 + 2 + 2 = 140 bytes, just what is needed. Empty input gives no line at
  // all.
  aus.reserve(kodiert.size() + kodiert.size() / BASE64_ZEILE * 2 + 2);
  for (qsizetype i = 0; i < kodiert.size(); i += BASE64_ZEILE) aus += kodiert.mid(i, BASE64_ZEILE) + "\r\n";
  return aus;
}

// Control characters count as not ASCII here, tab and line breaks included. A subject with a line
// break therefore goes out as base64 and cannot begin a header line of its own.
bool nur_ascii(const QString& text) {
  for (QChar z : text)
    if (z.unicode() > 0x7e || z.unicode() < 0x20) return false;
  return true;
}

// RFC 2047: base64 encoded-words of at most 75 characters, cut between code points, joined by
// folding whitespace.
QByteArray kopf_kodieren(const QString& text) {
  if (nur_ascii(text)) return text.toUtf8();
  constexpr qsizetype NUTZLAST = 45;  // bytes per word: 60 base64 characters plus 12 of frame
  QList<QByteArray> woerter;
  QByteArray stueck;
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is taken as one unit, since its halves cannot be turned into UTF-8
    // separately.
    const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QByteArray zeichen = text.mid(i, n).toUtf8();
    // The word is closed before it would pass 45 bytes. With "ä" at two bytes each, 22 fit (44
    // bytes) and the 23rd opens the next word. One character has at most four bytes, so no empty
    // word arises.
    if (stueck.size() + zeichen.size() > NUTZLAST) {
      woerter << "=?UTF-8?B?" + stueck.toBase64() + "?=";
      stueck.clear();
    }
    stueck += zeichen;
    i += n;
  }
  if (!stueck.isEmpty()) woerter << "=?UTF-8?B?" + stueck.toBase64() + "?=";
  return woerter.join("\r\n ");
}

// A file name parameter: quoted ASCII, or RFC 2231's percent form for anything else.
QByteArray dateiparameter(const QByteArray& name, const QString& wert) {
  if (nur_ascii(wert)) {
    QByteArray q = wert.toUtf8();
    // Backslashes are doubled first; the other way round, the ones just put before the quotes
    // would be doubled too.
    q.replace('\\', "\\\\").replace('"', "\\\"");
    return name + "=\"" + q + "\"";
  }
  // "Übersicht.pdf" becomes filename*=UTF-8''%C3%9Cbersicht.pdf. The apostrophe, the asterisk and
  // the percent sign are not in the list of exceptions, so they are encoded and cannot be taken
  // for the form's own delimiters.
  return name + "*=UTF-8''" + wert.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

// The Date header's zone: +HHMM.
QString versatz(const QDateTime& datum) {
  const int sekunden = datum.offsetFromUtc();
  // The sign is split off before dividing, as the remainder of a negative number would be negative
  // too: -12600 seconds are 210 minutes and give -0330.
  const int minuten = std::abs(sekunden) / 60;
  return QString(sekunden < 0 ? u'-' : u'+') + u"%1%2"_s.arg(minuten / 60, 2, 10, QChar(u'0')).arg(minuten % 60, 2, 10, QChar(u'0'));
}

// The address is later set between angle brackets for the envelope and joined with ", " in the To
// header, so the characters that would end or split it there are refused.
bool adresse_sicher(const QString& adresse) {
  if (texte::ist_leer(adresse)) return false;
  for (QChar z : adresse)
    if (z.unicode() < 0x20 || z.unicode() == 0x7f || z == u'<' || z == u'>' || z == u',' || z == u' ') return false;
  return true;
}

// The name is pasted into the URL in front of the port. A slash, an "@" or a colon outside square
// brackets would change how that URL is read, and none of them matches. IPv6 addresses need their
// brackets, as in [::1].
bool host_sicher(const QString& host) {
  static const QRegularExpression muster(u"^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)*"
                                         u"[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.?$|^\\[[0-9A-Fa-f:.]+\\]$"_s);
  return host.size() <= 253 && muster.match(host).hasMatch();
}

struct Lesestand {
  QByteArray daten;
  qsizetype stelle = 0;
};

// Called by libcurl as often as it wants data. A message of 100000 bytes read through a buffer of
// 65536 is given as 65536 and then 34464 bytes; a further call returns 0, which libcurl takes as
// the end.
size_t nachricht_lesen(char* ziel, size_t groesse, size_t anzahl, void* zustand) {
  auto* stand = static_cast<Lesestand*>(zustand);
  const qsizetype frei = qsizetype(groesse * anzahl);
  const qsizetype n = std::min(frei, stand->daten.size() - stand->stelle);
  if (n > 0) memcpy(ziel, stand->daten.constData() + stand->stelle, size_t(n));
  stand->stelle += n;
  return size_t(n);
}

struct CurlWeg {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListeWeg {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

QString fehlermeldung(int curl_code, const QString& detail) {
  QString art;
  // A refused login is singled out before the general sorting by netz::fehler_aus_curl, so that
  // the user is pointed to name and password.
  if (curl_code == CURLE_LOGIN_DENIED) {
    art = t(u"Der E-Mail-Server hat die Anmeldung abgelehnt. Bitte Benutzername und Kennwort prüfen."_s);
  } else {
    switch (netz::fehler_aus_curl(curl_code)) {
      case netz::Fehler::tls:
        art = curl_code == CURLE_PEER_FAILED_VERIFICATION
                  ? t(u"Dem Zertifikat des E-Mail-Servers wird nicht vertraut."_s)
                  : t(u"Die verschlüsselte Verbindung zum E-Mail-Server ist nicht zustande gekommen."_s);
        break;
      case netz::Fehler::zeitueberschreitung:
        art = t(u"Der E-Mail-Server hat nicht rechtzeitig geantwortet (Zeitüberschreitung)."_s);
        break;
      case netz::Fehler::verbindung:
        art = curl_code == CURLE_COULDNT_CONNECT || curl_code == CURLE_COULDNT_RESOLVE_HOST ||
                      curl_code == CURLE_COULDNT_RESOLVE_PROXY
                  ? t(u"Der E-Mail-Server ist nicht erreichbar. Bitte Servername und Port prüfen."_s)
                  : t(u"Die Verbindung zum E-Mail-Server ist abgebrochen."_s);
        break;
      default:
        art = t(u"Der E-Mail-Versand ist fehlgeschlagen."_s);
    }
  }
  if (texte::ist_leer(detail)) return art;
  // The placeholder is filled after the translation, because the lookup needs the fixed sentence.
  return art + u' ' + t(u"(Meldung des Mail-Programms: {text})"_s).replace(u"{text}"_s, detail);
}

QByteArray nachricht(const Mail& mail, const QDateTime& datum) {
  // The body parts are base64, and that alphabet has no underscore, so the boundary cannot occur
  // inside a part. Because of its "=" it has to stand in quotes in the Content-Type header.
  const QByteArray grenze = "=_lu_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                            QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  QByteArray aus;
  // The C locale keeps the day and month names English, as the Date header demands, whatever
  // language the interface uses.
  aus += "Date: " + (QLocale::c().toString(datum, u"ddd, dd MMM yyyy HH:mm:ss "_s) + versatz(datum)).toUtf8() + "\r\n";
  aus += "From: " + mail.absender.toUtf8() + "\r\n";
  aus += "To: " + mail.empfaenger.join(u", "_s).toUtf8() + "\r\n";
  aus += "Subject: " + kopf_kodieren(mail.betreff) + "\r\n";
  aus += "MIME-Version: 1.0\r\n";
  aus += "Content-Type: multipart/mixed; boundary=\"" + grenze + "\"\r\n\r\n";
  aus += "--" + grenze + "\r\n";
  aus += "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  aus += base64_zeilen(mail.text.toUtf8());
  aus += "--" + grenze + "\r\n";
  aus += "Content-Type: " + mail.anhang_typ.toUtf8() + "; " + dateiparameter("name", mail.anhang_name) + "\r\n";
  aus += "Content-Disposition: attachment; " + dateiparameter("filename", mail.anhang_name) + "\r\n";
  aus += "Content-Transfer-Encoding: base64\r\n\r\n";
  aus += base64_zeilen(mail.anhang);
  aus += "--" + grenze + "--\r\n";
  return aus;
}

// Stops at the first value that fails. Ports 0 and 65536 are both refused, and so is an empty
// recipient list, which the loop over the addresses would let through.
void pruefen(const Mail& mail) {
  if (!host_sicher(mail.server))
    throw Meldungsfehler(t(u"Der E-Mail-Server „{server}“ ist kein gültiger Rechnername."_s).replace(u"{server}"_s, mail.server));
  if (mail.port < 1 || mail.port > 65535)
    throw Meldungsfehler(t(u"Der SMTP-Port {port} ist ungültig."_s).replace(u"{port}"_s, QString::number(mail.port)));
  if (!adresse_sicher(mail.absender))
    throw Meldungsfehler(t(u"Die Absenderadresse „{adresse}“ ist ungültig."_s).replace(u"{adresse}"_s, mail.absender));
  if (mail.empfaenger.isEmpty()) throw Meldungsfehler(t(u"E-Mail-Server oder Empfänger fehlt."_s));
  for (const QString& adresse : mail.empfaenger)
    if (!adresse_sicher(adresse))
      throw Meldungsfehler(t(u"Die Empfängeradresse „{adresse}“ ist ungültig."_s).replace(u"{adresse}"_s, adresse));
  // The password never crosses the network in the clear: a login needs TLS from the first byte
  // or after STARTTLS.
  if (!mail.benutzer.isEmpty() && mail.sicherheit != u"ssl"_s && mail.sicherheit != u"starttls"_s)
    throw Meldungsfehler(t(u"Ohne Verschlüsselung wird keine Anmeldung gesendet. Wählen Sie STARTTLS oder SSL/TLS, "
                           u"oder lassen Sie den Benutzernamen leer."_s));
}

void senden(const Mail& mail) {
  pruefen(mail);
  static std::once_flag einmal;
  // The start-up is global to the process while senden may run in several threads at once, so it
  // is done exactly once.
  std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_ALL); });

  std::unique_ptr<CURL, CurlWeg> c(curl_easy_init());
  if (!c) throw Meldungsfehler(t(u"Der E-Mail-Versand ließ sich nicht vorbereiten."_s));
  const bool ssl = mail.sicherheit == u"ssl"_s;
  const bool starttls = mail.sicherheit == u"starttls"_s;
  const std::string url = (ssl ? "smtps://" : "smtp://") + mail.server.toStdString() + ":" + std::to_string(mail.port);
  const std::string von = "<" + texte::nach_utf8(mail.absender) + ">";
  std::unique_ptr<curl_slist, ListeWeg> an;
  for (const QString& adresse : mail.empfaenger) {
    curl_slist* neu = curl_slist_append(an.get(), ("<" + texte::nach_utf8(adresse) + ">").c_str());
    if (!neu) throw Meldungsfehler(t(u"Der E-Mail-Versand ließ sich nicht vorbereiten."_s));
    // libcurl returns the head of the extended list, which from the second address on is the
    // pointer already held. Without release(), reset would free the list it is about to keep.
    an.release();
    an.reset(neu);
  }
  Lesestand stand{nachricht(mail, QDateTime::currentDateTime()), 0};
  // Filled with zeros, so that an empty first character later shows that libcurl left no text of
  // its own.
  char fehlerpuffer[CURL_ERROR_SIZE] = {};
  const std::string ca = texte::nach_utf8(netz::ca_datei());
  const std::string benutzer = texte::nach_utf8(mail.benutzer);
  std::string passwort = texte::nach_utf8(mail.passwort);

  CURL* h = c.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps libcurl from using signals for its time-outs, which would disturb the other threads of
  // the process.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, fehlerpuffer);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  // STARTTLS must succeed, or nothing after EHLO is sent; without it the connection stays plain.
  curl_easy_setopt(h, CURLOPT_USE_SSL, long(ssl || starttls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(mail.zeit_s));
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(mail.zeit_s));
  // Less than one byte per second for zeit_s seconds ends the transfer. There is no limit on the
  // total time, so a large attachment on a slow line may take longer.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(mail.zeit_s));
  if (!mail.benutzer.isEmpty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, benutzer.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, passwort.c_str());
  }
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, von.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, an.get());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, nachricht_lesen);
  // libcurl keeps only the pointers to this reader state, to the recipient list and to the error
  // buffer; all three must outlive the transfer.
  curl_easy_setopt(h, CURLOPT_READDATA, &stand);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(stand.daten.size()));

  const CURLcode ergebnis = curl_easy_perform(h);
  std::fill(passwort.begin(), passwort.end(), '\0');
  // The handle's cleanup sends QUIT and closes the connection, after a failure too.
  c.reset();
  if (ergebnis != CURLE_OK) {
    // The buffer names the concrete cause; the general text for the code stands in when it is
    // empty.
    const QString text = fehlerpuffer[0] ? QString::fromUtf8(fehlerpuffer) : QString::fromUtf8(curl_easy_strerror(ergebnis));
    throw Meldungsfehler(fehlermeldung(ergebnis, text.trimmed()));
  }
}

}  // namespace mailversand
