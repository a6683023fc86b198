// The DOCX writer: paragraphs, runs, their properties and the sections.
// Property elements are collected per child and written in the order the
// WordprocessingML schema requires, whatever order the attributes are
// stored in.
#include <algorithm>
#include <array>

#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "source/model/ZqCharAttrInterfaceRecord.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFReportHooks.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Writes paragraphs, runs, their properties and the section marks of the document.
// WriteParagraphStart first lets WriteSectionBreak close the section before, then opens w:p with
// its properties; runs follow through WriteParText, and WriteParagraphEnd closes the paragraph.
// Properties are gathered as finished XML in arrays with a slot per child element, and empty slots
// vanish when the array is written. FRunOpen, FDropCapPart and the FCurrent members carry state
// between calls, so the order of the calls decides what is written. WAttr puts values in as they
// are, so text from the document has to pass DOCXEscape first.
std::string WAttr(std::string_view name, std::string_view value) {
  std::string s = " w:";
  s += name;
  s += "=\"";
  s += value;
  s += '"';
  return s;
}

std::string WAttr(std::string_view name, int64_t value) {
  return WAttr(name, std::to_string(value));
}

// The parameters follow the element name directly; WAttr supplies the blank that separates them.
std::string Empty(TZqDOCXItemType item, std::string_view params = {}) {
  return "<w:" + DOCXItemName[item] + std::string(params) + "/>";
}

// The children of a pPr in schema order.
enum TPPrSlot {
  slPStyle,
  slKeepNext,
  slKeepLines,
  slFramePr,
  slNumPr,
  slPBdr,
  slShd,
  slTabs,
  slBidi,
  slSpacing,
  slInd,
  slContextualSpacing,
  slJc,
  slTextAlignment,
  slOutlineLvl,
  slRPr,
  // Gives the size of the slot array, so it has to stay last. A new child belongs at its schema
  // position above, because the order of these values is the order of output.
  slPPrCount
};

// The children of an rPr in schema order.
enum TRPrSlot {
  srFonts,
  srB,
  srI,
  srCaps,
  srSmallCaps,
  srStrike,
  srDStrike,
  srNoProof,
  srVanish,
  srColor,
  srW,
  srSz,
  srHighlight,
  srU,
  srVertAlign,
  srCount
};

using TRPrSlots = std::array<std::string, srCount>;

// Fills the slots that depend on style flags alone. Where two flags exclude each other the first
// one tested wins: strike over double strike, superscript over subscript, small caps over upper
// case. Underline is left to RunPropertySlots, which also knows its mode and colour.
void StyleFlagSlots(int32_t flags, TRPrSlots& s) {
  auto on = [flags](TOneWrtStyle f) { return (flags & ZqStyleBit(f)) != 0; };
  if (on(afsBold)) s[srB] = Empty(zqdocx_b);
  if (on(afsItalic)) s[srI] = Empty(zqdocx_i);
  if (on(afsStrikeOut)) {
    s[srStrike] = Empty(zqdocx_strike, WAttr("val", "1"));
  } else if (on(afsDoubleStrikeOut)) {
    s[srDStrike] = Empty(zqdocx_dstrike, WAttr("val", "1"));
  }
  if (on(afsSuper)) {
    s[srVertAlign] = Empty(zqdocx_vertAlign, WAttr("val", "superscript"));
  } else if (on(afsSub)) {
    s[srVertAlign] = Empty(zqdocx_vertAlign, WAttr("val", "subscript"));
  }
  if (on(afsHidden)) s[srVanish] = Empty(zqdocx_vanish);
  if (on(afsSmallCaps)) {
    s[srSmallCaps] = Empty(zqdocx_smallCaps);
  } else if (on(afsUppercaseStyle)) {
    s[srCaps] = Empty(zqdocx_Caps, WAttr("val", "true"));
  } else if (on(afsLowercaseStyle)) {
    // WordprocessingML has no lower case property. Caps is written as switched off, which
    // overrides one inherited from a style.
    s[srCaps] = Empty(zqdocx_Caps, WAttr("val", "false"));
  }
  if (on(afsNoProof)) s[srNoProof] = Empty(zqdocx_noProof);
}

// Relies on the band types standing next to each other in the enum, from the group to the footer
// band.
bool IsBandType(TZqParagraphType type) {
  return type >= zqIsReportGroup && type <= zqIsReportFooterBand;
}

}  // namespace

// =========================================================== colours

std::string TZqDOCXWriter::ColorText(int32_t PaletteIndex, bool Highlight) const {
  // A negative index, or a writer without properties, leaves clNone, and ColorToDOCXString picks
  // the text for that.
  TColor color = clNone;
  if (PaletteIndex >= 0 && FRTFProps != nullptr) color = FRTFProps->GetColorTable(PaletteIndex);
  return DOCXEscape(std::string_view(ColorToDOCXString(color, Highlight)));
}

// Gives the attribute index of a character, with the upper eight bits masked off. A position at or
// past the end yields the paragraph's loaded attribute, which is how an empty paragraph gets the
// look of its mark. The result 0 means no attributes, and WriteCharAttrProperties writes nothing
// for it.
int32_t TZqDOCXWriter::CharAttrAt(TParagraph* par, int32_t Pos) {
  if (par == nullptr) return 0;
  if (Pos < 0) Pos = 0;
  if (Pos >= par->CharCount) return static_cast<int32_t>(par->LoadedCharAttr() & 0xFFFFFF);
  // The attribute array may be shorter than the text; characters beyond its end count as having
  // none.
  if (Pos >= static_cast<int32_t>(par->CharAttr.size())) return 0;
  return static_cast<int32_t>(par->CharAttr[static_cast<size_t>(Pos)] & 0xFFFFFF);
}

// ====================================================== run properties

