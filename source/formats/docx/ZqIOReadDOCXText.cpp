// The DOCX reader's paragraphs, runs and text, run and paragraph
// properties, shading, tab stops and borders, the styles part and the
// numbering part.
#include <algorithm>
#include <cstdint>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIOReadDOCX.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Bounds a value to plus or minus 8388607, the largest magnitude that fits in 24 bits with a sign.
// The range is symmetric, so a negated value stays inside it as well: 9000000 gives 8388607 and
// -9000000 gives -8388607. Callers compute in 64 bits first, so a product or a negation can't
// overflow before it gets here.
int32_t Clamp24(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -8388607, 8388607)); }

// Exactly six digits of either case pass. An empty value fails, and so does one that already has
// its "#", being seven long; ColorText therefore adds no second "#" to it and hands colour names
// through unchanged.
bool IsHexColor(const UnicodeString& v) {
  if (v.size() != 6) return false;
  for (char16_t c : v) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
      return false;
    }
  }
  return true;
}

// Colours are six hexadecimal digits, red first, or a colour name.
UnicodeString ColorText(const UnicodeString& v) { return IsHexColor(v) ? u"#" + v : v; }

TColor ColorOf(const UnicodeString& v) { return TextToColor(Utf8Encode(ColorText(v)), clNone); }

// The switch of an on/off property: no value, "1", "true" or "on" switch
// on; "0", "false" or "off" switch off; other values leave it alone.
enum class TOnOff { On, Off, Unknown };

}  // namespace

// =========================================================== helpers

bool TZqDOCXReader::InStyleOrLevel() const { return FStyleKind > 0; }

// While a style or a numbering level is open, properties collect in FScratch and go to their
// element at the end tag. Otherwise they go straight to the current paragraph, which may be null,
// so whoever takes the result must check it first.
TZqTextStyle* TZqDOCXReader::TargetStyle() {
  if (InStyleOrLevel()) return FScratch.get();
  return FCurrentParagraph;
}

namespace {

// Lays the values over set in a record over those of another: codes
// over sets replace, style flags it sets replace the same flags.
void OverlayCharRecord(TZqCharAttr& rec, const TZqCharAttr& over) {
  // The new mask is built in a local and stored at the very end, so that rec.Has still answers for
  // the old record while the style flags are merged below.
  uint32_t mask = rec.Mask();
  for (int32_t code = 1; code <= 16; ++code) {
    // The two style codes are a pair, a mask of the flags that are set and their on bits. They are
    // merged bit by bit further down; replacing them whole would lose flags that the lower record
    // set and the upper one doesn't mention.
    if (!over.Has(code) || code == ZqAT_CharStyleMask || code == ZqAT_CharStyleON) continue;
    rec.Values[code - 1] = over.Values[code - 1];
    mask |= 1u << (code - 1);
  }
  if (over.Has(ZqAT_CharStyleMask)) {
    const uint16_t styleMask = over.Values[ZqAT_CharStyleMask - 1];
    const uint16_t on = over.Has(ZqAT_CharStyleON) ? over.Values[ZqAT_CharStyleON - 1] : 0;
    const uint16_t oldMask = rec.Has(ZqAT_CharStyleMask) ? rec.Values[ZqAT_CharStyleMask - 1] : 0;
    const uint16_t oldOn = rec.Has(ZqAT_CharStyleON) ? rec.Values[ZqAT_CharStyleON - 1] : 0;
    // Flags under the upper mask take the upper value, the rest keep theirs. With old on bits 011,
    // an upper mask of 110 and upper on bits of 100, the result is (011 & 001) | 100 = 101: the
    // first flag survives, the second goes off and the third comes on.
    rec.Values[ZqAT_CharStyleMask - 1] = static_cast<uint16_t>(oldMask | styleMask);
    rec.Values[ZqAT_CharStyleON - 1] = static_cast<uint16_t>((oldOn & ~styleMask) | (on & styleMask));
    mask |= (1u << (ZqAT_CharStyleMask - 1)) | (1u << (ZqAT_CharStyleON - 1));
  }
  rec.MaskHash = mask;
}

}  // namespace

// A run starts from the document defaults, with the run properties of the
// paragraph's style (and of the styles it is based on) over them.
void TZqDOCXReader::ResetRunAttributes() {
  // The order of the layers is the order of precedence, lowest first: start record, document
  // defaults, the table's run properties when a table is open, then the paragraph style's. It runs
  // when a paragraph starts and again at each run, so that what one run sets doesn't reach the
  // next.
  TZqCharAttr rec = FStartCA;
  OverlayCharRecord(rec, DefaultAttr->CA());
  if (!FTableStack.empty()) OverlayCharRecord(rec, TableRun());
  OverlayCharRecord(rec, FParStyleRun);
  FAttrInterface->SetCA(rec);
  // Text that a tracked change deleted stays visible, struck out: the
  // document keeps no changes of its own.
  if (FState != nullptr && (FState->Inside(zqdocx_del) || FState->Inside(zqdocx_moveFrom))) {
    // This must follow SetCA, which puts the whole record in place and would otherwise replace the
    // flag.
    FAttrInterface->IncludeStyle(afsStrikeOut);
  }
}

void TZqDOCXReader::OverlayRun(TZqCharAttr& Rec, const TZqCharAttr& Over) {
  OverlayCharRecord(Rec, Over);
}

// Lays run properties over text that is already in a cell. Each character's word holds an
// attribute index in its low 24 bits and other data in its top 8. The index is turned into a
// record, Run is laid over it so that Run's values win, and the index of the merged record goes
// back into the word.
void TZqDOCXReader::OverlayCellText(TParagraph* Cell, const TZqCharAttr& Run) {
  TZqStoredCharAttrInterface attr(FRTFProps);
  auto overlay = [&](TParagraph* par) {
    // The loop stops at the shorter of the two lengths, since the attribute array may have fewer
    // entries than the paragraph has characters.
    for (int32_t i = 0; i < par->CharCount && static_cast<size_t>(i) < par->CharAttr.size(); ++i) {
      const uint32_t word = par->CharAttr[static_cast<size_t>(i)];
      attr.SetCharAttr(word & 0xFFFFFFu);
      TZqCharAttr rec = attr.CA();
      OverlayCharRecord(rec, Run);
      attr.SetCA(rec);
      // Only the low 24 bits change. If the word was 0x05000012 and the merged record has index
      // 0x30, the word becomes 0x05000030.
      par->CharAttr.Set(static_cast<size_t>(i),
                        (word & 0xFF000000u) | (attr.GetCharAttr() & 0xFFFFFFu));
    }
  };
  overlay(Cell);
  // The cell's own characters are done above, its direct child paragraphs here. A nested table is
  // passed over, so its cells keep their attributes.
  for (TParagraph* p = Cell->ChildPar(); p != nullptr; p = p->NextPar()) {
    if (!p->IsTable()) overlay(p);
  }
}

TZqCharAttr TZqDOCXReader::StyleRun(const UnicodeString& StyleID) const {
  // The chain from the style to its first base, at most 50 styles deep
  // (a chain that loops ends there).
  std::vector<const TStyleRun*> chain;
  // An empty or unknown identifier gives an empty record, which changes nothing when it is laid
  // over another. An unknown base further along just ends the chain, and the styles found up to
  // there still count.
  UnicodeString id = StyleID;
  while (!id.empty() && chain.size() < 50) {
    auto it = FStyleRuns.find(id);
    if (it == FStyleRuns.end()) break;
    chain.push_back(&it->second);
    id = it->second.BasedOn;
  }
  TZqCharAttr rec{};
  // The chain was gathered from the style down to its base, so it is walked backwards: the base
  // goes first and each derived style over it. If the base switches bold on and the style switches
  // it off, the result has bold off.
  for (auto k = chain.rbegin(); k != chain.rend(); ++k) OverlayCharRecord(rec, (*k)->CA);
  return rec;
}

// ======================================================= run properties

