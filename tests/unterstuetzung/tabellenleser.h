#pragma once
// Reads our spreadsheets and CSV files back with an independent reader: python3 with openpyxl
// for XLSX, Python's csv module for CSV. Each reader gives JSON, or nothing when python3 or
// openpyxl is missing (leser_fehlt() says why); a file the reader refuses fails the test.
//
// XLSX as JSON: {"blaetter": [{"name", "fixiert" ("D2" or null), "filter" ("A1:C3" or null),
// "gitter" (bool), "breiten": {"A": 11.0},
// "spaltenformate": {"B": "0.00"}, "hoehen": {"1": 24.0}, "links": {"E7": "https://…"},
// "pruefungen": [{"art", "bereich", "werte"}], "zellen": {"A1": {"wert", "typ" ("s", "n" …),
// "format", "fett", "kursiv", "unterstrichen", "groesse", "farbe", "fuellung", "waagrecht",
// "senkrecht", "rahmen_unten", "rahmen_farbe"}}}]}. Colours are "RRGGBB" or null.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tabellenleser {

using Json = nlohmann::ordered_json;

// Empty when the readers can run; else the reason (for QSKIP, or a failure under CI=true).
QString leser_fehlt();

std::optional<Json> xlsx_lesen(const QString& pfad);
// The records as lists of texts, decoded as UTF-8 (a leading byte-order mark is dropped).
std::optional<Json> csv_lesen(const QString& pfad, const QString& trenner);

}  // namespace tabellenleser

// Skips the running test when the readers cannot run, and fails it instead under CI=true.
#define LESER_NOETIG()                                                               \
  do {                                                                               \
    const QString grund_ = tabellenleser::leser_fehlt();                             \
    if (!grund_.isEmpty()) {                                                         \
      if (qEnvironmentVariable("CI") == QLatin1String("true")) QFAIL(qPrintable(grund_)); \
      QSKIP(qPrintable(grund_));                                                     \
    }                                                                                \
  } while (false)