namespace {

// The rPr children of a character attribute record.
void RunPropertySlots(TZqDOCXWriter& w, const TZqCharAttr& ca, TRPrSlots& s) {
  TZqCharAttrInterface ci(w.FRTFProps);
  UnicodeString font;
  if (ci.GetFontName(ca, font) && !font.empty()) {
    const std::string name = DOCXEscape(font);
    s[srFonts] = Empty(zqdocx_rFonts, WAttr("hAnsi", name) + WAttr("ascii", name));
  }
  float size = 0;
  if (TZqCharAttrInterface::GetFontSize(ca, size) && size > 0) {
    // w:sz counts half points: 10.5 becomes 21. The cast cuts off what is finer, so 10.3 becomes
    // 20.
    s[srSz] = Empty(zqdocx_sz, WAttr("val", static_cast<int64_t>(size * 2)));
  }
  int32_t width = 0;
  if (TZqCharAttrInterface::GetCharWidth(ca, width) && width > 0) {
    s[srW] = Empty(zqdocx_w, WAttr("val", std::to_string(width) + "%"));
  }
  int32_t styles = 0;
  if (ca.Has(ZqAT_CharStyleON)) styles = ca.Value(ZqAT_CharStyleON);
  StyleFlagSlots(styles, s);
  int32_t umode = 0;
  const bool hasMode = TZqCharAttrInterface::GetUnderlineMode(ca, umode);
  // A mode below 200 underlines by itself; from 200 on the underline style flag has to be set as
  // well.
  if ((hasMode && umode < 200) || (styles & ZqStyleBit(afsUnderline)) != 0) {
    int32_t mode = hasMode ? umode : 1;
    // Keeps the index within the names: 25 becomes 19 and -3 becomes 1. The flag without a mode
    // also gives 1.
    if (mode >= 20) mode = 19;
    if (mode < 0) mode = 1;
    std::string params = WAttr("val", DOCXUnderlineName[mode]);
    int32_t ucolor = 0;
    if (TZqCharAttrInterface::GetUnderlineColorNr(ca, ucolor)) {
      params += WAttr("color", w.ColorText(ucolor));
    }
    s[srU] = Empty(zqdocx_u, params);
  }
  TColor color = clNone;
  if (ci.GetColor(ca, color) && color != clNone) {
    s[srColor] = Empty(zqdocx_color,
                       WAttr("val", DOCXEscape(std::string_view(ColorToDOCXString(color, false)))));
  }
  TColor back = clNone;
  if (ci.GetBGColor(ca, back) && back != clNone) {
    // The background goes out as w:highlight, so the colour is asked for in its highlight form
    // instead of the form used for w:color.
    s[srHighlight] =
        Empty(zqdocx_highlight,
              WAttr("val", DOCXEscape(std::string_view(ColorToDOCXString(back, true)))));
  }
}

std::string JoinSlots(const TRPrSlots& s) {
  std::string out;
  for (const std::string& x : s) out += x;
  return out;
}

}  // namespace

// Writes nothing at all when no slot is filled, so no empty wrapper appears.
void TZqDOCXWriter::WriteRunProperties(TZqDOCXItemType Wrapper, const TZqCharAttr& ca,
                                       TZqDOCXWriterOut& Out) {
  TRPrSlots s;
  RunPropertySlots(*this, ca, s);
  const std::string inner = JoinSlots(s);
  if (inner.empty()) return;
  Out.OpenWTag(Wrapper);
  Out.WriteString(inner);
  Out.CloseWTag(Wrapper);
}

// Writes the bare elements without a wrapper, so the caller has to have the rPr open.
void TZqDOCXWriter::WriteCharStyleFlags(int32_t StyleFlags, TZqDOCXWriterOut& Out) {
  TRPrSlots s;
  StyleFlagSlots(StyleFlags, s);
  Out.WriteString(JoinSlots(s));
}

// A positive index names a stored attribute record, 0 means none, and a negative one stands for
// the document's default text attributes.
void TZqDOCXWriter::WriteCharAttrProperties(TZqDOCXItemType Wrapper, int32_t CharAttrIndex,
                                            TZqDOCXWriterOut& Out) {
  if (CharAttrIndex == 0 || FRTFProps == nullptr) return;
  TZqCharAttr ca;
  if (CharAttrIndex < 0) {
    // The document's own default text attributes; not those of the next
    // typed text, which follow the caret.
    TZqOwnedCharAttrInterface* def = FRTFDataCollection->ANSITextAttr();
    if (def == nullptr) return;
    const auto index = static_cast<int32_t>(def->GetCharAttr() & 0xFFFFFF);
    if (index == 0) return;
    FRTFProps->Attributes()->GetCharAttr(index, ca);
  } else {
    FRTFProps->Attributes()->GetCharAttr(CharAttrIndex, ca);
  }
  WriteRunProperties(Wrapper, ca, Out);
}

// ======================================================= shading, borders

