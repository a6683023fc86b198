/*
 * Turns the print server's media and source names into the codes and display names of device
 * modes, and a device mode back into job options. Names found in the two tables get their fixed
 * code and name; the others get a code hashed from the name and a name made from their size or
 * wording. MakePaper and BinOfSource keep the server's own name as Key. MakeCodesUnique should run
 * over a printer's finished lists before JobOptionsOf, which finds the bin by its code and sends
 * its Key back to the server.
 */
#include "platform/print/pwg_media.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/rtl/utf.h"

namespace {

// Media must equal the server's name letter for letter, as the lookups compare whole names.
struct TKnownPaper {
  const char* Media;
  int16_t Code;
  const char16_t* Name;
};

// The sizes with codes of their own.
constexpr TKnownPaper kKnownPapers[] = {
    {"na_letter_8.5x11in", DMPAPER_LETTER, u"Letter"},
    {"na_ledger_11x17in", DMPAPER_TABLOID, u"Tabloid"},
    {"na_legal_8.5x14in", DMPAPER_LEGAL, u"Legal"},
    {"na_invoice_5.5x8.5in", DMPAPER_STATEMENT, u"Statement"},
    {"na_executive_7.25x10.5in", DMPAPER_EXECUTIVE, u"Executive"},
    {"iso_a3_297x420mm", DMPAPER_A3, u"A3"},
    {"iso_a4_210x297mm", DMPAPER_A4, u"A4"},
    {"iso_a5_148x210mm", DMPAPER_A5, u"A5"},
    {"jis_b4_257x364mm", DMPAPER_B4, u"B4 (JIS)"},
    {"jis_b5_182x257mm", DMPAPER_B5, u"B5 (JIS)"},
    {"na_foolscap_8.5x13in", DMPAPER_FOLIO, u"Folio"},
    {"na_quarto_8.5x10.83in", DMPAPER_QUARTO, u"Quarto"},
    {"na_10x14_10x14in", DMPAPER_10X14, u"10x14"},
    {"na_number-9_3.875x8.875in", DMPAPER_ENV_9, u"Envelope #9"},
    {"na_number-10_4.125x9.5in", DMPAPER_ENV_10, u"Envelope #10"},
    {"na_number-11_4.5x10.375in", DMPAPER_ENV_11, u"Envelope #11"},
    {"na_number-12_4.75x11in", DMPAPER_ENV_12, u"Envelope #12"},
    {"na_number-14_5x11.5in", DMPAPER_ENV_14, u"Envelope #14"},
    {"iso_dl_110x220mm", DMPAPER_ENV_DL, u"Envelope DL"},
    {"iso_c5_162x229mm", DMPAPER_ENV_C5, u"Envelope C5"},
    {"iso_c3_324x458mm", DMPAPER_ENV_C3, u"Envelope C3"},
    {"iso_c4_229x324mm", DMPAPER_ENV_C4, u"Envelope C4"},
    {"iso_c6_114x162mm", DMPAPER_ENV_C6, u"Envelope C6"},
    {"iso_c6c5_114x229mm", DMPAPER_ENV_C65, u"Envelope C65"},
    {"iso_b4_250x353mm", DMPAPER_ENV_B4, u"Envelope B4"},
    {"iso_b5_176x250mm", DMPAPER_ENV_B5, u"Envelope B5"},
    {"iso_b6_125x176mm", DMPAPER_ENV_B6, u"Envelope B6"},
    {"na_monarch_3.875x7.5in", DMPAPER_ENV_MONARCH, u"Envelope Monarch"},
    {"na_personal_3.625x6.5in", DMPAPER_ENV_PERSONAL, u"Envelope Personal"},
    {"iso_a2_420x594mm", DMPAPER_A2, u"A2"},
    {"iso_a6_105x148mm", DMPAPER_A6, u"A6"},
};

struct TKnownBin {
  const char* Source;
  int16_t Code;
  const char16_t* Name;
};

// Some sources share a code, such as top and upper. A printer that lists both has the second one
// moved to a code of its own by MakeCodesUnique.
constexpr TKnownBin kKnownBins[] = {
    {"auto", DMBIN_AUTO, u"Automatically Select"},
    {"top", DMBIN_UPPER, u"Upper Tray"},
    {"upper", DMBIN_UPPER, u"Upper Tray"},
    {"bottom", DMBIN_LOWER, u"Lower Tray"},
    {"lower", DMBIN_LOWER, u"Lower Tray"},
    {"middle", DMBIN_MIDDLE, u"Middle Tray"},
    {"manual", DMBIN_MANUAL, u"Manual Feed"},
    {"envelope", DMBIN_ENVELOPE, u"Envelope Feeder"},
    {"tractor", DMBIN_TRACTOR, u"Tractor Feed"},
    {"large-capacity", DMBIN_LARGECAPACITY, u"Large Capacity"},
    {"disc", DMBIN_CASSETTE, u"Cassette"},
};

// FNV-1a over the name: a code that depends on the name only.
uint32_t NameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Own paper codes run from 257 to 257 + 31999 = 32256, which still fits a signed 16-bit field.
// Bins start at DMBIN_USER (256) and end at 32255.
constexpr int32_t kFirstOwnCode = 257;
constexpr int32_t kOwnCodes = 32000;

int16_t OwnCode(std::string_view name, int32_t first) {
  return static_cast<int16_t>(first + static_cast<int32_t>(NameHash(name) % kOwnCodes));
}

UnicodeString Ascii(std::string_view text) { return Utf8Decode(text); }

// "tray-1" shows as "Tray 1".
UnicodeString Readable(std::string_view keyword) {
  std::string out(keyword);
  std::replace(out.begin(), out.end(), '-', ' ');
  std::replace(out.begin(), out.end(), '_', ' ');
  // Only the first letter is raised; 32 is the distance between small and capital letters in
  // ASCII.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
  return Ascii(out);
}

// Whole millimetres are shown without a fraction, others with one decimal: 21000 gives "210" and
// 21590 gives "215.9".
std::string Millimetres(int32_t hundredths) {
  char text[32];
  if (hundredths % 100 == 0) {
    std::snprintf(text, sizeof text, "%d", hundredths / 100);
  } else {
    std::snprintf(text, sizeof text, "%.1f", hundredths / 100.0);
  }
  return text;
}

template <class T>
void UniqueCodes(std::vector<T>& list, int32_t first) {
  std::set<int16_t> used;
  for (T& entry : list) {
    // The first entry with a code keeps it and later ones move, so the result depends on the list
    // order. Codes 300, 300, 301 become 300, 301, 302: the second takes 301, which then pushes the
    // third on.
    if (used.count(entry.Code)) {
      // A duplicate of a fixed code starts at the own range, not beside the fixed codes: a second
      // paper with code 9 tries 257 first.
      int32_t code = std::max<int32_t>(first, entry.Code);
      while (used.count(static_cast<int16_t>(code))) {
        // Past the end of the range the search goes on from its start. It ends as long as the list
        // has fewer entries than the range has codes.
        code = code + 1 >= first + kOwnCodes ? first : code + 1;
      }
      entry.Code = static_cast<int16_t>(code);
    }
    used.insert(entry.Code);
  }
}

}  // namespace