bool TZqDOCXReader::ReadRunProperty(TZqDOCXReadState*, TZqAbstractCharAttrInterface* Attr,
                                    TZqDOCXHTMLTag* Tag) {
  auto onOff = [&]() {
    if (!HasVal(Tag, u"val")) return TOnOff::On;
    const UnicodeString v = Val(Tag, u"val");
    if (v == u"1" || v == u"true" || v == u"on") return TOnOff::On;
    if (v == u"0" || v == u"false" || v == u"off") return TOnOff::Off;
    return TOnOff::Unknown;
  };
  // Off excludes the flag actively instead of leaving it, so that a run can take away what its
  // style laid down. An unknown value changes nothing, yet the callers below still report the tag
  // as handled.
  auto flag = [&](TOneWrtStyle s) {
    switch (onOff()) {
      case TOnOff::On:
        Attr->IncludeStyle(s);
        break;
      case TOnOff::Off:
        Attr->ExcludeStyle(s);
        break;
      case TOnOff::Unknown:
        break;
    }
  };
  // The result tells whether the tag is a run property this method knows, not whether anything was
  // set: a known tag with a useless value still returns true. On false, TextEmptyTag goes on to
  // its own switch with the tag.
  switch (Tag->FWTag) {
    case zqdocx_b:
      flag(afsBold);
      return true;
    case zqdocx_i:
      flag(afsItalic);
      return true;
    case zqdocx_strike:
      flag(afsStrikeOut);
      return true;
    case zqdocx_dstrike:
      flag(afsDoubleStrikeOut);
      return true;
    case zqdocx_vanish:
      flag(afsHidden);
      return true;
    case zqdocx_smallCaps:
      flag(afsSmallCaps);
      return true;
    case zqdocx_noProof:
      flag(afsNoProof);
      return true;
    case zqdocx_Caps: {
      const UnicodeString v = Val(Tag, u"val");
      Attr->IncludeStyle(v == u"0" || v == u"false" ? afsLowercaseStyle : afsUppercaseStyle);
      return true;
    }
    case zqdocx_u: {
      const UnicodeString v = Val(Tag, u"val", u"none");
      if (v == u"none") {
        Attr->SetUnderlineMode(200);
        Attr->ExcludeStyle(afsUnderline);
      } else {
        // The position of the name in DOCXUnderlineName is itself the underline mode. A name not
        // in the table sets neither the mode nor the flag, so the underline stays as the layers
        // below left it.
        for (int32_t k = 0; k < 20; ++k) {
          if (v == Utf8Decode(DOCXUnderlineName[k])) {
            Attr->SetUnderlineMode(k);
            Attr->IncludeStyle(afsUnderline);
            break;
          }
        }
      }
      if (HasVal(Tag, u"color") || HasVal(Tag, u"themeColor")) {
        const UnicodeString c =
            ColorValue(Tag, u"color", u"themeColor", u"themeTint", u"themeShade");
        // "auto" stores no underline colour here, unlike the text colour below, where "auto" also
        // removes the one already in place.
        if (!c.empty() && c != u"auto") {
          Attr->SetColorStringValue(ZqAT_UnderlineColor, ColorText(c));
        }
      }
      return true;
    }
    case zqdocx_vertAlign: {
      const UnicodeString v = Val(Tag, u"val");
      if (v == u"superscript") Attr->IncludeStyle(afsSuper);
      else if (v == u"subscript") Attr->IncludeStyle(afsSub);
      return true;
    }
    case zqdocx_highlight: {
      const UnicodeString v = Val(Tag, u"val");
      if (v == u"none") {
        Attr->ADel(ZqAT_CharBGColor);
      } else if (TColor named = clNone; DOCXHighlightColor(Utf8Encode(v), named)) {
        Attr->SetColorValue(ZqAT_CharBGColor, named);
      } else if (!v.empty()) {
        // Our earlier files wrote the general colour names.
        Attr->SetColorStringValue(ZqAT_CharBGColor, ColorText(v));
      }
      return true;
    }
    case zqdocx_rFonts: {
      // A theme font names the font of the theme; before the named fonts.
      UnicodeString name = ThemeFont(Val(Tag, u"asciiTheme"));
      // The first name that isn't empty wins, in the order asciiTheme, ascii, hAnsiTheme, hAnsi,
      // cs. ThemeFont returns an empty name for an absent or unknown theme reference, which lets
      // the search go on to the next attribute. The one font found serves the whole run.
      if (name.empty()) name = Val(Tag, u"ascii");
      if (name.empty()) name = ThemeFont(Val(Tag, u"hAnsiTheme"));
      if (name.empty()) name = Val(Tag, u"hAnsi");
      if (name.empty()) name = Val(Tag, u"cs");
      if (!name.empty() && !FOptIgnoreFonts) Attr->SetFontName(name);
      return true;
    }
    case zqdocx_sz: {
      const int32_t half = IntVal(Tag, u"val", 0);
      // The value counts half points, so 23 gives 11.5; the float divisor keeps the half. Zero,
      // negative, unreadable and too large values leave the inherited size in place.
      if (half > 0 && half <= 3276 && !FOptIgnoreFontSize) Attr->SetFontSize(half / 2.0f);
      return true;
    }
    case zqdocx_w: {
      const UnicodeString v = Val(Tag, u"val");
      if (!v.empty() && v.back() == u'%') {
        const int32_t n = StrToIntDef(v.substr(0, v.size() - 1), 100);
        Attr->SetCharWidth(std::clamp(n, 1, 600));
      }
      return true;
    }
    case zqdocx_color: {
      const UnicodeString v = ColorValue(Tag, u"val", u"themeColor", u"themeTint", u"themeShade");
      if (v == u"auto") {
        // "auto" removes the colour from the record, so one that the style or the defaults had
        // laid down no longer applies to the run.
        Attr->ADel(ZqAT_CharColor);
      } else if (!v.empty()) {
        Attr->SetColorStringValue(ZqAT_CharColor, ColorText(v));
      }
      return true;
    }
    case zqdocx_rStyle:
      // A character style lays its run properties over the run's; the
      // run's own, which follow, over both.
      if (Attr == FAttrInterface.get()) {
        auto it = FStyleRuns.find(Val(Tag, u"val"));
        if (it != FStyleRuns.end() && it->second.Kind == 2) {
          // StyleRun has already merged the character style with its bases, so one overlay is
          // enough here. What the paragraph style set stays wherever the character style is
          // silent.
          TZqCharAttr rec = FAttrInterface->CA();
          OverlayCharRecord(rec, StyleRun(it->first));
          FAttrInterface->SetCA(rec);
        }
      }
      return true;
    // These are recognised but have no effect. Returning true keeps the caller from offering them
    // to its later branches.
    case zqdocx_szCs:
    case zqdocx_lang:
    case zqdocx_bCs:
      return true;
    default:
      return false;
  }
}

// The first five letters decide, so "minorHAnsi" and "minorBidi" both give the theme's minor font.
// Any other name gives an empty string, which the font search reads as "not found".
UnicodeString TZqDOCXReader::ThemeFont(const UnicodeString& Name) const {
  if (Name.empty()) return Name;
  if (Name.compare(0, 5, u"major") == 0) return FThemeMajorFont;
  if (Name.compare(0, 5, u"minor") == 0) return FThemeMinorFont;
  return UnicodeString();
}

void TZqDOCXReader::ReadRunPropertyIntoStyle(TZqDOCXReadState* State, TZqTextStyle* Style,
                                             TZqDOCXHTMLTag* Tag) {
  if (Style == nullptr) return;
  // The property is read into an empty record first, so only what this one tag sets is copied to
  // the style. Attributes that earlier tags put there are not touched.
  TZqStoredCharAttrInterface temp(FRTFProps);
  temp.SetCA(TZqCharAttr{});
  if (!ReadRunProperty(State, &temp, Tag)) return;
  CharAttrIntoStyle(temp.CA(), Style);
}

void TZqDOCXReader::CharAttrIntoStyle(const TZqCharAttr& ca, TZqTextStyle* Style) {
  for (int32_t code = 1; code <= 16; ++code) {
    if (!ca.Has(code)) continue;
    // The on bits mean nothing without their mask, so they are taken together with it in the next
    // branch.
    if (code == ZqAT_CharStyleON) continue;
    if (code == ZqAT_CharStyleMask) {
      const int32_t mask = ca.Values[ZqAT_CharStyleMask - 1];
      const int32_t on = ca.Values[ZqAT_CharStyleON - 1];
      // Each flag under the mask is set on its own, on or off, so that an explicit "off" reaches
      // the style too. With mask 101 and on bits 001, the lowest flag is switched on, the third is
      // switched off and the second isn't mentioned at all.
      for (int32_t bit = 0; bit < 16; ++bit) {
        const int32_t b = int32_t{1} << bit;
        if ((mask & b) != 0) Style->ASetCharStyle((on & b) != 0, b);
      }
      continue;
    }
    // Character attributes have the same codes in the record as in a style; the record's array
    // starts at 0, hence the code less one.
    Style->ASet(code, ca.Values[code - 1]);
  }
}

// ================================================= paragraph properties

