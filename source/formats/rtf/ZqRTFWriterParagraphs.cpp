// The RTF writer: section breaks, header and footer groups, report bands
// and paragraph properties, written as differences to the values in effect.
#include <algorithm>
#include <string>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/formats/rtf/ZqRTFWriter.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFReportHooks.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

bool RTFIsReportType(TZqParagraphType type) {
  return type == zqIsReportGroup || type == zqIsReportHeaderBand || type == zqIsReportDataBand ||
         type == zqIsReportFooterBand;
}

}  // namespace

// ============================================================ the cache

int TZqRTFWriter::ParSlot(int32_t code) {
  if (code >= 17 && code <= 53) return code - 17;
  if (code >= 60 && code <= 86) return 37 + (code - 60);
  return kParSlots - 1;  // the border flags
}

void TZqRTFWriter::ClearParCacheInEffect() {
  // "\pard" returns every property to its default, on both sides.
  FCurrParAttr[0].fill(0);
  FCurrParAttr[1].fill(0);
  FLastWasSLMULT1 = false;
}

void TZqRTFWriter::WritePard() {
  Wd("\\pard");
  if (FATableLevel > 0) Wd("\\intbl");
  if (FATableLevel > 1) Wv("\\itap", FWritingTable);
  CurrData.FLastNumberStyle = nullptr;
  CurrData.FLastWasNoWrap = false;
  ClearParCacheInEffect();
}

void TZqRTFWriter::CloseNumberBracket() {
  if (!FCloseNumberBracket) return;
  W("}");
  FCloseNumberBracket = false;
}

// =================================================== headers and footers

bool TZqRTFWriter::WriteElementStart(TZqRTFDataBlock* Block) {
  const TZqPagePropertyKind kind = Block->Kind();
  if (kind != zqIsHeader && kind != zqIsFooter) return false;
  if (FOptOnlyBody) return false;
  if (kind == zqIsHeader && (FStoreOptions & soNoHeaderText) != 0) return false;
  if (kind == zqIsFooter && (FStoreOptions & soNoFooterText) != 0) return false;
  const TZqPagePropertyRange range = Block->Range();
  if (FOptNoQuorvexProps && range > zqraOnFirstPage) return false;
  const bool header = kind == zqIsHeader;
  const std::string word = header ? "header" : "footer";
  const bool standard =
      (FStoreOptions & soNoQuorvexHeaderFooterRTF) != 0 || FOptOnlyStandardHeadFoot;
  if (standard) {
    std::string suffix;
    if (TitlePG) {
      if (range == zqraOnFirstPage) {
        suffix = "f";
      } else if (range != zqraOnAllPages) {
        return false;
      }
    } else if (FacingPG) {
      if (range == odd_pages_def) {
        suffix = "r";
      } else if (range == even_pages_def) {
        suffix = "l";
      } else {
        return false;
      }
    } else if (range != zqraOnAllPages) {
      return false;
    }
    W("{\\" + word + suffix + "{");
  } else {
    if (!FOptNoQuorvexProps && !Block->Name().empty()) {
      // The reader takes block names from this destination only.
      W("{\\*\\zqelementname{");
      W(EscapeGroupText(Block->Name()));
      W("}}");
    }
    switch (range) {
      case zqraOnFirstPage:
        W("{\\" + word + "f{");
        break;
      case zqraOnAllPages:
        W("{\\" + word + "{");
        break;
      case zqraOnEvenPages:
        W("{\\" + word + "l{");
        break;
      case zqraOnOddPages:
        W("{\\" + word + "r{");
        break;
      default:
        Wv("{\\*\\zq" + word, static_cast<int32_t>(range));
        W("{");
    }
  }
  if (!FOptNoQuorvexProps && Block->Readonly()) {
    Wv("\\zqreadonly", 1);
  } else {
    FNeedSpace = false;
  }
  FNeedPard = true;
  FNeedPlain = true;
  return true;
}

bool TZqRTFWriter::WriteElementEnd(TZqRTFDataBlock*) {
  CloseOpenFields();
  W("}}\r\n");
  FNeedPard = true;
  FNeedPlain = true;
  return !FError;
}

// ============================================================== sections

bool TZqRTFWriter::InSectionedText(const TParagraph* par) {
  const TZqRTFDataBlock* block = par->RTFDataBlock();
  return block == nullptr || block->HoldsSections();
}

bool TZqRTFWriter::IsSectionBreak(TParagraph* par) const {
  return InSectionedText(par) && par->prop.Contains(paprNewSection) && par->SectionID != FGlobalSectionID &&
         !FOptNoPageInfo && (FStoreOptions & (soNoPageFormatInRTF | soNoSectionFormatInRTF)) == 0;
}

