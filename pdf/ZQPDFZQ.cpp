#include "pdf/ZQPDFZQ.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "pdf/ZqPageWorker.h"
#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// The export runs of the process: each export takes the next number, so
// that the painter tags every table again and embeds every picture anew.
uint32_t NextExportRun = 0;

uint32_t TakeExportRun(uint32_t current) {
  NextExportRun = std::max(NextExportRun, current);
  if (NextExportRun >= static_cast<uint32_t>(INT32_MAX)) NextExportRun = 0;
  return ++NextExportRun;
}

// Twips as points with two decimals: "12.00", "-9.05".
UnicodeString TwipsAsPoints(int32_t twips) {
  const int64_t hundredths = static_cast<int64_t>(twips) * 5;
  const int64_t a = hundredths < 0 ? -hundredths : hundredths;
  UnicodeString s = hundredths < 0 ? u"-" : u"";
  s += IntToStr(static_cast<int32_t>(a / 100));
  s += u'.';
  s += static_cast<char16_t>(u'0' + (a % 100) / 10);
  s += static_cast<char16_t>(u'0' + a % 10);
  return s;
}

int32_t ScreenResolution() { return ZqScreenResolution > 0 ? ZqScreenResolution : 96; }

// The name of a file without its folder and extension ("" for none); a
// name that only starts with a dot is kept whole.
UnicodeString FileTitle(const UnicodeString& path) {
  const size_t slash = path.find_last_of(u"/\\");
  UnicodeString name = slash == UnicodeString::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != UnicodeString::npos && dot > 0) name.resize(dot);
  return name;
}

// The paint engine behind a control, or nil.
TZqRTFEnginePaint* PaintEngineOf(TZqCustomRTFControl* source) {
  return source != nullptr ? dynamic_cast<TZqRTFEnginePaint*>(source->GetRTFEngine()) : nullptr;
}

// The resolution pages are measured at: the document's, else the
// engine's, else the screen's.
void DocumentResolution(TZqCustomRTFControl* source, TZqRTFEnginePaint* engine, int32_t& xres,
                        int32_t& yres) {
  xres = yres = 0;
  TZqRTFDataCollectionBase* doc = source->GetRTData();
  if (doc != nullptr && doc->RTFProps() != nullptr) {
    xres = doc->RTFProps()->XPixelsPerInch();
    yres = doc->RTFProps()->YPixelsPerInch();
  }
  if (engine != nullptr) {
    if (xres <= 0) xres = engine->CurrentXPixelsPerInch();
    if (yres <= 0) yres = engine->CurrentYPixelsPerInch();
  }
  if (xres <= 0) xres = ScreenResolution();
  if (yres <= 0) yres = ScreenResolution();
}

// Gives the document its run and picture counter for one export and
// back afterwards, also when the export fails.
class TExportRun {
public:
  TExportRun(TZqRTFDataCollectionBase* doc, int32_t& imageNr) : FDoc(doc), FImageNr(imageNr) {
    if (FDoc == nullptr) return;
    FSavedRun = FDoc->ZqPDFRun;
    FSavedImageNr = FDoc->ImageEmbedNr;
    FDoc->ZqPDFRun = TakeExportRun(FDoc->ZqPDFRun);
    FDoc->ImageEmbedNr = FImageNr;
  }
  ~TExportRun() {
    if (FDoc == nullptr) return;
    FImageNr = FDoc->ImageEmbedNr;
    FDoc->ZqPDFRun = FSavedRun;
    FDoc->ImageEmbedNr = FSavedImageNr;
  }
  TExportRun(const TExportRun&) = delete;
  TExportRun& operator=(const TExportRun&) = delete;

private:
  TZqRTFDataCollectionBase* FDoc;
  int32_t& FImageNr;
  uint32_t FSavedRun = 0;
  int32_t FSavedImageNr = 0;
};

}  // namespace

