#!/usr/bin/env python3
"""Checks that every folder of app/ includes only folders below it.

Prints each offending include as file:line and exits with 1 when there is one. A folder that
is not in the order is an offence of its own, so a new subsystem has to be placed first.
"""

import os
import re
import sys

# From the bottom up; folders on one line share a level and may not include each other.
ORDNUNG = [
    ["grundlagen"],
    ["regeln"],
    ["datenbank"],
    ["rahmen"],
    ["oberflaeche"],
    ["web"],
    ["abfrage"],
    # The article editor opens the product search and takes its address back; the search needs
    # nothing of the editor, so it sits below it rather than beside it.
    ["suche"],
    ["einrichtung"],
    ["handel", "austausch"],
    ["cockpits", "dienste"],
    ["liste"],
    ["hauptfenster"],
]

# A subfolder belongs to its parent's level; the parent may include it, never the reverse.
UNTERORDNER = {"suche/suchmaschine": "suche"}

# Folders of app/ that hold data files, not code.
OHNE_CODE = {"handbuch", "rechtstexte", "sprachen", "web/webjs"}

ENDUNGEN = (".h", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def stufen():
    stufe = {}
    for nummer, ordner in enumerate(ORDNUNG):
        for name in ordner:
            stufe[name] = nummer
    return stufe


def ordner_von(app, pfad):
    return os.path.relpath(os.path.dirname(pfad), app).replace(os.sep, "/")


def code_dateien(app):
    for wurzel, ordner, dateien in os.walk(app):
        ordner.sort()
        relativ = os.path.relpath(wurzel, app).replace(os.sep, "/")
        if relativ in OHNE_CODE:
            ordner[:] = []
            continue
        for name in sorted(dateien):
            if name.endswith(ENDUNGEN):
                yield os.path.join(wurzel, name)


def code_ordner(app):
    return sorted({ordner_von(app, pfad) for pfad in code_dateien(app)})


def aufloesen(app, ordnerliste, von, name):
    """The file an include names, searched as the compiler does: beside the including file,
    then in every folder of app/ (each is an include directory)."""
    neben = os.path.normpath(os.path.join(os.path.dirname(von), name))
    if os.path.isfile(neben):
        return neben
    for ordner in ordnerliste:
        kandidat = os.path.normpath(os.path.join(app, ordner, name))
        if os.path.isfile(kandidat):
            return kandidat
    return None  # a system or library header


def verstoss(quelle, ziel, stufe):
    """Why an include from folder `quelle` into folder `ziel` breaks the order, or None."""
    if quelle == ziel:
        return None
    q_eltern = UNTERORDNER.get(quelle, quelle)
    z_eltern = UNTERORDNER.get(ziel, ziel)
    if q_eltern == z_eltern:
        # Inside one level group: only the parent may look into its subfolder.
        return None if ziel in UNTERORDNER else f"{quelle} may not include its parent {ziel}"
    if stufe[q_eltern] > stufe[z_eltern]:
        return None
    if stufe[q_eltern] == stufe[z_eltern]:
        return f"{quelle} and {ziel} share a level"
    return f"{quelle} is below {ziel}"


def pruefen(app):
    stufe = stufen()
    ordnerliste = code_ordner(app)
    befunde = []
    unbekannt = [o for o in ordnerliste if UNTERORDNER.get(o, o) not in stufe]
    for ordner in unbekannt:
        befunde.append(f"app/{ordner}: folder not in the order of scripts/schichten.py")
    if unbekannt:
        return befunde
    for pfad in code_dateien(app):
        quelle = ordner_von(app, pfad)
        with open(pfad, encoding="utf-8") as datei:
            for zeilennummer, zeile in enumerate(datei, 1):
                treffer = INCLUDE.match(zeile)
                if not treffer:
                    continue
                ziel_pfad = aufloesen(app, ordnerliste, pfad, treffer.group(1))
                if ziel_pfad is None or not ziel_pfad.startswith(os.path.join(app, "")):
                    continue
                grund = verstoss(quelle, ordner_von(app, ziel_pfad), stufe)
                if grund:
                    datei_text = os.path.relpath(pfad, os.path.dirname(app))
                    ziel_text = os.path.relpath(ziel_pfad, os.path.dirname(app))
                    befunde.append(f"{datei_text}:{zeilennummer}: includes {ziel_text} ({grund})")
    return befunde


def main():
    wurzel = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    app = os.path.normpath(os.path.join(wurzel, "app"))
    if not os.path.isdir(app):
        print(f"{app}: no such folder")
        return 1
    befunde = pruefen(app)
    for befund in befunde:
        print(befund)
    if befunde:
        print(f"{len(befunde)} include(s) against the folder order")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