void TZqRTFWriter::WriteSectionBreak(TParagraph* par, bool NewPage) {
  // A field or link open across the break keeps its groups: the section's
  // own group then goes on, since its brace would end the field's result.
  const bool inField = FFieldOpen > 0 || FHyperOpen > 0;
  W("\\sect");
  CloseNumberBracket();
  CurrData = TZqWrtStack{};
  if (!inField) W("}");
  W("\\sectd\\ltrsect");
  Wd(NewPage ? "\\sbkpage" : "\\sbknone");
  TZqRTFSectionProps* section = FRTFDataCollection->GetSectionProps(par->SectionID);
  const TZqRTFSectionPropsSelect& select = section->select();
  if (par->prop.Contains(paprPagenrRestart) || select.Contains(zqsec_ResetPageNumber)) {
    Wd("\\pgnrestart");
  }
  if (select.Contains(zqsec_PageSize)) {
    if (section->Landscape()) Wd("\\lndscpsxn");
    Wv("\\pgwsxn", section->PageWidth());
    Wv("\\pghsxn", section->PageHeight());
  }
  if (select.Contains(zqsec_ResetOutlineNums) && !FOptNoQuorvexProps) Wv("\\zqresoutl", 1);
  if (select.Contains(zqsec_Margins)) {
    Wv("\\marglsxn", section->LeftMargin());
    Wv("\\margrsxn", section->RightMargin());
    Wv("\\margtsxn", section->TopMargin());
    Wv("\\margbsxn", section->BottomMargin());
    Wv("\\headery", section->MarginHeader());
    Wv("\\footery", section->MarginFooter());
  }
  if (select.Contains(zqsec_SelectHeaderFooter)) Wd("\\sectionpg");
  // A first-page header or footer of the section is shown on its first
  // page; without \titlepg a reader sets it aside.
  if (FRTFDataCollection->Find(zqIsHeader, zqraOnFirstPage, par->SectionID, u"*") != nullptr ||
      FRTFDataCollection->Find(zqIsFooter, zqraOnFirstPage, par->SectionID, u"*") != nullptr) {
    Wd("\\titlepg");
  }
  W(inField ? "\\sectdefaultcl" : "\\sectdefaultcl{");
  // The section's own headers and footers, outside any table and outside
  // the fields of the body, which their ends must not close.
  const int32_t tableLevel = FATableLevel;
  FATableLevel = 0;
  // A table of a header or footer is a table of its own group, never one
  // nested in the body's table around the break.
  const int32_t writingTable = FWritingTable;
  FWritingTable = 0;
  const int32_t fieldsOpen = FFieldOpen;
  const int32_t linksOpen = FHyperOpen;
  FFieldOpen = 0;
  FHyperOpen = 0;
  TZqRTFDataBlock* const data = FRTFData;
  TParagraph* const keepS = par_s;
  TParagraph* const keepE = par_e;
  const int32_t keepSPos = posinpar_s;
  const int32_t keepEPos = posinpar_e;
  TZqRTFDataBlock* const keepObj = rtfdataobj;
  const bool keepComplete = bWritingCompleteText;
  WriteElements(par->SectionID);
  FRTFData = data;
  par_s = keepS;
  par_e = keepE;
  posinpar_s = keepSPos;
  posinpar_e = keepEPos;
  rtfdataobj = keepObj;
  bWritingCompleteText = keepComplete;
  FATableLevel = tableLevel;
  FWritingTable = writingTable;
  FFieldOpen = fieldsOpen;
  FHyperOpen = linksOpen;
  FNeedSpace = true;
  FNeedPard = true;
  FNeedPlain = true;
}

// ========================================================= report bands

void TZqRTFWriter::WriteBandTexts(TParagraph* par, bool onlyCommand) {
  UnicodeString command;
  UnicodeString variables;
  if (TCustomParagraphObj* band = ZqGetParBand(par)) {
    command = band->AsString();
    variables = band->ExtraAsString();
    if (FRTFProps->ANumberToString(par->AGetDef(ZqAT_BANDPAR_STR, 0)) != command) {
      par->ASet(ZqAT_BANDPAR_STR, FRTFProps->AStringToNumber(command));
    }
  } else {
    // Both band attributes hold string-pool numbers.
    command = FRTFProps->ANumberToString(par->AGetDef(ZqAT_BANDPAR_STR, 0));
    variables = FRTFProps->ANumberToString(par->AGetDef(ZqAT_BANDPAR_2, 0));
  }
  // Band code is free text: braces and backslashes in it are escaped like
  // any other text, or they would end the group early.
  if (onlyCommand || !command.empty()) {
    W("{\\*\\zqmergepar{");
    W(EscapeGroupText(command));
    W("}}");
  }
  if (!onlyCommand && !variables.empty()) {
    W("{\\*\\zqmergevar{");
    W(EscapeGroupText(variables));
    W("}}");
  }
}

// The paragraph's direction; left to right is said only after a paragraph
// that ran the other way.
void TZqRTFWriter::WriteParDirection(const TParagraph* par) {
  const bool rtl = par->prop.Contains(paprRightToLeft);
  if (rtl) {
    Wd("\\rtlpar");
  } else if (FLastWasRTL) {
    Wd("\\ltrpar");
  }
  FLastWasRTL = rtl;
}

// ====================================================== inherited values

bool TZqRTFWriter::InheritsNothing(const TParagraph* par) {
  if (par->SourceTemplate() != nullptr || par->BaseStyleNr() != 0 || par->ParentPar() != nullptr) {
    return false;
  }
  const TZqRTFDataBlock* block = par->RTFDataBlock();
  return block == nullptr || block->StyleNr() <= 0;
}

bool TZqRTFWriter::InheritedGetOf(TZqTextStyle* style, int32_t code, int32_t& value) {
  if (style == FStartedPar && style != nullptr && InheritsNothing(FStartedPar)) {
    return style->AGet(code, value);
  }
  return style->AGetInherited(code, value);
}

// ======================================================= paragraph start

