/*
 * Keeps the table of editor actions and serves their command codes, their current captions and
 * hints, and their toolbar pictures. Lookups by style index the table directly, lookups by command
 * scan it. The current texts live in two further arrays that start as copies of the table's
 * captions and are overwritten by LoadActionStrings, which then runs the re-localize chain so that
 * listeners can fetch the new texts. Pictures are cut from a shared icon strip on first request
 * and cached; start-up, shut-down and a change of loader empty that cache. Texts and cache are
 * function-local statics, so they can be used before ZqActnStrStartup has run.
 */
#include "controls/ZqActnStr.h"

#include <array>
#include <map>
#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "controls/ZqIconStrip.h"
#include "controls/ZqToolbarCodes.h"
#include "controls/ZqUtil.h"

namespace {

// Row order must equal the order of TQuorvexActionStyle, because a style's numeric value is used
// as the index here and in the text arrays. Inserting a style in the middle also shifts the bare
// numbers in kActionImages. The names are part of the keys LoadActionStrings looks up, so they
// have to keep their exact spelling, including the few that start with wap or zqL. More rows than
// kZqActionStyleCount do not compile, but missing rows would silently be left with null texts.
const std::array<TZqActionRow, kZqActionStyleCount> kActions{{
    {u"zqaZoomIn", 1280, 6, u"Zoom Out"},
    {u"zqaZoomOut", 1280, 5, u"Zoom In"},
    {u"zqaBBottom", 2048, 5, u"Bottom Borders"},
    {u"zqaBInner", 2048, 16, u"Inner Borders"},
    {u"zqaBLeft", 2048, 3, u"Left Borders"},
    {u"zqaBAllOff", 2048, 2, u"Switch Borders Off"},
    {u"zqaBAllOn", 2048, 15, u"Switch Borders On"},
    {u"zqaBOuter", 2048, 17, u"Outer Borders"},
    {u"zqaBRight", 2048, 6, u"Right Borders"},
    {u"zqaBTop", 2048, 4, u"Top Borders"},
    {u"zqaBullets", 2304, 1, u"Bullets"},
    {u"zqaCancel", 1536, 6, u"Cancel"},
    {u"zqaCenter", 512, 4, u"Center"},
    {u"zqaClose", 1024, 5, u"Close"},
    {u"zqaCopy", 768, 1, u"Copy"},
    {u"zqaCreateTable", 2048, 1, u"Create Table"},
    {u"zqaCut", 768, 2, u"Cut"},
    {u"zqaDecIndent", 2304, 4, u"Prior Level"},
    {u"zqaDelete", 1536, 4, u"Del"},
    {u"zqaCombineCell", 2048, 14, u"Combine Cells"},
    {u"zqaAdd", 1536, 3, u"Add"},
    {u"zqaDelRow", 2048, 9, u"Delete Row"},
    {u"zqaEdit", 1536, 5, u"Edit"},
    {u"zqaExit", 1024, 1, u"Exit"},
    {u"zqaSearch", 768, 6, u"Find"},
    {u"zqaFitHeight", 1280, 4, u"Fit to Pageheight"},
    {u"zqaFitWidth", 1280, 3, u"Fit to Pagewidth"},
    {u"zqaSellAll", 768, 4, u"Select All"},
    {u"zqaHidden", 256, 9, u"Hidden"},
    {u"zqaIncIndent", 2304, 3, u"Next Level"},
    {u"zqaSplitCells", 2048, 13, u"Split Cell"},
    {u"zqaInsRow", 2048, 8, u"Insert Row"},
    {u"zqaItalic", 256, 3, u"Italic"},
    {u"zqaBold", 256, 2, u"Bold"},
    {u"zqaJustified", 512, 3, u"Justified"},
    {u"zqaLeft", 512, 1, u"Left"},
    {u"zqaProtected", 256, 11, u"Protected"},
    {u"zqaNew", 1024, 2, u"New"},
    {u"zqaNext", 1536, 1, u"Next"},
    {u"zqaNorm", 256, 1, u"Normal"},
    {u"zqaNumbers", 2304, 2, u"Numbers"},
    {u"zqaOpen", 1024, 3, u"Open"},
    {u"zqaPaste", 768, 3, u"Paste"},
    {u"zqaOK", 1536, 9, u"Post"},
    {u"zqaUndo", 768, 9, u"Undo"},
    {u"zqaToEnd", 1536, 8, u"To End"},
    {u"zqaToStart", 1536, 7, u"To Start"},
    {u"zqaBack", 1536, 2, u"Previous"},
    {u"zqaPrint", 1280, 1, u"Print"},
    {u"zqaPriorPage", 1280, 8, u"Prior Page"},
    {u"zqaPrinterSetup", 1280, 2, u"Printer Setup"},
    {u"zqaNextPage", 1280, 7, u"Next Page"},
    {u"zqaReplace", 768, 7, u"Replace"},
    {u"zqaRight", 512, 2, u"Right"},
    {u"zqaRTFCode", 256, 10, u"RTF-Code"},
    {u"zqaSave", 1024, 4, u"Save"},
    {u"zqaHideSelection", 768, 5, u"Hide Selection"},
    {u"zqaSelectColumn", 2048, 12, u"Select Column"},
    {u"zqaSelectRow", 2048, 7, u"Select Row"},
    {u"zqaFindNext", 768, 10, u"Find Next"},
    {u"zqaSpellcheck", 768, 8, u"Spellcheck"},
    {u"zqaUnderline", 256, 4, u"Underlined"},
    {u"zqaStrikeout", 256, 6, u"Strike Out"},
    {u"zqaSubscript", 256, 8, u"Subscript"},
    {u"zqaSuperscript", 256, 7, u"Superscript"},
    {u"zqaUppercase", 256, 12, u"Uppercase"},
    {u"zqaSmallCaps", 256, 13, u"Smallcaps"},
    {u"zqaInsCol", 2048, 11, u"Insert Column"},
    {u"zqaDelCol", 2048, 10, u"Delete Column"},
    {u"zqaPrintDialog", 1280, 9, u"Print..."},
    {u"zqaDeleteText", 768, 11, u"Delete Text"},
    {u"zqaRedo", 768, 12, u"Redo"},
    {u"zqaInsertNumber", 2560, 1, u"Insert Number"},
    {u"wapInsertField", 2560, 2, u"Insert Field"},
    {u"zqaIsOutline", 2304, 5, u"Include in Outline"},
    {u"zqaOutlineUp", 2304, 6, u"Outline Level Up"},
    {u"zqaOutlineDown", 2304, 7, u"Outline Level Down"},
    {u"zqaEditHyperlink", 2560, 3, u"Edit Hyperlink"},
    {u"zqaHyperlinkStyle", 256, 5, u"Hyperlink Style"},
    {u"zqaSpellAsYouGo", 768, 13, u"Spell-As-You-Go"},
    {u"zqaStartThesaurus", 768, 14, u"Thesaurus"},
    {u"zqaFontSelection", 2816, 1, u"Font Name"},
    {u"zqaFontSizeSelection", 2816, 2, u"Font Size"},
    {u"zqaFontColorSelection", 2816, 3, u"Font Color"},
    {u"zqaFontBKColorSelection", 2816, 4, u"Character Background"},
    {u"zqaParColorSelection", 2816, 10, u"Paragraph Background"},
    {u"zqaParStyleSelection", 2816, 86, u"Paragraph Style"},
    {u"zqaParProtect", 1792, 1, u"Protect Paragraph"},
    {u"zqaParKeep", 1792, 2, u"Keep Paragraph together"},
    {u"zqaInsImage", 2560, 4, u"Insert Image"},
    {u"zqaInsSymbol", 2560, 5, u"Insert Symbol"},
    {u"zqaInsPagenr", 2560, 6, u"Insert Page Nr"},
    {u"zqaInsPageCount", 2560, 7, u"Insert Page Count"},
    {u"zqaManageHeaderFooter", 2560, 10, u"Header and Footer"},
    {u"wapInsFootnote", 2560, 9, u"Insert Footnote"},
    {u"zqaColumnsOff", 2560, 16, u"Columns off"},
    {u"zqaColumns2", 2560, 17, u"2 Columns"},
    {u"zqaColunms3", 2560, 18, u"3 Columns"},
    {u"zqaColunms4", 2560, 19, u"4 Columns"},
    {u"zqaIncFontsize", 256, 14, u"Increase Size"},
    {u"zqaDecFontsize", 256, 15, u"Decrease Size"},
    {u"zqaNormalizeAttributes", 256, 17, u"Normalize Attributes"},
    {u"zqaCopyStyle", 256, 18, u"Copy Attributes"},
    {u"zqaStyleBrush", 256, 19, u"Attribute Brush"},
    {u"zqaImageWrapRight", 2560, 20, u"Wrap Right"},
    {u"zqaImageWrapLeft", 2560, 21, u"Wrap Left"},
    {u"zqaImageWrapBoth", 2560, 22, u"Wrap Both"},
    {u"zqaImageNoWrap", 2560, 23, u"Don't Wrap"},
    {u"zqaImageProperties", 2560, 24, u"Image Properties"},
    {u"zqaPreviewDialog", 1280, 10, u"Preview"},
    {u"zqaSetupPage", 1280, 16, u"Page Setup"},
    {u"zqaShowMargins", 1280, 17, u"Show Pagemargins"},
    {u"zqaZoom100", 1280, 18, u"100%"},
    {u"zqaZoomWidth", 1280, 19, u"Width"},
    {u"zqaZoomFull", 1280, 20, u"Page"},
    {u"zqaLayoutNormal", 1280, 21, u"Normal"},
    {u"zqaLayoutFull", 1280, 22, u"Pagelayout"},
    {u"zqLayoutDouble", 1280, 23, u"Double Pageview"},
    {u"zqLayoutColumns", 1280, 24, u"Multipage View"},
    {u"zqaCombineColumns", 2048, 20, u"Combine Columns"},
    {u"zqaSplitColumns", 2048, 21, u"Split Columns"},
    {u"zqaSplitRows", 2048, 22, u"Split Rows"},
    {u"zqaMergeRows", 2048, 23, u"Merge Rows"},
    {u"zqaCombineTables", 2048, 24, u"Combine Tables"},
    {u"zqaSplitTable", 2048, 25, u"Split Tables"},
    {u"zqaMoveHighlight", 1536, 21, u"Highlight"},
    {u"zqaMoveTable", 1536, 22, u"Table"},
    {u"zqaMoveBookmark", 1536, 23, u"Bookmark"},
    {u"zqaMoveImage", 1536, 24, u"Image"},
    {u"zqaMoveNextItem", 1536, 20, u"Next"},
    {u"zqaMoveHeader", 1536, 25, u"Header"},
    {u"zqaMoveFooter", 1536, 26, u"Footer"},
    {u"zqaMoveHyperlink", 1536, 27, u"Hyperlink"},
    {u"zqaMoveAnnotation", 1536, 28, u"Annotation"},
    {u"zqaMovePagebreak", 1536, 29, u"Pagebreak"},
    {u"zqaMoveField", 1536, 30, u"Field"},
    {u"zqaMoveFootnote", 1536, 31, u"Footnote"},
    {u"zqaDiaBorders", 2048, 18, u"Borders"},
    {u"zqaDiaBulletOutline", 2304, 8, u"Numbers and Outline"},
    {u"zqaDiaFormulas", 2560, 11, u"Insert Formula"},
    {u"zqaDiaParagraphProperties", 1792, 3, u"Paragraph Properties"},
    {u"zqaDiaTabstops", 2560, 25, u"Tabstops"},
    {u"zqaDiaEditCurrentStyle", 2560, 26, u"Paragraphstyle"},
    {u"zqaDiaStyleSheet", 2560, 27, u"Styleshseet"},
    {u"zqaDiaSectionProps", 2560, 28, u"Section Properties"},
    {u"zqaDiaCreateTable", 2560, 29, u"Create Table"},
    {u"zqaDiaReportBand", 2560, 30, u"Report Properties"},
    {u"zqaDiaPDFExport", 1280, 11, u"Export to PDF"},
    {u"zqaShowGridlines", 2560, 31, u"Show Gridlines"},
    {u"zqaShowSpecialchar", 2560, 32, u"Show special characters"},
    {u"zqaToUppercase", 256, 20, u"Uppercase"},
    {u"zqaToLowercase", 256, 21, u"Lowercase"},
    {u"zqaInsPagenrNext", 2560, 33, u"Next Pagenumber"},
    {u"zqaInsPagenrPrev", 2560, 34, u"Previous Pagenumber"},
    {u"zqaInsDate", 2560, 8, u"Date"},
}};

// The action-image table: (style, image index + 1), searched from the
// start; the first pair of a style wins.
struct TActionImage {
  // The numeric value of a TQuorvexActionStyle, not a command number.
  int32_t Style;
  int32_t ImagePlusOne;
};
// The array size is written out and has to grow with the list. For instance {72, 52} gives
// zqaInsertNumber, the style with value 72, the image index 51. Styles without an entry, such as
// those from 0 to 71, take their image from the toolbar table instead.
const std::array<TActionImage, 77> kActionImages{{
    {72, 52},
    {73, 77},
    {74, 31},
    {75, 32},
    {76, 33},
    {77, 22},
    {80, 113},
    {87, 19},
    {88, 37},
    {89, 84},
    {90, 50},
    {91, 53},
    {92, 53},
    {93, 43},
    {94, 41},
    {95, 91},
    {96, 92},
    {97, 93},
    {98, 94},
    {99, 186},
    {100, 187},
    {101, 34},
    {102, 79},
    {103, 80},
    {104, 86},
    {105, 85},
    {106, 87},
    {107, 88},
    {108, 89},
    {109, 105},
    {110, 95},
    {111, 96},
    {112, 97},
    {113, 98},
    {114, 99},
    {115, 100},
    {116, 101},
    {117, 109},
    {118, 108},
    {119, 132},
    {120, 134},
    {121, 135},
    {122, 136},
    {123, 144},
    {124, 145},
    {125, 153},
    {126, 154},
    {127, 155},
    {128, 156},
    {129, 157},
    {130, 158},
    {131, 159},
    {132, 160},
    {133, 161},
    {134, 162},
    {135, 163},
    {136, 164},
    {137, 55},
    {138, 44},
    {139, 60},
    {140, 49},
    {141, 48},
    {142, 46},
    {143, 47},
    {144, 42},
    {145, 45},
    {146, 190},
    {147, 147},
    {148, 127},
    {149, 17},
    {150, 191},
    {151, 192},
    {152, 195},
    {153, 196},
    {154, 197},
    {91, 53},
    {92, 184}
}};

// Two parallel arrays indexed by style value, so entry i belongs to row i of kActions.
struct TActionTexts {
  std::array<UnicodeString, kZqActionStyleCount> Captions;
  std::array<UnicodeString, kZqActionStyleCount> Hints;
};

// A row holds no separate hint, so the default caption serves as the hint too.
void FillDefaults(TActionTexts& t) {
  for (int32_t i = 0; i < kZqActionStyleCount; ++i) {
    t.Captions[static_cast<size_t>(i)] = kActions[static_cast<size_t>(i)].Caption;
    t.Hints[static_cast<size_t>(i)] = kActions[static_cast<size_t>(i)].Caption;
  }
}

// The texts start as the defaults, also before the unit's start-up.
TActionTexts& Texts() {
  // Built on the first call, whichever caller comes first, which makes the texts independent of
  // the order in which units start.
  static TActionTexts texts = [] {
    TActionTexts t;
    FillDefaults(t);
    return t;
  }();
  return texts;
}

void ResetTexts() { FillDefaults(Texts()); }

const TBitmap* BuiltInStrip() { return &ZqIconStrip(); }

// Holds the strip and the pictures cut from it. Loaded says that the loader has been asked, Failed
// that it gave nothing usable; together they keep a failing loader from being called again for
// every icon.
struct TIconCache {
  TZqIconStripLoader Loader = &BuiltInStrip;
  bool Loaded = false;
  bool Failed = false;
  // Borrowed from the loader and not freed here, unlike the pictures, which the map owns.
  const TBitmap* Strip = nullptr;
  // Keyed by the name in upper case and the width asked.
  std::map<std::pair<UnicodeString, bool>, std::unique_ptr<TBitmap>> Pictures;
};

TIconCache& Icons() {
  static TIconCache cache;
  return cache;
}

// Returns the cache to its unloaded state, so the next GetActionIcon asks the loader again. The
// loader itself stays installed. Bitmaps handed out earlier are destroyed here, so a caller must
// not keep such a pointer past this point.
void ClearIcons() {
  TIconCache& c = Icons();
  c.Pictures.clear();
  c.Strip = nullptr;
  c.Loaded = false;
  c.Failed = false;
}

}  // namespace