TZqPDFExport::TZqPDFExport(TComponent* AOwner) : TZqCustomPDFExport(AOwner) {
  CreatePDFTags = true;
  FHeaderFooterColor = clBtnShadow;
  // Every character drawn as text stays text a reader can find and copy,
  // and every face goes into the file: the faces go in as subset CID fonts
  // of the glyphs used (any script, one font per face), each with its map
  // back to the characters; CJK text and Arabic stay text instead of
  // becoming outlines.
  TZqDevModes modes = Modes();
  modes.Include(zqWriteToUnicodeCMAP);
  modes.Include(zqNoOutlinesForASIANInPDFA);
  modes.Exclude(zqArabicAlwaysAsOutline);
  SetModes(modes);
  SetCidFontMode(zqCIDCompressed);
  SetFontMode(zqEmbedSubsetTrueType_UsedChar);
}

TZqPDFExport::~TZqPDFExport() {
  if (FSourceComponent != nullptr) FSourceComponent->RemoveFreeNotification(this);
}

void TZqPDFExport::SetSource(TZqCustomRTFControl* value) {
  if (value == FSource) return;
  if (FSourceComponent != nullptr) FSourceComponent->RemoveFreeNotification(this);
  FSource = value;
  FSourceComponent = value != nullptr ? value->GetControlComponent() : nullptr;
  if (FSourceComponent != nullptr) FSourceComponent->FreeNotification(this);
}

void TZqPDFExport::Notification(TComponent* AComponent, TOperation Operation) {
  TZqCustomPDFExport::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr && AComponent == FSourceComponent) {
    FSource = nullptr;
    FSourceComponent = nullptr;
  }
}

void TZqPDFExport::Assign(const TPersistent* Source) {
  TZqCustomPDFExport::Assign(Source);
  const auto* other = dynamic_cast<const TZqPDFExport*>(Source);
  if (other == nullptr) return;
  SetSource(other->FSource);
  OnBeforePrintPage = other->OnBeforePrintPage;
  OnAfterPrintPage = other->OnAfterPrintPage;
  OnPrintObject = other->OnPrintObject;
  OnPrintOutline = other->OnPrintOutline;
  CreatePDFTags = other->CreatePDFTags;
  ReplaceBullets = other->ReplaceBullets;
  ConvertMetafileToBitmaps = other->ConvertMetafileToBitmaps;
  AutoOutlineLevels = other->AutoOutlineLevels;
  FHeaderFooterColor = other->FHeaderFooterColor;
}

void TZqPDFExport::BeginDoc() {
  FSizeAttr = 26;
  FSizeParagraph = 4;
  FSizeLine = 26;
  // Entries of an earlier document are no parents in this one.
  FOutlineNr.fill(0);
  FLastOutlineNr = 0;
  FDocImageNr = 0;
  // The document's own title, subject, author and keywords go to the
  // file's information (and so to its metadata) where the caller set none;
  // the caller's information block is left as it was.
  TZqPDFExportInfo& info = Info();
  const std::array<UnicodeString*, 4> fields{&info.Title, &info.Subject, &info.Author,
                                             &info.Keywords};
  std::array<UnicodeString, 4> saved;
  for (size_t i = 0; i < fields.size(); ++i) saved[i] = *fields[i];
  struct Restore {
    const std::array<UnicodeString*, 4>& fields;
    std::array<UnicodeString, 4>& saved;
    ~Restore() {
      for (size_t i = 0; i < fields.size(); ++i) *fields[i] = std::move(saved[i]);
    }
  } restore{fields, saved};
  TZqRTFDataCollectionBase* doc = FSource != nullptr ? FSource->GetRTData() : nullptr;
  if (doc != nullptr && doc->RTFVariables() != nullptr) {
    static const char16_t* const kNames[] = {u"Title", u"Subject", u"Author", u"Keywords"};
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i]->empty()) *fields[i] = Trim(doc->RTFVariables()->GetString(kNames[i]));
    }
  }
  // A file without a title of its own is named by its file, as a print
  // job of it is: the name without folder and extension.
  if (doc != nullptr && info.Title.empty()) {
    info.Title = Trim(FileTitle(doc->FLastFileName));
  }
  TZqCustomPDFExport::BeginDoc();
}

void TZqPDFExport::EndDoc() {
  struct Repaint {
    TZqPDFExport* self;
    ~Repaint() {
      if (self->FSource != nullptr) self->FSource->Invalidate();
    }
  } repaint{this};
  TZqCustomPDFExport::EndDoc();
}

