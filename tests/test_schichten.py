#!/usr/bin/env python3
"""The folder-order check: which includes it reports, and with which file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SKRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "schichten.py")


def baum(test, dateien):
    """A checkout with only the given files below app/, removed after the test; its folder."""
    wurzel = tempfile.mkdtemp(prefix="schichten-")
    test.addCleanup(shutil.rmtree, wurzel)
    for pfad, inhalt in dateien.items():
        voll = os.path.join(wurzel, "app", pfad)
        os.makedirs(os.path.dirname(voll), exist_ok=True)
        with open(voll, "w", encoding="utf-8") as datei:
            datei.write(inhalt)
    return wurzel


def pruefen(wurzel):
    lauf = subprocess.run([sys.executable, SKRIPT, wurzel], capture_output=True, text=True, check=False)
    return lauf.returncode, [z for z in lauf.stdout.splitlines() if z.startswith("app/")]


class Schichten(unittest.TestCase):
    def test_erlaubte_richtungen(self):
        wurzel = baum(self, {
            "grundlagen/text.h": "#pragma once\n#include <QString>\n",
            "datenbank/db.h": '#include "text.h"\n#include "fehlt.h"\n',
            "suche/suchmaschine/adressen.h": '#include "db.h"\n',
            "suche/suchen.cpp": '#include "suchmaschine/adressen.h"\n#include "adressen.h"\n',
            "einrichtung/picker.cpp": '#include "adressen.h"\n#include "suchen.cpp"\n',
            "liste/artikelliste.h": '#include "picker.cpp"\n',
            "hauptfenster/mainwindow.h": '#include "artikelliste.h"\n',
            "sprachen/en.json": "{}\n",
        })
        self.assertEqual(pruefen(wurzel), (0, []))

    def test_jeder_verstoss_mit_datei_und_zeile(self):
        wurzel = baum(self, {
            "grundlagen/text.h": '#pragma once\n\n  #  include "db.h"  // upwards\n',
            "datenbank/db.h": "#pragma once\n",
            "handel/haendler.cpp": '#include "paket.h"\n',
            "austausch/paket.h": "#pragma once\n",
            "suche/websuche.h": "#pragma once\n",
            "suche/suchmaschine/kandidaten.cpp": '#include <vector>\n#include "websuche.h"\n',
            "dienste/einstellungen.cpp": '#include "mainwindow.h"\n',
            "hauptfenster/mainwindow.h": "#pragma once\n",
            "liste/artikelliste.cpp": '#include "mainwindow.h"\n',
            "abfrage/lauf.cpp": '#include "picker.h"\n',
            "einrichtung/picker.h": "#pragma once\n",
        })
        code, befunde = pruefen(wurzel)
        self.assertEqual(code, 1)
        self.assertEqual(sorted(befunde), sorted([
            "app/grundlagen/text.h:3: includes app/datenbank/db.h (grundlagen is below datenbank)",
            "app/handel/haendler.cpp:1: includes app/austausch/paket.h (handel and austausch share a level)",
            "app/suche/suchmaschine/kandidaten.cpp:2: includes app/suche/websuche.h "
            "(suche/suchmaschine may not include its parent suche)",
            "app/dienste/einstellungen.cpp:1: includes app/hauptfenster/mainwindow.h (dienste is below hauptfenster)",
            "app/liste/artikelliste.cpp:1: includes app/hauptfenster/mainwindow.h (liste is below hauptfenster)",
            "app/abfrage/lauf.cpp:1: includes app/einrichtung/picker.h (abfrage is below einrichtung)",
        ]))

    def test_datei_neben_der_quelle_geht_vor(self):
        # The compiler takes the header beside the including file first; so does the check.
        wurzel = baum(self, {
            "datenbank/hilfe.h": "#pragma once\n",
            "datenbank/db.cpp": '#include "hilfe.h"\n',
            "abfrage/hilfe.h": "#pragma once\n",
        })
        self.assertEqual(pruefen(wurzel), (0, []))

    def test_unbekannter_ordner(self):
        wurzel = baum(self, {"grundlagen/text.h": "", "neu/x.h": '#include "text.h"\n'})
        self.assertEqual(pruefen(wurzel),
                         (1, ["app/neu: folder not in the order of scripts/schichten.py"]))


if __name__ == "__main__":
    unittest.main()