// Head of the chain. As a constant-initialized pointer it is already null before other units start
// and hook themselves in. Since each unit puts back the routine it saved, units have to unhook in
// the reverse order of hooking.
TZqRelocalizeProc ZqRelocalizeChain = nullptr;

void ZqRelocalize() {
  if (ZqRelocalizeChain != nullptr) ZqRelocalizeChain();
}

// Uses at(), so a value outside the table raises std::out_of_range instead of reading past the
// end.
const TZqActionRow& ZqActionRow(TQuorvexActionStyle Style) {
  return kActions.at(static_cast<size_t>(Style));
}

// Two steps: the image table is searched first, and a hit returns the stored number less one.
// Otherwise the style's command is looked up among the toolbar buttons; zqaZoomIn, value 0, has no
// table entry and so is searched as group 1280, number 6.
int32_t ZqDefaultImageIndex(TQuorvexActionStyle Style) {
  for (const TActionImage& pair : kActionImages) {
    if (pair.Style == static_cast<int32_t>(Style)) return pair.ImagePlusOne - 1;
  }
  const TZqActionRow& row = ZqActionRow(Style);
  if (const TZqToolbarButton* button = ZqFindToolbarCommand(row.Group, row.Number)) {
    return button->ImageIndex;
  }
  return -1;
}