std::string TZqDOCXWriter::ShadingText(TZqTextStyle* Style, int32_t ColorCode) {
  if (Style == nullptr) return {};
  int32_t fill = Style->AGetDef(ColorCode, -1);
  if (ColorCode == ZqAT_BGColor) {
    int32_t fg = 0;
    // When the background is asked for, a foreground colour replaces it as the fill. TBandShading
    // relies on this to tint a paragraph by setting ZqAT_FGColor alone.
    if (Style->AGet(ZqAT_FGColor, fg)) fill = fg;
  }
  std::string pattern;
  int32_t type = 0;
  if (Style->AGet(ZqAT_ShadingType, type)) {
    switch (type) {
      case 0:
        pattern = "clear";
        // Types 0 and 1 name their colour outright, the background or the foreground, whatever was
        // chosen above. The hatched types keep the choice made there.
        fill = Style->AGetDef(ZqAT_BGColor, -1);
        break;
      case 1:
        pattern = "clear";
        fill = Style->AGetDef(ZqAT_FGColor, -1);
        break;
      case 2:
        // This type ends in an empty result below, so a style can switch shading off although it
        // has colours.
        pattern = "nil";
        break;
      case 3:
      case 6:
      case 12:
        pattern = "diagStripe";
        break;
      case 4:
      case 7:
        pattern = "horzCross";
        break;
      case 5:
      case 8:
        pattern = "diagCross";
        break;
      case 9:
        pattern = "reverseDiagStripe";
        break;
      case 10:
      case 13:
        pattern = "horzStripe";
        break;
      case 11:
      case 14:
        pattern = "vertStripe";
        break;
      default:
        if (fill >= 0) pattern = "clear";
        break;
    }
  } else if (fill > 0) {
    // Without a shading type, palette index 0 counts as no colour. With a type, index 0 is
    // accepted as a fill.
    pattern = "clear";
  }
  // Taken before the percentage replaces the pattern, so a pctNN shading gets the pattern colour
  // auto, while the hatched patterns get the background colour.
  const int32_t patternColor = pattern != "clear" ? Style->AGetDef(ZqAT_BGColor, -1) : -1;
  int32_t value = 0;
  // A plain fill with a shading value becomes the largest listed percentage that does not exceed
  // it. A value of 4 finds nothing from 5 up and stays clear, as does a value of 96 or more.
  if (pattern == "clear" && Style->AGet(ZqAT_ShadingValue, value) && value < 96) {
    int32_t best = -1;
    for (const int32_t pct : DOCXShadingPercent) {
      if (pct <= value && pct > best) best = pct;
    }
    if (best >= 5) pattern = "pct" + std::to_string(best);
  }
  // A pattern without a fill colour is dropped as well, since w:fill would have nothing to name.
  if (pattern.empty() || pattern == "nil" || fill < 0) return {};
  return Empty(zqdocx_shd, WAttr("val", pattern) + WAttr("fill", ColorText(fill)) +
                               WAttr("color", patternColor < 1 ? std::string("auto")
                                                               : ColorText(patternColor)));
}

void TZqDOCXWriter::WriteShading(TZqTextStyle* Style, TZqDOCXWriterOut& Out, int32_t ColorCode) {
  Out.WriteString(ShadingText(Style, ColorCode));
}

// Colour, type and width are each looked up for the side first and then for all sides, so a style
// may set one width and still colour a single side. Style must not be null, and Side is an index
// into DOCXBorderSides.
std::string TZqDOCXWriter::GetBorderAttributes(TZqTextStyle* Style, int32_t Side) {
  const TZqDOCXBorderSide& side = DOCXBorderSides[Side];
  int32_t color = -1;
  if (!Style->AGet(side.ColorCode, color)) color = Style->AGetDef(ZqAT_BorderColor, -1);
  int32_t type = 0;
  if (!Style->AGet(side.TypeCode, type)) type = Style->AGetDef(ZqAT_BorderType, 0);
  // A type outside the range of the names falls back to 0.
  if (type < 0 || type > 28) type = 0;
  int32_t width = 0;
  if (!Style->AGet(side.WidthCode, width)) width = Style->AGetDef(ZqAT_BorderWidth, 0);
  // The stored width is halved for w:sz and never falls below 1: 15 gives 7, and 0 or 1 gives 1.
  width = std::max(width / 2, 1);
  return WAttr("val", DOCXBorderName[type]) + WAttr("sz", width) + WAttr("space", "0") +
         WAttr("color", color < 0 ? std::string("auto") : ColorText(color));
}

void TZqDOCXWriter::WriteBorders(TZqDOCXItemType Wrapper, TZqTextStyle* Style, int32_t Flags,
                                 TZqDOCXWriterOut& Out) {
  // Side index of DOCXBorderSides, flag bit, element; in schema order.
  struct TSide {
    int32_t Side;
    int32_t Bit;
    TZqDOCXItemType Item;
  };
  static constexpr TSide kSides[] = {{1, 2, zqdocx_top},       {0, 1, zqdocx_left},
                                     {3, 8, zqdocx_bottom},    {2, 4, zqdocx_right},
                                     {5, 256, zqdocx_insideH}, {4, 128, zqdocx_insideV}};
  const bool inner = Wrapper == zqdocx_tblBorders;
  // A table writes its wrapper even when no side is set; a cell or a paragraph leaves it out then.
  const bool always = Wrapper == zqdocx_tblBorders;
  std::string body;
  for (const TSide& s : kSides) {
    // Only tblBorders gets lines between cells here; for a cell or a paragraph those bits are
    // passed over.
    if (!inner && (s.Item == zqdocx_insideH || s.Item == zqdocx_insideV)) continue;
    if ((Flags & s.Bit) == 0) continue;
    body += Empty(s.Item, GetBorderAttributes(Style, s.Side));
  }
  if (body.empty() && !always) return;
  Out.OpenWTag(Wrapper);
  Out.WriteString(body);
  Out.CloseWTag(Wrapper);
}

// ================================================= paragraph properties