bool TZqDOCXReader::ReadParagraphProperty(TZqDOCXReadState*, TZqTextStyle* Style,
                                          TZqDOCXHTMLTag* Tag) {
  if (Style == nullptr) return false;
  // Writes an attribute only when the tag carries it. An explicit 0 is thus stored and overrides
  // an inherited value, while an absent attribute leaves the inherited one visible.
  auto setIf = [&](int32_t code, const char16_t* name) {
    if (HasVal(Tag, name)) Style->ASet(code, Clamp24(IntVal(Tag, name, 0)));
  };
  switch (Tag->FWTag) {
    case zqdocx_spacing: {
      setIf(ZqAT_SpaceBefore, u"before");
      setIf(ZqAT_SpaceAfter, u"after");
      const UnicodeString rule = Val(Tag, u"lineRule");
      const int64_t line = IntVal(Tag, u"line", 0);
      if (rule == u"auto") {
        // Under the "auto" rule the line value counts 240ths of a single line and the style wants
        // percent: 360 gives 360 * 100 / 240 = 150, and 276 gives 115. The 64-bit type of line
        // keeps the product from overflowing.
        Style->ASet(ZqAT_LineHeight, Clamp24(line * 100 / 240));
      } else if (rule == u"exact" || rule == u"exactly") {
        // One attribute holds both fixed rules and its sign tells them apart: an exact height of
        // 240 is stored as -240, a minimum height of 240 as 240.
        Style->ASet(ZqAT_SpaceBetween, Clamp24(-line));
      } else if (rule == u"atLeast") {
        Style->ASet(ZqAT_SpaceBetween, Clamp24(line));
      }
      return true;
    }
    case zqdocx_ind:
      // start and end are the newer names of left and right.
      if (HasVal(Tag, u"left")) setIf(ZqAT_IndentLeft, u"left");
      else setIf(ZqAT_IndentLeft, u"start");
      if (HasVal(Tag, u"right")) setIf(ZqAT_IndentRight, u"right");
      else setIf(ZqAT_IndentRight, u"end");
      // A hanging indent is a negative first-line indent, so 360 is stored as -360; it wins when
      // firstLine is given as well. The value is widened before the negation, because the smallest
      // 32-bit number has no positive counterpart.
      if (HasVal(Tag, u"hanging")) {
        Style->ASet(ZqAT_IndentFirst, Clamp24(-static_cast<int64_t>(IntVal(Tag, u"hanging", 0))));
      } else {
        setIf(ZqAT_IndentFirst, u"firstLine");
      }
      return true;
    case zqdocx_jc: {
      const UnicodeString v = Val(Tag, u"val");
      // -1 stands for a value that isn't known here; the alignment is then not written and the
      // inherited one stays.
      int32_t a = -1;
      if (v == u"left" || v == u"start") a = 0;
      else if (v == u"center") a = 1;
      else if (v == u"right" || v == u"end") a = 2;
      else if (v == u"both") a = 3;
      if (a >= 0) Style->ASet(ZqAT_Alignment, a);
      return true;
    }
    case zqdocx_textAlignment: {
      const UnicodeString v = Val(Tag, u"val");
      int32_t a = -1;
      if (v == u"top") a = 0;
      else if (v == u"center") a = 1;
      else if (v == u"bottom") a = 2;
      else if (v == u"auto") a = 3;
      if (a >= 0) Style->ASet(ZqAT_VertAlignment, a);
      return true;
    }
    case zqdocx_keepNext:
      Style->ASet(ZqAT_ParKeepN, 1);
      return true;
    case zqdocx_keepLines:
      Style->ASet(ZqAT_ParKeep, 1);
      return true;
    case zqdocx_pStyle: {
      auto it = FStyleIDToElement.find(Val(Tag, u"val"));
      if (it != FStyleIDToElement.end() && !FOptNoStyles) {
        Style->ASetBaseStyle(it->second->StyleID());
        // The document's defaults lie under the style: what the style sets
        // itself wins over them (the paragraph's own properties come after
        // its style and win over both).
        TZqTextStyle* element = it->second->GetTextStyle();
        // StartParagraph copied the defaults into the paragraph as its own attributes, where they
        // would hide the style's. Say the default space after is 160 and the style sets 0: the
        // paragraph holds 160, the style or one of its bases has the code, so the copy is deleted
        // and 0 shows through. A paragraph value that differs from the default is kept.
        if (Style == FCurrentParagraph && element != nullptr && DefaultParAttr) {
          for (int32_t i = 0; i < DefaultParAttr->_AGetZqAT_Count(); ++i) {
            int32_t code = 0;
            int32_t value = 0;
            int32_t styled = 0;
            // The order of the conditions matters: the first call fills in code and value, which
            // the other two use. The deletion is in the paragraph while the index runs over the
            // defaults, so no entry is skipped.
            if (DefaultParAttr->_AGetZqAT_GetValue(i, code, value) &&
                element->AGetInherited(code, styled) && Style->AGetDef(code, value) == value) {
              Style->ADel(code);
            }
          }
        }
      }
      if (Style == FCurrentParagraph && !InStyleOrLevel() && !FOptNoStyles &&
          FStyleRuns.count(Val(Tag, u"val")) != 0) {
        // Replaces the default style's run properties that StartParagraph put here. The runs pick
        // it up through ResetRunAttributes when they start. A style the file doesn't define leaves
        // the default in force.
        FParStyleRun = StyleRun(Val(Tag, u"val"));
      }
      return true;
    }
    case zqdocx_outlineLvl:
    {
      // Level 0 is the top of the outline (level 1 here), 9 is body text.
      const int32_t level = IntVal(Tag, u"val", 9);
      // The file counts from 0 and the model from 1: 0 becomes 1 and 8 becomes 9. The value 9, a
      // missing one and everything out of range become 0, no outline level.
      Style->ASet(ZqAT_ParIsOutline, level >= 0 && level <= 8 ? level + 1 : 0);
    }
      return true;
    case zqdocx_contextualSpacing: {
      // No space between paragraphs of the same style (mostly on a list
      // style); "0" switches it off where the style had it on.
      const UnicodeString v = Val(Tag, u"val");
      int32_t flags = 0;
      if (v == u"0" || v == u"false" || v == u"off") {
        // Only the one bit is cleared. Other flags in the same attribute are written back, and
        // when none is left the attribute is removed instead of being stored as 0.
        if (Style->AGet(ZqAT_ParFlags, flags) && (flags & kZqParFlagContextualSpace) != 0) {
          flags &= ~kZqParFlagContextualSpace;
          if (flags != 0) {
            Style->ASet(ZqAT_ParFlags, flags);
          } else {
            Style->ADel(ZqAT_ParFlags);
          }
        }
      } else {
        Style->ASetAdd(ZqAT_ParFlags, kZqParFlagContextualSpace);
      }
      return true;
    }
    default:
      return false;
  }
}

void TZqDOCXReader::ReadShading(TZqDOCXReadState*, TZqTextStyle* Style, TZqDOCXHTMLTag* Tag) {
  if (Style == nullptr) return;
  const UnicodeString v = Val(Tag, u"val");
  // A pattern that isn't in the list, the "pct" ones among them, keeps the type set here; the
  // percentage is then stored separately below.
  int32_t type = 1;
  if (v == u"clear") type = 1;
  else if (v == u"solid") type = 0;
  else if (v == u"nil") type = 2;
  else if (v == u"diagStripe") type = 3;
  else if (v == u"horzCross") type = 4;
  else if (v == u"diagCross") type = 5;
  else if (v == u"horzStripe") type = 13;
  else if (v == u"vertStripe") type = 14;
  else if (v == u"reverseDiagStripe") type = 9;
  Style->ASet(ZqAT_ShadingType, type);
  // "pct25" stores 25, and more than 100 is cut to 100. At least one character must follow "pct";
  // if it doesn't read as a positive number, no value is stored.
  if (v.size() >= 4 && v.compare(0, 3, u"pct") == 0) {
    const int32_t n = StrToIntDef(v.substr(3, 10), 0);
    if (n > 0) Style->ASet(ZqAT_ShadingValue, std::min(n, 100));
  }
  const UnicodeString fill = ColorValue(Tag, u"fill", u"themeFill", u"themeFillTint", u"themeFillShade");
  if (fill == u"auto") {
    Style->ASet(ZqAT_FGColor, 0);
  } else if (!fill.empty()) {
    Style->ASetColor(ZqAT_FGColor, ColorOf(fill));
  }
  // With "clear" the fill serves for both colours, and the tag's own color attribute is not looked
  // at. For the other patterns the second colour comes from color or its theme reference. In both
  // cases an empty result leaves the attribute unset.
  const UnicodeString back =
      v == u"clear" ? fill : ColorValue(Tag, u"color", u"themeColor", u"themeTint", u"themeShade");
  if (back == u"auto") {
    Style->ASet(ZqAT_BGColor, 0);
  } else if (!back.empty()) {
    Style->ASetColor(ZqAT_BGColor, ColorOf(back));
  }
}