void TZqPDFExport::GetStartPageInit(int32_t PageNumber, TZqPDF_InitRec& rec, int32_t yres,
                                    int32_t xres) {
  TZqRTFDataCollectionBase* doc = FSource != nullptr ? FSource->GetRTData() : nullptr;
  if (doc == nullptr) {
    TZqCustomPDFExport::GetStartPageInit(PageNumber, rec, yres, xres);
    return;
  }
  if (xres == 0) xres = 72;
  if (yres == 0) yres = 72;
  rec.pagew = MulDiv(doc->Header().PageWidth(), xres, 1440);
  rec.pageh = MulDiv(doc->Header().PageHeight(), yres, 1440);
  rec.xres = xres;
  rec.yres = yres;
  FLastPageW = rec.pagew;
  FLastPageH = rec.pageh;
  StartPageAtOnce = true;
  FInitRec = rec;
}

void TZqPDFExport::Print() { PrintPages(0, INT_MAX); }

void TZqPDFExport::Execute() { PrintPages(0, INT_MAX); }

void TZqPDFExport::PrintPages(int32_t first, int32_t last) {
  if (FSource == nullptr) throw Exception("No text source was specified!");
  const bool hadNoAutoTags = Modes().Contains(zqNoAutoTagsForPDFA);
  const auto restoreModes = [&] {
    if (!hadNoAutoTags && Modes().Contains(zqNoAutoTagsForPDFA)) {
      TZqDevModes m = Modes();
      m.Exclude(zqNoAutoTagsForPDFA);
      SetModes(m);
    }
  };
  try {
    if (!hadNoAutoTags) {
      TZqDevModes m = Modes();
      m.Include(zqNoAutoTagsForPDFA);
      SetModes(m);
    }
    if (!Printing()) {
      BeginDoc();
      try {
        if (LastError() == 0) PrintPages(first, last);
      } catch (...) {
        // The document ends, but the export's own failure is the one told.
        try {
          EndDoc();
        } catch (...) {
        }
        throw;
      }
      EndDoc();
    } else if (dll_pdf_env() != nullptr) {
      ExportPages(first, last);
    }
  } catch (...) {
    FEMFErrorDuringCreation = true;
    restoreModes();
    throw;
  }
  restoreModes();
}

void TZqPDFExport::ExportPages(int32_t first, int32_t last) {
  // Pages that typing left to be laid out later are laid out first.
  if (TZqRTFDataCollectionBase* doc = FSource->GetRTData()) doc->LayOutPagesLeft();
  TZqRTFEnginePaint* engine = PaintEngineOf(FSource);
  if (engine == nullptr) throw Exception("Source text needs Reformat!");
  first = std::max(first, 0);
  last = std::max(std::min(last, engine->PaintPageCount() - 1), 0);
  if (last < first) return;
  int32_t xres = 0, yres = 0;
  DocumentResolution(FSource, engine, xres, yres);
  const TExportRun run(FSource->GetRTData(), FDocImageNr);
  const int32_t spi = ScreenResolution();
  // The page's size in the export's resolution.
  const auto pageSize = [&](int32_t index, int32_t& width, int32_t& height) {
    if (index >= engine->PaintPageCount()) throw Exception("Source text needs Reformat!");
    const TZqRTFEnginePaintPages& paintPage = engine->_PaintPages[static_cast<size_t>(index)];
    if (paintPage.WidthTw > 0 && paintPage.HeightTw > 0) {
      width = MulDiv(paintPage.WidthTw, xres, 1440);
      height = MulDiv(paintPage.HeightTw, yres, 1440);
    } else {
      const long double zoom =
          engine->CurrentZooming() > 0 ? engine->CurrentZooming() : static_cast<long double>(1);
      width = MulDiv(static_cast<int32_t>(std::lround(engine->GetPaintPageWidth(index) / zoom)),
                     xres, spi);
      height = MulDiv(static_cast<int32_t>(std::lround(engine->GetPaintPageHeight(index) / zoom)),
                      yres, spi);
    }
  };
  const auto paint = [&](int32_t index, TCanvas& canvas) {
    engine->PaintRTFPage(index, 0, 0, 0, 0, &canvas, TZqPaintModes{zqpInPaintForVesk}, xres, yres,
                         -1, -1, TZqRTFEnginePaintPagesModes{zqNoViewPortAPI}, nullptr);
  };
  const auto gauge = [this](int32_t pageNumber) {
    if (OnUpdateGauge && FGaugePageCount > 0) OnUpdateGauge(this, pageNumber * 100 / FGaugePageCount);
  };
  // With nothing but the export's own device on the file's side, the pages
  // after the first are painted here while the page before goes into the
  // file on a second thread.
  const bool ahead = last > first && DeviceRunsAlone() && !OnBeforePrintPage &&
                     !OnAfterPrintPage && !CreateOutlines();
  const int32_t lastAlone = ahead ? first : last;
  bool firstPage = true;
  int32_t index = first;
  for (; index <= lastAlone && !Aborted(); ++index) {
    // StartPage looks up the page's watermark and draws it below the page.
    StartPageAtOnce = false;
    KeepInitValues = false;
    int32_t width = 0, height = 0;
    pageSize(index, width, height);
    StartPage(width, height, xres, yres, 0);
    try {
      if (firstPage && (CreatePDFTags || PDFAMode() != zqdfaOff)) WriteStyleRecords();
      firstPage = false;
      if (OnBeforePrintPage) {
        OnBeforePrintPage(this, index, 0, 0);
        CloseCanvas();
        InitDC();
      }
      if (CreateOutlines()) AddOutlines(*engine, index, xres, yres);
      paint(index, Canvas());
      if (OnAfterPrintPage) {
        InitDC();
        OnAfterPrintPage(this, index, 0, 0);
      }
    } catch (...) {
      try {
        EndPage();
      } catch (...) {
      }
      throw;
    }
    EndPage();
    gauge(PageNumber());
  }
  if (!ahead || index > last || Aborted()) return;
  ExportPagesAhead(index, last, pageSize, paint, gauge);
}