bool TZqRTFWriter::WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                                       TZqTextStyle*) {
  FStartedPar = par;
  bool result = true;
  // 1. Breaks (a paragraph after its drop cap's letters had them before
  // the letters).
  const bool breaks = FDropCapPart != 2;
  if (breaks && IsSectionBreak(par)) {
    WriteSectionBreak(par, par->prop.Contains(paprNewPage) && !FOptNoPageBreaks);
  } else if (breaks && par->prop.Contains(paprNewPage) && !FOptNoPageBreaks && par != par_s) {
    result = Wd("\\page");
  }
  // 2. Report bands.
  if (RTFIsReportType(ParagraphType) && !FOptNoQuorvexProps) {
    WriteBandTexts(par, false);
    Wd("\\zqmergestart");
  }
  // 3. Style change.
  TZqRTFStyleElement* parStyle = ParStyleOf(par->BaseStyleNr());
  bool needPard = FNeedPard;
  bool needPlain = false;
  if (parStyle != FLastParStyle || par->CharCount == 0) {
    needPard = true;
    if (parStyle == nullptr) needPlain = true;
  }
  // A paragraph after a list paragraph starts afresh: no list or level of
  // the one before carries over into it.
  if (CurrData.FLastNumberStyle != nullptr) needPard = true;
  // So do the letters of a drop cap and the paragraph after them, whose
  // properties end the frame's.
  if (FDropCapPart != 0) needPard = true;
  // 4. Border change.
  const int32_t borderFlags = par->AGetDef(ZqAT_BorderFlags, 0);
  const int32_t flagsInEffect = FCurrParAttr[FCurrParId ^ 1][ParSlot(ZqAT_BorderFlags)];
  const bool bordersChanged = borderFlags != flagsInEffect;
  // 5. "\pard" and "\plain".
  if (needPard || bordersChanged) {
    CloseNumberBracket();
    CurrData = TZqWrtStack{};
    WritePard();
    if (needPlain) {
      if (!FIgnoreNextPlain) {
        Wd("\\plain");
        FRunCodePage = FontCodePage(0);
      }
      // The first run's "\plain" is implied by this one.
      FIgnoreNextPlain = true;
      FCurrCharAttr[FCurrCharId ^ 1] = TZqCharAttr{};
    }
    ClearParCacheInEffect();
  }
  FNeedPard = false;
  // 6. The current side takes the values in effect.
  FCurrParAttr[FCurrParId] = FCurrParAttr[FCurrParId ^ 1];
  // 7. Borders.
  if (borderFlags != 0 && !par->prop.Contains(paprIsTable)) {
    if ((borderFlags & 512) != 0) Wd("\\box\\brdrs");
    WriteBorder(par, "\\brdrl", bordersChanged, true, ZqAT_PaddingLeft, ZqAT_BorderColorL,
                ZqAT_BorderWidthL, ZqAT_BorderTypeL, 1, borderFlags);
    WriteBorder(par, "\\brdrr", bordersChanged, true, ZqAT_PaddingRight, ZqAT_BorderColorR,
                ZqAT_BorderWidthR, ZqAT_BorderTypeR, 4, borderFlags);
    WriteBorder(par, "\\brdrt", bordersChanged, true, ZqAT_PaddingTop, ZqAT_BorderColorT,
                ZqAT_BorderWidthT, ZqAT_BorderTypeT, 2, borderFlags);
    WriteBorder(par, "\\brdrb", bordersChanged, true, ZqAT_PaddingBottom, ZqAT_BorderColorB,
                ZqAT_BorderWidthB, ZqAT_BorderTypeB, 8, borderFlags);
    ParCache(ZqAT_BorderFlags) = borderFlags;
    FNeedSpace = true;
  }
  // 8, 9. Hidden, direction.
  const bool own = !FOptNoQuorvexProps;
  if (own && par->prop.Contains(paprHidden)) Wv("\\zqparhide", 1);
  WriteParDirection(par);
  // 10. Style reference.
  if (parStyle != nullptr && parStyle->_RTF_ID > 0 && (FStoreOptions & soNoStyleTable) == 0) {
    Wv("\\plain\\s", parStyle->_RTF_ID);
    FRunCodePage = FontCodePage(0);
    FIgnoreNextPlain = true;
    FCurrCharAttr[FCurrCharId ^ 1] = TZqCharAttr{};
  } else if (parStyle == nullptr && FLastParHadStyle) {
    Wv("\\s", 0);
  }
  FLastParHadStyle = parStyle != nullptr;
  FLastParStyle = parStyle;
  // 11, 12. Properties and shading.
  WriteParProps(par, parStyle == nullptr, true, false);
  WriteShading(par, true, true, false);
  if (FDropCapPart == 1) {
    // The letters stand in a frame dropped over the paragraph's first
    // lines, anchored to the paragraph, beside it or in the margin.
    const TZqDropCap dropCap = ZqGetDropCap(par);
    Wd("\\pvpara\\phpara\\posx0\\posy0");
    Wv("\\dropcapli", dropCap.Lines);
    Wv("\\dropcapt", dropCap.Kind == zqdcInMargin ? 2 : 1);
    Wd("\\wraparound");
    Wv("\\dxfrtext", 0);
    FNeedPard = true;
  }
  // 13. Outline level.
  int32_t outline = 0;
  if (InheritedGet(par, ZqAT_ParIsOutline, outline)) {
    Wv("\\toc", outline);
    FLastOutlineNr = outline;
  } else if (FLastOutlineNr != 0) {
    Wv("\\toc", 0);
    FLastOutlineNr = 0;
  }
  // 14. Maximum paragraph marker.
  int32_t value = 0;
  if (own && FDropCapPart != 1 && par->AGet(ZqAT_paresK, value)) Wv("\\zqmaxpar", value);
  // 15. Selection markers.
  if (own && FDropCapPart != 1 && (FStoreOptions & soSelectionMarker) != 0 && !Clip()) {
    if (TZqRTFDataCursor* cursor = FRTFDataCollection->Cursor()) {
      int32_t spos = 0;
      int32_t epos = 0;
      if (cursor->GetBlockStart(spos) == par) Wv("\\zqparsel", spos);
      if (cursor->GetBlockEnd(epos) == par) Wv("\\zqparsel", epos);
    }
    if (par->prop.Contains(paprCellIsSelected)) Wd("\\zqcellsel");
  }
  // 16. Character attributes of the first run.
  FNeedPlain = true;
  const auto loaded = static_cast<int32_t>(par->LoadedCharAttr() & 0xFFFFFF);
  if (par->CharCount == 0 && loaded != 0) {
    TParagraph* const writing = WritingPar;
    WritingPar = par;
    UpdateCharAttr(loaded);
    WritingPar = writing;
  } else {
    last_charattr_index = -1;
  }
  // 17. The written values are now in effect.
  FCurrParId ^= 1;
  return result && !FError;
}