// Scans the table for the command and uses the row's position to read the current texts, so
// localized texts are returned once they are loaded. Group 256 with number 2 stops at row 33 and
// yields "Bold" while the defaults stand.
bool FindActionTexts(int32_t Group, int32_t Number, UnicodeString& Caption, UnicodeString& Hint) {
  for (size_t i = 0; i < kActions.size(); ++i) {
    if (kActions[i].Group == Group && kActions[i].Number == Number) {
      Caption = Texts().Captions[i];
      Hint = Texts().Hints[i];
      return true;
    }
  }
  Caption.clear();
  Hint.clear();
  return false;
}

// Range-checked like ZqActionRow: a style outside the arrays throws, and no empty text is returned
// for it.
void GetActionTexts(TQuorvexActionStyle Style, UnicodeString& Caption, UnicodeString& Hint) {
  const size_t i = static_cast<size_t>(Style);
  Caption = Texts().Captions.at(i);
  Hint = Texts().Hints.at(i);
}

// Number comes before Group here, while FindActionTexts takes Group first. Both are int32_t, so
// the compiler does not notice swapped arguments.
void GetActionCode(TQuorvexActionStyle Style, int32_t& Number, int32_t& Group) {
  const TZqActionRow& row = ZqActionRow(Style);
  Number = row.Number;
  Group = row.Group;
}

