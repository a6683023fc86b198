// The paragraph life cycle of the RTF reader (text makes a paragraph
// ready, \par and \page end it, \pard resets it) and the page format and
// section words.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// Margins and sizes a section can hold.
int32_t ClampLength(int32_t v) { return std::clamp(v, 0, TZqRTFSectionProps::kMaxPageSize); }

// Destinations whose characters are collected as a text of the reader: a
// paragraph end there is a line break of that text.
bool CollectsText(TZqRDS d) {
  return d == rdsFootnote || d == rdsMergePar || d == rdsMergeVar || d == rdsInfoItem ||
         d == rdsAnyString;
}

// A new paragraph looks this far ahead for its end; longer paragraphs
// grow as they fill, and the end of the paragraph trims what they hold.
constexpr int32_t kMaxReservedChars = 4096;

// The line breaks and group braces in [p, end): bytes that are no text.
// Sixteen bytes are compared at once (the compiler's vector types), the
// hits summed per lane.
int32_t NonTextBytes(const uint8_t* p, const uint8_t* end) {
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  int32_t count = 0;
  while (end - p >= 16) {
    Bytes16 lanes = {};
    // At most 255 rounds, so that no lane overflows.
    for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
      Bytes16 v;
      std::memcpy(&v, p, 16);
      lanes -= reinterpret_cast<Bytes16>((v == '\r') | (v == '\n') | (v == '{') | (v == '}'));
    }
    for (int i = 0; i < 16; ++i) count += lanes[i];
  }
  for (; p < end; ++p) {
    const uint8_t c = *p;
    count += static_cast<int32_t>((c == '\r') | (c == '\n') | (c == '{') | (c == '}'));
  }
  return count;
}

}  // namespace

// ==================================================================== state

int32_t TZqRTFReader::ParagraphLengthAhead() const { return TextLengthAhead(kMaxReservedChars); }

