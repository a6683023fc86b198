// The extended RTF pair: its control words, its start-up, and the writer
// (columns, footnote blocks, text boxes).
#include "source/formats/rtf/ZqIORTFPremium.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqRTFKeywords.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// The control words of the extended pair, in the order they are added:
// name, default value, whether the default always applies, action id and
// kind (3 property, 2 destination).
struct TZqExKeyword {
  const char* Name;
  int32_t DefaultValue;
  bool UseDefault;
  int32_t ActionID;
  int32_t TagAction;
};

constexpr TZqExKeyword kExKeywords[] = {
    {"absw", 0, false, 1000, 3},
    {"absh", 0, false, 1001, 3},
    {"posx", 0, false, 1004, 3},
    {"posnegx", 0, false, 1004, 3},
    {"posy", 0, false, 1005, 3},
    {"posnegy", 0, false, 1005, 3},
    {"pvpara", 0, true, 1003, 3},
    {"pvmrg", 1, true, 1003, 3},
    {"pvpg", 2, true, 1003, 3},
    {"posyil", 3, true, 1003, 3},
    {"posyt", 4, true, 1003, 3},
    {"posyc", 5, true, 1003, 3},
    {"posyb", 6, true, 1003, 3},
    {"posyin", 7, true, 1003, 3},
    {"posyout", 8, true, 1003, 3},
    {"abslock", 0, false, 1006, 3},
    {"nowrap", 0, false, 1007, 3},
    {"dxfrtext", 0, false, 1008, 3},
    {"dxfrtextx", 0, false, 1009, 3},
    {"dxfrtexty", 0, false, 1010, 3},
    {"frmtxlrtb", 1, true, 1012, 3},
    {"frmtxtbrl", 2, true, 1012, 3},
    {"frmtxbtlr", 3, true, 1012, 3},
    {"frmtxlrtbv", 4, true, 1012, 3},
    {"frmtxtbrlv", 5, true, 1012, 3},
    {"cols", 1, false, 1013, 3},
    {"colsx", 1, false, 1014, 3},
    {"colsy", 1, false, 1015, 3},
    {"colsw", 1, false, 1016, 3},
    {"colno", 1, false, 1017, 3},
    {"colsr", 1, false, 1018, 3},
    {"linebetcol", 1, true, 1019, 3},
    {"colflg", 0, false, 1020, 3},
    {"object", 0, false, 1021, 3},
    {"result", 0, false, 1022, 3},
    {"objupdate", 1, true, 1025, 3},
    {"objdata", 0, false, 55, 2},
    {"objclass", 0, false, 56, 2},
    {"objname", 0, false, 57, 2},
    {"objtime", 0, false, 58, 2},
    {"objw", 0, false, 1023, 3},
    {"objh", 0, false, 1024, 3},
    {"dpx", 0, false, 1100, 3},
    {"dpy", 0, false, 1101, 3},
    {"dpxsize", 0, false, 1102, 3},
    {"dpysize", 0, false, 1103, 3},
    {"dpfillfgcr", 0, false, 1104, 3},
    {"dpfillfgcg", 0, false, 1105, 3},
    {"dpfillfgcb", 0, false, 1106, 3},
    {"dpfillbgcr", 0, false, 1107, 3},
    {"dpfillbgcg", 0, false, 1108, 3},
    {"dpfillbgcb", 0, false, 1109, 3},
    {"dpfillpat", 0, false, 1110, 3},
    {"dplinew", 0, false, 1111, 3},
    {"dplinecor", 0, false, 1112, 3},
    {"dplinecog", 0, false, 1113, 3},
    {"dplinecob", 0, false, 1114, 3},
};
static_assert(std::size(kExKeywords) == 57);

// The words must be added once per process, even when the unit starts
// again after a shut-down that kept the keyword table.
void AddExKeywords() {
  ZqInitRTFKeywords();
  for (const TZqExKeyword& k : kExKeywords) {
    if (ZqFindRTFKeyword(k.Name) != nullptr) continue;
    ZqAddRTFKeyword(k.Name, k.DefaultValue, k.UseDefault, k.ActionID, k.TagAction);
  }
}

}  // namespace

// ====================================================================== writer

bool TZqRTFWriterEx::AcceptsFormatName(const UnicodeString& Name) {
  return TZqRTFWriter::AcceptsFormatName(Name) || SameText(Name, ClassNameOfClass());
}