// ================================================== paragraph properties

void TZqRTFWriter::WriteParValue(TZqTextStyle* style, std::string_view word, int32_t code,
                                 bool compare, bool inherited) {
  const int32_t value = inherited ? InheritedDef(style, code, 0) : style->AGetDef(code, 0);
  if (compare && ParCache(code) == value) return;
  Wv(word, value);
  if (compare) ParCache(code) = value;
}

bool TZqRTFWriter::WriteParProps(TZqTextStyle* style, bool compare, bool inherited, bool cell,
                                 bool isStyleDef) {
  TParagraph* par = isStyleDef             ? nullptr
                    : style == FStartedPar ? FStartedPar
                                           : dynamic_cast<TParagraph*>(style);
  // 1. Numbering.
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  int32_t numlevel = 0;
  bool skip = false;
  TZqRTFNumberingStyle* num =
      numbers != nullptr ? numbers->FindParNumberStyle(style, numlevel, skip) : nullptr;
  const bool listStyle = (FStoreOptions & soDontSaveListStyle) == 0;
  const bool oldPN = (FStoreOptions & soSaveOldPNNumbering) != 0;
  // A paragraph that restarts its list, and the list's paragraphs after
  // it, use the override written for the restart.
  int32_t listOverride = num != nullptr ? num->_RTF_ID : 0;
  bool restartWritten = false;
  if (num != nullptr && par != nullptr && FUseLSListSyntax) {
    const auto restart = FRestartOverride.find(par);
    if (restart != FRestartOverride.end()) {
      FListOverrideInUse[ListKey(num)] = restart->second;
      restartWritten = true;
    }
    const auto inUse = FListOverrideInUse.find(ListKey(num));
    if (inUse != FListOverrideInUse.end()) {
      const int32_t level = num->Group() > 0 ? std::max(numlevel, 1) : 1;
      if (level < inUse->second.Level) {
        FListOverrideInUse.erase(inUse);
      } else {
        listOverride = inUse->second.Override;
      }
    }
  }
  if (num != CurrData.FLastNumberStyle || restartWritten) {
    CloseNumberBracket();
    if (num != nullptr && !FOptNoNumberProps) {
      if (oldPN) {
        W("{{\\*\\pn\\pnlvlbody");
        W(GetPNText(num));
        W("}");
        FCloseNumberBracket = true;
      } else if (listStyle) {
        Wv("\\ls", listOverride);
        if (num->Group() > 0) {
          // The first level of a group is level 0, whether the paragraph
          // names it (1) or not (0).
          Wv("\\ilvl", std::max(numlevel - 1, 0));
        } else if (num->Group() == 0 && numlevel >= 1) {
          // A single list counts its paragraphs with or without a level;
          // \ilvl0 says which, so that a cell's paragraph and one outside
          // the table count on in the same way when read again.
          Wv("\\ilvl", 0);
        }
        if (skip) Wd("\\pnlvlcont");
        FNeedSpace = true;
      }
    } else if (num == nullptr && listStyle && !oldPN && !FOptNoNumberProps) {
      WritePard();
      if (skip) Wd("\\pnlvlcont");
    }
  }
  // 2. Number text.
  if (!skip && num != nullptr && (FStoreOptions & soDontSaveListText) == 0 && par != nullptr &&
      (cell || !par->prop.Contains(paprIsTable))) {
    WriteListText(par, num);
  }
  // 3, 4.
  int32_t value = 0;
  if (!restartWritten && style->AGet(ZqAT_NumberStart, value)) Wv("\\pnstart", value);
  CurrData.FLastNumberStyle = skip ? nullptr : num;
  // 5. Indents and spacing.
  WriteParValue(style, "\\li", ZqAT_IndentLeft, compare, inherited);
  WriteParValue(style, "\\fi", ZqAT_IndentFirst, compare, inherited);
  WriteParValue(style, "\\ri", ZqAT_IndentRight, compare, inherited);
  WriteParValue(style, "\\sb", ZqAT_SpaceBefore, compare, inherited && !cell);
  WriteParValue(style, "\\sa", ZqAT_SpaceAfter, compare, inherited && !cell);
  // 6. Protection.
  const bool own = !FOptNoQuorvexProps;
  if (own && style->AGetDef(ZqAT_ParProtected, 0) != 0 && !FOptNoafsProtected) Wv("\\zqparprot", 1);
  // 7. Line spacing.
  {
    const bool own = style->AHasAttrib(ZqAT_LineHeight) || style->AHasAttrib(ZqAT_SpaceBetween);
    const bool useInherited = par != nullptr && inherited && !cell && !own;
    int32_t lineHeight = 0;
    int32_t between = 0;
    const bool hasLH = useInherited ? InheritedGet(style, ZqAT_LineHeight, lineHeight)
                                    : style->AGet(ZqAT_LineHeight, lineHeight);
    const bool hasSB = useInherited ? InheritedGet(style, ZqAT_SpaceBetween, between)
                                    : style->AGet(ZqAT_SpaceBetween, between);
    if (hasLH) {
      if (!compare || lineHeight != ParCache(ZqAT_LineHeight)) {
        Wv("\\sl", MulDiv(lineHeight, 240, 100));
        Wd("\\slmult1");
        if (compare) {
          ParCache(ZqAT_LineHeight) = lineHeight;
          // The exact spacing is no longer in effect.
          ParCache(ZqAT_SpaceBetween) = 0;
          FLastWasSLMULT1 = true;
        }
      }
    } else if (hasSB) {
      if (!compare || between != ParCache(ZqAT_SpaceBetween)) {
        if (!compare || FLastWasSLMULT1) {
          Wd("\\slmult0");
          FLastWasSLMULT1 = false;
        }
        Wv("\\sl", between);
        if (compare) {
          ParCache(ZqAT_SpaceBetween) = between;
          ParCache(ZqAT_LineHeight) = 0;
        }
      }
    } else if (compare && (ParCache(ZqAT_LineHeight) != 0 || ParCache(ZqAT_SpaceBetween) != 0)) {
      Wv("\\sl", 0);
      ParCache(ZqAT_LineHeight) = 0;
      ParCache(ZqAT_SpaceBetween) = 0;
    }
  }
  // 8. Cells.
  if (cell) {
    FNeedSpace = true;
    FNeedPard = true;
  }
  // 9. Tabs.
  const int32_t tabs = style->TabstopCount();
  for (int32_t i = 0; i < tabs; ++i) {
    int32_t position = 0;
    TTabKind kind = tkLeft;
    TTabFill fill = tkNoFill;
    int32_t color = 0;
    style->TabstopGet(i, position, kind, fill, color);
    switch (kind) {
      case tkRight:
        W("\\tqr");
        break;
      case tkCenter:
        W("\\tqc");
        break;
      case tkDecimal:
        W("\\tqdec");
        break;
      case tkBarTab:
        W("\\tb");
        break;
      default:
        break;
    }
    static constexpr const char* kFills[] = {"",       "\\tldot", "\\tlmdot", "\\tlhyph",
                                             "\\tlul", "\\tlth",  "\\tleq",   "\\tlarrow"};
    if (fill > tkNoFill && fill <= tkArrow) W(kFills[fill]);
    if (color != 0) Wv("\\tbxcolor", color);
    Wv("\\tx", position);
  }
  if (par != nullptr) {
    TParagraph* next = par->Next();
    if (next != nullptr && !par->TabstopEqual(next)) FNeedPard = true;
  }
  // 10. Alignment.
  const int32_t alignment =
      inherited ? InheritedDef(style, ZqAT_Alignment, 0) : style->AGetDef(ZqAT_Alignment, 0);
  if (!compare || alignment != ParCache(ZqAT_Alignment)) {
    Wd(alignment == 1 ? "\\qc" : alignment == 2 ? "\\qr" : alignment == 3 ? "\\qj" : "\\ql");
    if (compare) ParCache(ZqAT_Alignment) = alignment;
  }
  // 11. Vertical alignment.
  if (!cell) {
    const int32_t vert = inherited ? InheritedDef(style, ZqAT_VertAlignment, 0)
                                   : style->AGetDef(ZqAT_VertAlignment, 0);
    if (!compare || vert != ParCache(ZqAT_VertAlignment)) {
      Wd(vert == 1 ? "\\vertalc" : vert == 2 ? "\\vertalb" : vert == 3 ? "\\vertalj" : "\\vertalt");
      if (compare) ParCache(ZqAT_VertAlignment) = vert;
    }
  }
  // 12. Identifiers.
  if (own && style->AGet(ZqAT_ParID, value)) Wv("\\zqparid", value);
  if (own && style->AGet(ZqAT_ParFlags, value)) Wv("\\zqparflg", value & 0xFF);
  // Space before and after left out between paragraphs of one style.
  if (style->AGet(ZqAT_ParFlags, value) && (value & kZqParFlagContextualSpace) != 0) {
    Wd("\\contextualspace");
  }
  // 13. Keep rules.
  if (style->AGetDef(ZqAT_ParKeepN, 0) != 0 && !FOptIgnoreKeepN) {
    Wd("\\keepn");
    FNeedPard = true;
  }
  if (style->AGetDef(ZqAT_ParKeep, 0) != 0) Wd("\\keep");
  // 14. No wrap.
  if (style->AGetDef(ZqAT_NoWrap, 0) != 0) {
    Wv("\\nowwrap", 1);
    FNeedPard = true;
    CurrData.FLastWasNoWrap = true;
  } else if (CurrData.FLastWasNoWrap) {
    Wv("\\nowwrap", 0);
    CurrData.FLastWasNoWrap = false;
  }
  // 15. Names and cell texts.
  if (own && par != nullptr && !par->Name().empty()) {
    W("{\\*\\zqparname{");
    W(EscapeGroupText(par->Name()));
    W("}}");
  }
  UnicodeString text;
  if (own && style->AGetStringProp(ZqAT_PAR_NAME, text)) {
    W("{\\*\\zqcellname{");
    W(EscapeGroupText(text));
    W("}}");
  }
  text.clear();
  if (own && style->AGetStringProp(ZqAT_PAR_COMMAND, text)) {
    W("{\\*\\zqcellcom{");
    W(EscapeGroupText(text));
    W("}}");
  }
  if (own && style->AGet(ZqAT_PAR_FORMAT, value)) Wv("\\zqcellfrm", value);
  return !FError;
}