std::string MediaKeyOf(std::string_view listed) {
  constexpr std::string_view kBorderless = "_borderless";
  // The name must be longer than the suffix, so a bare "_borderless" is left whole and the key
  // does not become empty.
  if (listed.size() > kBorderless.size() &&
      listed.substr(listed.size() - kBorderless.size()) == kBorderless) {
    listed.remove_suffix(kBorderless.size());
  }
  return std::string(listed);
}

int16_t PaperCodeOfMedia(std::string_view media) {
  for (const TKnownPaper& p : kKnownPapers) {
    if (media == p.Media) return p.Code;
  }
  // Two names can hash to the same code; MakeCodesUnique settles that within one printer's list.
  return OwnCode(media, kFirstOwnCode);
}

UnicodeString PaperNameOfMedia(std::string_view media) {
  for (const TKnownPaper& p : kKnownPapers) {
    if (media == p.Media) return p.Name;
  }
  // A string view need not end in a zero, which the CUPS call needs, so the name is copied.
  const std::string name(media);
  if (const pwg_media_t* pwg = pwgMediaForPWG(name.c_str())) {
    // Names that begin with "custom_" skip the library's PPD name and show their size:
    // custom_100x150mm_100x150mm gives 10000 by 15000 hundredths, shown as "100 x 150 mm".
    if (pwg->ppd && *pwg->ppd && name.rfind("custom_", 0) != 0) return Ascii(pwg->ppd);
    return Ascii(Millimetres(pwg->width) + " x " + Millimetres(pwg->length) + " mm");
  }
  return Readable(media);
}