void TZqDOCXReader::ReadTabStop(TZqDOCXReadState*, TZqTextStyle* Style, TZqDOCXHTMLTag* Tag) {
  if (Style == nullptr) return;
  UnicodeString v = Val(Tag, u"val");
  // A cleared stop removes an inherited one; it is no stop of its own.
  if (v == u"clear") return;
  // The name table is searched with left and right, so the newer names are turned into these
  // first.
  if (v == u"end") v = u"right";
  if (v == u"start") v = u"left";
  TTabKind kind = tkLeft;
  // A kind that matches none of the entries 1 to 4 stays a left tab, which is why entry 0 needs no
  // comparison. An unknown or missing leader likewise stays without a fill.
  for (int32_t k = 4; k >= 1; --k) {
    if (v == Utf8Decode(DOCXTabKindName[k])) {
      kind = static_cast<TTabKind>(k);
      break;
    }
  }
  const UnicodeString leader = Val(Tag, u"leader");
  TTabFill fill = tkNoFill;
  for (int32_t k = 0; k < 8; ++k) {
    if (leader == Utf8Decode(DOCXTabFillName[k])) {
      fill = static_cast<TTabFill>(k);
      break;
    }
  }
  const int32_t pos = IntVal(Tag, u"pos", 0);
  // Positions are twentieths of a point, 1440 to the inch, so the lower limit lies ten inches to
  // the left of the origin. A stop outside the range is dropped, not moved to the nearest limit.
  if (pos < -14400 || pos > 100000) return;
  Style->TabstopAdd(pos, kind, fill, 0);
}

void TZqDOCXReader::ReadBorder(TZqDOCXReadState*, TZqTextStyle* Style, int32_t Side,
                               TZqDOCXHTMLTag* Tag) {
  // Side is an index into DOCXBorderSides, so it is checked before use; the same number serves as
  // the bit position in the masks of nil sides.
  if (Style == nullptr || Side < 0 || Side > 8) return;
  const UnicodeString v = Val(Tag, u"val");
  // A side without a border writes nothing here. Where such a side has to override a table's or a
  // style's border, TextEmptyTag records it in a mask of its own before or instead of calling
  // this.
  if (v == u"none" || v == u"nil") return;
  const TZqDOCXBorderSide& side = DOCXBorderSides[Side];
  const int32_t type = DOCXBorderIndex(Utf8Encode(v));
  if (type >= 0) Style->ASet(side.TypeCode, type);
  // The side's flag is added to those of the sides read before it. It is set even when the
  // border's name isn't known, in which case only the type is missing.
  Style->ASetAdd(ZqAT_BorderFlags, side.Flag);
  const int32_t sz = IntVal(Tag, u"sz", 0);
  if (sz > 0) Style->ASet(side.WidthCode, Clamp24(static_cast<int64_t>(sz) * 2));
  const UnicodeString color = ColorValue(Tag, u"color", u"themeColor", u"themeTint", u"themeShade");
  if (!color.empty() && color != u"auto") Style->ASetColor(side.ColorCode, ColorOf(color));
}

// =========================================================== paragraphs

void TZqDOCXReader::StartParagraph() {
  if (FWorkRTFData == nullptr) return;
  // The branches decide which paragraph the coming text belongs to, and the first that fits wins.
  // A new cell already has its first paragraph, a drop cap's letters are continued, a cell or text
  // box gets a child paragraph, and otherwise a paragraph is appended, unless a section break left
  // one open for use.
  if (FFirstCellPar) {
    FFirstCellPar = false;
  } else if (FDropCapPar != nullptr && FDropCapPar == FCurrentParagraph && !FSectionBreak &&
             !FSectionPending) {
    // The letters of a drop cap start this paragraph's text (a cell's own
    // first paragraph too); the paragraph's own properties replace the
    // frame's below.
    FDropCapJoined = true;
  } else if (FCurrentParagraph != nullptr &&
             (FCurrentParagraph->prop.Contains(paprIsTable) ||
              FCurrentParagraph->ParagraphType() == zqIsTextBoxPar)) {
    AppendChildParagraph(100);
  } else if (FCurrentParagraph == nullptr || FRunClosed || !FSectionBreak) {
    // The paragraph is appended before BeginSection, because a pending section starts at the new
    // paragraph and not at the one before it.
    AppendParagraph(100);
    if (FSectionPending) BeginSection(FCurrentParagraph);
  } else if (FSectionPending) {
    BeginSection(FCurrentParagraph);
  }
  // Until the paragraph names its style, the default paragraph style's
  // run properties apply.
  FParStyleRun = FOptNoStyles ? TZqCharAttr{} : StyleRun(FDefaultParStyle);
  if (FCurrentParagraph != nullptr) {
    // A cell that serves as its own first paragraph keeps its attributes, since clearing them
    // would also wipe the cell's shading and borders. Other paragraphs start from a copy of the
    // defaults; for a joined drop cap this also removes what the frame paragraph had set.
    if (!FCurrentParagraph->prop.Contains(paprIsTable)) {
      FCurrentParagraph->AClear();
      FCurrentParagraph->Assign(DefaultParAttr.get());
    }
    // This comes after FParStyleRun is set above, as that record is one of the layers laid here.
    ResetRunAttributes();
  }
  // The two flags were needed by the choice at the top, so they are reset only now.
  FRunClosed = false;
  FSectionBreak = false;
  // Letters that this paragraph did not take up are given up as a drop cap and stay an ordinary
  // paragraph. If they were taken up, FDropCapPar is still needed in EndDropCapParagraph.
  if (!FDropCapJoined) FDropCapPar = nullptr;
}

// A drop cap takes several steps. This method notes the frame, EndDropCapParagraph checks at the
// paragraph's end that it held just a few letters, the next StartParagraph continues the same
// paragraph, and its end sets the drop cap. A frame without a dropCap kind clears the note, and
// the number of lines is held between 1 and kZqDropCapMaxLines.
void TZqDOCXReader::ReadDropCapFrame(TZqDOCXHTMLTag& Tag) {
  const UnicodeString kind = Val(&Tag, u"dropCap");
  TZqDropCap dropCap;
  dropCap.Kind = kind == u"drop" ? zqdcInText : kind == u"margin" ? zqdcInMargin : zqdcNone;
  dropCap.Lines = static_cast<int32_t>(std::clamp<int64_t>(IntVal(&Tag, u"lines", 1), 1,
                                                           kZqDropCapMaxLines));
  dropCap.Letters = 1;  // counted at the paragraph's end
  FDropCapFramePar = dropCap.Kind == zqdcNone ? nullptr : FCurrentParagraph;
  FDropCapFrameValue = ZqDropCapValue(dropCap);
}

void TZqDOCXReader::EndDropCapParagraph() {
  TParagraph* par = FCurrentParagraph;
  if (FDropCapJoined) {
    // The paragraph that took the letters: letters with nothing after them
    // are a paragraph of their own.
    // A cell keeps no drop cap of its own: its letters stay the start of
    // its text.
    const TZqDropCap dropCap = ZqDropCapOf(FDropCapValue);
    // The count covers the letters and the text after them. One letter with nothing behind it
    // gives 1 > 1, so no drop cap is set; with a single further character it gives 2 > 1 and it
    // is.
    if (par == FDropCapPar && par->CharCount > dropCap.Letters &&
        !par->prop.Contains(paprIsTable)) {
      ZqSetDropCap(par, dropCap);
    }
    FDropCapJoined = false;
    FDropCapPar = nullptr;
  }
  if (FDropCapFramePar == nullptr) return;
  TZqDropCap dropCap = ZqDropCapOf(FDropCapFrameValue);
  const bool frameHere = FDropCapFramePar == par;
  // The note is cleared before the checks, so a frame that is turned down can't be taken for one
  // of a later paragraph.
  FDropCapFramePar = nullptr;
  // Only a paragraph of the text that holds nothing but a few letters is a
  // drop cap; what else carries a frame stays as it is.
  if (!frameHere || par->ParagraphType() != zqIsSTDPar || par->HasChildren() || par->CharCount < 1 || par->CharCount > kZqDropCapMaxLetters ||
      (par->ParentPar() != nullptr && par->ParentPar()->ParagraphType() == zqIsTextBoxPar) ||
      FSectionPending) {
    return;
  }
  // The count replaces the provisional 1 that ReadDropCapFrame stored. FDropCapPar then tells the
  // next StartParagraph to go on in this paragraph.
  dropCap.Letters = par->CharCount;
  FDropCapPar = par;
  FDropCapValue = ZqDropCapValue(dropCap);
}

// ================================================================ styles

