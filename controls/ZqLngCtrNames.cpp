// The English names of the Windows language identifiers, and the system's
// locale mapped onto them.
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/rtl/utf.h"
#include "controls/ZqLngCtr.h"

namespace {

// An identifier holds the primary language in its low ten bits and the sublanguage above them:
// 0x0C07 is 3 << 10 with 0x07, Austrian German. Names need not be unique, as two rows are both
// "Serbian".
struct TLanguageName {
  uint16_t id;
  const char16_t* name;
};

// 106 rows, by identifier.
constexpr TLanguageName kLanguageNames[] = {
    {0x0000, u"Language Neutral"},
    {0x0400, u"Process Default Language"},
    {0x0401, u"Arabic (Saudi Arabia)"},
    {0x0402, u"Bulgarian"},
    {0x0403, u"Catalan"},
    {0x0404, u"Chinese (Taiwan)"},
    {0x0405, u"Czech"},
    {0x0406, u"Danish"},
    {0x0407, u"German (Standard)"},
    {0x0408, u"Greek"},
    {0x0409, u"English (United States)"},
    {0x040A, u"Spanish (Traditional Sort)"},
    {0x040B, u"Finnish"},
    {0x040C, u"French (Standard)"},
    {0x040D, u"Hebrew"},
    {0x040E, u"Hungarian"},
    {0x040F, u"Icelandic"},
    {0x0410, u"Italian (Standard)"},
    {0x0411, u"Japanese"},
    {0x0412, u"Korean"},
    {0x0413, u"Dutch (Standard)"},
    {0x0414, u"Norwegian (Bokmal)"},
    {0x0415, u"Polish"},
    {0x0416, u"Portuguese (Brazilian)"},
    {0x0418, u"Romanian"},
    {0x0419, u"Russian"},
    {0x041A, u"Croatian"},
    {0x041B, u"Slovak"},
    {0x041C, u"Albanian"},
    {0x041D, u"Swedish"},
    {0x041E, u"Thai"},
    {0x041F, u"Turkish"},
    {0x0421, u"Indonesian"},
    {0x0422, u"Ukrainian"},
    {0x0423, u"Belarusian"},
    {0x0424, u"Slovenian"},
    {0x0425, u"Estonian"},
    {0x0426, u"Latvian"},
    {0x0427, u"Lithuanian"},
    {0x0429, u"Farsi"},
    {0x042D, u"Basque"},
    {0x0436, u"Afrikaans"},
    {0x0438, u"Faeroese"},
    {0x0801, u"Arabic (Iraq)"},
    {0x0804, u"Chinese (PRC)"},
    {0x0807, u"German (Swiss)"},
    {0x0809, u"English (United Kingdom)"},
    {0x080A, u"Spanish (Mexican)"},
    {0x080C, u"French (Belgian)"},
    {0x0810, u"Italian (Swiss)"},
    {0x0812, u"Korean (JoHab)"},
    {0x0813, u"Dutch (Belgian)"},
    {0x0814, u"Norwegian (Nynorsk)"},
    {0x0816, u"Portuguese (Standard)"},
    {0x081A, u"Serbian"},
    {0x081D, u"Swedish (Finland)"},
    {0x0C01, u"Arabic (Egypt)"},
    {0x0C04, u"Chinese (Hong Kong)"},
    {0x0C07, u"German (Austrian)"},
    {0x0C09, u"English (Australian)"},
    {0x0C0A, u"Spanish (Modern Sort)"},
    {0x0C0C, u"French (Canadian)"},
    {0x0C1A, u"Serbian"},
    {0x1001, u"Arabic (Libya)"},
    {0x1004, u"Chinese (Singapore)"},
    {0x1007, u"German (Luxembourg)"},
    {0x1009, u"English (Canadian)"},
    {0x100A, u"Spanish (Guatemala)"},
    {0x100C, u"French (Swiss)"},
    {0x1401, u"Arabic (Algeria)"},
    {0x1407, u"German (Liechtenstein)"},
    {0x1409, u"English (New Zealand)"},
    {0x140A, u"Spanish (Costa Rica)"},
    {0x140C, u"French (Luxembourg)"},
    {0x1801, u"Arabic (Morocco)"},
    {0x1809, u"English (Ireland)"},
    {0x180A, u"Spanish (Panama)"},
    {0x1C01, u"Arabic (Tunisia)"},
    {0x1C09, u"English (South Africa)"},
    {0x1C0A, u"Spanish (Dominican Republic)"},
    {0x2001, u"Arabic (Oman)"},
    {0x2009, u"English (Jamaica)"},
    {0x200A, u"Spanish (Venezuela)"},
    {0x2401, u"Arabic (Yemen)"},
    {0x2409, u"English (Caribbean)"},
    {0x240A, u"Spanish (Colombia)"},
    {0x2801, u"Arabic (Syria)"},
    {0x2809, u"English (Belize)"},
    {0x280A, u"Spanish (Peru)"},
    {0x2C01, u"Arabic (Jordan)"},
    {0x2C09, u"English (Trinidad)"},
    {0x2C0A, u"Spanish (Argentina)"},
    {0x3001, u"Arabic (Lebanon)"},
    {0x300A, u"Spanish (Ecuador)"},
    {0x3401, u"Arabic (Kuwait)"},
    {0x340A, u"Spanish (Chile)"},
    {0x3801, u"Arabic (U.A.E.)"},
    {0x380A, u"Spanish (Uruguay)"},
    {0x3C01, u"Arabic (Bahrain)"},
    {0x3C0A, u"Spanish (Paraguay)"},
    {0x4001, u"Arabic (Qatar)"},
    {0x400A, u"Spanish (Bolivia)"},
    {0x440A, u"Spanish (El Salvador)"},
    {0x480A, u"Spanish (Honduras)"},
    {0x4C0A, u"Spanish (Nicaragua)"},
    {0x500A, u"Spanish (Puerto Rico)"},
};
// Stops the build when a row is lost or doubled by an edit; adding a row means raising this number
// as well.
static_assert(std::size(kLanguageNames) == 106);

// Locale language codes and their primary Windows language number.
struct TPrimary {
  const char* code;
  uint16_t primary;
  // Need not be 1: "es" alone gives 3, so 0x0C0A, the modern sort, and "zh" gives 2, so 0x0804.
  uint16_t sublanguage;  // of the language alone or of an unknown country
};
// Each row must combine to an identifier that kLanguageNames has, or the language would get an
// empty name. Two codes may share a number: "iw" and "he" are both Hebrew, while "hr" and "sr"
// share 0x1A and differ only by sublanguage.
constexpr TPrimary kPrimaries[] = {
    {"ar", 0x01, 1}, {"bg", 0x02, 1}, {"ca", 0x03, 1}, {"zh", 0x04, 2}, {"cs", 0x05, 1},
    {"da", 0x06, 1}, {"de", 0x07, 1}, {"el", 0x08, 1}, {"en", 0x09, 1}, {"es", 0x0A, 3},
    {"fi", 0x0B, 1}, {"fr", 0x0C, 1}, {"he", 0x0D, 1}, {"iw", 0x0D, 1}, {"hu", 0x0E, 1},
    {"is", 0x0F, 1}, {"it", 0x10, 1}, {"ja", 0x11, 1}, {"ko", 0x12, 1}, {"nl", 0x13, 1},
    {"nb", 0x14, 1}, {"no", 0x14, 1}, {"nn", 0x14, 2}, {"pl", 0x15, 1}, {"pt", 0x16, 2},
    {"ro", 0x18, 1}, {"ru", 0x19, 1}, {"hr", 0x1A, 1}, {"sr", 0x1A, 3}, {"sk", 0x1B, 1},
    {"sq", 0x1C, 1}, {"sv", 0x1D, 1}, {"th", 0x1E, 1}, {"tr", 0x1F, 1}, {"id", 0x21, 1},
    {"uk", 0x22, 1}, {"be", 0x23, 1}, {"sl", 0x24, 1}, {"et", 0x25, 1}, {"lv", 0x26, 1},
    {"lt", 0x27, 1}, {"fa", 0x29, 1}, {"eu", 0x2D, 1}, {"af", 0x36, 1}, {"fo", 0x38, 1},
};

// Countries that pick another variant of the language.
struct TVariant {
  // Compared exactly with a key built as lower-case language, underscore, upper-case country, so a
  // row in any other form would never match.
  const char* code;  // language_COUNTRY
  uint16_t id;
};
// Searched before kPrimaries. A country whose result equals the language's default, such as de_DE,
// could be missing without changing the outcome; de_CH could not.
constexpr TVariant kVariants[] = {
    {"ar_SA", 0x0401}, {"ar_IQ", 0x0801}, {"ar_EG", 0x0C01}, {"ar_LY", 0x1001},
    {"ar_DZ", 0x1401}, {"ar_MA", 0x1801}, {"ar_TN", 0x1C01}, {"ar_OM", 0x2001},
    {"ar_YE", 0x2401}, {"ar_SY", 0x2801}, {"ar_JO", 0x2C01}, {"ar_LB", 0x3001},
    {"ar_KW", 0x3401}, {"ar_AE", 0x3801}, {"ar_BH", 0x3C01}, {"ar_QA", 0x4001},
    {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004},
    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007},
    {"de_LI", 0x1407}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09},
    {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09},
    {"en_JM", 0x2009}, {"en_BZ", 0x2809}, {"en_TT", 0x2C09}, {"es_ES", 0x0C0A},
    {"es_MX", 0x080A}, {"es_GT", 0x100A}, {"es_CR", 0x140A}, {"es_PA", 0x180A},
    {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A}, {"es_PE", 0x280A},
    {"es_AR", 0x2C0A}, {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A},
    {"es_PY", 0x3C0A}, {"es_BO", 0x400A}, {"es_SV", 0x440A}, {"es_HN", 0x480A},
    {"es_NI", 0x4C0A}, {"es_PR", 0x500A}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C}, {"it_IT", 0x0410},
    {"it_CH", 0x0810}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D},
};