void TZqPDFExport::ExportPagesAhead(
    int32_t first, int32_t last, const std::function<void(int32_t, int32_t&, int32_t&)>& pageSize,
    const std::function<void(int32_t, TCanvas&)>& paint,
    const std::function<void(int32_t)>& gauge) {
  // A page recorded here goes into the file there: started, its picture
  // played, ended. The recorded page waits while the one before is
  // written, so that at most two pages are held at a time.
  struct TRecordedPage {
    int32_t width = 0, height = 0, devX = 0, devY = 0;
    std::unique_ptr<TMetafile> metafile;
  };
  const int32_t xres = FXRes, yres = FYRes;
  const int32_t startNumber = PageNumber();
  TZqPageWorker worker(2);
  const auto handOver = [&](std::shared_ptr<TRecordedPage> page) {
    worker.Add([this, page, xres, yres] {
      StartPageAtOnce = false;
      KeepInitValues = false;
      StartPage(page->width, page->height, xres, yres, 0);
      TFinally end([this] { EndPage(); });
      if (page->metafile->Handle() != nullptr) {
        DrawMetafileEx(0, 0, 0, 0, page->metafile->Handle(), page->devX, page->devY);
      }
    });
  };
  for (int32_t index = first; index <= last && !Aborted() && !worker.Failed(); ++index) {
    auto page = std::make_shared<TRecordedPage>();
    pageSize(index, page->width, page->height);
    page->metafile = std::make_unique<TMetafile>();
    std::unique_ptr<TMetafileCanvas> canvas;
    {
      LockExport();
      TFinally unlock([this] { UnlockExport(); });
      canvas = MakePageCanvas(*page->metafile, page->width, page->height, xres, yres);
    }
    HDC dc = canvas->Handle();
    page->devX = GetDeviceCaps(dc, LOGPIXELSX);
    page->devY = GetDeviceCaps(dc, LOGPIXELSY);
    std::exception_ptr failure;
    try {
      paint(index, *canvas);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      // Freeing the canvas ends the recording.
      LockExport();
      TFinally unlock([this] { UnlockExport(); });
      canvas.reset();
    }
    // A page that failed to paint is ended with what it has, as one
    // painted directly would be, and the failure is raised after the pages
    // before it are written.
    handOver(page);
    if (failure) {
      try {
        worker.Finish();
      } catch (...) {
      }
      std::rethrow_exception(failure);
    }
    gauge(startNumber + index - first + 1);
  }
  worker.Finish();
}