int32_t FindActionIcon(const UnicodeString& Name) {
  const TZqToolbarButton* button = ZqFindToolbarIcon(Name);
  return button != nullptr ? button->ImageIndex : -1;
}

// The bitmap stays owned by the cache and is valid until ClearIcons. Adding further pictures does
// not move it, since the map holds pointers.
TBitmap* GetActionIcon(const UnicodeString& Name, bool Single) {
  TIconCache& c = Icons();
  // The upper-case name lets spellings that differ in case share one picture, and Single keeps the
  // narrow and the full-width version apart.
  const auto key = std::make_pair(UpperCase(Name), Single);
  if (auto it = c.Pictures.find(key); it != c.Pictures.end()) return it->second.get();
  if (!c.Loaded) {
    // Set before the call, so the loader is asked once even when it returns null.
    c.Loaded = true;
    c.Strip = c.Loader != nullptr ? c.Loader() : nullptr;
    c.Failed = c.Strip == nullptr || c.Strip->Empty();
  }
  if (c.Failed) return nullptr;
  const TBitmap& strip = *c.Strip;
  const int32_t width = Single ? kZqIconSize : strip.Width();
  // The picture is filled completely before anything is copied, so parts the strip does not cover
  // keep the transparent colour.
  auto picture = std::make_unique<TBitmap>(width, kZqIconSize, pf24bit);
  // An icon without a row stays all transparent.
  for (int32_t y = 0; y < kZqIconSize; ++y) {
    uint32_t* row = picture->PixelRow(y);
    for (int32_t x = 0; x < width; ++x) row[x] = 0xFFFF00FFu;
  }
  const int32_t r = FindActionIcon(Name);
  // Icons are stacked in the strip, one band per image index. With 16-pixel icons, index 2
  // occupies rows 32 to 47 and needs a strip at least 48 high; a band that would run past the
  // bottom is not copied at all.
  if (r >= 0 && (r + 1) * kZqIconSize <= strip.Height()) {
    for (int32_t y = 0; y < kZqIconSize; ++y) {
      const uint32_t* from = strip.PixelRow(r * kZqIconSize + y);
      uint32_t* to = picture->PixelRow(y);
      // The second bound matters for a strip narrower than one icon, where width exceeds what the
      // source row holds.
      for (int32_t x = 0; x < width && x < strip.Width(); ++x) to[x] = from[x];
    }
  }
  picture->SetTransparentColor(kZqIconTransparent);
  picture->SetTransparent(true);
  // Taken before the move, after which picture no longer points to the bitmap.
  TBitmap* result = picture.get();
  c.Pictures.emplace(key, std::move(picture));
  return result;
}