void TZqRTFWriter::WriteListText(TParagraph* par, TZqRTFNumberingStyle* numStyle) {
  W("{");
  if (!FOptNoNumberProps) {
    if ((FStoreOptions & soSaveOldPNNumbering) != 0) {
      Wd("\\pntext");
    } else if ((FStoreOptions & soDontSaveListStyle) == 0) {
      Wd("\\listtext");
    }
  }
  TZqTextStyle* store = numStyle->GetTextStyle();
  const UnicodeString font = numStyle->Font();
  if (!font.empty()) Wv("\\f", FindFontIndex(font, store->AGetDef(ZqAT_CharCharset, 1)));
  const TZqCharAttr& inEffect = FCurrCharAttr[FCurrCharId ^ 1];
  const int32_t size = store->AGetDef(ZqAT_CharFontSize, inEffect.Value(ZqAT_CharFontSize)) / 50;
  if (size > 0) Wv("\\fs", size);
  TZqTextStyle* numberStore = nullptr;
  const UnicodeString text = par->GetNumberText(numberStore, false);
  for (const char16_t c : text) WriteChar(c);
  W("\\tab}");
}

std::string TZqRTFWriter::GetPNText(TZqRTFNumberingStyle* style, int32_t start) {
  std::string out;
  const std::string n = std::to_string(start);
  switch (static_cast<int32_t>(style->Style())) {
    case 1:
      out = "\\pnlvlblt";
      break;
    case 4:
      out = "\\pnucrm\\pnstart" + n;
      break;
    case 5:
      out = "\\pnlcrm\\pnstart" + n;
      break;
    case 6:
      out = "\\pnucltr\\pnstart" + n;
      break;
    case 7:
      out = "\\pnlcltr\\pnstart" + n;
      break;
    default:
      out = "\\pndec\\pnstart" + n;
  }
  TZqTextStyle* store = style->GetTextStyle();
  const UnicodeString font = style->Font();
  if (!font.empty()) {
    out += "\\pnf" + std::to_string(FindFontIndex(font, store->AGetDef(ZqAT_CharCharset, 1)));
  }
  if (style->Size() != 0) out += "\\pnfs" + std::to_string(style->Size() * 2);
  if (style->UsePrev()) out += "\\pnprev";
  out += "\\pnhang\\pnindent" + std::to_string(style->Indent());
  const UnicodeString before = style->TextB();
  const UnicodeString after = style->TextA();
  out += before.empty() ? "{\\pntxtb}" : "{\\pntxtb{" + EscapeListText(before) + "}}";
  out += after.empty() ? "{\\pntxta}" : "{\\pntxta{" + EscapeListText(after) + "}}";
  return out;
}