void TZqPDFExport::WriteStyleRecords() {
  TZqRTFDataCollectionBase* doc = FSource->GetRTData();
  TZqRTFProps* props = doc != nullptr ? doc->RTFProps() : nullptr;
  TZqRTFStyleCollection* styles = props != nullptr ? props->ParStyles() : nullptr;
  if (styles == nullptr) return;
  static const char16_t* const kAlign[] = {u"/TextAlign /Start", u"/TextAlign /Center",
                                           u"/TextAlign /End", u"/TextAlign /Justify"};
  for (int32_t i = 0; i < styles->Count(); ++i) {
    TZqRTFStyleElement* element = styles->Items(i);
    if (element == nullptr || element->Kind() != zqIsParStyle) continue;
    TZqTextStyle* style = element->GetTextStyle();
    if (style == nullptr) continue;
    UnicodeString text = element->Name() + u"=P#";
    const auto length = [&](int32_t code, const char16_t* key, bool absolute) {
      int32_t value = 0;
      if (!style->AGet(code, value)) return;
      text += key;
      text += TwipsAsPoints(absolute ? std::abs(value) : value);
    };
    length(ZqAT_IndentLeft, u"/StartIndent ", false);
    length(ZqAT_IndentRight, u"/EndIndent ", false);
    length(ZqAT_IndentFirst, u"/TextIndent ", false);
    length(ZqAT_SpaceBefore, u"/SpaceBefore ", false);
    length(ZqAT_SpaceAfter, u"/SpaceAfter ", false);
    length(ZqAT_SpaceBetween, u"/LineHeight ", true);
    int32_t align = 0;
    if (style->AGet(ZqAT_Alignment, align) && align >= 0 && align <= 3) text += kAlign[align];
    WriteGDICommentStr(2002, RECT{element->StyleID(), 0, 0, 0}, text);
  }
}

void TZqPDFExport::AddOutlines(TZqRTFEnginePaint& engine, int32_t pageIndex, int32_t xres,
                               int32_t yres) {
  const int32_t textPage = engine._PaintPages[static_cast<size_t>(pageIndex)].RTFPageNr - 1;
  TZqRTFDataCollectionBase* doc = FSource->GetRTData();
  TZqRTFDataBlock* body = doc != nullptr ? doc->Body() : nullptr;
  if (textPage < 0 || body == nullptr || textPage >= body->PageList().Count()) return;
  TZqVirtPage* page = body->PageList().Get(textPage);
  const int32_t marginLeft = page != nullptr ? page->FPageMarginLeft : 0;
  TZqParagraphPosList list;
  engine.ParagraphsOnPage(textPage, list);
  for (int32_t i = 0; i < list.Count(); ++i) {
    TParagraph* par = list.Get(i);
    int32_t level = 0;
    if (par == nullptr || !par->AGetInherited(ZqAT_ParIsOutline, level) || level == 0) continue;
    int32_t numberLevel = 0;
    if (level < 2 && par->AGetInherited(ZqAT_NumberLevel, numberLevel) && numberLevel > 0) {
      level = numberLevel;
    }
    UnicodeString caption = par->GetText(false, true, false);
    bool skip = false;
    if (OnPrintOutline) OnPrintOutline(this, &engine, par, 0, caption, level, skip);
    if (skip) continue;
    level = std::clamp(level, 1, 10);
    // The destination is in page units, the place of the paragraph.
    const int32_t x = MulDiv(marginLeft, xres, 1440);
    const int32_t y = MulDiv(list.GetY(i), yres, 1440);
    if (FLastOutlineNr < level) {
      int32_t parent = FOutlineNr[static_cast<size_t>(FLastOutlineNr)];
      for (int32_t missing = FLastOutlineNr + 1; missing < level; ++missing) {
        parent = SetOutlineXY(std::string(), x, y, 0, parent);
        FOutlineNr[static_cast<size_t>(missing)] = parent;
      }
      FLastOutlineNr = level;
      FOutlineNr[static_cast<size_t>(level)] = SetOutlineXYW(caption, x, y, 0, parent);
    } else {
      FLastOutlineNr = level;
      FOutlineNr[static_cast<size_t>(level)] =
          SetOutlineXYW(caption, x, y, FOutlineNr[static_cast<size_t>(level)], 0);
    }
  }
}