void TZqDOCXWriter::WriteParagraphProperties(TZqDOCXItemType Wrapper, TZqTextStyle* Style,
                                             bool NoShading, TZqDOCXWriterOut& Out, TParagraph* Par,
                                             int32_t MarkCharAttr, bool InStyle,
                                             bool WriteParStyle) {
  // One string per child of pPr, indexed by TPPrSlot. The code below may fill them in any order,
  // because the output loop goes by index.
  std::array<std::string, slPPrCount> s;
  TZqCharAttr ca;
  bool hasChar = false;
  if (Style != nullptr) {
    // The paragraph mark's run properties: the style's own character
    // attributes, with a stored attribute of an empty paragraph over them.
    hasChar = Style->AGetCharProps(ca, false, true);
    if (!NoShading) s[slShd] = ShadingText(Style, ZqAT_BGColor);
    if (WriteParStyle && Style->BaseStyleNr() != 0) {
      const UnicodeString base = Style->ABaseStyleName();
      if (!base.empty()) {
        // Inside a style definition the base style is not written as a pStyle, but UseStyle is
        // told of it in both cases.
        if (!InStyle) s[slPStyle] = Empty(zqdocx_pStyle, WAttr("val", DOCXEscape(StyleID(base))));
        UseStyle(base);
      }
    }
    std::string ind, spacing;
    int32_t v = 0;
    if (Style->AGet(ZqAT_IndentLeft, v)) ind += WAttr("left", v);
    if (Style->AGet(ZqAT_IndentRight, v)) ind += WAttr("right", v);
    if (Style->AGet(ZqAT_IndentFirst, v)) {
      // WordprocessingML has no negative first line indent: -360 becomes a hanging indent of 360.
      // Widening before the negation keeps the smallest 32-bit value from overflowing.
      ind += v >= 0 ? WAttr("firstLine", v) : WAttr("hanging", -static_cast<int64_t>(v));
    }
    if (Style->AGet(ZqAT_SpaceBefore, v)) spacing += WAttr("before", v);
    if (Style->AGet(ZqAT_SpaceAfter, v)) spacing += WAttr("after", v);
    int32_t lh = 0;
    if (Style->AGet(ZqAT_LineHeight, lh) && lh > 0) {
      // With the rule auto, w:line counts 240ths of a line, so a height of 150 percent becomes
      // 360. A height above 0 wins over ZqAT_SpaceBetween.
      spacing += WAttr("line", static_cast<int64_t>(lh) * 240 / 100) + WAttr("lineRule", "auto");
    } else if (Style->AGet(ZqAT_SpaceBetween, v) && v != 0) {
      // The sign of the value picks the rule: -280 is exactly 280, and 280 is at least 280. Zero
      // writes neither.
      spacing += v < 0 ? WAttr("line", -static_cast<int64_t>(v)) + WAttr("lineRule", "exact")
                       : WAttr("line", v) + WAttr("lineRule", "atLeast");
    }
    if (!ind.empty()) s[slInd] = Empty(zqdocx_ind, ind);
    if (!spacing.empty()) s[slSpacing] = Empty(zqdocx_spacing, spacing);
    // Values outside 0 to 3 have no name in the list, so the alignment is left to the style.
    if (Style->AGet(ZqAT_Alignment, v) && v >= 0 && v <= 3) {
      static const char* const kJc[] = {"left", "center", "right", "both"};
      s[slJc] = Empty(zqdocx_jc, WAttr("val", kJc[v]));
    }
    if (Style->AGet(ZqAT_VertAlignment, v) && v >= 0 && v <= 3) {
      static const char* const kVa[] = {"top", "center", "bottom", "auto"};
      s[slTextAlignment] = Empty(zqdocx_textAlignment, WAttr("val", kVa[v]));
    }
    if (Style->AGet(ZqAT_ParKeep, v) && v != 0) s[slKeepLines] = Empty(zqdocx_keepLines);
    if (Style->AGet(ZqAT_ParFlags, v) && (v & kZqParFlagContextualSpace) != 0) {
      s[slContextualSpacing] = Empty(zqdocx_contextualSpacing);
    }
    if (Style->AGet(ZqAT_ParKeepN, v) && v != 0) s[slKeepNext] = Empty(zqdocx_keepNext);
    if (Style->AGet(ZqAT_ParIsOutline, v)) {
      // Our level 1 is the outline's level 0; no level is body text (9).
      s[slOutlineLvl] = Empty(zqdocx_outlineLvl, WAttr("val", v >= 1 ? std::min(v, 9) - 1 : 9));
    }
    RegisterUsedNumbering(Style);
    int32_t numberStyle = 0;
    if (Style->AGet(ZqAT_NumberStyle, numberStyle) && FRTFProps != nullptr &&
        FRTFProps->NumberStyles() != nullptr) {
      int32_t level = 0;
      bool skip = false;
      TZqRTFNumberingStyle* ns = FRTFProps->NumberStyles()->FindParNumberStyle(Style, level, skip);
      if (ns != nullptr) {
        std::string numPr = "<w:numPr>";
        // Levels count from 1 here and from 0 in w:ilvl. A numbering outside a group has a single
        // level and needs no ilvl.
        if (level > 0 && ns->Group() > 0) {
          numPr += Empty(zqdocx_ilvl, WAttr("val", level - 1));
        }
        // A paragraph that restarts its list gets a list instance of its
        // own with the start; the list's next paragraphs go on in it.
        int32_t numId = ListNumId(ns);
        // Only a real paragraph can restart a list or go on in a restarted one. A style definition
        // always refers to the list itself.
        if (auto* par = dynamic_cast<TParagraph*>(Style)) {
          // Groups use the negated group number and single styles their own number, so the two
          // cannot meet in the map. All levels of a group share a key and therefore follow the
          // same restart.
          const int32_t key = ns->Group() > 0 ? -ns->Group() : ns->Number();
          int32_t start = 0;
          if (par->AGet(ZqAT_NumberStart, start) && start >= 0) {
            // The id comes from the length of FRestarts, so the entry has to be appended after the
            // id is formed. The first restart gets kRestartNumIds, the second one more.
            const int32_t id = kRestartNumIds + static_cast<int32_t>(FRestarts.size());
            FRestarts.push_back({id, ns, level > 0 && ns->Group() > 0 ? level - 1 : 0, start});
            // A later restart of the same list replaces the earlier one, so the paragraphs that
            // follow use the newest instance.
            FRestartNums[key] = id;
          }
          auto restarted = FRestartNums.find(key);
          if (restarted != FRestartNums.end()) numId = restarted->second;
        }
        numPr += Empty(zqdocx_numId, WAttr("val", numId)) + "</w:numPr>";
        s[slNumPr] = numPr;
        FHasNumbering = true;
      }
    }
    const int32_t tabs = Style->TabstopCount();
    if (tabs > 0) {
      std::string t = "<w:tabs>";
      for (int32_t i = 0; i < tabs; ++i) {
        int32_t pos = 0, colorIndex = 0;
        TTabKind kind = tkLeft;
        TTabFill fill = tkNoFill;
        Style->TabstopGet(i, pos, kind, fill, colorIndex);
        // Clamped because both values index name tables; an unknown kind or fill takes the nearest
        // valid entry.
        const int kindIndex = std::clamp(static_cast<int>(kind), 0, 4);
        const int fillIndex = std::clamp(static_cast<int>(fill), 0, 7);
        t += Empty(zqdocx_tab, WAttr("val", DOCXTabKindName[kindIndex]) +
                                   WAttr("leader", DOCXTabFillName[fillIndex]) + WAttr("pos", pos));
      }
      s[slTabs] = t + "</w:tabs>";
    }
  }
  if (Par != nullptr && FDropCapPart == 1 && !InStyle) {
    // The letters of a drop cap: a frame dropped over the first lines of
    // the paragraph that follows, beside its text or in the margin.
    const TZqDropCap dropCap = ZqGetDropCap(Par);
    const bool margin = dropCap.Kind == zqdcInMargin;
    s[slFramePr] = Empty(zqdocx_framePr, WAttr("dropCap", margin ? "margin" : "drop") +
                                             WAttr("lines", dropCap.Lines) +
                                             WAttr("wrap", "around") + WAttr("vAnchor", "text") +
                                             WAttr("hAnchor", margin ? "page" : "text"));
  }
  if (Par != nullptr) {
    if (Par->prop.Contains(paprRightToLeft)) s[slBidi] = Empty(zqdocx_bidi);
    int32_t flags = 0;
    // A cell's borders belong to its tcPr.
    if (!Par->prop.Contains(paprIsTable) && Par->AGet(ZqAT_BorderFlags, flags) &&
        (flags & 15) != 0) {
      // WriteBorders writes to a stream, so a temporary one catches its text for the slot. Written
      // directly, the borders would land ahead of the pPr.
      TZqDOCXWriterOut tmp;
      WriteBorders(zqdocx_pBdr, Par, flags, tmp);
      s[slPBdr] = tmp.Text();
    }
  }
  if (MarkCharAttr > 0 && FRTFProps != nullptr) {
    TZqCharAttr mark;
    FRTFProps->Attributes()->GetCharAttr(MarkCharAttr, mark);
    // The stored attribute only fills gaps: a code that the style's own record has keeps the
    // style's value. With a size in both and a colour in the stored one alone, the style's size
    // and the stored colour go out.
    for (int32_t code = 1; code <= 16; ++code) {
      if (mark.Has(code) && !ca.Has(code)) {
        ca.Set(code, mark.Value(code));
        hasChar = true;
      }
    }
  }
  std::string runProps;
  if (hasChar) {
    TZqDOCXWriterOut tmp;
    WriteRunProperties(zqdocx_rPr, ca, tmp);
    runProps = tmp.Text();
  }
  // A paragraph keeps the rPr inside its pPr, as the look of its mark. In a style definition it is
  // a sibling that follows the pPr, so it is written at the very end.
  if (!InStyle) s[slRPr] = runProps;
  // A pPr without content is left out, except for the defaults, where both elements are written
  // regardless.
  bool any = false;
  for (const std::string& x : s) any = any || !x.empty();
  if (Wrapper == zqdocx_pPrDefault) {
    // The defaults hold their properties in a pPr of their own.
    Out.OpenWTag(zqdocx_pPrDefault);
    Out.OpenWTag(zqdocx_pPr);
    for (const std::string& x : s) Out.WriteString(x);
    Out.CloseWTag(zqdocx_pPr);
    Out.CloseWTag(zqdocx_pPrDefault);
  } else if (any) {
    Out.OpenWTag(Wrapper);
    for (const std::string& x : s) Out.WriteString(x);
    Out.CloseWTag(Wrapper);
  }
  if (InStyle) Out.WriteString(runProps);
}