// Fetches the texts style by style under keys such as "ZqAction/zqaBold". The chain runs once
// after the loop, so its routines see the complete new set, and it runs even if some or none of
// the styles could be read.
void LoadActionStrings() {
  if (!ZqLangInterface || ZqLangInterface->Interface() == nullptr) return;
  TActionTexts& t = Texts();
  for (size_t i = 0; i < kActions.size(); ++i) {
    TStringList lines;
    int32_t charset = 0;
    if (!ZqLangInterface->LoadStrings(UnicodeString(u"ZqAction/") + kActions[i].Name, lines,
                                      charset)) {
      continue;  // keeps the previous texts
    }
    t.Captions[i] = lines.Values(u"C");
    t.Hints[i] = lines.Values(u"H");
  }
  ZqRelocalize();
}

// Clearing first matters because pictures cut from the former strip would otherwise still be
// served under the same names.
void ZqSetIconStripLoaderForTest(TZqIconStripLoader Loader) {
  ClearIcons();
  Icons().Loader = Loader != nullptr ? Loader : &BuiltInStrip;
}

// Drops pictures and localized texts but leaves the installed loader and the re-localize chain as
// they are.
void ZqActnStrStartup() {
  ClearIcons();
  ResetTexts();
}

void ZqActnStrShutdown() {
  ClearIcons();
  ResetTexts();
}
