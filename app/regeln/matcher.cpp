#include "matcher.h"

#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace matcher {

const std::vector<std::pair<QString, QString>>& ABKUERZUNGEN() {
  static const std::vector<std::pair<QString, QString>> tabelle{
      {u"pom"_s, u"pommes"_s}, {u"fri"_s, u"frites"_s}, {u"juli"_s, u"julienne"_s},
      {u"tk"_s, u"tiefgekühlt"_s}, {u"tiefk"_s, u"tiefgekühlt"_s}, {u"gefr"_s, u"gefroren"_s},
      {u"frisch"_s, u"frisch"_s}, {u"kart"_s, u"kartoffel"_s}, {u"kartoff"_s, u"kartoffel"_s},
      {u"gem"_s, u"gemüse"_s}, {u"zwieb"_s, u"zwiebel"_s}, {u"toma"_s, u"tomate"_s}, {u"tom"_s, u"tomate"_s},
      {u"papr"_s, u"paprika"_s}, {u"gurk"_s, u"gurke"_s}, {u"salat"_s, u"salat"_s},
      {u"champ"_s, u"champignon"_s}, {u"fl"_s, u"flasche"_s}, {u"fla"_s, u"flasche"_s}, {u"do"_s, u"dose"_s},
      {u"btl"_s, u"beutel"_s}, {u"pkg"_s, u"packung"_s}, {u"pck"_s, u"packung"_s}, {u"kt"_s, u"karton"_s},
      {u"kist"_s, u"kiste"_s}, {u"gl"_s, u"glas"_s}, {u"bch"_s, u"becher"_s}, {u"sch"_s, u"schale"_s},
      {u"eim"_s, u"eimer"_s}, {u"vac"_s, u"vakuum"_s}, {u"vak"_s, u"vakuum"_s}, {u"rind"_s, u"rind"_s},
      {u"schw"_s, u"schwein"_s}, {u"gefl"_s, u"geflügel"_s}, {u"hae"_s, u"hähnchen"_s},
      {u"hähn"_s, u"hähnchen"_s}, {u"put"_s, u"pute"_s}, {u"lam"_s, u"lamm"_s}, {u"kalb"_s, u"kalb"_s},
      {u"hack"_s, u"hackfleisch"_s}, {u"wu"_s, u"wurst"_s}, {u"wurs"_s, u"wurst"_s},
      {u"schi"_s, u"schinken"_s}, {u"sal"_s, u"salami"_s}, {u"kaes"_s, u"käse"_s}, {u"kse"_s, u"käse"_s},
      {u"goud"_s, u"gouda"_s}, {u"emm"_s, u"emmentaler"_s}, {u"moz"_s, u"mozzarella"_s},
      {u"parm"_s, u"parmesan"_s}, {u"milch"_s, u"milch"_s}, {u"mi"_s, u"milch"_s}, {u"sah"_s, u"sahne"_s},
      {u"butt"_s, u"butter"_s}, {u"jog"_s, u"joghurt"_s}, {u"jogh"_s, u"joghurt"_s}, {u"quark"_s, u"quark"_s},
      {u"mehl"_s, u"mehl"_s}, {u"zuck"_s, u"zucker"_s}, {u"sa"_s, u"salz"_s}, {u"pfef"_s, u"pfeffer"_s},
      {u"oel"_s, u"öl"_s}, {u"öl"_s, u"öl"_s}, {u"essig"_s, u"essig"_s}, {u"sauc"_s, u"sauce"_s},
      {u"sos"_s, u"soße"_s}, {u"ketch"_s, u"ketchup"_s}, {u"mayo"_s, u"mayonnaise"_s}, {u"senf"_s, u"senf"_s},
      {u"nud"_s, u"nudeln"_s}, {u"spag"_s, u"spaghetti"_s}, {u"reis"_s, u"reis"_s}, {u"brot"_s, u"brot"_s},
      {u"broetch"_s, u"brötchen"_s}, {u"sem"_s, u"semmel"_s}, {u"getr"_s, u"getränk"_s},
      {u"wass"_s, u"wasser"_s}, {u"min"_s, u"mineral"_s}, {u"spru"_s, u"sprudel"_s}, {u"saf"_s, u"saft"_s},
      {u"ora"_s, u"orange"_s}, {u"apf"_s, u"apfel"_s}, {u"cola"_s, u"cola"_s}, {u"bie"_s, u"bier"_s},
      {u"wei"_s, u"wein"_s}, {u"kaf"_s, u"kaffee"_s}, {u"tee"_s, u"tee"_s}, {u"scho"_s, u"schokolade"_s},
      {u"kek"_s, u"keks"_s}, {u"chip"_s, u"chips"_s}, {u"rein"_s, u"reiniger"_s},
      {u"spuel"_s, u"spülmittel"_s}, {u"papi"_s, u"papier"_s}, {u"serv"_s, u"serviette"_s},
      {u"hand"_s, u"handtuch"_s}, {u"tuec"_s, u"tücher"_s}, {u"gr"_s, u"groß"_s}, {u"kl"_s, u"klein"_s},
      {u"mit"_s, u"mittel"_s}, {u"port"_s, u"portion"_s}, {u"stk"_s, u"stück"_s}, {u"st"_s, u"stück"_s},
      {u"pro"_s, u"professional"_s}, {u"nat"_s, u"natur"_s}, {u"bio"_s, u"bio"_s},
      {u"veg"_s, u"vegetarisch"_s}, {u"vega"_s, u"vegan"_s}, {u"lakt"_s, u"laktosefrei"_s},
      {u"glut"_s, u"glutenfrei"_s}, {u"zart"_s, u"zart"_s}, {u"ger"_s, u"geräuchert"_s},
      {u"gek"_s, u"gekocht"_s}, {u"geb"_s, u"gebacken"_s}, {u"paniert"_s, u"paniert"_s},
      {u"pan"_s, u"paniert"_s}, {u"roh"_s, u"roh"_s}, {u"ung"_s, u"ungeschält"_s}, {u"ges"_s, u"geschält"_s},
      {u"gesch"_s, u"geschnitten"_s}, {u"wuer"_s, u"würfel"_s}, {u"schei"_s, u"scheiben"_s},
      {u"streif"_s, u"streifen"_s}, {u"ha"_s, u"halb"_s}, {u"vie"_s, u"viertel"_s}, {u"gan"_s, u"ganz"_s}};
  return tabelle;
}

