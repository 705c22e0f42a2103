#pragma once
// Names and file operations that building, checking, staging and applying a handover package
// share (uebergabe.cpp, uebergabe_anwenden.cpp); not for other modules.

#include <QString>
#include <QStringList>

#include "uebergabe.h"

namespace uebergabe::gemeinsam {

inline const QString MANIFEST = QStringLiteral("uebergabe.json");
inline const QString TYP = QStringLiteral("lumeranthe-vollpaket");
inline const QString DB_NAME = QStringLiteral("lumeranthe.db");
inline const QString PENDING = QStringLiteral("_uebernahme_offen");
inline const QString MARKE = QStringLiteral("bereit.json");
inline const QString PROFILE = QStringLiteral("profile");
inline const QString BELEGE = QStringLiteral("preisbelege");
inline const QString STANDARD_ORDNER = QStringLiteral("browser");
// The record of a take-over in progress, in the data folder beside the pending folder.
inline const QString ABLAUF = QStringLiteral("_uebernahme_ablauf.json");
// Files that travel with the database file and belong to it alone: left behind they would be
// applied to the new file.
const QStringList& BEGLEITER();

bool vorhanden(const QString& pfad);
// Removes a file or a folder tree; true when nothing is left under the name.
bool loeschen(const QString& pfad);
bool verschieben(const QString& von, const QString& nach);
// A copy that keeps the files' modification times and copies links as links.
bool kopieren(const QString& von, const QString& nach);

void merken(Uebernahmeinfo info);

// The test seams of uebergabe.h.
bool gestoert(bool beiseite, const QString& name);
void beobachten(const QString& schritt);

}  // namespace uebergabe::gemeinsam