bool MakePaper(std::string_view media, int32_t width, int32_t length, int32_t left,
               int32_t top, int32_t right, int32_t bottom, TPaperInfo& out) {
  const std::string name(media);
  // One missing side replaces both, so width and length come from the same source. When the name
  // gives no size either, the result is false and out is left untouched.
  if (width <= 0 || length <= 0) {
    const pwg_media_t* pwg = pwgMediaForPWG(name.c_str());
    if (pwg == nullptr || pwg->width <= 0 || pwg->length <= 0) return false;
    width = pwg->width;
    length = pwg->length;
  }
  out = TPaperInfo{};
  out.Code = PaperCodeOfMedia(media);
  out.Key = name;
  out.Name = PaperNameOfMedia(media).substr(0, kPaperNameLength - 1);
  out.Width = width;
  out.Length = length;
  // Negative margins count as none.
  out.Left = std::max(0, left);
  out.Top = std::max(0, top);
  out.Right = std::max(0, right);
  out.Bottom = std::max(0, bottom);
  return true;
}

TBinInfo BinOfSource(std::string_view source) {
  TBinInfo bin;
  // Key keeps the server's own word, also for known bins, because JobOptionsOf sends it back as
  // media-source.
  bin.Key = std::string(source);
  for (const TKnownBin& b : kKnownBins) {
    if (source == b.Source) {
      bin.Code = b.Code;
      bin.Name = b.Name;
      return bin;
    }
  }
  bin.Code = OwnCode(source, DMBIN_USER);
  bin.Name = Readable(source).substr(0, kBinNameLength - 1);
  return bin;
}

void MakeCodesUnique(std::vector<TPaperInfo>& papers) { UniqueCodes(papers, kFirstOwnCode); }
void MakeCodesUnique(std::vector<TBinInfo>& bins) { UniqueCodes(bins, DMBIN_USER); }

std::string CustomMediaName(int32_t width, int32_t length) {
  char name[128];
  // With no name given, CUPS builds one from the size; if it cannot, the result is empty.
  if (!pwgFormatSizeName(name, sizeof name, "custom", nullptr, width, length, nullptr)) {
    return {};
  }
  return name;
}

TJobOptions JobOptionsOf(const TPrinterCapabilities& caps, const DEVMODEW& mode,
                         const UnicodeString& title) {
  TJobOptions options;
  TPaperInfo paper;
  // When no paper can be resolved the job has no media option. A paper without a Key is a free
  // size and gets a custom name.
  if (ResolvePaper(caps, mode, paper)) {
    options.emplace_back("media",
                         paper.Key.empty() ? CustomMediaName(paper.Width, paper.Length) : paper.Key);
  }
  // Fields count only when their bit in dmFields is set; without DM_DUPLEX the job does not
  // mention sides at all.
  if (mode.dmFields & DM_DUPLEX) {
    // DMDUP_VERTICAL turns pages on the long edge, as in a book, and DMDUP_HORIZONTAL on the short
    // edge, as on a notepad.
    options.emplace_back("sides", mode.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                                  : mode.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                                      : "one-sided");
  }
  // The copies option is sent in every case; a missing field, zero or a negative number counts as
  // one copy.
  const int copies = (mode.dmFields & DM_COPIES) ? std::max<int>(1, mode.dmCopies) : 1;
  options.emplace_back("copies", std::to_string(copies));
  if (copies > 1) {
    const bool collate = (mode.dmFields & DM_COLLATE) && mode.dmCollate == DMCOLLATE_TRUE;
    options.emplace_back("multiple-document-handling", collate
                                                           ? "separate-documents-collated-copies"
                                                           : "separate-documents-uncollated-copies");
  }
  if (mode.dmFields & DM_DEFAULTSOURCE) {
    for (const TBinInfo& bin : caps.Bins) {
      // The first bin with the code wins, which is why codes must be unique. A code that no bin
      // has adds no option.
      if (bin.Code == mode.dmDefaultSource) {
        options.emplace_back("media-source", bin.Key);
        break;
      }
    }
  }
  options.emplace_back("job-name", Utf8Encode(title));
  return options;
}
