// Encoding dictionaries of the simple TrueType fonts. A font shows 8-bit
// codes; where the character set's code page differs from Windows-1252 in
// the upper half, the font's /Encoding names the glyph of every upper code
// over /WinAnsiEncoding. One dictionary per character set serves the whole
// document.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/ZqPDFDev.h"

namespace {

// The glyph names of each character set, one per code up to 255, in code
// order. They are written exactly as they stand here.

// GREEK_CHARSET, codes 160 to 255.
constexpr std::string_view k161Names =
    "space tonos Alphatonos sterling currency yen brokenbar section "
    "dieresis copyright ordfeminine guillemotleft logicalnot uni00AD registered afii00208 "
    "degree plusminus twosuperior threesuperior tonos dieresistonos Alphatonos periodcentered "
    "Epsilontonos Etatonos Iotatonos guillemotright Omicrontonos onehalf Upsilontonos Omegatonos "
    "iotadieresistonos Alpha Beta Gamma Delta Epsilon Zeta Eta "
    "Theta Iota Kappa Lambda Mu Nu Xi Omicron "
    "Pi Rho Ograve Sigma Tau Upsilon Phi Chi "
    "Psi Omega Iotadieresis Upsilondieresis alphatonos epsilontonos etatonos iotatonos "
    "upsilondieresistonos alpha beta gamma delta epsilon zeta eta "
    "theta iota kappa lambda mu nu xi omicron "
    "pi rho sigma1 sigma tau upsilon phi chi "
    "psi omega iotadieresis upsilondieresis omicrontonos upsilontonos omegatonos ydieresis";

// TURKISH_CHARSET, codes 160 to 255.
constexpr std::string_view k162Names =
    "space exclamdown cent sterling currency yen brokenbar section "
    "dieresis copyright ordfeminine guillemotleft logicalnot uni00AD registered macron "
    "degree plusminus twosuperior threesuperior acute mu paragraph periodcentered "
    "cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters questiondown "
    "Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla "
    "Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis "
    "Gbreve Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply "
    "Oslash Ugrave Uacute Ucircumflex Udieresis Idotaccent Scedilla germandbls "
    "agrave aacute acircumflex atilde adieresis aring ae ccedilla "
    "egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis "
    "gbreve ntilde ograve oacute ocircumflex otilde odieresis divide "
    "oslash ugrave uacute ucircumflex udieresis dotlessi scedilla ydieresis";

// HEBREW_CHARSET, codes 160 to 255.
constexpr std::string_view k177Names =
    "nbspace exclamdown cent sterling afii57636 yen brokenbar section "
    "dieresis copyright multiply guillemotleft logicalnot sfthyphen registered macron "
    "degree plusminus twosuperior threesuperior acute mu paragraph middot "
    "cedilla onesuperior divide guillemotright onequarter onehalf threequarters questiondown "
    "afii57799 afii57801 afii57800 afii57802 afii57793 afii57794 afii57795 afii57798 "
    "afii57797 afii57806 null afii57796 afii57807 afii57839 afii57645 afii57841 "
    "afii57842 afii57804 afii57803 afii57658 afii57716 afii57717 afii57718 gereshhebrew "
    "gershayimhebrew maithoupperleftthai maitholowrightthai maitholowleftthai maitriupperleftthai "
    "maitrilowrightthai maitrilowleftthai maichattawaupperleftthai "
    "afii57664 afii57665 afii57666 afii57667 afii57668 afii57669 afii57670 afii57671 "
    "afii57672 afii57673 afii57674 afii57675 afii57676 afii57677 afii57678 afii57679 "
    "afii57680 afii57681 afii57682 afii57683 afii57684 afii57685 afii57686 afii57687 "
    "afii57688 afii57689 afii57690 maichattawalowrightthai maichattawalowleftthai afii299 afii300 "
    "thanthakhatupperleftthai";

// ARABIC_CHARSET, codes 160 to 255.
constexpr std::string_view k178Names =
    "nbspace afii57388 cent sterling currency yen brokenbar section "
    "dieresis copyright null guillemotleft logicalnot sfthyphen registered macron "
    "degree plusminus twosuperior threesuperior acute mu paragraph middot "
    "cedilla onesuperior afii57403 guillemotright onequarter onehalf threequarters afii57407 "
    "haaltonearabic afii57409 afii57410 afii57411 afii57412 afii57413 afii57414 afii57415 "
    "afii57416 afii57417 afii57418 afii57419 afii57420 afii57421 afii57422 afii57423 "
    "afii57424 afii57425 afii57426 afii57427 afii57428 afii57429 afii57430 multiply "
    "afii57431 afii57432 afii57433 afii57434 afii57440 afii57441 afii57442 afii57443 "
    "agrave afii57444 acircumflex afii57445 afii57446 afii57470 afii57448 ccedilla "
    "egrave eacute ecircumflex edieresis afii57449 afii57450 icircumflex idieresis "
    "afii57451 afii57452 afii57453 afii57454 ocircumflex afii57455 afii57456 divide "
    "afii57457 ugrave afii57458 ucircumflex udieresis afii299 afii300 afii57519";

// BALTIC_CHARSET, codes 160 to 255.
constexpr std::string_view k186Names =
    "space space cent sterling currency space bar section "
    "Oslash copyright Rcommaaccent guillemotleft logicalnot minus registered AE "
    "ring plusminus twosuperior threesuperior acute mu paragraph middot "
    "oslash onesuperior rcommaaccent guillemotright onequarter onehalf onethird ae "
    "Aogonek Iogonek Amacron Cacute Adieresis Aring Eogonek Emacron "
    "Ccaron Eacute Zacute Edotaccent Gcommaaccent Kcommaaccent Imacron Lcommaaccent "
    "Scaron Nacute Ncommaaccent Oacute Omacron Otilde Odieresis x "
    "Uogonek Lslash Sacute Umacron Udieresis Zdotaccent Zcaron beta "
    "aogonek iogonek amacron cacute adieresis aring eogonek emacron "
    "ccaron eacute zacute edotaccent gcommaaccent kcommaaccent imacron lcommaaccent "
    "scaron nacute ncommaaccent oacute omacron otilde odieresis divide "
    "uogonek lslash sacute umacron udieresis zdotaccent zcaron dotaccent";

// RUSSIAN_CHARSET, codes 128 to 255.
constexpr std::string_view k204Names =
    "Djecyrillic Gjecyrillic quotesinglbase afii10100 quotedblbase ellipsis dagger daggerdbl "
    "Euro perthousand Ljecyrillic guilsinglleft Njecyrillic Kjecyrillic Tshecyrillic Dzhecyrillic "
    "afii10099 quoteleft quoteright quotedblleft quotedblright bullet endash emdash "
    "null trademark afii10106 guilsinglright afii10107 afii10109 afii10108 afii10193 "
    "nbspace Ushortcyrillic afii10110 Jecyrillic currency Gheupturncyrillic brokenbar section "
    "Iocyrillic copyright Ecyrillic guillemotleft logicalnot sfthyphen registered Yicyrillic "
    "degree plusminus Icyrillic afii10103 afii10098 mu paragraph middot "
    "afii10071 afii61352 afii10101 guillemotright afii10105 Dzecyrillic afii10102 afii10104 "
    "Acyrillic Becyrillic Vecyrillic Gecyrillic Decyrillic Iecyrillic Zhecyrillic Zecyrillic "
    "Iicyrillic Iishortcyrillic Kacyrillic Elcyrillic Emcyrillic Encyrillic Ocyrillic Pecyrillic "
    "Ercyrillic Escyrillic Tecyrillic Ucyrillic Efcyrillic Khacyrillic Tsecyrillic Checyrillic "
    "Shacyrillic Shchacyrillic Hardsigncyrillic Yericyrillic Softsigncyrillic Ereversedcyrillic "
    "IUcyrillic IAcyrillic "
    "acyrillic afii10066 afii10067 afii10068 afii10069 afii10070 afii10072 afii10073 "
    "afii10074 afii10075 afii10076 afii10077 afii10078 afii10079 afii10080 afii10081 "
    "afii10082 afii10083 afii10084 afii10085 afii10086 afii10087 afii10088 afii10089 "
    "afii10090 afii10091 afii10092 afii10093 afii10094 afii10095 afii10096 afii10097";

// THAI_CHARSET, codes 160 to 255.
constexpr std::string_view k222Names =
    "nbspace kokaithai khokhaithai khokhuatthai khokhwaithai khokhonthai khorakhangthai ngonguthai "
    "chochanthai chochingthai chochangthai sosothai chochoethai yoyingthai dochadathai topatakthai "
    "thothanthai thonangmonthothai thophuthaothai nonenthai dodekthai totaothai thothungthai "
    "thothahanthai "
    "thothongthai nonuthai bobaimaithai poplathai phophungthai fofathai phophanthai fofanthai "
    "phosamphaothai momathai yoyakthai roruathai ruthai lolingthai luthai wowaenthai "
    "sosalathai sorusithai sosuathai hohipthai lochulathai oangthai honokhukthai paiyannoithai "
    "saraathai maihanakatthai saraaathai saraamthai saraithai saraiithai sarauethai saraueethai "
    "sarauthai sarauuthai phinthuthai null null null null bahtthai "
    "saraethai saraaethai saraothai saraaimaimuanthai saraaimaimalaithai lakkhangyaothai "
    "maiyamokthai maitaikhuthai "
    "maiekthai maithothai maitrithai maichattawathai thanthakhatthai nikhahitthai yamakkanthai "
    "fongmanthai "
    "zerothai onethai twothai threethai fourthai fivethai sixthai seventhai "
    "eightthai ninethai angkhankhuthai khomutthai null null null null";

// EASTEUROPE_CHARSET, codes 128 to 255.
constexpr std::string_view k238Names =
    "Euro space quotesinglbase space quotedblbase ellipsis dagger daggerdbl "
    "space perthousand Scaron guilsinglleft Sacute Tcaron Zcaron Zacute "
    "space quoteleft quoteright quotedblleft quotedblright bullet endash emdash "
    "space trademark scaron guilsinglright sacute tcaron zcaron zacute "
    "space breve breve Lslash currency Aogonek bar section "
    "dieresis copyright Scedilla guillemotleft logicalnot hyphen registered Zdot "
    "degree plusminus ogonek lslash acute mu paragraph dotaccent "
    "cedilla aogonek scedilla guillemotright Lcaron hungarumlaut lcaron zdot "
    "Racute Aacute Acircumflex Abreve Adieresis Lacute Cacute Ccedilla "
    "Ccaron Eacute Eogonek Edieresis Ecaron Iacute Icircumflex Dcaron "
    "Dcroat Nacute Ncaron Oacute Ocircumflex Ohungarumlaut Odieresis multiply "
    "Rcaron Uring Uacute Uhungarumlaut Udieresis Yacute Tcommaaccent germandbls "
    "racute aacute acircumflex abreve adieresis lacute cacute ccedilla "
    "ccaron eacute eogonek edieresis ecaron iacute icircumflex dcaron "
    "dcroat nacute ncaron oacute ocircumflex ohungarumlaut odieresis divide "
    "rcaron uring uacute uhungarumlaut udieresis yacute tcommaaccent dotaccent";

// One row ties a character set to its glyph names. The position in the list is the only link
// between a name and its code, so a name added or left out shifts the codes of those after it.
struct TCharSetTable {
  uint32_t CharSet;
  // The code of the first name. Codes below it are not mentioned in the array and keep their
  // meaning from the base encoding, so a table that starts at 160 leaves 128 to 159 as in
  // Windows-1252.
  uint32_t FirstCode;
  // Names are separated by exactly one blank. The pieces of a literal are joined without one, so
  // each piece but the last must end with its own blank.
  std::string_view Names;
};

// Searched from the front by character set number, so a set should have one row. The start code
// must agree with the list: the Russian and East European lists begin at 128, the others at 160.
constexpr TCharSetTable kTables[] = {
    {161, 160, k161Names}, {162, 160, k162Names}, {177, 160, k177Names}, {178, 160, k178Names},
    {186, 160, k186Names}, {204, 128, k204Names}, {222, 160, k222Names}, {238, 128, k238Names},
};

// Symbol fonts get no dictionary of their own. Both public functions test for this set before they
// look at the tables.
constexpr uint32_t kSymbolCharSet = 2;
// Names per line inside a /Differences array.
constexpr int kNamesPerLine = 16;

// "[first /name/name..." with a line feed after every kNamesPerLine names;
// the closing bracket is left to the caller.
std::string DifferencesArray(const TCharSetTable& t) {
  // In a /Differences array a number sets the code for the next name, and the names after it take
  // the following codes. "[160 /space/tonos" therefore assigns 160 to space and 161 to tonos, and
  // one number is enough for the whole list.
  std::string s = "[" + std::to_string(t.FirstCode) + " ";
  int onLine = 0;
  size_t pos = 0;
  while (pos < t.Names.size()) {
    size_t end = t.Names.find(' ', pos);
    // No blank follows the last name, so it runs to the end of the list.
    if (end == std::string_view::npos) end = t.Names.size();
    // The count is tested before a name is added, so a line feed appears only when another name
    // follows. A list of 96 names gets five line feeds and no sixth at its end.
    if (onLine == kNamesPerLine) {
      s += '\n';
      onLine = 0;
    }
    s += '/';
    s.append(t.Names.substr(pos, end - pos));
    ++onLine;
    // Steps over the blank. After the last name the position lies beyond the end, which stops the
    // loop.
    pos = end + 1;
  }
  return s;
}

// Returns the entries of the dictionary without the enclosing angle brackets. The branches carry
// the same information and differ in the order of keys and the place of line feeds, which have no
// meaning to a PDF reader but do change the bytes of the output.
std::string TableBody(const TCharSetTable& t) {
  const std::string a = DifferencesArray(t);
  switch (t.CharSet) {
    case 161:
    case 162:
    case 238:
      return "/Type/Encoding/Differences\n" + a + "]\n/BaseEncoding/WinAnsiEncoding";
    // The array's closing bracket comes after a line feed here, not before one. As in the other
    // branches, it must be added because DifferencesArray leaves the array open.
    case 178:
      return "/Type/Encoding/Differences\n" + a + "\n]/BaseEncoding/WinAnsiEncoding";
    // The base encoding comes first in this form, so the array ends the text.
    case 186:
      return "/Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences\n" + a + "]\n";
    // Of the sets in the table, 177, 204 and 222 come here; so would a newly added row without a
    // case of its own.
    default:
      return "/Type/Encoding/Differences\n" + a + "]/BaseEncoding/WinAnsiEncoding";
  }
}

}  // namespace