// A static inside a function is built on first use, so it is ready even if it is called while
// other globals are being set up.
std::string& LocaleOverride() {
  static std::string locale;
  return locale;
}

}  // namespace

// Identifier 0 does have a row and gives "Language Neutral", so an empty result means an unlisted
// identifier, not zero.
UnicodeString ZqLanguageNameOfId(uint16_t Id) {
  for (const TLanguageName& row : kLanguageNames) {
    if (row.id == Id) return row.name;
  }
  return {};
}

// Tries language with country first, then the language alone, and ends with 0x007F for a language
// in neither table. That number has no row among the names, so its name comes out empty, unlike
// that of 0.
uint16_t ZqLanguageIdOfLocale(std::string_view Locale) {
  // "de_DE.UTF-8@euro" and "de-DE" alike: language, then country.
  std::string name(Locale.substr(0, Locale.find_first_of(".@")));
  // Done after the encoding and modifier are cut off, so only the hyphen between language and
  // country counts: "fr-CA" becomes "fr_CA".
  std::replace(name.begin(), name.end(), '-', '_');
  const std::string language = name.substr(0, name.find('_'));
  std::string lower;
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // bytes above 127.
  for (char c : language) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // "C.UTF-8" has lost its encoding by now and ends here as "c". Without this test these names
  // would run through both tables and come out as an unknown language instead of neutral.
  if (lower.empty() || lower == "c" || lower == "posix") return 0;
  std::string country;
  if (const size_t at = name.find('_'); at != std::string::npos) {
    // Everything after the first underscore is taken as the country. A name without one leaves it
    // empty.
    for (char c : name.substr(at + 1)) country.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // For plain "de" the key is "de_", which matches no variant, so the search goes on to the
  // language alone.
  const std::string key = lower + "_" + country;
  for (const TVariant& v : kVariants) {
    if (key == v.code) return v.id;
  }
  for (const TPrimary& p : kPrimaries) {
    // The sublanguage goes above the ten bits of the primary number. "de_IT" has no variant, so
    // "de" gives (1 << 10) | 0x07 = 0x0407, and "pt" gives (2 << 10) | 0x16 = 0x0816.
    if (lower == p.code) return static_cast<uint16_t>((p.sublanguage << 10) | p.primary);
  }
  // A language the table does not name.
  return 0x007F;
}

// The text stays in force for later calls until an empty one is given.
void ZqSetSystemLocaleForTest(const std::string& Locale) { LocaleOverride() = Locale; }

UnicodeString ZqGetSystemLanguageName() {
  // A copy, so filling in the system's locale below does not change the stored override.
  std::string locale = LocaleOverride();
  // Asked anew on each call, nothing is cached. Qt gives names such as "de_DE", or "C" for the
  // plain locale.
  if (locale.empty()) locale = QLocale::system().name().toStdString();
  // For "de_AT" this is 0x0C07 and the name "German (Austrian)". ZqAutoLocalize searches that text
  // for "German", so changing the wording of a name can change the language it chooses.
  const uint16_t id = ZqLanguageIdOfLocale(locale);
  // A locale of no language (C, POSIX) is language neutral.
  return ZqLanguageNameOfId(id);
}