// ============================================================ sections

TZqRTFSectionProps* TZqDOCXWriter::CurrentSectionProps() {
  // Section ids count from 1; 0 stands for the document's own page setup.
  if (FCurrentSectionID > 0) return FRTFDataCollection->GetSectionProps(FCurrentSectionID);
  return &FRTFDataCollection->Header();
}

// Writes a sectPr in schema order: references, break type, page size, margins, columns, title
// page. Headers and footers have to be written before, because only a block found in
// FWrittenElements is referenced. BreakKind tells how this section itself starts, not the next
// one.
void TZqDOCXWriter::WriteSectionProperties(TZqRTFSectionProps* Props, int32_t ColCount,
                                           int32_t BreakKind, TZqDOCXWriterOut& Out,
                                           int32_t ColDistance) {
  if (Props == nullptr) return;
  Out.OpenWTag(zqdocx_sectPr);
  // Header and footer references: a peer knows the types default, even
  // and first; odd pages and the system's other ranges use the default
  // slot when it is free. A page range without a slot (the last page, or
  // a range whose slot is taken) is referenced by an element of the
  // system's own namespace, which other programs skip.
  bool firstPage = false;
  std::string own;
  // The relation of each kind's default reference, and whether it has a
  // first-page one.
  std::string defaultId[2];
  bool hasFirst[2] = {false, false};
  // Blocks of the main page setup are marked with section 0, so its own SectionID is not asked.
  const int32_t sectionId = Props == &FRTFDataCollection->Header() ? 0 : Props->SectionID();
  for (const TZqPagePropertyKind kind : {zqIsHeader, zqIsFooter}) {
    // Starts afresh for headers and for footers, as each kind has its own three slots.
    bool used[3] = {false, false, false};
    for (int32_t r = 0; r < ZqPagePropertyRangeCount; ++r) {
      const auto range = static_cast<TZqPagePropertyRange>(r);
      int32_t slot;
      switch (range) {
        case zqraOnEvenPages:
          slot = 1;
          break;
        case zqraOnFirstPage:
          slot = 2;
          break;
        case zqraOnLastPage:
          slot = -1;
          break;
        case zqraNamed:
        case zqraIgnored:
          continue;
        default:
          slot = 0;
          break;
      }
      TZqRTFDataBlock* block = nullptr;
      // The first block that matches kind, range and section is taken; further ones for the same
      // range are passed over.
      for (int32_t i = 0; i < FRTFDataCollection->Count(); ++i) {
        TZqRTFDataBlock* b = FRTFDataCollection->GetItem(i);
        if (b != nullptr && b->Kind() == kind && b->Range() == range &&
            b->UsedForSectionID() == sectionId) {
          block = b;
          break;
        }
      }
      if (block == nullptr || std::find(FWrittenElements.begin(), FWrittenElements.end(), block) ==
                                  FWrittenElements.end()) {
        continue;
      }
      // Ranges are visited in the order of their enum, and the first that needs a slot gets it.
      // When the default slot is taken, another range that maps to it goes out in the system's
      // namespace instead.
      if (slot < 0 || used[slot]) {
        own += std::string("<zq:") + (kind == zqIsHeader ? "headerReference" : "footerReference") +
               " zq:type=\"" + DOCXRangeName[range] + "\" r:id=\"" + ElementRelationId(block) +
               "\"/>";
        continue;
      }
      used[slot] = true;
      static const char* const kTypes[] = {"default", "even", "first"};
      const int k = kind == zqIsHeader ? 0 : 1;
      const std::string id = ElementRelationId(block);
      if (slot == 2) firstPage = hasFirst[k] = true;
      if (slot == 0) defaultId[k] = id;
      Out.WriteEmpty(kind == zqIsHeader ? zqdocx_headerReference : zqdocx_footerReference,
                     WAttr("type", kTypes[slot]) + " r:id=\"" + id + "\"");
    }
  }
  // A title page without a first-page header (footer) of its own shows
  // none; where the section has only a default one, the first page is
  // pointed at that, so that it keeps showing it.
  if (firstPage) {
    for (const TZqPagePropertyKind kind : {zqIsHeader, zqIsFooter}) {
      const int k = kind == zqIsHeader ? 0 : 1;
      if (hasFirst[k] || defaultId[k].empty()) continue;
      Out.WriteEmpty(kind == zqIsHeader ? zqdocx_headerReference : zqdocx_footerReference,
                     WAttr("type", "first") + " r:id=\"" + defaultId[k] + "\"");
    }
  }
  // Held back until now so that the standard references stand together at the start of the sectPr.
  Out.WriteString(own);
  Out.WritePropertyA(zqdocx_type, "val", DOCXSectionBreakName[std::clamp(BreakKind, 0, 4)]);
  // A later section states its page size and margins only where it selected them; the main setup
  // always does.
  if (Props->select().Contains(zqsec_PageSize) || Props == &FRTFDataCollection->Header()) {
    // 31680 twips are 22 inches, the largest page Word accepts.
    Out.WriteEmpty(zqdocx_pgSz, WAttr("w", std::clamp(Props->PageWidth(), 0, 31680)) +
                                    WAttr("h", std::clamp(Props->PageHeight(), 0, 31680)));
  }
  if (Props->select().Contains(zqsec_Margins) || Props == &FRTFDataCollection->Header()) {
    Out.WriteEmpty(zqdocx_pgMar,
                   WAttr("top", Props->TopMargin()) + WAttr("right", Props->RightMargin()) +
                       WAttr("bottom", Props->BottomMargin()) + WAttr("left", Props->LeftMargin()) +
                       WAttr("header", Props->MarginHeader()) +
                       WAttr("footer", Props->MarginFooter()) + WAttr("gutter", 0));
  }
  // A count of 0 writes no w:cols, which means a single column.
  if (ColCount > 0) {
    Out.WriteEmpty(zqdocx_cols, WAttr("num", ColCount) + WAttr("space", ColDistance));
  }
  // Without titlePg a first-page reference has no effect, so the flag follows from the references
  // written above.
  if (firstPage) Out.WriteEmpty(zqdocx_titlePg);
  Out.CloseWTag(zqdocx_sectPr);
}