// Gives the dictionary text for a character set, or an empty string when a predefined encoding is
// enough. The PDF/A mode matters only for sets without a table: set 204 gets its names in every
// mode, while set 0 gets the Euro entry outside PDF/A and an empty string in the three modes
// tested below.
std::string ZqEncodingVectorBody(uint32_t CharSet, TZqPDFAMode PDFAMode) {
  // Symbol codes select glyphs of the font's own, so names from a Latin encoding would not
  // describe them.
  if (CharSet == kSymbolCharSet) return {};
  for (const TCharSetTable& t : kTables) {
    if (t.CharSet == CharSet) return TableBody(t);
  }
  // Windows-1252 itself and the sets without a table: only the Euro sign
  // is added, and PDF/A keeps the plain base encoding.
  if (PDFAMode == zqdfaLevelA || PDFAMode == zqdfaLevelB || PDFAMode == zqdfaAButInactive)
    return {};
  // A single difference: code 128 is named Euro explicitly, and the other codes come from the base
  // encoding.
  return "/Type/Encoding/Differences\n[128 /Euro]/BaseEncoding/WinAnsiEncoding";
}

// Returns what can stand directly as the value of a font's /Encoding key: either a predefined name
// or a reference to a dictionary object. The font itself plays no part, so fonts with the same
// character set receive the same reference.
std::string TZqPDFResource::EncodingString(const TZqPDFFont* /*Font*/, uint32_t CharSet) {
  if (CharSet == kSymbolCharSet) return "/WinAnsiEncoding";
  // A dictionary made earlier is reused. The search compares the character set alone, so the PDF/A
  // mode counts at the moment the dictionary is first made and not on later requests.
  for (const auto& v : FEncodingVectors) {
    if (v->CharSet == CharSet) return v->AsReferenceString();
  }
  std::string body = ZqEncodingVectorBody(CharSet, OwnerOf(*this).FPDFAMode);
  // An empty text creates no object and leaves nothing in the list. The next request for such a
  // set comes through here again and returns the same name as long as the mode is unchanged.
  if (body.empty()) return "/WinAnsiEncoding";
  // The list owns the new object and keeps it for later fonts. The text is moved into it, so body
  // must not be read after this line.
  FEncodingVectors.push_back(std::make_unique<TZqEncodingVector>(Owner, std::move(body), CharSet));
  // The entry just added is the last one, so its reference is taken from the back of the list.
  return FEncodingVectors.back()->AsReferenceString();
}