const std::vector<std::pair<QString, QString>>& SYNONYME() {
  static const std::vector<std::pair<QString, QString>> tabelle{
      {u"tiefgefroren"_s, u"tiefgekühlt"_s}, {u"tiefkuehl"_s, u"tiefgekühlt"_s},
      {u"tiefkühl"_s, u"tiefgekühlt"_s}, {u"gefroren"_s, u"tiefgekühlt"_s}, {u"frozen"_s, u"tiefgekühlt"_s},
      {u"tk"_s, u"tiefgekühlt"_s}, {u"gramm"_s, u"g"_s}, {u"kilogramm"_s, u"kg"_s}, {u"liter"_s, u"l"_s},
      {u"stueck"_s, u"stück"_s}, {u"packung"_s, u"pack"_s}, {u"paket"_s, u"pack"_s},
      {u"flasche"_s, u"flasche"_s}, {u"fl"_s, u"flasche"_s}, {u"kaese"_s, u"käse"_s},
      {u"kaffe"_s, u"kaffee"_s}, {u"bio"_s, u"bio"_s}, {u"oekologisch"_s, u"bio"_s}};
  return tabelle;
}

namespace {

struct Aktiv {
  QMutex sperre;
  Woerterbuch abkuerzungen;
  Woerterbuch synonyme;
};

Aktiv& aktiv() {
  static Aktiv stand;
  return stand;
}

}  // namespace

void woerterbuch_setzen(const std::optional<Woerterbuch>& abkuerzungen, const std::optional<Woerterbuch>& synonyme) {
  Aktiv& stand = aktiv();
  QMutexLocker halt(&stand.sperre);
  if (abkuerzungen) stand.abkuerzungen = *abkuerzungen;
  if (synonyme) stand.synonyme = *synonyme;
}

Woerterbuch abkuerzungen_aktiv() {
  Aktiv& stand = aktiv();
  QMutexLocker halt(&stand.sperre);
  return stand.abkuerzungen;
}

Woerterbuch synonyme_aktiv() {
  Aktiv& stand = aktiv();
  QMutexLocker halt(&stand.sperre);
  return stand.synonyme;
}

}  // namespace matcher
