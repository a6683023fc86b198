// The RTF reader object: its format tests, options, the parse around the
// scanner, destinations and the unit's start-up.
#include "source/formats/rtf/ZqRTFReader.h"

#include <cmath>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/rtf/ZqRTFKeywords.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"

TZqRTFReader::TZqRTFReader(TZqRTFDataCollectionBase* Owner)
    : TZqCustomTextReader(Owner),
      ColorMapTable(kColorMapSize, 0),
      fShapeParam(std::make_unique<TStringList>()) {}

TZqRTFReader::~TZqRTFReader() { FreeGroups(); }

bool TZqRTFReader::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"RTF") || SameText(Name, u"DOC") || SameText(Name, ClassNameOfClass());
}

bool TZqRTFReader::AcceptsContent(const AnsiString& Sample) {
  return Sample.size() >= 5 && Sample.compare(0, 5, "{\\rtf") == 0;
}

namespace {

struct TRTFOptionProbe {
  const char16_t* probe;
  bool TZqRTFReader::*flag;
};

const TRTFOptionProbe kRTFOptionProbes[] = {
    {u"-ignorerowmerge,", &TZqRTFReader::FOptIgnoreRowMerge},
    {u"-dontfixattr,", &TZqRTFReader::FOptDontFixAttr},
    {u"-ignorerowheight,", &TZqRTFReader::FOptIgnoreRowHeight},
    {u"-onlyusedstyles,", &TZqRTFReader::FOptOnlyAddUsedStyles},
    {u"-dontoverwritestyles,", &TZqRTFReader::FOptDontOverwriteStyles},
    {u"-ignoretablewidth,", &TZqRTFReader::FOptIgnoreTableWidth},
    {u"-ignoresections,", &TZqRTFReader::FOptIngoreSections},
    {u"-ignoretablesetags,", &TZqRTFReader::FOptIgnoreTableSETags},
    {u"-nocharstyles,", &TZqRTFReader::FOptNoCharStyles},
    {u"-noparstyles,", &TZqRTFReader::FOptNoParStyles},
    {u"-ignorefontstyles,", &TZqRTFReader::FOptIgnoreFontStyle},
    // The merge's word for the same.
    {u"-ignorefontstyle,", &TZqRTFReader::FOptIgnoreFontStyle},
    {u"-hieditfields,", &TZqRTFReader::FOptHiEditFields},
    {u"-parasnewline,", &TZqRTFReader::FOptParAsNewLine},
    {u"-dontuseparstyles,", &TZqRTFReader::FOptDontUseParStyles},
    {u"-readqvx4fields,", &TZqRTFReader::FOptReadQVX4Fields},
    {u"-singlelevelbookmarks,", &TZqRTFReader::FOptSingleLevelBookmarks},
};

}  // namespace

void TZqRTFReader::SetOptions(const UnicodeString& optstr) {
  FWrittenByQuorvexVersion = 0;
  const UnicodeString text = PreparedOptions(optstr);
  if (!text.empty()) {
    for (const TRTFOptionProbe& p : kRTFOptionProbes) {
      if (text.find(p.probe) != UnicodeString::npos) this->*p.flag = true;
    }
    if (text.find(u"-quorvex3,") != UnicodeString::npos) {
      FWrittenByQuorvexVersion = 3.0L;
    } else if (text.find(u"-quorvex4,") != UnicodeString::npos) {
      FWrittenByQuorvexVersion = 4.0L;
    } else if (text.find(u"-quorvex5,") != UnicodeString::npos) {
      FWrittenByQuorvexVersion = 5.0L;
    }
  }
  TZqCustomTextReader::SetOptions(optstr);
}

TParagraph* TZqRTFReader::CurrentParagraph() {
  if (FCurrentParagraph == nullptr) PrepareParagraph();
  return FCurrentParagraph;
}

void TZqRTFReader::Problem(const UnicodeString& Text) {
  FRTFDataCollection->StatusMsg(20, Text);
  FProblems->Add(Text);
}

int32_t TZqRTFReader::MapColor(int32_t N) const {
  if (N < 0 || N >= kColorMapSize) return 0;
  return ColorMapTable[static_cast<size_t>(N)];
}

int32_t TZqRTFReader::DocumentCodePage() const {
  if (HasOptCodePage && FOptCodePage >= 1) return FOptCodePage;
  if (FAnsiCodePage >= 1) return FAnsiCodePage;
  return CharsetToCodePage(0);
}

void TZqRTFReader::SetCurrentCodePage(int32_t page) {
  // Code page 0 stands for the process page.
  if (page <= 0) page = static_cast<int32_t>(GetACP());
  FCurrentCodePage = page;
}

// ===================================================================== parse