void TZqDOCXWriter::WriteLastSection() {
  // The last section's properties stand directly in the body and not in a paragraph, since no
  // later paragraph is there to close it.
  if (FOptNoPageInfo) return;
  WriteSectionProperties(CurrentSectionProps(), FCurrent_col_count, FCurrentSectionStartKind,
                         *FTempDocumentStream, FCurrent_col_distance);
}

// Closes the running section when the paragraph starts a new one or changes the number of columns.
// The result tells WriteParagraphStart that a break is written, so it adds no page break of its
// own.
bool TZqDOCXWriter::WriteSectionBreak(TParagraph* par) {
  int32_t cols = FCurrent_col_count;
  int32_t distance = FCurrent_col_distance;
  int32_t v = 0;
  if (par->AGet(ZqAT_COLUMNS, v)) {
    // A paragraph without a column attribute keeps the current columns. Where it has one but no
    // distance, 720 twips, half an inch, are used.
    cols = v;
    distance = par->AGetDef(ZqAT_COLUMN_X, 720);
  }
  const TZqPagePropertyKind kind = FFramedBlock != nullptr ? FFramedBlock->Kind() : zqIsBody;
  const bool body = kind == zqIsBody || kind == zqIsLoadedBody;
  // Sections change only in the body, not while a header, footer or other framed block is written.
  // The comparison of ids keeps further paragraphs of the same section from breaking again.
  const bool newSection = body && par->prop.Contains(paprNewSection) &&
                          par->SectionID != FCurrentSectionID && !FOptNoPageInfo;
  const bool written = newSection || cols != FCurrent_col_count;
  if (written) {
    TZqDOCXWriterOut& out = *FTempDocumentStream;
    out.OpenWTag(zqdocx_p);
    out.OpenWTag(zqdocx_pPr);
    // The properties close the section before the paragraph, with the
    // way that section started; the one the paragraph starts tells its
    // own at its end.
    WriteSectionProperties(CurrentSectionProps(), FCurrent_col_count, FCurrentSectionStartKind, out,
                           FCurrent_col_distance);
    out.CloseWTag(zqdocx_pPr);
    out.CloseWTag(zqdocx_p);
    // Set only after the old section is written, because that call still needs the old start kind.
    // The value waits here until the new section is closed.
    FCurrentSectionStartKind = par->prop.Contains(paprNewPage) ? 0 : 1;
    if (newSection || par->prop.Contains(paprNewSection)) {
      if (body && par->prop.Contains(paprNewSection)) FCurrentSectionID = par->SectionID;
    }
  }
  // Updated last for the same reason: going from one column to two, the break above still has to
  // say one. A changed distance alone causes no break but is kept here and goes out with the
  // section in progress.
  FCurrent_col_count = cols;
  FCurrent_col_distance = distance;
  return written;
}