int32_t TZqRTFReader::TextLengthAhead(size_t window) const {
  // The characters up to the paragraph's end that the input already
  // holds, so that the arrays of a paragraph are made once at their final
  // size: the bytes up to the end less control words, line breaks and
  // braces, plus one for each control word or symbol that stands for a
  // character (text of destinations that hold none counts too). Too few
  // would grow the arrays and copy them once more at the end.
  const uint8_t* p = nullptr;
  size_t count = 0;
  if (FMemoryStreamP != nullptr) {
    p = FMemoryStreamP + FMemoryStreamPos;
    count = static_cast<size_t>(FMemoryStreamLen - FMemoryStreamPos);
  } else if (ReadBufferPos < ReadBufferLen) {
    p = ReadBuffer.get() + ReadBufferPos;
    count = static_cast<size_t>(ReadBufferLen - ReadBufferPos);
  }
  count = std::min(count, window);
  if (count == 0) return 0;
  const uint8_t* const end = p + count;
  auto isLetter = [](uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Bytes of control words and symbols (a line break or brace after a
  // backslash is left to NonTextBytes), and the characters they stand for.
  int32_t controlBytes = 0;
  int32_t wordChars = 0;
  // (Hex digits that are line breaks would count twice: never below 0.)
  auto chars = [&](const uint8_t* at) {
    return std::max(0,
                    static_cast<int32_t>(at - p) - NonTextBytes(p, at) - controlBytes + wordChars);
  };
  const uint8_t* q = p;
  while (q < end) {
    const auto* slash =
        static_cast<const uint8_t*>(std::memchr(q, '\\', static_cast<size_t>(end - q)));
    if (slash == nullptr) break;
    q = slash + 1;
    if (q == end) break;
    if (!isLetter(*q)) {
      // A control symbol: \'hh and the escaped and special characters
      // stand for one character, \* and the others for none.
      const uint8_t symbol = *q++;
      if (symbol == '\'') {
        const size_t hex = std::min<size_t>(2, static_cast<size_t>(end - q));
        q += hex;
        controlBytes += 2 + static_cast<int32_t>(hex);
        ++wordChars;
      } else if (symbol == '{' || symbol == '}') {
        // The brace itself is left to NonTextBytes.
        controlBytes += 1;
        ++wordChars;
      } else if (symbol == '\r' || symbol == '\n') {
        controlBytes += 1;
      } else {
        controlBytes += 2;
        if (symbol == '\\' || symbol == '~' || symbol == '-' || symbol == '_' || symbol == '\t') {
          ++wordChars;
        }
      }
      continue;
    }
    const uint8_t* word = q;
    while (q < end && isLetter(*q)) ++q;
    if (q == end) break;
    const std::string_view name(reinterpret_cast<const char*>(word), static_cast<size_t>(q - word));
    // The words that end a paragraph (a paragraph ended otherwise, by a
    // page break, may hold more and grows), and the words that stand for a
    // character; looked up by their first letter.
    bool ends = false;
    bool isChar = false;
    auto is = [&name](std::initializer_list<std::string_view> words) {
      for (const std::string_view w : words) {
        if (name == w) return true;
      }
      return false;
    };
    switch (name[0]) {
      case 'p':
        ends = name == "par";
        break;
      case 'c':
        ends = name == "cell";
        isChar = name == "chftn";
        break;
      case 'n':
        ends = is({"nestcell", "nestrow"});
        break;
      case 'r':
        ends = name == "row";
        isChar = is({"rquote", "rdblquote", "rtlmark"});
        break;
      case 's':
        ends = name == "sect";
        break;
      case 't':
        isChar = name == "tab";
        break;
      case 'l':
        isChar = is({"line", "lquote", "ldblquote", "ltrmark"});
        break;
      case 'b':
        isChar = name == "bullet";
        break;
      case 'e':
        isChar = is({"emdash", "endash", "emspace", "enspace"});
        break;
      case 'q':
        isChar = name == "qmspace";
        break;
      case 'z':
        isChar = is({"zwj", "zwnj", "zwbo", "zwnbo"});
        break;
      default:
        break;
    }
    if (ends) return chars(slash);
    if (isChar) ++wordChars;
    if (q < end && *q == '-') ++q;
    while (q < end && *q >= '0' && *q <= '9') ++q;
    if (q < end && *q == ' ') ++q;
    controlBytes += static_cast<int32_t>(q - slash);
  }
  // No end in sight: the paragraph grows as it fills.
  return 0;
}

void TZqRTFReader::TakeGroupState(TParagraph* par, bool forNewParagraph) {
  int32_t columns = 0, columnX = 0, colRes3 = 0, colFlags = 0;
  const bool hadColumns = par->AGet(ZqAT_COLUMNS, columns);
  bool hadFlags = false;
  if (hadColumns) {
    par->AGet(ZqAT_COLUMN_X, columnX);
    par->AGet(ZqAT_COLRES3, colRes3);
    hadFlags = par->AGet(ZqAT_COLFLAGS, colFlags);
  }
  par->ACopy(FStack, 17, 255);
  if (forNewParagraph) {
    par->ADelAllIn({ZqAT_ParFlags, ZqAT_ParID, ZqAT_PAR_NAME, ZqAT_PAR_COMMAND});
  }
  if (hadColumns) {
    par->ASet(ZqAT_COLUMNS, columns);
    par->ASet(ZqAT_COLUMN_X, columnX);
    par->ASet(ZqAT_COLRES3, colRes3);
    if (hadFlags) par->ASet(ZqAT_COLFLAGS, colFlags);
  }
  par->TabstopAssign(FStack);
  if (par->BaseStyleNr() != FStack->ParNrStyle) par->ASetBaseStyle(FStack->ParNrStyle);
  if (FStack->IsRTLPar) {
    par->prop.Include(paprRightToLeft);
  } else {
    par->prop.Exclude(paprRightToLeft);
  }
}

void TZqRTFReader::LeaveTableOrRow() {
  // A table or row holds no text of its own: what would go into one (an
  // object right after a table's last row, text of a group that builds no
  // cells) goes to a paragraph after the table.
  if (FWorkRTFData == nullptr || !IsTableOrRow(FCurrentParagraph)) return;
  TParagraph* table = FCurrentParagraph;
  if (table->ParagraphType() == zqIsTableRow && table->ParentPar() != nullptr) {
    table = table->ParentPar();
  }
  SetCurrent(table);
  if (TParagraph* par = AppendParagraph(ParagraphLengthAhead())) TakeGroupState(par, true);
}

void TZqRTFReader::FlushHeldText() {
  if (FWBuffer.empty() || FCurrentParagraph == nullptr || IsTableOrRow(FCurrentParagraph)) return;
  FlushRun();
  FlushBufferedChars();
}

void TZqRTFReader::PrepareParagraph() {
  if (FWorkRTFData == nullptr || FReadingStyle != nullptr) return;
  if (FNeedStackAssign) {
    FNeedStackAssign = false;
    if (FCurrentParagraph != nullptr && !IsTableOrRow(FCurrentParagraph) &&
        !FCurrentParagraph->prop.Contains(paprNewColumn)) {
      TakeGroupState(FCurrentParagraph, false);
    }
  }
  PrepareTableParagraph();
  if (FCurrentParagraph == nullptr) {
    TParagraph* par = AppendParagraph(ParagraphLengthAhead());
    if (par == nullptr) return;
    TakeGroupState(par, false);
  }
  TParagraph* par = FCurrentParagraph;
  // A section does not start inside a table cell (its group would split
  // the row when written): it waits for the next row or the text after
  // the table.
  if (FNewSectionPending && par->ParentPar() == nullptr) {
    FNewSectionPending = false;
    AssignSectionToParagraph(par);
    ApplySectionBreak(par);
  }
  if (FNeedPagenrRestart) {
    FNeedPagenrRestart = false;
    par->prop.Include(paprPagenrRestart);
  }
  // A pending page break belongs to a paragraph that has no text yet.
  if (FNeedNewPageNextTime && par->CharCount == 0) {
    FNeedNewPageNextTime = false;
    par->prop.Include(paprNewPage);
  }
  if (FNeedOutlineLevel >= 0) {
    par->ASet(ZqAT_ParIsOutline, FNeedOutlineLevel);
    FNeedOutlineLevel = -1;
  }
  if (FNeedNumberStart != 0) {
    par->ASet(ZqAT_NumberStart, FNeedNumberStart);
    // The group carries it too, so that the paragraph keeps it when it
    // takes the group's state again; the next paragraph drops it.
    FStack->ASet(ZqAT_NumberStart, FNeedNumberStart);
    FNeedNumberStart = 0;
  }
  if (!FDelayedTxtObj.empty()) FlushDelayedObjects();
}

void TZqRTFReader::NewParagraph() {
  FStack->ADel(ZqAT_NumberStart);
  FPNStartOnPar = false;
  if (FReadingStyle != nullptr || NewTableParagraph()) return;
  TParagraph* par = AppendParagraph(ParagraphLengthAhead());
  if (par == nullptr) return;
  TakeGroupState(par, true);
  FNeedStackAssign = false;
  if (FNeedNewPageNextTime) {
    FNeedNewPageNextTime = false;
    par->prop.Include(paprNewPage);
  }
}

void TZqRTFReader::ResetParagraph(bool row) {
  if (FStack->FDestination == rdsFontTbl || FStack->FDestination == rdsColorTable) {
    FStack->FDestination = rdsNorm;
  }
  FStack->InTable = false;
  if (FReadingStyle != nullptr) return;
  FDropCapLines = FDropCapKind = 0;
  FParListOverride = 0;
  int32_t alignment = 0;
  const bool keepAlignment = row && FStack->AGet(ZqAT_Alignment, alignment);
  auto reset = [](TZqTextStyle* s) {
    s->ADelAllFromTo(17, 255);
    s->TabstopClear();
    if (s->BaseStyleNr() != 0) s->ASetBaseStyle(0);
  };
  // The direction is a paragraph property too: left to right again.
  if (TParagraph* par = ParagraphTakingProps()) {
    reset(par);
    par->prop.Exclude(paprRightToLeft);
  }
  reset(FStack);
  FStack->IsRTLPar = false;
  if (keepAlignment) FStack->ASet(ZqAT_Alignment, alignment);
  FStack->ParNrStyle = 0;
  if (!row) {
    TablePard();
    // A header or footer group is a text of its own: the body's row
    // around it does not make its paragraphs cells.
    FStack->InTable =
        !FStack->FStartedBlock && FStack->FPrevious != nullptr && FStack->FPrevious->InTable;
    lastSpaceSLValid = false;
    lastSpaceSLMULT = -1;
  }
}

// ===================================================================== flow

bool TZqRTFReader::EndsParagraphs(TZqRDS d) {
  return d == rdsNorm || d == rdsField || d == rdsFormattedText;
}

void TZqRTFReader::EndParagraph(bool pageBreak) {
  if (FIgnoreNext_Par) {
    // \zqignpar: the next paragraph end does not count; a page break
    // waits for the next paragraph made.
    if (pageBreak) {
      FNeedNewPageNextTime = true;
    } else {
      FIgnoreNext_Par = false;
    }
    return;
  }
  const TZqRDS d = FStack->FDestination;
  if (d == rdsSkip || d == rdsNestRowProps || d == rdsShprslt) return;
  if (CollectsText(d)) {
    if (!FCurrentString.empty()) FCurrentString.push_back(10);
    return;
  }
  // Inside header tables, field instructions, pictures and shapes a
  // paragraph end ends no paragraph of the text.
  if (!EndsParagraphs(d)) return;
  if (!pageBreak && FOptParAsNewLine) {
    PrepareParagraph();
    AppendWideChar(10);
    return;
  }
  if (pageBreak && TablePageBreakAtEmptyParagraph()) return;
  if (pageBreak && (FCurrentParagraph == nullptr || FCurrentParagraph->CharCount == 0)) {
    // At an empty paragraph the page break goes to the paragraph that
    // receives the next text.
    FNeedNewPageNextTime = true;
    return;
  }
  if (FCurrentParagraph != nullptr) {
    FCurrentParagraph->SetLoadedCharAttr(FAttrInterface->GetCharAttr());
  }
  PrepareParagraph();
  // List text read before the paragraph end is that paragraph's.
  FlushHeldText();
  TParagraph* par = FCurrentParagraph;
  if (par == nullptr) return;
  if (FParPicPending) LoadParagraphPicture(par);
  int32_t bandType = 0;
  if (FMergeBand == 3 || FMergeBand == 4) {
    const size_t semicolon = FMergeParText.find(u';');
    if (semicolon != UnicodeString::npos) {
      bandType = StrToIntDef(Trim(FMergeParText.substr(0, semicolon)), -1);
    }
    // Bands are paragraphs of the text itself, never of a table cell
    // (groups nest the text's paragraphs, and a band added in a table
    // splits it): a band's mark read in a cell (a damaged file, or a row
    // definition that made the paragraph a cell) leaves a plain paragraph.
    if (par->ParentPar() != nullptr) {
      FMergeBand = 0;
      FMergeParText.clear();
      FMergeVarText.clear();
    }
  }
  if (FMergeBand == 3 || FMergeBand == 4) {
    par->prop.Include(FMergeBand == 3 ? paprIsMergeCommandStart : paprIsMergeCommandEnd);
    par->ASetStringProp(ZqAT_BANDPAR_STR, FMergeParText);
    // The band's variables travel beside its text; a band without them
    // takes none from the paragraph before it.
    if (FMergeVarText.empty()) {
      par->ADel(ZqAT_BANDPAR_2);
    } else {
      par->ASetStringProp(ZqAT_BANDPAR_2, FMergeVarText);
    }
    switch (bandType) {
      case 0:
        par->SetParagraphType(zqIsReportGroup);
        FHasReportGroups = true;
        break;
      case 1:
      case 2:
        par->SetParagraphType(zqIsReportDataBand);
        break;
      case 3:
        par->SetParagraphType(zqIsReportHeaderBand);
        break;
      case 4:
        par->SetParagraphType(zqIsReportFooterBand);
        break;
      default:
        break;
    }
    par->_DefaultHeight = 10;
    FMergeBand = 0;
    FMergeParText.clear();
    FMergeVarText.clear();
  }
  if (JoinDropCapLetters(par, pageBreak)) return;
  StartRestartedLevel(par);
  if (FinishTableParagraph(par, pageBreak)) return;
  FStack->AMerge(par, true, 17, 255);
  SettleDropCap(par);
  NewParagraph();
  if (FCurrentParagraph == nullptr) return;
  if (pageBreak) {
    FCurrentParagraph->prop.Include(paprNewPage);
    FLastWasSTDPar = true;
  }
  if (FNeedNewColumn) {
    FNeedNewColumn = false;
    FCurrentParagraph->prop.Include(paprNewColumn);
  }
}

// ================================================================ drop caps

bool TZqRTFReader::JoinDropCapLetters(TParagraph* par, bool pageBreak) {
  TZqDropCap dropCap;
  dropCap.Kind = static_cast<TZqDropCapKind>(FDropCapKind);
  dropCap.Lines = FDropCapLines > 0 ? FDropCapLines : 3;
  dropCap.Letters = par->CharCount;
  FDropCapLines = FDropCapKind = 0;
  // Only a paragraph of the text itself that holds nothing but a few
  // letters is a drop cap; what else carries the words stays as it is.
  if (dropCap.Kind == zqdcNone || pageBreak || par == FDropCapPar ||
      FStack->FDestination != rdsNorm || par->ParentPar() != nullptr ||
      par->ParagraphType() != zqIsSTDPar || par->prop.Contains(paprIsTable) ||
      par->HasChildren() || FStack->InTable || par->CharCount < 1 ||
      par->CharCount > kZqDropCapMaxLetters) {
    return false;
  }
  FDropCapPar = par;
  FDropCapValue = ZqDropCapValue(dropCap);
  // The frame's properties are no paragraph's: the next paragraph's own
  // come in their place with its text.
  FNeedStackAssign = true;
  return true;
}

void TZqRTFReader::SettleDropCap(TParagraph* par) {
  if (par != FDropCapPar || par == nullptr) return;
  FDropCapPar = nullptr;
  const TZqDropCap dropCap = ZqDropCapOf(FDropCapValue);
  FDropCapValue = 0;
  // Letters with nothing after them are a paragraph of their own.
  if (dropCap.Kind != zqdcNone && par->CharCount > dropCap.Letters) ZqSetDropCap(par, dropCap);
}

// ================================================================ sections

void TZqRTFReader::AssignSectionToParagraph(TParagraph* par) {
  par->SectionID = FSectionID;
  par->prop.Include(paprNewSection);
}

void TZqRTFReader::ApplySectionBreak(TParagraph* par) {
  if (FSectionBreakMode < 3) par->prop.Include(paprNewPage);
}

bool TZqRTFReader::PageInfoApplies() const {
  return !FOptNoPageInfo && !FLoadBodyOnly && FCurrentSectionProps != nullptr;
}

void TZqRTFReader::ApplyLayout(TZqRTFSectionProps* section, const TZqLayout& layout) {
  if ((FLoadOptions & loIgnorePageSize) == 0) {
    section->SetLogPageWidth(layout.paperw);
    section->SetLogPageHeight(layout.paperh);
  }
  if ((FLoadOptions & loIgnorePageMargins) == 0) {
    section->SetLeftMargin(layout.margl);
    section->SetRightMargin(layout.margr);
    section->SetTopMargin(layout.margt);
    section->SetBottomMargin(layout.margb);
    section->SetMarginHeader(layout.marg_header);
    section->SetMarginFooter(layout.marg_footer);
  }
  section->SetDefaultTabstop(layout.deftabstop);
}

void TZqRTFReader::ReadPageProperty(int32_t ActionID, int32_t Value, bool SectionDefault) {
  TZqRTFSectionProps* section = PageInfoApplies() ? FCurrentSectionProps : nullptr;
  // Load options keep the document's page size or margins.
  const bool sizeWord = ActionID == 298 || ActionID == 299 || ActionID == 305;
  const bool marginWord =
      (ActionID >= 300 && ActionID <= 303) || ActionID == 308 || ActionID == 309 || ActionID == 312;
  if ((sizeWord && (FLoadOptions & loIgnorePageSize) != 0) ||
      (marginWord && (FLoadOptions & loIgnorePageMargins) != 0)) {
    section = nullptr;
  }
  const int32_t length = ClampLength(Value);
  switch (ActionID) {
    case 298:
    case 299: {
      if (FSpecialText || Value <= 0) return;
      const bool width = ActionID == 298;
      (width ? Layout.paperw : Layout.paperh) = length;
      if (!SectionDefault) (width ? DefLayout.paperw : DefLayout.paperh) = length;
      if (section == nullptr) return;
      if (width) {
        section->SetLogPageWidth(length);
      } else {
        section->SetLogPageHeight(length);
      }
      // Landscape sizes are turned upright when the parse ends: turning
      // them here, between the width and the height word, would mix the
      // new width with the old height.
      return;
    }
    case 300:
    case 301:
    case 302:
    case 303: {
      if (FSpecialText) return;
      int32_t TZqLayout::*field = ActionID == 300   ? &TZqLayout::margl
                                  : ActionID == 301 ? &TZqLayout::margr
                                  : ActionID == 302 ? &TZqLayout::margt
                                                    : &TZqLayout::margb;
      Layout.*field = length;
      if (!SectionDefault) DefLayout.*field = length;
      if (section == nullptr) return;
      if (ActionID == 300) section->SetLeftMargin(length);
      if (ActionID == 301) section->SetRightMargin(length);
      if (ActionID == 302) section->SetTopMargin(length);
      if (ActionID == 303) section->SetBottomMargin(length);
      return;
    }
    case 304:
      if (FSpecialText) return;
      Layout.hasFacingP = DefLayout.hasFacingP = true;
      if (section != nullptr) section->_Layout.hasFacingP = true;
      return;
    case 305:
      if (FSpecialText) return;
      if (!SectionDefault) DefLayout.landscape = true;
      Layout.landscape = true;
      FLandscapeSectionRead = true;
      if (section == nullptr) return;
      if (section->LogPageHeight() < section->LogPageWidth()) {
        const int32_t w = section->LogPageWidth();
        section->SetLogPageWidth(section->LogPageHeight());
        section->SetLogPageHeight(w);
      }
      section->SetLandscape(true);
      return;
    case 306:
      if (Value <= 0 || (FLoadOptions & loIgnoreDefaultTabstop) != 0) return;
      Layout.deftabstop = length;
      if (section != nullptr) section->SetDefaultTabstop(length);
      return;
    case 308:
      Layout.marg_header = length;
      if (section != nullptr) section->SetMarginHeader(length);
      return;
    case 309:
      Layout.marg_footer = length;
      if (section != nullptr) section->SetMarginFooter(length);
      return;
    case 311:
      Layout.hasTitlePg = true;
      if (section != nullptr) section->_Layout.hasTitlePg = true;
      return;
    case 312:
      if (FSpecialText) return;
      Layout.marginmirror = true;
      if (!SectionDefault) DefLayout.marginmirror = true;
      if (section != nullptr) section->Setmarginmirror(true);
      return;
    case 313: {
      if (section == nullptr || Value < 1 || Value > 6 || (FLoadOptions & loIgnorePageFrame) != 0)
        return;
      TZqPageFrameProps frame = section->PageFrame();
      frame.Include(zqpag_Enabled);
      frame.Include(static_cast<TZqPageFrameProp>(Value));
      section->SetPageFrame(frame);
      return;
    }
    case 297:
      if (Value != 6) return;
      if (FCurrentParagraph != nullptr && FCurrentParagraph->prop.Contains(paprNewSection) &&
          FCurrentSectionProps != nullptr) {
        TZqRTFSectionPropsSelect select = FCurrentSectionProps->select();
        select.Include(zqsec_ResetPageNumber);
        FCurrentSectionProps->Setselect(select);
      } else {
        FNeedPagenrRestart = true;
      }
      return;
    case 323:
    case 324: {
      if (FCurrentSectionProps == nullptr || FCurrentSectionProps->IsDefaultLayout()) return;
      TZqRTFSectionPropsSelect select = FCurrentSectionProps->select();
      select.Include(ActionID == 323 ? zqsec_SelectHeaderFooter : zqsec_ResetOutlineNums);
      FCurrentSectionProps->Setselect(select);
      return;
    }
    case 319:
      if (FSpecialText || FOptIngoreSections) return;
      if (Value == 1) {
        Layout.landscape = DefLayout.landscape;
        Layout.marginmirror = DefLayout.marginmirror;
        FLandscapeSectionRead = DefLayout.landscape;
        return;
      }
      NewSection();
      return;
    case 320:
      if (FOptIngoreSections) return;
      FStack->FHasDefaultSectionBreak = false;
      FSectionBreakMode = Value;
      if (FNewSectionPending && Value < 3 && FCurrentParagraph != nullptr &&
          FCurrentParagraph->CharCount > 0 && !CellParagraphEnded()) {
        FStack->AMerge(FCurrentParagraph, true, 17, 255);
        NewParagraph();
        PrepareParagraph();
      }
      return;
    case 310:
      if ((FLoadOptions & loPrintHeaderFooterParameter) != 0 && !FLoadBodyOnly &&
          Value >= zqrNever && Value <= zqrUseOnlyALLPAGEStext &&
          FRTFDataCollection->PrintParameter() != nullptr) {
        FRTFDataCollection->PrintParameter()->SetPrintHeaderFooter(
            static_cast<TZqPrintHeaderFooter>(Value));
      }
      return;
    default:
      // \pgnstart, \pgnx, \pgny, \zqspecialhf and \brdrart have no place
      // in the document here.
      return;
  }
}

void TZqRTFReader::NewSection() {
  // \sect ends the paragraph it follows: that paragraph stays in the
  // section it was written in. A cell's paragraph that \par ended is
  // ended already.
  if (FCurrentParagraph != nullptr && FCurrentParagraph->CharCount > 0 &&
      FStack->FDestination == rdsNorm && !CellParagraphEnded()) {
    EndParagraph(false);
  }
  TZqRTFSectionProps* section = FRTFDataCollection->AddSectionProps();
  TZqRTFSectionPropsSelect select;
  select.Include(zqsec_PageSize);
  select.Include(zqsec_Margins);
  select.Include(zqsec_TabDefault);
  select.Include(zqsec_PageMirror);
  section->Setselect(select);
  section->BeginUpdate();
  ApplyLayout(section, DefLayout);
  section->SetLandscape(DefLayout.landscape);
  section->Setmarginmirror(DefLayout.marginmirror);
  section->EndUpdate();
  FSectionID = section->SectionID();
  FLandscapeSectionRead = DefLayout.landscape;
  if (!FLoadBodyOnly && !FOptNoPageInfo) FCurrentSectionProps = section;
  FNewSections.push_back(section);
  FStartedSections.push_back(FSectionID);
  FSectionBreakMode = 0;
  FStack->FHasDefaultSectionBreak = true;
  FNewSectionPending = true;
}
