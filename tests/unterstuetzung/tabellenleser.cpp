#include "unterstuetzung/tabellenleser.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace tabellenleser {

namespace {

const char* const XLSX_SKRIPT = R"PY(
import json, sys, openpyxl
from openpyxl.utils import get_column_letter

def farbe(c):
    if c is None or c.type != "rgb" or not isinstance(c.rgb, str):
        return None
    return c.rgb[-6:].upper()

mappe = openpyxl.load_workbook(sys.argv[1])
aus = {"blaetter": []}
for ws in mappe.worksheets:
    b = {"name": ws.title, "fixiert": ws.freeze_panes, "filter": ws.auto_filter.ref,
         "gitter": bool(ws.sheet_view.showGridLines),
         "breiten": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
         "spaltenformate": {k: d.number_format for k, d in ws.column_dimensions.items()
                            if d.number_format != "General"},
         "hoehen": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
         "links": {}, "pruefungen": [], "zellen": {}, "zeilen": ws.max_row, "spalten": ws.max_column}
    for dv in ws.data_validations.dataValidation:
        b["pruefungen"].append({"art": dv.type, "bereich": str(dv.sqref), "werte": dv.formula1,
                                "bis": dv.formula2})
    for reihe in ws.iter_rows():
        for z in reihe:
            if z.hyperlink is not None:
                b["links"][z.coordinate] = z.hyperlink.target
            if z.value is None and not z.has_style:
                continue
            f = z.font
            fill = z.fill
            b["zellen"][z.coordinate] = {
                "wert": z.value, "typ": z.data_type, "format": z.number_format,
                "fett": bool(f.b), "kursiv": bool(f.i), "unterstrichen": f.u,
                "groesse": f.sz, "farbe": farbe(f.color),
                "fuellung": farbe(fill.fgColor) if fill.fill_type == "solid" else None,
                "waagrecht": z.alignment.horizontal, "senkrecht": z.alignment.vertical,
                "rahmen_unten": z.border.bottom.style, "rahmen_farbe": farbe(z.border.bottom.color)}
    aus["blaetter"].append(b)
json.dump(aus, sys.stdout, default=str)
)PY";

const char* const CSV_SKRIPT = R"PY(
import csv, json, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    json.dump(list(csv.reader(f, delimiter=sys.argv[2], strict=True)), sys.stdout)
)PY";

// The interpreter with the readers: Debian's own first, where scripts/setup installs the
// packages (a python3 earlier in PATH, from a version manager, may lack them), else PATH's.
const QString& interpreter() {
  static const QString gewaehlt = [] {
    for (const QString& kandidat : {u"/usr/bin/python3"_s, u"python3"_s}) {
      QProcess prozess;
      prozess.start(kandidat, {u"-c"_s, u"import csv, openpyxl"_s});
      if (prozess.waitForStarted(10000) && prozess.waitForFinished(30000) &&
          prozess.exitStatus() == QProcess::NormalExit && prozess.exitCode() == 0)
        return kandidat;
    }
    return QString();
  }();
  return gewaehlt;
}

std::optional<Json> ausfuehren(const char* skript, const QStringList& argumente) {
  QProcess prozess;
  prozess.start(interpreter(), QStringList{u"-c"_s, QString::fromUtf8(skript)} + argumente);
  if (!prozess.waitForStarted(10000) || !prozess.waitForFinished(60000)) {
    qWarning() << "python3 did not run";
    return std::nullopt;
  }
  if (prozess.exitStatus() != QProcess::NormalExit || prozess.exitCode() != 0) {
    qWarning().noquote() << "reader refused the file:" << QString::fromUtf8(prozess.readAllStandardError());
    return std::nullopt;
  }
  try {
    return Json::parse(prozess.readAllStandardOutput().toStdString());
  } catch (const std::exception& e) {
    qWarning() << "reader output unreadable:" << e.what();
    return std::nullopt;
  }
}

}  // namespace

QString leser_fehlt() {
  if (!interpreter().isEmpty()) return {};
  return u"python3 with openpyxl is missing (scripts/setup installs python3-openpyxl)"_s;
}

std::optional<Json> xlsx_lesen(const QString& pfad) { return ausfuehren(XLSX_SKRIPT, {pfad}); }

std::optional<Json> csv_lesen(const QString& pfad, const QString& trenner) {
  return ausfuehren(CSV_SKRIPT, {pfad, trenner});
}

}  // namespace tabellenleser