// ================================================================ shading

void TZqRTFWriter::WriteShading(TZqTextStyle* style, bool compare, bool inherited, bool cell) {
  const std::string prefix = cell ? "\\clc" : "\\c";
  auto get = [&](int32_t code, int32_t& v) {
    return inherited ? InheritedGet(style, code, v) : style->AGet(code, v);
  };
  int32_t background = 0;
  int32_t pattern = 0;
  const bool ownBackground = get(ZqAT_BGColor, background) && background > 0;
  const bool ownPattern = get(ZqAT_FGColor, pattern);
  if (!ownPattern) pattern = background;
  int32_t state = -1;
  int32_t raw = 0;
  if (get(ZqAT_ShadingType, raw)) {
    state = raw;
  } else if (get(ZqAT_ShadingValue, raw) && (raw != 0 || pattern == IndexForWhite)) {
    state = inherited ? 1 : 0;
  }
  // A background without a pattern colour of its own is written as the
  // background alone: a pattern word would read back as a pattern colour
  // (and, without a shading value, as a full shading), which paints the
  // background lighter than it was.
  if (!ownPattern) pattern = 0;
  if (background < 0) background = 0;
  if (pattern < 0) pattern = 0;
  if (pattern != 0 && background == 0 && pattern != IndexForWhite) {
    background = IndexForWhite;
    if (compare) ParCache(ZqAT_FGColor) = 0;
  } else if (pattern == IndexForWhite && background != 0) {
    pattern = background;
  }
  bool defaultValue = false;
  if (pattern != 0 && (!compare || pattern != ParCache(ZqAT_FGColor))) {
    Wv(prefix + "fpat", ColorIndex(pattern));
    if (compare) {
      ParCache(ZqAT_FGColor) = pattern;
      FNeedPard = true;
    }
    // A background of its own stays: the pattern colour is laid over it.
    if (state != 0 && !ownBackground) background = pattern;
    defaultValue = true;
  }
  if (background != 0 && (!compare || background != ParCache(ZqAT_BGColor))) {
    Wv(prefix + "bpat", ColorIndex(background));
    if (compare) {
      ParCache(ZqAT_BGColor) = background;
      FNeedPard = true;
    }
  }
  int32_t shadingValue = 0;
  const bool ownValue = get(ZqAT_ShadingValue, shadingValue);
  const bool hasValue = ownValue || defaultValue;
  if (!get(ZqAT_ShadingValue, shadingValue) && defaultValue) shadingValue = 100;
  const int32_t shading = hasValue ? shadingValue * 100 : 0;
  if (state == -1 && hasValue) {
    if (pattern != 0 && pattern != IndexForWhite) {
      state = 1;
    } else if (background != 0 && background != IndexForWhite) {
      state = 0;
    }
  }
  bool wrote = false;
  // A pattern word says how the pattern colour is laid, not how much of it:
  // a shading value of its own is written beside it.
  bool patternWord = false;
  // The cache holds the state plus one, so that 0 means none written.
  if (state >= 0 && (!compare || state + 1 != ParCache(ZqAT_ShadingType))) {
    if (state == 2 && hasValue) state = 0;
    static constexpr const char* kParWords[] = {
        "\\bgbnil",    "\\bgbdiag",    "\\bgcross",   "\\bgdcross", "\\bgdkbdiag",
        "\\bgdkcross", "\\bgdkdcross", "\\bgdkfdiag", "\\bgdkhor",  "\\bgdkvert",
        "\\bgfdiag",   "\\bghoriz",    "\\bgvert"};
    static constexpr const char* kCellWords[] = {
        "\\clshdnil",    "\\clbgbdiag",    "\\clbgcross",   "\\clbgdcross", "\\clbgdkbdiag",
        "\\clbgdkcross", "\\clbgdkdcross", "\\clbgdkfdiag", "\\clbgdkhor",  "\\clbgdkvert",
        "\\clbgfdiag",   "\\clbghoriz",    "\\clbgvert"};
    if (!cell) {
      if (state <= 1) {
        Wv("\\shading", shading);
        wrote = true;
      } else if (state <= 14) {
        Wd(kParWords[state - 2]);
        wrote = true;
        patternWord = state > 2;
      }
    } else {
      if (state == 0) {
        if (shading != 10000) {
          Wv("\\clshdng", shading);
          wrote = true;
        }
      } else if (state == 1) {
        if (shading != 0) {
          Wv("\\clshdng", shading);
          wrote = true;
        }
      } else if (state <= 14) {
        Wd(kCellWords[state - 2]);
        wrote = true;
        patternWord = state > 2;
      }
    }
    if (compare) {
      ParCache(ZqAT_ShadingType) = state + 1;
      if (wrote && !patternWord) ParCache(ZqAT_ShadingValue) = shading;
    }
  }
  if ((!wrote || (patternWord && ownValue)) && hasValue &&
      (!compare || shading != ParCache(ZqAT_ShadingValue))) {
    Wv(cell ? "\\clshdng" : "\\shading", shading);
    wrote = true;
    if (compare) ParCache(ZqAT_ShadingValue) = shading;
  }
  // A reader carries a paragraph's shading on to the following paragraphs
  // until "\\pard": without it an unshaded paragraph after a shaded one
  // would read back shaded.
  if (wrote && compare && !cell) FNeedPard = true;
}