void TZqDOCXReader::EndStyle() {
  // The base is copied at the end because its element comes after the style's start tag, where the
  // table style was created. Clearing both pointers then keeps later shading and borders from
  // going into this table style.
  if (FCurTableStyle != nullptr) FCurTableStyle->BasedOn = FStyleBasedOn;
  FCurTableStyle = nullptr;
  FCurTableCond = nullptr;
  if (FStyleKind >= 1 && FStyleKind <= 3 && !FStyleID.empty()) {
    // Kept by identifier for StyleRun, also when styles as such are not being loaded. The base is
    // stored as an identifier and looked up on use, so a base that comes later in the part is
    // found as well.
    FStyleRuns[FStyleID] = TStyleRun{FStyleRunAttr->CA(), FStyleBasedOn, FStyleKind};
  }
  if (FStyleKind == 1 && FWorkRTFData == nullptr && !FOptNoStyles) {
    TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
    // The style's name is its name element; the identifier, which only the
    // file's references use, names a style without one, and one whose name
    // an earlier style of the file took already.
    UnicodeString name = Trim(FStyleName);
    if (name.empty() || FStyleNamesRead.count(WideLowerCase(name)) != 0) {
      name = StyleIDAsName(FStyleID);
    }
    if (styles != nullptr && !name.empty()) {
      // Names are compared in lower case, so two that differ only in case count as the same.
      FStyleNamesRead.insert(WideLowerCase(name));
      TZqRTFStyleElement* element = nullptr;
      // With this option a style that the document already has is kept as it is. Its element still
      // goes into FStyleIDToElement below, so paragraphs that name the identifier get the existing
      // style.
      if ((FLoadOptions & loDontOverwriteExistingStyles) != 0) element = styles->GetStyle(name);
      if (element == nullptr) {
        element = styles->Add(name, 0xFFFFFFFFu);
        if (element != nullptr) {
          element->SetTextStyle(FScratch.get());
          // The next style is named by its identifier; its name is known
          // once all styles are read.
          element->SetNextStyleName(StyleIDAsName(FStyleNext));
          // Both links name styles that may not have been read yet, so they are queued here and
          // settled in ResolveBaseStyles.
          if (!FStyleNext.empty()) FNextStyles.emplace_back(element, FStyleNext);
          if (!FStyleBasedOn.empty()) FBasedOn.emplace_back(element, FStyleBasedOn);
        }
      }
      if (element != nullptr) FStyleIDToElement[FStyleID] = element;
    }
  }
  FStyleKind = 0;
}

// Replaces spaces with underscores, so "My Style" becomes "My_Style"; an empty identifier stays
// empty.
UnicodeString TZqDOCXReader::StyleIDAsName(const UnicodeString& ID) {
  UnicodeString name = ID;
  std::replace(name.begin(), name.end(), u' ', u'_');
  return name;
}

// Turns the queued identifiers into links between styles. It has to run after the last style is
// read, since a base or next style may come later than the style that names it.
void TZqDOCXReader::ResolveBaseStyles() {
  for (auto& [element, basedOn] : FBasedOn) {
    TZqTextStyle* store = element->GetTextStyle();
    // A style that already has a base keeps it. Below, a base that the file doesn't define and a
    // style based on itself are skipped, and the style stays without one.
    if (store == nullptr || store->BaseStyleNr() != 0) continue;
    auto it = FStyleIDToElement.find(basedOn);
    if (it == FStyleIDToElement.end() || it->second == element) continue;
    // A chain that leads back to the style would never end.
    bool loop = false;
    TZqRTFStyleElement* walk = it->second;
    // Walks up from the intended base through the links made so far. If A is based on B and B on
    // A, A gets its link first, as B has no base yet; for B the walk goes from A to B, finds the
    // loop and leaves B without a base. The guard ends a walk through a loop that doesn't contain
    // this style.
    for (int32_t guard = 0; walk != nullptr && guard < 1000; ++guard) {
      if (walk == element) {
        loop = true;
        break;
      }
      walk = walk->GetTextStyle() != nullptr ? walk->GetTextStyle()->ABaseStyleElement() : nullptr;
    }
    if (!loop) store->ASetBaseStyle(it->second->StyleID());
  }
  FBasedOn.clear();
  for (auto& [element, nextID] : FNextStyles) {
    auto it = FStyleIDToElement.find(nextID);
    // EndStyle gave the element its next style's identifier as a provisional name. It is replaced
    // here by the real name and stays as it was when the identifier is unknown.
    if (it != FStyleIDToElement.end()) element->SetNextStyleName(it->second->Name());
  }
  FNextStyles.clear();
  FStyleNamesRead.clear();
}

// ============================================================= numbering

void TZqDOCXReader::StartLevel(TZqDOCXHTMLTag& Tag) {
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  FNumStyle = nullptr;
  FScratch->AClear();
  // Set before the early return, so that the level's properties go to FScratch even when numbering
  // is not loaded; otherwise they would land in the current paragraph. The level's end tag sets it
  // back to 0.
  FStyleKind = 4;
  if (numbers == nullptr || FOptNoNumStyles) return;
  const int32_t ilvl = IntVal(&Tag, u"ilvl", 0);
  // Levels 0 to 8 of a multi-level list become one outline group. A single-level list, or a level
  // outside that range, gets a numbering style of its own with group 0.
  const bool grouped = FMultiLevel && ilvl >= 0 && ilvl <= 8;
  // All levels of one list share the group. FOutlineGroup is set to 0 at the start of each
  // abstractNum, so the first grouped level picks a number and the others reuse it.
  if (grouped && FOutlineGroup == 0) {
    auto used = [numbers](int32_t g) {
      for (int32_t i = 0; i < numbers->Count(); ++i) {
        if (numbers->Items(i)->Group() == g) return true;
      }
      return false;
    };
    // Repeats until the number is one that no numbering style in the collection has, so the list
    // isn't mixed with levels of a group that is already there.
    do {
      FOutlineGroup = FRTFProps->NewOutlineGroup();
    } while (used(FOutlineGroup));
  }
  TZqRTFNumberingStyle* style = nullptr;
  if (grouped) {
    style = numbers->AddOutlineStyle(FOutlineGroup, ilvl + 1);
  } else {
    style = dynamic_cast<TZqRTFNumberingStyle*>(numbers->Add(u"", 0));
  }
  if (style == nullptr) return;
  style->DOCXListNumber = -1;
  if (TZqTextStyle* store = style->GetTextStyle()) store->AClear();
  style->SetGroup(grouped ? FOutlineGroup : 0);
  style->SetLevelInGroup(grouped ? ilvl + 1 : 0);
  FNumStyle = style;
  // The key is the list's identifier and its level counted from 0. Level 0 of grouped list "3" has
  // LevelInGroup 1 and gets "3:0". An ungrouped style has LevelInGroup 0 and gets "3:-1", a key
  // that EndNumPr reaches by its second search.
  FAbstractNumberStyles[FAbstractNumID + u":" + IntToStr(style->LevelInGroup() - 1)] = style;
}

// Runs at the end of numPr, when both the list and the level are known whichever came first. It
// goes from numId to the abstract list and from there to the numbering style of the level. Without
// a numId, or with one that no num element declared, nothing is changed.
void TZqDOCXReader::EndNumPr() {
  if (FNumID < 0) return;
  auto num = FNumberStyles.find(FNumID);
  if (num == FNumberStyles.end()) return;
  const UnicodeString& abstractID = num->second;
  auto find = [&](int32_t level) -> TZqRTFNumberingStyle* {
    auto it = FAbstractNumberStyles.find(abstractID + u":" + IntToStr(level));
    return it != FAbstractNumberStyles.end() ? it->second : nullptr;
  };
  // Without a level the list's first level is meant.
  const int32_t level = std::max(FIlvl, 0);
  TZqRTFNumberingStyle* s = find(level);
  // The second search finds single-level lists: level 0 misses "3:0" and then finds "3:-1". For a
  // higher level it takes the one just above it when the list doesn't define the level itself.
  if (s == nullptr) s = find(level - 1);
  if (s == nullptr && level == 0 && !FAbstractNumberStyles.empty()) {
    s = FAbstractNumberStyles.begin()->second;
  }
  if (s == nullptr) return;
  TZqTextStyle* target = FPartType == kPartStyles ? FScratch.get() : FCurrentParagraph;
  if (target == nullptr) return;
  // A list that restarts its level: the first paragraph of the level in
  // that list takes the start number, the others count on from it.
  if (FPartType != kPartStyles) {
    // The key is the num and the level, so two nums that share one abstract list restart
    // independently. The second member of the entry records that the start number has been given
    // out.
    auto over = FStartOverrides.find({FNumID, level});
    if (over != FStartOverrides.end() && !over->second.second) {
      target->ASet(ZqAT_NumberStart, over->second.first);
      over->second.second = true;
    }
  }
  // The level's indents are the paragraph's, unless it (or the style
  // being read) has its own; those that follow the numbering override them.
  auto indents = [target](TZqRTFNumberingStyle* levelStyle) {
    TZqTextStyle* level = levelStyle != nullptr ? levelStyle->GetTextStyle() : nullptr;
    // The two indents are treated as a pair: if the target has either of its own, neither is taken
    // from the level. Mixing them could place the number and the text by different rules.
    if (level == nullptr || target->AHasAttrib(ZqAT_IndentLeft) ||
        target->AHasAttrib(ZqAT_IndentFirst)) {
      return;
    }
    int32_t v = 0;
    if (level->AGet(ZqAT_IndentLeft, v)) target->ASet(ZqAT_IndentLeft, v);
    if (level->AGet(ZqAT_IndentFirst, v)) target->ASet(ZqAT_IndentFirst, v);
  };
  // Without a level in the file the paragraph gets just the numbering style and no level
  // attribute, also when the style belongs to a group.
  if (FIlvl < 0) {
    target->ASet(ZqAT_NumberStyle, s->Number());
    indents(s);
    return;
  }
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (s->Group() > 0 && numbers != nullptr && FIlvl <= 8) {
    // The group's table has to be set up before GroupItem is asked for a level. Levels in the
    // model count from 1, so ilvl 2 is stored as level 3; if the group has no item there, the
    // style found above is used.
    numbers->InitGroupArray(s->Group());
    TZqRTFNumberingStyle* item = numbers->GroupItem(FIlvl + 1);
    target->ASet(ZqAT_NumberLevel, FIlvl + 1);
    target->ASet(ZqAT_NumberStyle, item != nullptr ? item->Number() : s->Number());
    indents(item != nullptr ? item : s);
  } else {
    target->ASet(ZqAT_NumberStyle, s->Number());
    indents(s);
  }
}