void TZqRTFWriterEx::PrepareWriting() {
  TZqRTFWriter::PrepareWriting();
  FLastColCount = 1;
  FInitializeWritingText = u"\\ftnbj\\sftnbj\\sftnrstcont\\nocolbal\\sftnnar\\saftnnar\\fet0";
  if ((FRTFDataCollection->FormatOptionsEx() & zqfSectionsRestartFootnoteNumbers) != 0) {
    FInitializeWritingText += u"\\sftnrestart";
  }
}

void TZqRTFWriterEx::SaveRange() {
  TZqCustomTextWriter::SaveRange();
  old_WritingTable = FWritingTable;
  FSavedWritingTables.push_back(FWritingTable);
  FWritingTable = 0;
}

void TZqRTFWriterEx::RestoreRange() {
  if (!FSavedWritingTables.empty()) {
    FWritingTable = FSavedWritingTables.back();
    FSavedWritingTables.pop_back();
  } else {
    FWritingTable = old_WritingTable;
  }
  old_WritingTable = FSavedWritingTables.empty() ? 0 : FSavedWritingTables.back();
  FNeedPard = true;
  TZqCustomTextWriter::RestoreRange();
}

void TZqRTFWriterEx::WriteColumns(TParagraph* par, bool withSection) {
  int32_t n = 0;
  if (!par->AGet(ZqAT_COLUMNS, n)) return;
  n = std::max(n, 1);
  if (n == FLastColCount) return;
  if (withSection) {
    W(par->prev() != nullptr ? "\\sect\\sectd\\sbknone" : "\\sectd");
  }
  Wv("\\cols", n);
  FLastColCount = n;
  int32_t value = 0;
  if (par->AGet(ZqAT_COLUMN_X, value)) Wv("\\colsx", value);
  if (par->AGet(ZqAT_COLRES3, value)) Wv("\\colsy", value);
  if (par->AGet(ZqAT_COLFLAGS, value)) {
    Wv("\\colflg", value);
    if ((value & 1) != 0) Wv("\\linebetcol", 1);
  }
  FNeedSpace = true;
}

bool TZqRTFWriterEx::WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                                         TZqTextStyle* Style) {
  // The paragraph after its drop cap's letters: the columns went before
  // the letters.
  if (FDropCapPart == 2) return TZqRTFWriter::WriteParagraphStart(par, ParagraphType, Style);
  // Columns belong to paragraphs of the text, not to tables and rows. In a
  // note, a header or a text box they go without a section break, which
  // would stand inside the text's own group.
  const bool plain = ParagraphType != zqIsTable && ParagraphType != zqIsTableRow;
  const bool sectioned = InSectionedText(par);
  // A paragraph that starts a section of its own keeps that section: its
  // column words follow the section's words instead of a section of their
  // own (a reader would take them for a section that only changes columns).
  const bool sectionBreak = IsSectionBreak(par);
  if (plain && sectioned && FLastColCount > 1 && par->prop.Contains(paprNewColumn) &&
      !sectionBreak) {
    Wd("\\sect\\sectd\\sbkcol");
  }
  if (plain && !sectionBreak) WriteColumns(par, sectioned);
  const bool result = TZqRTFWriter::WriteParagraphStart(par, ParagraphType, Style);
  if (plain && sectionBreak) WriteColumns(par, false);
  return result;
}

void TZqRTFWriterEx::WriteSubText(TZqRTFDataBlock* block) {
  // The walk of the text around goes on afterwards where it was.
  TZqRTFDataBlock* const keepData = FRTFData;
  TZqRTFDataBlock* const keepObj = rtfdataobj;
  TParagraph* const keepParS = par_s;
  TParagraph* const keepParE = par_e;
  const int32_t keepPosS = posinpar_s, keepPosE = posinpar_e;
  const bool keepComplete = bWritingCompleteText;
  TParagraph* const keepWritingPar = WritingPar;
  const int32_t keepWritingPos = WritingPosInPar;
  TZqTextStyle* const keepWritingStyle = WritingParStyle;
  const bool keepParStart = ParStart;
  const int32_t keepRunlevel = runlevel;
  const int32_t keepTableLevel = FATableLevel;
  TParagraph* const keepStarted = FStartedPar;
  TZqRTFStyleElement* const keepParStyle = FLastParStyle;
  const bool keepLastParHadStyle = FLastParHadStyle;
  // Fields of the text around stay open; those of the sub-text close in it.
  const int32_t keepFields = FFieldOpen, keepLinks = FHyperOpen;
  FFieldOpen = FHyperOpen = 0;
  const TZqWrtStack keepNumbering = CurrData;
  CurrData = TZqWrtStack{};

  rtfdataobj = block;
  FRTFData = block;
  // The sub-text is no part of a table the text around may be in.
  FATableLevel = 0;
  SaveRange();
  FNeedSpace = true;
  FNeedPlain = true;
  FNeedPard = true;
  WriteParagraphs();
  CloseNumberBracket();
  CloseOpenFields();
  RestoreRange();

  FFieldOpen = keepFields;
  FHyperOpen = keepLinks;
  CurrData = keepNumbering;
  FRTFData = keepData;
  rtfdataobj = keepObj;
  par_s = keepParS;
  par_e = keepParE;
  posinpar_s = keepPosS;
  posinpar_e = keepPosE;
  bWritingCompleteText = keepComplete;
  WritingPar = keepWritingPar;
  WritingPosInPar = keepWritingPos;
  WritingParStyle = keepWritingStyle;
  ParStart = keepParStart;
  runlevel = keepRunlevel;
  FATableLevel = keepTableLevel;
  FStartedPar = keepStarted;
  FLastParStyle = keepParStyle;
  FLastParHadStyle = keepLastParHadStyle;
}