// =========================================================== paragraphs

bool TZqDOCXWriter::IsReportBand(TParagraph* par) {
  return par != nullptr && IsBandType(par->ParagraphType());
}

namespace {

// The light grey of report band paragraphs, set while their properties
// are written and taken back afterwards.
class TBandShading {
public:
  // Does nothing for other paragraphs, so a caller can create it without testing the type. FSet
  // stays false then, and the destructor leaves the paragraph alone.
  TBandShading(TParagraph* par, TZqRTFProps* props) : FPar(par) {
    if (par == nullptr || props == nullptr || !IsBandType(par->ParagraphType())) return;
    // Remembers whether the paragraph had a colour of its own, since one that had none must lose
    // the attribute again and not be left with a value of 0.
    FHad = par->AGet(ZqAT_FGColor, FOld);
    int32_t nr = 0;
    if (!props->FindMatchingColor(TColor(0xE0E0E0), true, nr)) return;
    par->ASet(ZqAT_FGColor, nr);
    FSet = true;
  }
  // Runs on an exception as well, so a failed save does not leave the grey in the document.
  ~TBandShading() {
    if (!FSet) return;
    if (FHad) {
      FPar->ASet(ZqAT_FGColor, FOld);
    } else {
      FPar->ADel(ZqAT_FGColor);
    }
  }
  // A copy would restore the colour a second time, so copying is ruled out.
  TBandShading(const TBandShading&) = delete;
  TBandShading& operator=(const TBandShading&) = delete;

private:
  TParagraph* FPar;
  bool FHad = false;
  bool FSet = false;
  int32_t FOld = 0;
};

// The settings text of a band paragraph.
UnicodeString BandSettings(TParagraph* par, TZqRTFProps* props) {
  // The settings of a band object win; otherwise the attribute holds the number of a string kept
  // in the properties. Without properties the text stays empty.
  if (TCustomParagraphObj* band = ZqGetParBand(par)) return band->AsString();
  UnicodeString text;
  if (props != nullptr) text = props->ANumberToString(par->AGetDef(ZqAT_BANDPAR_STR, 0));
  return text;
}

}  // namespace

// Writes the band as a field whose name tells its type, with the settings in the instruction and a
// tag-like text as the visible result. A group also needs its end, which WriteLevelEnd writes
// after the group's content.
void TZqDOCXWriter::WriteBandStart(TParagraph* par) {
  const TZqParagraphType type = par->ParagraphType();
  UnicodeString name, display;
  switch (type) {
    case zqIsReportGroup:
      name = u"REPORT_GROUP_START";
      display = u"<Group>";
      break;
    case zqIsReportHeaderBand:
      name = u"REPORT_HEADERBAND";
      display = u"<Header/>";
      break;
    case zqIsReportDataBand:
      name = u"REPORT_DATABAND";
      display = u"<Data/>";
      break;
    // Takes the footer band, the one type left, as the caller has already tested IsReportBand.
    default:
      name = u"REPORT_FOOTERBAND";
      display = u"<Footer/>";
      break;
  }
  WriteField(name, u"\\* ZQREPORT " + BandSettings(par, FRTFProps), 5, 0, *FTempDocumentStream,
             display);
}

bool TZqDOCXWriter::WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                                        TZqTextStyle*) {
  if (par == nullptr) return true;
  // Tables and rows write their elements through WriteTable and WriteRow and have no w:p.
  if (ParagraphType == zqIsTable || ParagraphType == zqIsTableRow) return true;
  // Sections and column changes are not started inside tables. The
  // paragraph after its drop cap's letters had its breaks before them.
  const bool breakWritten = FDropCapPart == 2 || (FATableLevel == 0 && WriteSectionBreak(par));
  // A cell's paragraph has been opened by WriteCell, behind the tcPr, so a second one must not
  // follow. The test comes after the section break, which has to stand before any element of this
  // paragraph.
  if (par->prop.Contains(paprIsTable)) return true;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.OpenWTag(zqdocx_p);
  {
    // The block ends the grey as soon as the properties are out, so the text that follows sees the
    // paragraph's real attributes.
    TBandShading band(par, FRTFProps);
    WriteParagraphProperties(zqdocx_pPr, par, false, out, par,
                             par->CharCount == 0 ? CharAttrAt(par, 0) : 0);
  }
  // A section break already moved the text on, so a page break on top of it would give an empty
  // page. The very first paragraph has no predecessor and needs none either.
  if (!breakWritten && par->prop.Contains(paprNewPage) && !FOptNoPageBreaks &&
      par->prev() != nullptr) {
    out.WriteString("<w:r><w:br w:type=\"page\"/></w:r>");
  }
  if (IsReportBand(par)) WriteBandStart(par);
  // The paragraph's marks go with its text, not with the letters.
  if (FDropCapPart != 1) WriteParagraphTags(par);
  return true;
}

int32_t TZqDOCXWriter::DropCapLetters(TParagraph* par) { return ZqDropCapLettersToWrite(par); }

// The counterpart to WriteParagraphStart: it has to skip the same paragraphs, or the tags no
// longer match.
bool TZqDOCXWriter::WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool) {
  if (par == nullptr) return true;
  if (ParagraphType == zqIsTable || ParagraphType == zqIsTableRow) return true;
  if (par->prop.Contains(paprIsTable)) {
    // A cell without children has its paragraph closed by WriteCell, and one that holds just a
    // table never opened any. Other cells close theirs here, before their children are written.
    if ((par->CharCount == 0 && par->ChildPar() != nullptr &&
         par->ChildPar()->ParagraphType() == zqIsTable) ||
        par->ChildPar() == nullptr) {
      return true;
    }
  }
  FTempDocumentStream->CloseWTag(zqdocx_p);
  return true;
}