TZqRTFDataBlock* TZqRTFReader::Parse(TStream& Stream) {
  // Load options set as bits act as their option words.
  if ((FLoadOptions & loIgnoreFontSize) != 0) FOptIgnoreFontSize = true;
  if ((FLoadOptions & loIgnoreFonts) != 0) FOptIgnoreFonts = true;
  if ((FLoadOptions & loDontLoadRTFVariables) != 0) FOptNoVariables = true;
  if ((FLoadOptions & loDontAddRTFVariables) != 0) FOptDontAddRTFVariables = true;
  if ((FLoadOptions & loAddOnlyUsedStyles) != 0) FOptOnlyAddUsedStyles = true;
  if ((FLoadOptions & loDontDeleteAttrEqualToParStyle) != 0) FOptDontFixAttr = true;
  if ((FLoadOptions & loNoCharStyles) != 0) FOptNoCharStyles = true;
  // 1-8: the state of a fresh parse.
  FreeGroups();
  FRun.clear();
  FDefaultFontNr = -1;
  FDefaultFontSize = 0;
  FUNICharCount = 1;
  FAnsiCodePage = 0;
  SetCurrentCodePage(DocumentCodePage());
  FNeedStackAssign = false;
  FLastWasSTDPar = false;
  FIgnoreNext_Par = false;
  FNeedNewPageNextTime = false;
  FNeedPagenrRestart = false;
  FNeedNewColumn = false;
  FNeedOutlineLevel = -1;
  FNeedNumberStart = 0;
  FNewSectionPending = false;
  FSectionBreakMode = 0;
  FSectionID = 0;
  FMergeBand = 0;
  FMergeParText.clear();
  FMergeVarText.clear();
  FHasReportGroups = false;
  lastSpaceSLValid = false;
  lastSpaceSLMULT = -1;
  FNextTabKind = 0;
  FNextTabFill = 0;
  FNextTabColor = 0;
  FBorderSide = -1;
  FBorderRange = 0;
  FHzLineOffset = FHzLineColor = FHzLineWidth = 0;
  FLandscapeSectionRead = false;
  FLastWasPar = false;
  FDropCapLines = FDropCapKind = FDropCapValue = 0;
  FDropCapPar = nullptr;
  FWrittenByGenerator.clear();
  FCurrentString.clear();
  FNewSections.clear();
  FStartedSections.clear();
  FReadTextBlocks.clear();
  ResetTables();
  std::fill(ColorMapTable.begin(), ColorMapTable.end(), 0);
  ResetDocumentState();

  Layout = TZqLayout{};
  Layout.paperw = 12240;
  Layout.paperh = 15840;
  Layout.margl = Layout.margr = 1800;
  Layout.margt = Layout.margb = 1440;
  Layout.deftabstop = 720;
  Layout.marg_header = Layout.marg_footer = 720;
  DefLayout = Layout;

  TZqRTFDataBlock* result = TZqCustomTextReader::Parse(Stream);
  // \plain returns to the attributes the load starts with.
  FStartCharAttrs = FAttrInterface->CA();
  PushGroup();
  SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
  if (PageInfoApplies()) {
    FCurrentSectionProps->BeginUpdate();
    ApplyLayout(FCurrentSectionProps, Layout);
    FCurrentSectionProps->EndUpdate();
    FNewSections.push_back(FCurrentSectionProps);
  }
  try {
    MainLoop();
    FinishParse();
  } catch (...) {
    FRun.clear();
    // Only faults of this program get here; the file's own are reported
    // and read past.
    ZqDebugOutput(u"RTF Read error at position " + IntToStr(GetReadPosition()));
    FReadingError = true;
    FreeGroups();
    ResetDocumentState();
    throw;
  }
  FreeGroups();
  ResetDocumentState();
  return result;
}

