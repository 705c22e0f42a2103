/*
 * Counts the code points two texts share in matching blocks and turns that into a ratio. Both
 * public functions convert to UTF-32, so a surrogate pair counts once, and hand the texts to
 * Abgleich. Its constructor indexes the second text, summe splits the texts around each longest
 * block, and laengster finds that block; it relies on both row buffers being all zero between
 * calls.
 */
#include "aehnlichkeit.h"

#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace aehnlichkeit {

namespace {

using Zeichen = std::u32string;

struct Block {
  qsizetype i = 0;
  qsizetype j = 0;
  qsizetype laenge = 0;
};

class Abgleich {
 public:
  Abgleich(const Zeichen& a, const Zeichen& b) : _a(a), _b(b) {
    const qsizetype n = qsizetype(b.size());
    for (qsizetype j = 0; j < n; ++j) _stellen[b[j]].push_back(j);
    if (n >= 200) {
      // With 200 code points the limit is 3, so a code point occurring four times is dropped from
      // the index.
      const qsizetype grenze = n / 100 + 1;
      for (auto it = _stellen.begin(); it != _stellen.end();) {
        if (qsizetype(it->second.size()) > grenze)
          it = _stellen.erase(it);
        else
          ++it;
      }
    }
    // Run lengths ending at b[j-1] for the previous and the current row, indexed j+1.
    _vorher.assign(n + 1, 0);
    _jetzt.assign(n + 1, 0);
  }

  // The longest block inside a[alo, ahi) × b[blo, bhi).
  Block laengster(qsizetype alo, qsizetype ahi, qsizetype blo, qsizetype bhi) {
    Block bester{alo, blo, 0};
    // Indices written in each row, so that just those are zeroed again; clearing whole rows would
    // cost the full length of b for each i.
    std::vector<qsizetype> gesetzt_vorher;
    std::vector<qsizetype> gesetzt_jetzt;
    for (qsizetype i = alo; i < ahi; ++i) {
      const auto stelle = _stellen.find(_a[i]);
      if (stelle != _stellen.end()) {
        for (qsizetype j : stelle->second) {
          if (j < blo) continue;
          if (j >= bhi) break;
          const qsizetype k = _vorher[j] + 1;  // run ending at b[j-1] in the previous row
          _jetzt[j + 1] = k;
          gesetzt_jetzt.push_back(j + 1);
          // A run of 3 ending at i = 4, j = 6 starts at 2 and 4. Strictly greater keeps the
          // earliest of equal runs.
          if (k > bester.laenge) bester = {i - k + 1, j - k + 1, k};
        }
      }
      for (qsizetype x : gesetzt_vorher) _vorher[x] = 0;
      for (qsizetype x : gesetzt_jetzt) {
        _vorher[x] = _jetzt[x];
        _jetzt[x] = 0;
      }
      std::swap(gesetzt_vorher, gesetzt_jetzt);
      gesetzt_jetzt.clear();
    }
    for (qsizetype x : gesetzt_vorher) _vorher[x] = 0;
    // Popular code points never start a block, but equal neighbours still lengthen it.
    while (bester.i > alo && bester.j > blo && _a[bester.i - 1] == _b[bester.j - 1]) {
      --bester.i;
      --bester.j;
      ++bester.laenge;
    }
    // Also runs when no block was found: starting from alo and blo it can still match popular code
    // points there.
    while (bester.i + bester.laenge < ahi && bester.j + bester.laenge < bhi &&
           _a[bester.i + bester.laenge] == _b[bester.j + bester.laenge])
      ++bester.laenge;
    return bester;
  }

  qsizetype summe() {
    qsizetype m = 0;
    std::vector<std::tuple<qsizetype, qsizetype, qsizetype, qsizetype>> offen{{0, qsizetype(_a.size()), 0, qsizetype(_b.size())}};
    // A stack of open ranges replaces recursion, so long texts cannot exhaust the call stack;
    // their order does not affect the sum.
    while (!offen.empty()) {
      const auto [alo, ahi, blo, bhi] = offen.back();
      offen.pop_back();
      const Block blk = laengster(alo, ahi, blo, bhi);
      if (blk.laenge == 0) continue;
      m += blk.laenge;
      if (alo < blk.i && blo < blk.j) offen.emplace_back(alo, blk.i, blo, blk.j);
      if (blk.i + blk.laenge < ahi && blk.j + blk.laenge < bhi)
        offen.emplace_back(blk.i + blk.laenge, ahi, blk.j + blk.laenge, bhi);
    }
    return m;
  }

 private:
  // References only: both strings must outlive the object, so the callers keep them in named
  // locals.
  const Zeichen& _a;
  const Zeichen& _b;
  std::unordered_map<char32_t, std::vector<qsizetype>> _stellen;
  std::vector<qsizetype> _vorher;
  std::vector<qsizetype> _jetzt;
};

}  // namespace

qsizetype passende_zeichen(const QString& a, const QString& b) {
  const Zeichen za = a.toStdU32String();
  const Zeichen zb = b.toStdU32String();
  return Abgleich(za, zb).summe();
}

double verhaeltnis(const QString& a, const QString& b) {
  const Zeichen za = a.toStdU32String();
  const Zeichen zb = b.toStdU32String();
  const qsizetype gesamt = qsizetype(za.size() + zb.size());
  if (gesamt == 0) return 1.0;
  // "abcd" and "bcde" share "bcd": 2 × 3 / 8 = 0.75.
  return 2.0 * double(Abgleich(za, zb).summe()) / double(gesamt);
}

}  // namespace aehnlichkeit