// The end of a group needs a paragraph of its own, because the one with the start field was closed
// before the group's children. Other paragraphs write nothing here.
bool TZqDOCXWriter::WriteLevelEnd(TParagraph* par) {
  if (par == nullptr || par->ParagraphType() != zqIsReportGroup) return true;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.OpenWTag(zqdocx_p);
  {
    TBandShading band(par, FRTFProps);
    out.OpenWTag(zqdocx_pPr);
    // Written while the band colour is set, so the end mark has the same grey as the start.
    out.WriteString(ShadingText(par, ZqAT_BGColor));
    out.CloseWTag(zqdocx_pPr);
  }
  WriteField(u"REPORT_GROUP_END", u"", 5, 0, out, u"</Group>");
  out.CloseWTag(zqdocx_p);
  return true;
}

// Stores names and similar texts as empty bookmarks, which other programs keep without showing
// them. With the next id at 7, a par_name of Total becomes a bookmark with id 7 named
// zq$par_name=Total.
void TZqDOCXWriter::WriteParagraphTags(TParagraph* par) {
  if (FOptDontWriteZQATStrings || par == nullptr) return;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  auto mark = [&](const char* key, const UnicodeString& value) {
    if (value.empty()) return;
    // The counter moves on with each mark, because a start and its end find each other by id
    // alone.
    const std::string id = std::to_string(FCustomNameID++);
    out.WriteString("<w:bookmarkStart w:id=\"" + id + "\" w:name=\"zq$" + key + "=" +
                    DOCXEscape(value) + "\"/><w:bookmarkEnd w:id=\"" + id + "\"/>");
  };
  mark("par_basename", par->Name());
  UnicodeString text;
  if (par->AGetStringProp(ZqAT_PAR_NAME, text)) mark("par_name", text);
  if (par->AGetStringProp(ZqAT_PAR_COMMAND, text)) mark("par_commmand", text);
  if (par->AGetStringProp(ZqAT_ParCaption, text)) mark("par_caption", text);
}

// ================================================================ runs

void TZqDOCXWriter::WriteRunText(TParagraph* par, int32_t From, int32_t To) {
  std::string text;
  // Characters are gathered in UTF-16 and escaped together, so both halves of a surrogate pair
  // reach DOCXEscape in one call.
  std::u16string pending;
  bool preserve = false;
  auto flush = [&]() {
    text += DOCXEscape(pending);
    pending.clear();
  };
  for (int32_t pos = From; pos <= To && pos < par->CharCount; ++pos) {
    const char16_t c = par->CharItem[static_cast<size_t>(pos)];
    // A soft hyphen the text holds goes out as one, as the other writers
    // write it, whether or not the document hyphenates.
    if (static_cast<size_t>(pos) < par->CharAttr.size() &&
        (par->CharAttr[static_cast<size_t>(pos)] & ZqCharFlagHyphen) != 0) {
      // The text so far has to go out first, otherwise the hyphen would stand before it. The flag
      // belongs to the character that follows the hyphen, which is added further down.
      flush();
      text += "</w:t><w:softHyphen/><w:t xml:space=\"preserve\">";
    }
    // XML 1.0 cannot hold codes below 9, so they are dropped.
    if (c < 9) continue;
    if (c == 9) {
      flush();
      text += "</w:t><w:tab/><w:t xml:space=\"preserve\">";
      continue;
    }
    if (c == 10) {
      flush();
      text += "</w:t><w:br w:type=\"textWrapping\"/><w:t xml:space=\"preserve\">";
      continue;
    }
    // Without xml:space a reader may trim blanks at the ends of the text. The flag matters for the
    // first w:t only, as the ones opened later ask for it themselves.
    if (c == u' ' || c == 160) preserve = true;
    pending += c;
  }
  flush();
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.WriteString(preserve ? "<w:t xml:space=\"preserve\">" : "<w:t>");
  out.WriteString(text);
  out.WriteString("</w:t>");
}

// pos_to is included, so equal positions write one character. The attribute index holds for the
// whole stretch, so the caller has to split the text where the attributes change.
bool TZqDOCXWriter::WriteParText(TParagraph* par, int32_t pos_from, int32_t pos_to,
                                 int32_t CharAttr) {
  if (par == nullptr || pos_to < pos_from) return true;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.OpenWTag(zqdocx_r);
  // While this is set, WriteChar, WriteCharRun and WriteHyphen add to the open run; otherwise they
  // build one of their own.
  FRunOpen = true;
  WriteCharAttrProperties(zqdocx_rPr, CharAttr, out);
  WriteRunText(par, pos_from, pos_to);
  FRunOpen = false;
  out.CloseWTag(zqdocx_r);
  return true;
}

bool TZqDOCXWriter::WriteChar(char16_t aChar) {
  if (aChar < 9) return true;
  // A character outside a run (an object written as its character) gets
  // a run of its own, so it never stands bare in the paragraph.
  const std::u16string one(1, aChar);
  if (FRunOpen) {
    FTempDocumentStream->WriteString(DOCXEscape(one));
  } else {
    FTempDocumentStream->WriteString("<w:r><w:t xml:space=\"preserve\">" + DOCXEscape(one) +
                                     "</w:t></w:r>");
  }
  return true;
}

// Returns Count even when characters below 9 were dropped, so the result counts characters
// consumed and not written.
int32_t TZqDOCXWriter::WriteCharRun(const char16_t* Chars, int32_t Count) {
  std::u16string text;
  for (int32_t i = 0; i < Count; ++i) {
    if (Chars[i] >= 9) text += Chars[i];
  }
  if (FRunOpen) {
    FTempDocumentStream->WriteString(DOCXEscape(text));
  } else if (!text.empty()) {
    FTempDocumentStream->WriteString("<w:r><w:t xml:space=\"preserve\">" + DOCXEscape(text) +
                                     "</w:t></w:r>");
  }
  // The position moves by one less than the count: 5 characters advance it by 4, and a count of 0
  // leaves it.
  WritingPosInPar += Count > 0 ? Count - 1 : 0;
  return Count;
}

bool TZqDOCXWriter::WriteHyphen() {
  // In an open run the hyphen has to leave the w:t and open a new one after itself, since w:t
  // holds only text.
  FTempDocumentStream->WriteString(FRunOpen ? "</w:t><w:softHyphen/><w:t>"
                                            : "<w:r><w:softHyphen/></w:r>");
  return true;
}
