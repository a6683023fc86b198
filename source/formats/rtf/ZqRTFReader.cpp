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
    : TZqCustomTextReader(Owner), ColorMapTable(kColorMapSize, 0) {}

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
  FWrittenByGenerator.clear();
  FCurrentString.clear();
  FNewSections.clear();
  ResetTables();
  std::fill(ColorMapTable.begin(), ColorMapTable.end(), 0);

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
    throw;
  }
  FreeGroups();
  return result;
}

void TZqRTFReader::FinishParse() {
  FlushRun();
  FlushBufferedChars();
  FinishReading();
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
  if (FOptParAsNewLine && FCurrentParagraph != nullptr && FCurrentParagraph->CharCount > 0 &&
      FCurrentParagraph->CharItem[static_cast<size_t>(FCurrentParagraph->CharCount - 1)] == 10 &&
      !FCurrentParagraph->IsCharObject(FCurrentParagraph->CharCount - 1)) {
    FCurrentParagraph->CharCount--;
  }
  if (FHasReportGroups && FFirstLoadedFirstPar != nullptr) {
    try {
      BuildReportGroups();
    } catch (const Exception& e) {
      // Groups that cannot be nested stay flat paragraphs.
      Problem(e.Message());
    }
  }
  if (FCurrentParagraph != nullptr) FCurrentParagraph->Optimize();
  for (TParagraph* p = FRTFData != nullptr ? FRTFData->_FFirstPar() : nullptr; p != nullptr;
       p = p->Next()) {
    if (FOptDontUseParStyles) p->ASetBaseStyle(0);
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
  (void)Value;
  TZqRDS d = rdsSkip;
  if (!FStack->AllIgnore) {
    switch (ActionID) {
      case 9:   // \field: its result is read as text until fields are read
      case 17:  // \fldrslt
        FStack->InField = ActionID == 9 || FStack->InField;
        d = FStack->FDestination;
        break;
      case 20:  // \nesttableprops
        d = NestTablePropsDestination();
        break;
      case 27:  // \footnote
        FCurrentString.clear();
        d = rdsFootnote;
        break;
      case 52:  // \zqmergepar
        FCurrentString.clear();
        d = rdsMergePar;
        break;
      case 70:  // \generator
        FCurrentString.clear();
        d = rdsInfoItem;
        break;
      default:
        // Every other destination is skipped whole; its text is not the
        // document's.
        d = rdsSkip;
    }
  }
  FStack->FDestination = d;
}

void TZqRTFReader::DestinationEnd(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer) {
  (void)outer;
  switch (ending->FDestination) {
    case rdsMergePar:
      FMergeParText = FCurrentString;
      FCurrentString.clear();
      break;
    case rdsInfoItem: {
      // The generator: "Quorvex_" followed by the version of this system.
      FWrittenByGenerator = Utf8Encode(FCurrentString);
      const size_t at = FWrittenByGenerator.find("Quorvex_");
      if (at != std::string::npos) {
        size_t i = at + 8;
        long double version = 0;
        while (i < FWrittenByGenerator.size() && FWrittenByGenerator[i] >= '0' &&
               FWrittenByGenerator[i] <= '9' && version < 1e6L) {
          version = version * 10 + (FWrittenByGenerator[i++] - '0');
        }
        if (i < FWrittenByGenerator.size() && FWrittenByGenerator[i] == '.') {
          long double scale = 0.1L;
          ++i;
          while (i < FWrittenByGenerator.size() && FWrittenByGenerator[i] >= '0' &&
                 FWrittenByGenerator[i] <= '9' && scale > 1e-9L) {
            version += (FWrittenByGenerator[i++] - '0') * scale;
            scale /= 10;
          }
        }
        FWrittenByQuorvexVersion = version;
        if (version > 0 && version < 5.11L - 1e-9L) FOptIgnoreKeepN = true;
      }
      FCurrentString.clear();
      break;
    }
    case rdsFootnote: {
      // The footnote's text travels with its mark until footnotes are
      // read as blocks of their own.
      UnicodeString text = FCurrentString;
      FCurrentString.clear();
      while (!text.empty() && (text.back() == 10 || text.back() == ' ')) text.pop_back();
      while (!text.empty() && (text.front() == 10 || text.front() == ' ')) text.erase(0, 1);
      if (FCurrentParagraph == nullptr) break;
      UnicodeString mark;
      const int32_t n = FCurrentParagraph->CharCount;
      if (n > 0 && !FCurrentParagraph->IsCharObject(n - 1)) {
        const char16_t last = FCurrentParagraph->LastChar(true, 0);
        if (last > 32) mark = UnicodeString(1, last);
      }
      if (TZqTextObj* obj = AppendTextObject(zqobjFootnote, u"", false, false, text)) {
        obj->SetParams(mark);
      }
      break;
    }
    default:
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