// ======================================================== tag handling

bool TZqDOCXReader::TextStartTag(TZqDOCXHTMLTag& Tag) {
  TZqDOCXReadState* st = FState;
  switch (Tag.FWTag) {
    case zqdocx_p:
      // The per-paragraph state is reset even when no document is being built, so nothing from an
      // earlier paragraph is left for the next one.
      FOwnMarkRef = nullptr;
      FOwnMarkRun = 0;
      FMarkRun = TZqCharAttr{};
      if (FWorkRTFData == nullptr) return true;
      StartParagraph();
      return true;
    case zqdocx_r:
      ResetRunAttributes();
      return true;
    case zqdocx_t:
    case zqdocx_delText:
      FTextAccepted = true;
      return true;
    case zqdocx_rPr:
    case zqdocx_pPr:
    case zqdocx_tabs:
    case zqdocx_pBdr:
    case zqdocx_rPrDefault:
    case zqdocx_pPrDefault:
      return true;
    case zqdocx_docDefaults:
      FReaddocDefaults = true;
      return true;
    case zqdocx_style:
      if (FPartType != kPartStyles || st->Last() != zqdocx_styles) return false;
      // FScratch and the fields below are shared by all styles and must be emptied here, or a
      // style would take over what the previous one set.
      FScratch->AClear();
      FScratch->TabstopClear();
      FStyleID = Val(&Tag, u"styleId");
      FStyleNext.clear();
      FStyleName.clear();
      FStyleBasedOn.clear();
      FStyleRunAttr->SetCA(TZqCharAttr{});
      {
        // A style without a type is a paragraph style; one of another
        // type is skipped whole.
        const UnicodeString type = HasVal(&Tag, u"type") ? Val(&Tag, u"type") : u"paragraph";
        FStyleKind = 0;
        for (int32_t k = 1; k <= 4; ++k) {
          // The position of the type's name in the table becomes FStyleKind, where 1 is a
          // paragraph, 2 a character and 3 a table style. A name that isn't found leaves 0, and
          // the style is skipped.
          if (type == Utf8Decode(DOCXStyleTypeName[k])) FStyleKind = k;
        }
        if (FStyleKind == 0) st->Skip();
        FCurTableStyle = nullptr;
        FCurTableCond = nullptr;
        if (FStyleKind == 3 && !FStyleID.empty()) {
          // Shading and borders go straight into the entry through this pointer until EndStyle
          // clears it. An identifier that occurs a second time starts again from an empty table
          // style.
          FCurTableStyle = &FTableStyles[FStyleID];
          *FCurTableStyle = TTableStyle{};
        }
        const UnicodeString def = Val(&Tag, u"default");
        if (FStyleKind == 1 && (def == u"1" || def == u"true" || def == u"on")) {
          // Used by StartParagraph for paragraphs that haven't named a style; if several styles
          // claim to be the default, the last one read counts.
          FDefaultParStyle = FStyleID;
        }
      }
      return true;
    case zqdocx_abstractNum:
      if (FPartType != kPartNumbering) {
        st->Skip();
        return true;
      }
      FAbstractNumID = Val(&Tag, u"abstractNumId");
      ++FAbstractCount;
      // Every list of more than one level is one outline group unless it
      // says it has a single level.
      FMultiLevel = true;
      FOutlineGroup = 0;
      return true;
    case zqdocx_lvl:
      if (FPartType != kPartNumbering || !st->Inside(zqdocx_abstractNum)) {
        if (FPartType != kPartNumbering) st->Skip();
        return true;
      }
      StartLevel(Tag);
      return true;
    case zqdocx_num:
      if (FPartType != kPartNumbering) {
        st->Skip();
        return true;
      }
      FCurrentNum = IntVal(&Tag, u"numId", -1);
      return true;
    case zqdocx_numPr:
      // -1 means "not given" for both. EndNumPr needs the difference: no numId means no numbering
      // at all, while no ilvl means the first level without a level attribute.
      FNumID = -1;
      FIlvl = -1;
      return true;
    case zqdocx_lvlOverride:
      FOverrideLevel = std::clamp(IntVal(&Tag, u"ilvl", 0), 0, 8);
      return true;
    default:
      break;
  }
  return false;
}

bool TZqDOCXReader::TextEndTag(TZqDOCXHTMLTag& Tag) {
  switch (Tag.FWTag) {
    case zqdocx_p:
      // An empty paragraph has no characters that could carry run attributes, so the formatting of
      // its mark is put on the paragraph itself. When there is text, the mark's formatting is
      // dropped.
      if (FCurrentParagraph != nullptr && FCurrentParagraph->CharCount == 0 &&
          FMarkRun.Mask() != 0) {
        CharAttrIntoStyle(FMarkRun, FCurrentParagraph);
      }
      // This must come before LeaveChildLevel, since it examines FCurrentParagraph, the paragraph
      // that is just ending.
      if (FCurrentParagraph != nullptr && FWorkRTFData != nullptr) EndDropCapParagraph();
      FMarkRun = TZqCharAttr{};
      if (FCurrentParagraph != nullptr && FCurrentParagraph->ParentPar() != nullptr &&
          FCurrentParagraph->ParentPar()->ParagraphType() == zqIsTextBoxPar) {
        LeaveChildLevel();
      }
      FPropBookmark = false;
      return true;
    case zqdocx_r:
      FRunClosed = true;
      // Counts run ends after a note's own mark. At 1 the run that holds the mark is ending and
      // the count goes to 2. At 2 the run after it is ending, and the number saved in FOwnMark, if
      // still there, is stored with the note before the state is cleared.
      if (FOwnMarkRun == 1) {
        FOwnMarkRun = 2;
      } else if (FOwnMarkRun == 2) {
        // Without text in the run after it, the note keeps its number.
        if (FOwnMarkRef != nullptr && !FOwnMark.empty()) {
          FOwnMarkRef->SetExtraProp(ZqFootnoteMarkProp, FOwnMark);
        }
        FOwnMarkRef = nullptr;
        FOwnMarkRun = 0;
        FOwnMark.clear();
      }
      return true;
    case zqdocx_t:
    case zqdocx_delText:
      FTextAccepted = false;
      return true;
    case zqdocx_docDefaults:
      FReaddocDefaults = false;
      return true;
    case zqdocx_style:
      if (FPartType == kPartStyles && FState->Last() == zqdocx_styles) EndStyle();
      return true;
    case zqdocx_lvl:
      if (FStyleKind == 4) {
        // A bullet drawn from the private characters of a symbol font is
        // the bullet it stands for, in the default text font. A text
        // character (a bullet list without a font of its own starts in the
        // symbol font) has no glyph in a symbol font and takes the default
        // text font too.
        UnicodeString bullet;
        if (FScratch->AGetDef(ZqAT_NumberMode, 0) == 24 &&
            FScratch->AGetStringProp(ZqAT_NumberTEXT, bullet) && bullet.size() == 1) {
          const UnicodeString font = FScratch->AGetFontName();
          const bool symbolFont = SameText(font, u"Symbol") || SameText(font, u"Wingdings");
          const char16_t c = bullet[0];
          // 0 means that the bullet stays as it is. In Symbol, F0B7 and B7 become the round bullet
          // 2022; in Wingdings, F0A7 and A7 become the small square 25AA. An ordinary character
          // such as 2013 keeps its code and changes font, while F0D8 in Wingdings matches nothing
          // and keeps both.
          char16_t mapped = 0;
          if (SameText(font, u"Symbol") && (c == 0xF0B7 || c == 0xB7)) mapped = 0x2022;
          else if (SameText(font, u"Wingdings") && (c == 0xF0A7 || c == 0xA7)) mapped = 0x25AA;
          else if (symbolFont && c > 0xFF && (c < 0xF000 || c > 0xF0FF)) mapped = c;
          if (mapped != 0) {
            FScratch->ASetStringProp(ZqAT_NumberTEXT, UnicodeString(1, mapped));
            // The character set belonged to the symbol font and would not fit the new one.
            FScratch->ADel(ZqAT_CharCharset);
            FScratch->ASetFontName(u"Arial");
          }
        }
        if (FNumStyle != nullptr) {
          // The level's properties came after its start tag, so the style that StartLevel made is
          // filled only now. The base and the level number are corrected after that, as they have
          // to hold whatever the scratch style contained.
          FNumStyle->SetTextStyle(FScratch.get());
          if (TZqTextStyle* store = FNumStyle->GetTextStyle()) {
            store->ASetBaseStyle(0);
            if (FNumStyle->Group() > 0) {
              store->ASet(ZqAT_NumberLevel, FNumStyle->LevelInGroup());
            } else {
              store->ADel(ZqAT_NumberLevel);
            }
          }
        }
        FNumStyle = nullptr;
        FStyleKind = 0;
      }
      return true;
    case zqdocx_num:
      FCurrentNum = -1;
      return true;
    case zqdocx_numPr:
      EndNumPr();
      return true;
    case zqdocx_lvlOverride:
      FOverrideLevel = -1;
      return true;
    default:
      break;
  }
  return false;
}