// ================================================================ borders

void TZqRTFWriter::WriteBorder(TZqTextStyle* style, std::string_view sideWord, bool changed,
                               bool cacheIt, int32_t paddingCode, int32_t colorCode,
                               int32_t widthCode, int32_t typeCode, int32_t sideFlag,
                               int32_t borderFlags) {
  if ((borderFlags & sideFlag) == 0) return;
  int32_t type = 0;
  int32_t width = 0;
  int32_t color = 0;
  if (!style->AGet(typeCode, type)) type = style->AGetDef(ZqAT_BorderType, 0);
  if (!style->AGet(widthCode, width)) width = style->AGetDef(ZqAT_BorderWidth, 0);
  if (!style->AGet(colorCode, color)) color = style->AGetDef(ZqAT_BorderColor, 0);
  if (cacheIt && !changed && ParCache(typeCode) == type && ParCache(widthCode) == width &&
      ParCache(colorCode) == color) {
    return;
  }
  static constexpr const char* kTypes[] = {
      "\\brdrs",          "\\brdrnil",      "\\brdrth",       "\\brdrsh",     "\\brdrdb",
      "\\brdrdot",        "\\brdrdash",     "\\brdrhair",     "\\brdrinset",  "\\brdrdashsm",
      "\\brdrdashd",      "\\brdrdashdd",   "\\brdroutset",   "\\brdrtriple", "\\brdrtnthsg",
      "\\brdrthtnsg",     "\\brdrtnthtnsg", "\\brdrtnthmg",   "\\brdrthtnmg", "\\brdrtnthtnmg",
      "\\brdrtnthlg",     "\\brdrthtnlg",   "\\brdrtnthtnlg", "\\brdrwavy",   "\\brdrwavydb",
      "\\brdrdashdotstr", "\\brdremboss",   "\\brdrengrave",  "\\brdrframe"};
  W(sideWord);
  Wd(type >= 0 && type <= 28 ? kTypes[type] : "\\brdrs");
  const bool defaults = (FStoreOptions & soWriteDefaultBorderProps) != 0;
  if (width != 0 || defaults) Wv("\\brdrw", width);
  if (color != 0 || defaults) Wv("\\brdrcf", ColorIndex(color));
  if (paddingCode > 0) {
    int32_t padding = 0;
    if (!style->AGet(paddingCode, padding)) padding = style->AGetDef(ZqAT_PaddingAll, 0);
    if (padding > 0) Wv("\\brsp", padding);
  }
  if (cacheIt) {
    ParCache(typeCode) = type;
    ParCache(widthCode) = width;
    ParCache(colorCode) = color;
  }
}

