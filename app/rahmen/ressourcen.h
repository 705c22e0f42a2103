#pragma once
// The files shipped with the program and the program icon.
//
// Base folder: the folder the program is installed into (the executable's folder when it holds
// "assets" or "app/sprachen"); run from a source tree, the folder that holds the module folder
// "app". Below it: assets/ (icons, Qt's translations) and app/sprachen, app/handbuch,
// app/rechtstexte.
//
// The brand logo is cached in the data folder as "marke_logo.<ending>" and preferred to the
// shipped icon once it is there.

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <optional>

namespace ressourcen {

// The logo cache's endings in search order; "jpeg" is only ever found, never written.
inline constexpr const char* LOGO_ENDUNGEN[] = {"png", "ico", "jpg", "jpeg", "webp"};

QString basis();
// Fixes the base folder (the start sequence may do so before an application object exists;
// tests point it at a private folder). An empty path returns to finding it.
void basis_setzen(const QString& pfad);
// The base folder for a program that lies in programmordner.
QString basis_fuer(const QString& programmordner);

// The base folder joined with the given parts: pfad("assets", "lumeranthe.png").
QString pfad_aus(const QStringList& teile);
template <typename... Teile>
QString pfad(const Teile&... teile) {
  return pfad_aus(QStringList{QString(teile)...});
}

// The ending under which a logo of this content type is stored, or empty when it is not
// stored (SVG and every other type). Parameters after ";", case and blanks do not matter.
QString logo_endung(const QString& content_type);

std::optional<QString> logo_cache_suchen();
// Stores the logo and returns its path; nullopt when nothing was stored. The new file is
// complete before the logos of other endings are removed, so a failed write keeps the old one.
std::optional<QString> logo_speichern(const QByteArray& daten, const QString& content_type = {});

// The cached logo when it reads as an image, else the shipped icon, else an empty icon.
QIcon programm_icon();

}  // namespace ressourcen