void TZqRTFReader::FinishParse() {
  FlushRun();
  // List text still held goes to the last paragraph, or to one after the
  // table the text ends with.
  if (!FWBuffer.empty()) LeaveTableOrRow();
  FlushHeldText();
  FinishReading();
  // A file that ends inside fields, headers or footers: each group still
  // open ends as its closing brace would have ended it, innermost first.
  // A field ends in the text it belongs to, so a field whose group holds a
  // header ends after the header is left; the blocks are left so the text
  // around them (its open rows too) is finished like any other.
  for (auto it = FGroups.rbegin(); it != FGroups.rend(); ++it) {
    while ((*it)->FStartedBlock) LeaveTextBlock(it->get());
    if ((*it)->FFieldINST != nullptr) {
      if (FStringBuilder == (*it)->FFieldINST.get()) FStringBuilder = nullptr;
      EndField(it->get());
      (*it)->FFieldINST.reset();
    }
  }
  if (FCurrentParagraph != nullptr) {
    if (FCurrentParagraph->CharCount > 0) StartRestartedLevel(FCurrentParagraph);
    SettleDropCap(FCurrentParagraph);
  }
  FDropCapPar = nullptr;
  // A closing \par leaves no empty paragraph behind.
  if (FLastWasPar && FCurrentParagraph != nullptr && FCurrentParagraph->CharCount == 0 &&
      FCurrentParagraph->ParagraphType() == zqIsSTDPar && !FCurrentParagraph->HasChildren() &&
      FCurrentParagraph->PrevPar() != nullptr && FCurrentParagraph->ParentPar() == nullptr &&
      !FCurrentParagraph->prop.Contains(paprNewPage) &&
      !FCurrentParagraph->prop.Contains(paprNewSection)) {
    TParagraph* gone = FCurrentParagraph;
    TParagraph* prev = gone->PrevPar();
    if (FFirstLoadedFirstPar == gone) FFirstLoadedFirstPar = prev;
    FCurrentParagraph = prev;
    delete gone->UnlinkParagraph();
  }
  FinishTables();
  SetAsideUnshownTextBlocks();
  if (FOptParAsNewLine && FCurrentParagraph != nullptr && FCurrentParagraph->CharCount > 0 &&
      FCurrentParagraph->CharItem[static_cast<size_t>(FCurrentParagraph->CharCount - 1)] == 10 &&
      !FCurrentParagraph->IsCharObject(FCurrentParagraph->CharCount - 1)) {
    FCurrentParagraph->CharCount--;
  }
  FinishDocumentTables();
  if (FHasReportGroups && FRTFData != nullptr && FRTFData->_FFirstPar() != nullptr) {
    // The groups are the body's, also when the first paragraph read was a
    // header's (a header written before the body).
    TParagraph* const first = FFirstLoadedFirstPar;
    const bool firstInBody = first == FRTFData->_FFirstPar();
    FFirstLoadedFirstPar = FRTFData->_FFirstPar();
    try {
      BuildReportGroups();
    } catch (const Exception& e) {
      // Groups that cannot be nested stay flat paragraphs.
      Problem(e.Message());
    }
    if (!firstInBody) FFirstLoadedFirstPar = first;
    EndWithParagraphAfterTable();
  }
  if (FCurrentParagraph != nullptr) FCurrentParagraph->Optimize();
  if (FOptDontUseParStyles) {
    for (TParagraph* p = FRTFData != nullptr ? FRTFData->_FFirstPar() : nullptr; p != nullptr;
         p = p->Next()) {
      p->ASetBaseStyle(0);
    }
  }
  // A landscape section keeps its sizes upright and lets its flag turn
  // them, in whatever order the file gave width, height and orientation.
  for (TZqRTFSectionProps* section : FNewSections) {
    if (section->Landscape() && section->LogPageHeight() < section->LogPageWidth()) {
      const int32_t width = section->LogPageWidth();
      section->SetLogPageWidth(section->LogPageHeight());
      section->SetLogPageHeight(width);
    }
  }
  if (PageInfoApplies()) FCurrentSectionProps->RecalcLayout();
  for (TZqRTFSectionProps* section : FNewSections) {
    if (section != FCurrentSectionProps) section->RecalcLayout();
  }
}

// ============================================================== destinations

void TZqRTFReader::ReadDestination(int32_t ActionID, int32_t Value) {
  TZqRDS d = rdsSkip;
  if (!FStack->AllIgnore) {
    switch (ActionID) {
      case 20:  // \nesttableprops
        d = NestTablePropsDestination();
        break;
      case 52:  // \zqmergepar
        FCurrentString.clear();
        d = rdsMergePar;
        break;
      case 77:  // \zqmergevar
        FCurrentString.clear();
        d = rdsMergeVar;
        break;
      default:
        // Document tables, fields, bookmarks, footnotes, pictures and
        // shapes; every destination without a rule is skipped whole.
        d = ReadDocumentDestination(ActionID, Value);
    }
  }
  FStack->FDestination = d;
}

void TZqRTFReader::DestinationEnd(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer) {
  switch (ending->FDestination) {
    case rdsMergePar:
      FMergeParText = FCurrentString;
      FCurrentString.clear();
      break;
    case rdsMergeVar:
      FMergeVarText = FCurrentString;
      FCurrentString.clear();
      break;
    default:
      DocumentDestinationEnd(ending, outer);
      break;
  }
}

// ==================================================================== unit

void ZqIOReadRTFStartup() {
  ZqInitRTFKeywords();
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterReader({ZqReaderWriterClassOf<TZqRTFReader>()});
  }
}

void ZqIOReadRTFShutdown() {
  ZqFreeRTFKeywords();
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterReader({ZqReaderWriterClassOf<TZqRTFReader>()});
  }
}