// ============================================================ paragraph end

int32_t TZqRTFWriter::DropCapLetters(TParagraph* par) {
  // Readers take a drop cap in the text itself only: in a table the
  // letters stay the start of their paragraph.
  return FATableLevel > 0 ? 0 : ZqDropCapLettersToWrite(par);
}

bool TZqRTFWriter::WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType,
                                     bool NeedNL) {
  if (!NeedNL) return true;
  // The letters of a drop cap end a paragraph of their own.
  if (FDropCapPart == 1) return W("\\par\r\n");
  TParagraph* parent = par->ParentPar();
  const bool isCell = par->prop.Contains(paprIsTable);
  if (isCell && par->CharCount == 0 && par->ChildPar() != nullptr &&
      par->ChildPar()->ParagraphType() == zqIsTable) {
    return W("\r\n");
  }
  const bool lastInCell = par->NextPar() == nullptr && par->ChildPar() == nullptr &&
                          parent != nullptr && parent->prop.Contains(paprIsTable);
  const bool lastOfFootnote =
      FRTFData != nullptr && FRTFData->Kind() == zqIsFootnote && par->Next() == nullptr;
  // A reader ends the cell's text at \cell and takes a \par right before
  // it as the end of the paragraph before: the last paragraph of a cell
  // needs no \par, unless it is an empty one after others, which only a
  // \par of its own keeps.
  if (lastInCell && par->CharCount == 0) return W("\\par\r\n");
  // So does the last paragraph of a footnote: a reader drops an empty
  // paragraph after the footnote's last \par (after a table it makes one).
  if (lastOfFootnote && par->CharCount == 0 && par->PrevPar() != nullptr &&
      par->PrevPar()->ParagraphType() != zqIsTable) {
    return W("\\par\r\n");
  }
  // A band's mark is taken by a paragraph end: without one the footnote's
  // end would end the mark too.
  if (lastOfFootnote && RTFIsReportType(ParagraphType) && !FOptNoQuorvexProps) {
    return W("\\par\r\n");
  }
  if (lastInCell || lastOfFootnote) return W("\r\n");
  // Fields still open close before the block's last paragraph end: a
  // \par inside their result would read as one more paragraph.
  if (par->Next() == nullptr) CloseOpenFields();
  // Nor does one end inside a table that follows (a reader would not end
  // it there, and its braces would end the row's group): the fields the
  // table would close close here. One that spans the whole table stays.
  if (TParagraph* next = par->NextPar(); next != nullptr && next->ParagraphType() == zqIsTable &&
                                         (FFieldOpen > 0 || FHyperOpen > 0)) {
    int32_t fields = 0, links = 0;
    CountClosedIn(next, fields, links);
    const int32_t fieldFloor = FCellFieldMarks.empty() ? 0 : FCellFieldMarks.back().first;
    const int32_t linkFloor = FCellFieldMarks.empty() ? 0 : FCellFieldMarks.back().second;
    CloseOpenFields(std::max(FFieldOpen - fields, fieldFloor),
                    std::max(FHyperOpen - links, linkFloor));
  }
  W("\\par");
  return W("\r\n");
}

void TZqRTFWriter::CountClosedIn(TParagraph* table, int32_t& fields, int32_t& links) {
  fields = links = 0;
  int32_t fieldsOpened = 0, linksOpened = 0;
  auto inside = [table](const TParagraph* p) {
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) {
      if (q == table) return true;
    }
    return false;
  };
  for (TParagraph* p = table->ChildPar(); p != nullptr && inside(p); p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (!p->IsCharObject(i)) continue;
      const TZqTextObj* obj = p->GetObjectRef(i);
      if (obj == nullptr) continue;
      const bool field = obj->ObjType() == zqobjMergeField;
      if (!field && obj->ObjType() != zqobjHyperlink) continue;
      int32_t& opened = field ? fieldsOpened : linksOpened;
      if (obj->Mode().Contains(zqobjIsOpening)) {
        ++opened;
      } else if (obj->Mode().Contains(zqobjIsClosing)) {
        if (opened > 0) {
          --opened;
        } else {
          ++(field ? fields : links);
        }
      }
    }
  }
}

void TZqRTFWriter::CloseOpenFields(int32_t fieldsLeft, int32_t linksLeft) {
  // Fields and links still open at the end of a block (or of the cell they
  // began in) close with it, so that the enclosing group stays balanced.
  while (FFieldOpen > fieldsLeft) {
    W("}}}");
    --FFieldOpen;
  }
  while (FHyperOpen > linksLeft) {
    W("}}}");
    --FHyperOpen;
  }
}

bool TZqRTFWriter::WriteLevelEnd(TParagraph* par) {
  if (par->ParagraphType() != zqIsReportGroup || FOptNoQuorvexProps) return true;
  if (par->NextPar() == nullptr && par->ParentPar() == nullptr) return true;
  // A reader nests groups in the main text only: in a header, footer or
  // footnote a group's paragraphs stay as they are, and an end written
  // there would read back as one paragraph more.
  if (!FWrittenElements.empty() && FRTFData != FWrittenElements.front()) return true;
  WriteBandTexts(par, true);
  Wd("\\zqmergeend");
  WritePard();
  W("\\par\r\n");
  return !FError;
}