bool TZqRTFWriterEx::WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) {
  if (txtobj == nullptr) return true;
  const TZqTextObjType type = txtobj->ObjType();
  if (type == zqobjFootnote && !txtobj->Name().empty()) {
    if (FOptOnlyBody) return true;
    TZqRTFDataBlock* block =
        FRTFDataCollection->Find(zqIsFootnote, zqraOnAllPages, 0, txtobj->Name());
    W("{");
    W("\\super");
    // A mark of the footnote's own stands where the number would.
    const UnicodeString mark = txtobj->GetExtraProp(ZqFootnoteMarkProp);
    if (mark.empty()) {
      W("\\chftn");
    } else {
      W(" ");
      W(EscapeText(mark));
      W("}{");
    }
    Wd("{\\footnote\\pard\\plain\\widctlpar\\aspalpha\\aspnum\\faauto");
    // A block of one empty plain paragraph says no more than the object's
    // text; an empty band paragraph is written as one.
    const TParagraph* first = block != nullptr ? block->_FFirstPar() : nullptr;
    if (first == nullptr || (first->Next() == nullptr && first->CharCount == 0 &&
                             first->ParagraphType() == zqIsSTDPar)) {
      if (FNeedSpace) W(" ");
      W(EscapeText(txtobj->Source()));
    } else {
      WriteSubText(block);
    }
    W("}}");
    FNeedPlain = true;
    FNeedPard = true;
    last_charattr_index = -1;
    return true;
  }
  if (type == zqobjTextObject && txtobj->Name() == u"SYMBOL" && txtobj->Source() == u"FOOTNR") {
    Wd("\\chftn");
    return true;
  }
  if (type == zqobjImage) {
    auto* box = dynamic_cast<TZqORTFTextBox*>(txtobj->ObjRef());
    if (box != nullptr) {
      const UnicodeString name = box->objname().empty() ? txtobj->Name() : box->objname();
      TZqRTFDataBlock* block = FRTFDataCollection->Find(zqIsOwnerSelected, zqraNamed, 0, name);
      if (block == nullptr) return true;
      DXShape = -FRTFDataCollection->Header().LeftMargin();
      last_charattr_index = -1;
      const bool allowBinary = (FStoreOptions & soWriteObjectsAsRTFBinary) != 0 && !FOptNoBinary;
      box->WriteRTFData(this, txtobj, UnicodeString(), allowBinary);
      DXShape = 0;
      WriteSubText(block);
      box->WriteRTFDataEnd(this, txtobj, allowBinary);
      FNeedSpace = true;
      FNeedPlain = true;
      last_charattr_index = -1;
      return true;
    }
  }
  return TZqRTFWriter::WriteObject(txtobj, par, posinpar);
}

// ==================================================================== start-up

void ZqIORTFPremiumStartup() {
  AddExKeywords();
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterReader({ZqReaderWriterClassOf<TZqRTFReader>()});
    env->UnRegisterWriter({ZqReaderWriterClassOf<TZqRTFWriter>()});
    env->RegisterReader({ZqReaderWriterClassOf<TZqRTFReaderEx>()});
    env->RegisterWriter({ZqReaderWriterClassOf<TZqRTFWriterEx>()});
  }
}

void ZqIORTFPremiumShutdown() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterReader({ZqReaderWriterClassOf<TZqRTFReaderEx>()});
    env->UnRegisterWriter({ZqReaderWriterClassOf<TZqRTFWriterEx>()});
  }
}