bool TZqDOCXReader::TextEmptyTag(TZqDOCXHTMLTag& Tag) {
  TZqDOCXReadState* st = FState;
  const TZqDOCXItemType parent = st->Current();
  const TZqDOCXItemType type = Tag.FWTag;
  if (type == zqdocx_UNDEFINED) return false;

  // Run properties.
  if (parent == zqdocx_rPr) {
    // The branches pick the owner of the property, the most specific context first: document
    // defaults, an open style or level, a run, a content control, and last the paragraph mark. A
    // tag that none of them handles goes on to the switch at the end.
    bool handled = false;
    if (FReaddocDefaults) {
      handled = ReadRunProperty(st, DefaultAttr.get(), &Tag);
    } else if (InStyleOrLevel()) {
      // The probe is thrown away; it tells whether the tag is a run property at all. Then the tag
      // is read again for each place that needs it: the scratch style, the style's run record and
      // an open table condition.
      TZqStoredCharAttrInterface probe(FRTFProps);
      probe.SetCA(TZqCharAttr{});
      handled = ReadRunProperty(st, &probe, &Tag);
      if (handled) ReadRunPropertyIntoStyle(st, FScratch.get(), &Tag);
      // FStyleRunAttr becomes the style's record in FStyleRuns. Properties inside tblStylePr are
      // left out because they hold for certain parts of a table and not for the whole style, and
      // numbering levels have no such record.
      if (handled && FStyleKind <= 3 && st->Inside(zqdocx_style) && !st->Inside(zqdocx_tblStylePr)) {
        ReadRunProperty(st, FStyleRunAttr.get(), &Tag);
      }
      if (handled && FCurTableCond != nullptr) {
        TZqStoredCharAttrInterface cond(FRTFProps);
        // Each property arrives as a tag of its own, so the condition's record is loaded, changed
        // by this one tag and stored again; what earlier tags set is kept.
        cond.SetCA(FCurTableCond->Run);
        ReadRunProperty(st, &cond, &Tag);
        FCurTableCond->Run = cond.CA();
      }
    } else if (st->Inside(zqdocx_r)) {
      handled = ReadRunProperty(st, FAttrInterface.get(), &Tag);
    } else if (st->Inside(zqdocx_sdtPr)) {
      // A content control's run properties are for text typed into it.
      TZqStoredCharAttrInterface probe(FRTFProps);
      probe.SetCA(TZqCharAttr{});
      handled = ReadRunProperty(st, &probe, &Tag);
    } else if (st->Inside(zqdocx_p) && FCurrentParagraph != nullptr) {
      // The properties belong to the paragraph's mark and add up in FMarkRun, loaded and stored
      // for each tag. The end of the paragraph uses them if it has no text.
      TZqStoredCharAttrInterface mark(FRTFProps);
      mark.SetCA(FMarkRun);
      handled = ReadRunProperty(st, &mark, &Tag);
      if (handled) FMarkRun = mark.CA();
    }
    if (handled) return true;
  }

  // Paragraph properties.
  if (parent == zqdocx_pPr && type != zqdocx_shd) {
    // Shading is kept out of this block because one case in the switch below handles it for
    // paragraphs, cells and tables alike.
    if (type == zqdocx_framePr) {
      if (!FReaddocDefaults && !InStyleOrLevel() && st->Inside(zqdocx_p) &&
          FCurrentParagraph != nullptr && FWorkRTFData != nullptr) {
        ReadDropCapFrame(Tag);
      }
      return true;
    }
    // The result is true whether or not the property is known, so nothing inside the document
    // defaults can go on to the code below and change the current paragraph.
    if (FReaddocDefaults) return ReadParagraphProperty(st, DefaultParAttr.get(), &Tag) || true;
    if (type == zqdocx_bidi) {
      if (FCurrentParagraph != nullptr && !InStyleOrLevel()) {
        FCurrentParagraph->prop.Include(paprRightToLeft);
      }
      return true;
    }
    if (type == zqdocx_pageBreakBefore) {
      if (FCurrentParagraph != nullptr && !InStyleOrLevel() && !FOptNoPageBreaks) {
        FCurrentParagraph->prop.Include(paprNewPage);
      }
      return true;
    }
    if (InStyleOrLevel()) {
      if (ReadParagraphProperty(st, FScratch.get(), &Tag)) return true;
    } else if (st->Inside(zqdocx_p) && FCurrentParagraph != nullptr) {
      if (ReadParagraphProperty(st, FCurrentParagraph, &Tag)) return true;
    }
  }

  switch (type) {
    case zqdocx_tab:
      // The same tag has two meanings: under tabs it defines a tab stop, elsewhere in a paragraph
      // it is the tab character itself.
      if (parent == zqdocx_tabs) {
        ReadTabStop(st, TargetStyle(), &Tag);
        return true;
      }
      if (FCurrentParagraph != nullptr && st->Inside(zqdocx_p)) AppendWideChar(9);
      return true;
    case zqdocx_shd:
      if (FCurTableStyle != nullptr) {
        // A table style's cell shading, of the whole table or a condition.
        if (st->Inside(zqdocx_tcPr)) {
          // Without an open condition the shading belongs to the style's "wholeTable" entry, so
          // cells find both kinds in the same place.
          TTableCond& cond = FCurTableCond != nullptr ? *FCurTableCond : TableCond(u"wholeTable");
          ReadShading(st, cond.Cell.get(), &Tag);
        }
      } else if (InStyleOrLevel()) {
        ReadShading(st, FScratch.get(), &Tag);
      } else if (FCurrentParagraph != nullptr &&
                 (st->Inside(zqdocx_p) || st->Inside(zqdocx_tc) || st->Inside(zqdocx_tr) ||
                  st->Inside(zqdocx_tblPr))) {
        ReadShading(st, FCurrentParagraph, &Tag);
      }
      return true;
    case zqdocx_top:
    case zqdocx_left:
    case zqdocx_right:
    case zqdocx_bottom:
    case zqdocx_insideH:
    case zqdocx_insideV: {
      if (parent != zqdocx_pBdr && parent != zqdocx_tblBorders && parent != zqdocx_tcBorders) {
        return false;
      }
      // The number is the index into DOCXBorderSides and also the bit in the nil masks: top is 1
      // and its bit is 2, left is 0 and its bit is 1.
      const int32_t side = type == zqdocx_top      ? 1
                           : type == zqdocx_left   ? 0
                           : type == zqdocx_right  ? 2
                           : type == zqdocx_bottom ? 3
                           : type == zqdocx_insideH ? 5
                                                    : 4;
      if (FCurTableStyle != nullptr && parent != zqdocx_pBdr) {
        TZqTextStyle* target = nullptr;
        uint32_t* nil = nullptr;
        // The outer borders of the whole table style have a record of their own, made on first
        // use, and keep no nil mask. All others go to the cell record of a condition, where a nil
        // side has to be remembered so that it can remove a border from a lower layer.
        if (parent == zqdocx_tblBorders && FCurTableCond == nullptr) {
          if (!FCurTableStyle->Borders) FCurTableStyle->Borders = std::make_unique<TZqTextStyle>(FRTFProps);
          target = FCurTableStyle->Borders.get();
        } else {
          TTableCond& cond = FCurTableCond != nullptr ? *FCurTableCond : TableCond(u"wholeTable");
          target = cond.Cell.get();
          nil = &cond.NilSides;
        }
        const UnicodeString v = Val(&Tag, u"val");
        if ((v == u"nil" || v == u"none") && nil != nullptr) {
          *nil |= 1u << side;
        } else {
          // A real border clears the side's nil bit, so the later of two statements about the same
          // side wins.
          if (nil != nullptr) *nil &= ~(1u << side);
          ReadBorder(st, target, side, &Tag);
        }
      } else if (InStyleOrLevel() && parent == zqdocx_pBdr) {
        ReadBorder(st, FScratch.get(), side, &Tag);
      } else if (FCurrentParagraph != nullptr) {
        const UnicodeString v = Val(&Tag, u"val");
        const bool none = v == u"nil" || v == u"none";
        // A nil side is recorded only if the current paragraph is the innermost open table or
        // cell. ReadBorder writes nothing for such a side, so without the record it would look the
        // same as one that was not mentioned.
        const bool current = !FTableStack.empty() && FCurrentParagraph == FTableStack.back();
        if (parent == zqdocx_tblBorders && none && current &&
            FCurrentParagraph->ParagraphType() == zqIsTable) {
          FTableUses[FCurrentParagraph].NilSides |= 1u << side;
        }
        if (parent == zqdocx_tcBorders && none && current &&
            FCurrentParagraph->prop.Contains(paprIsTable)) {
          FCellNilSides[FCurrentParagraph] |= 1u << side;
        }
        ReadBorder(st, FCurrentParagraph, side, &Tag);
      }
      return true;
    }
    case zqdocx_br: {
      if (FCurrentParagraph == nullptr || !st->Inside(zqdocx_p)) return true;
      const UnicodeString t = Val(&Tag, u"type");
      if (t == u"page") {
        if (!FOptNoPageBreaks) FCurrentParagraph->prop.Include(paprNewPage);
      } else if (t == u"column") {
        FCurrentParagraph->prop.Include(paprNewColumn);
      } else {
        // A line break is a character of the text, while page and column breaks above are
        // properties of the whole paragraph.
        AppendWideChar(10);
      }
      return true;
    }
    case zqdocx_cr:
      if (FCurrentParagraph != nullptr && st->Inside(zqdocx_p)) AppendWideChar(10);
      return true;
    case zqdocx_dayLong:
    case zqdocx_dayShort:
      if (FCurrentParagraph != nullptr && st->Inside(zqdocx_p)) {
        AppendTextObject(zqobjTextObject, u"DATE", false, false, u"");
      }
      return true;
    case zqdocx_noBreakHyphen:
      if (FCurrentParagraph != nullptr && st->Inside(zqdocx_p)) AppendWideChar(45);
      return true;
    case zqdocx_softHyphen:
      if (FCurrentParagraph != nullptr && st->Inside(zqdocx_p)) FLastWasHyphen = true;
      return true;
    case zqdocx_sym: {
      if (FCurrentParagraph == nullptr || !st->Inside(zqdocx_p)) return true;
      const UnicodeString hex = Val(&Tag, u"char");
      int64_t code = 0;
      // At most six hexadecimal digits are accepted, so the code stays within 24 bits. An empty,
      // longer or malformed value becomes 63, the question mark.
      bool ok = !hex.empty() && hex.size() <= 6;
      for (char16_t c : hex) {
        int v = -1;
        if (c >= u'0' && c <= u'9') v = c - u'0';
        else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
        if (v < 0) {
          ok = false;
          break;
        }
        code = code * 16 + v;
      }
      if (!ok) code = 63;
      // The code goes into the object's text in decimal, followed by the font: F0B7 in Symbol
      // gives 61623 \f "Symbol" \s.
      AppendTextObject(zqobjTextObject, u"SYMBOL", false, false,
                       IntToStr(code) + u" \\f \"" + Val(&Tag, u"font") + u"\" \\s");
      return true;
    }
    // Styles.
    case zqdocx_next:
      if (FStyleKind > 0) FStyleNext = Val(&Tag, u"val");
      return true;
    case zqdocx_basedOn:
      if (FStyleKind > 0) FStyleBasedOn = Val(&Tag, u"val");
      return true;
    case zqdocx_name:
      // The parent is checked because the name must be that of the style itself and not of an
      // element nested in it.
      if (FStyleKind > 0 && st->Current() == zqdocx_style) FStyleName = Val(&Tag, u"val");
      return true;
    // Numbering.
    case zqdocx_multiLevelType:
      // Comes before the list's levels, so StartLevel already knows whether to group them. Every
      // value but "singleLevel" counts as more than one level.
      if (st->Inside(zqdocx_abstractNum)) FMultiLevel = Val(&Tag, u"val") != u"singleLevel";
      return true;
    case zqdocx_numFmt:
      if (FStyleKind == 4) {
        const UnicodeString v = Val(&Tag, u"val");
        // Formats that aren't listed keep this mode. "decimalZero" is read as plain decimal,
        // without its leading zero.
        int32_t mode = 23;
        if (v == u"decimal" || v == u"decimalZero") mode = 1;
        else if (v == u"upperRoman") mode = 2;
        else if (v == u"lowerRoman") mode = 3;
        else if (v == u"upperLetter") mode = 4;
        else if (v == u"lowerLetter") mode = 5;
        else if (v == u"ordinal") mode = 6;
        else if (v == u"custom") mode = 7;
        else if (v == u"ordinalText") mode = 8;
        else if (v == u"bullet") mode = 24;
        FScratch->ASet(ZqAT_NumberMode, mode);
        // A bullet needs a font for its character. The level's own run properties can still
        // replace this one, and the end tag of the level settles characters that don't fit a
        // symbol font.
        if (mode == 24 && FScratch->AGetFontName().empty()) FScratch->ASetFontName(u"Wingdings");
      }
      return true;
    case zqdocx_lvlText:
      if (FStyleKind == 4) {
        const UnicodeString v = Val(&Tag, u"val");
        UnicodeString text;
        // A placeholder such as %1 becomes one character whose code is the level counted from 0,
        // so "%1.%2." turns into 0, ".", 1, ".". The text can therefore contain a zero character
        // and must be handled by its length. A % that no digit from 1 to 9 follows stays as it is.
        for (size_t k = 0; k < v.size(); ++k) {
          if (v[k] == u'%' && k + 1 < v.size() && v[k + 1] >= u'1' && v[k + 1] <= u'9') {
            text.push_back(static_cast<char16_t>(v[k + 1] - u'1'));
            ++k;
          } else {
            text.push_back(v[k]);
          }
        }
        FScratch->ASetStringProp(ZqAT_NumberTEXT, text);
      }
      return true;
    case zqdocx_start:
      // Only a start directly in a level is its start number. Under another parent the tag is
      // reported as not handled.
      if (FStyleKind == 4 && parent == zqdocx_lvl) {
        FScratch->ASet(ZqAT_Number_STARTAT, std::clamp(IntVal(&Tag, u"val", 1), 0, 32767));
        return true;
      }
      return false;
    case zqdocx_startOverride:
      if (FPartType == kPartNumbering && FCurrentNum >= 0 && FOverrideLevel >= 0) {
        // The false marks the start number as not yet given out; EndNumPr sets it when the first
        // paragraph of that num and level takes the number.
        FStartOverrides[{FCurrentNum, FOverrideLevel}] = {
            std::clamp(IntVal(&Tag, u"val", 1), 0, 32767), false};
      }
      return true;
    case zqdocx_abstractNumId:
      if (FPartType == kPartNumbering && parent == zqdocx_num && FCurrentNum >= 0) {
        // The identifier is kept as text because it is the first part of the keys in
        // FAbstractNumberStyles.
        FNumberStyles[FCurrentNum] = Val(&Tag, u"val");
      }
      return true;
    case zqdocx_numId:
      // The same tag can occur elsewhere, so only one directly in numPr counts; it is used when
      // numPr ends.
      if (parent == zqdocx_numPr) FNumID = IntVal(&Tag, u"val", -1);
      return true;
    case zqdocx_ilvl:
      if (parent == zqdocx_numPr) FIlvl = IntVal(&Tag, u"val", -1);
      return true;
    default:
      break;
  }
  return false;
}
