// Printing the editor's pages: print jobs (nested ones only count), page
// ranges and page-range texts, odd and even pages, the printer setup of
// every page (paper size, orientation, bin, duplex) and the paper bins.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/rtl/finally.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/printer_service.h"
#include "platform/graphics/canvas.h"
#include "platform/print/printer.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Whether the last page's setup set a paper source: then the next page
// sets its own (0 included) so that no bin lingers.
bool GLastPageSetPaperSource = false;

// A twip is 1/1440 inch, so this is 1440 / 2.54.
constexpr double kTwipsPerCm = 566.929;

// Holds the process-wide printing lock (when the editor unit made one).
class TPrintingLockGuard {
public:
  TPrintingLockGuard() : FLock(ZqPrintingLock.get()) {
    if (FLock) FLock->lock();
  }
  ~TPrintingLockGuard() {
    if (FLock) FLock->unlock();
  }
  // A copy would unlock the mutex a second time.
  TPrintingLockGuard(const TPrintingLockGuard&) = delete;
  TPrintingLockGuard& operator=(const TPrintingLockGuard&) = delete;

private:
  // Not owned, and null when no lock was made. It has to be recursive: Print holds it while
  // PrintPageList or PrintSides calls PrintPages, which takes it again on the same thread.
  std::recursive_mutex* FLock;
};

// A null argument of the public methods stands for the global printer.
TPrinter* PrinterOf(TPrinter* aPrinter) { return aPrinter != nullptr ? aPrinter : &Printer(); }

// A job title without the characters that file names and spoolers reject.
UnicodeString SafeTitle(UnicodeString title) {
  // Each character is replaced one for one, so the length stays: "Report: 3/4" becomes "Report_
  // 3_4".
  for (char16_t& c : title) {
    if (c == u'*' || c == u'/' || c == u':' || c == u'?' || c == u'\\') c = u'_';
  }
  return title;
}

// Device papers come in tenths of a millimetre, and dividing by 100 gives centimetres. A4, 2100 by
// 2970, becomes 11906 by 16838 twips.
int32_t TwipsOfTenthMm(int32_t tenths) {
  return static_cast<int32_t>(Round(tenths / 100.0 * kTwipsPerCm));
}

// The way back for the 16-bit paper fields of the device mode: 11906 twips give 2100. The clamp
// keeps a zero size at 1 and a huge one at 32767, where a bare cast could wrap to a negative
// number.
int16_t TenthMmOfTwips(int32_t twips) {
  return static_cast<int16_t>(std::clamp<int64_t>(Round(twips / kTwipsPerCm * 100.0), 1, 32767));
}

// A stable number for the printer: its device name.
intptr_t PrinterKey(const UnicodeString& device) {
  const intptr_t key = static_cast<intptr_t>(std::hash<UnicodeString>{}(device));
  // Zero is kept out of the results, so a stored zero matches no printer. The hash need only agree
  // within one run of the program, so the key is for comparing in memory and not for saving.
  return key != 0 ? key : 1;
}

// Reads the printer's papers into the environment's tables; on any failure,
// or without papers, the tables are empty.
void ReadPrinterPapers(TQuorvexBasicEnviroment* env, const UnicodeString& device,
                       const UnicodeString& port) {
  env->globale_PaperDEFCodes.clear();
  env->globale_PaperDEFSizes.clear();
  env->globale_PaperDEFNames.clear();
  try {
    // Asked without a buffer, the call returns the number of papers. Failure gives -1, so the test
    // below covers both an error and a printer without papers.
    const int count =
        DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERS, nullptr, nullptr);
    if (count <= 0) return;
    std::vector<WORD> codes(static_cast<size_t>(count));
    std::vector<POINT> sizes(static_cast<size_t>(count));
    std::vector<char16_t> names(static_cast<size_t>(count) * kPaperNameLength);
    // Codes and sizes are paired by index, so both calls must deliver exactly the number
    // announced; otherwise a code could end up beside the wrong size. Names are not checked: the
    // buffer starts zeroed, so a failed call leaves empty names.
    if (DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERS, codes.data(), nullptr) !=
            count ||
        DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERSIZE, sizes.data(), nullptr) !=
            count) {
      return;
    }
    DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERNAMES, names.data(), nullptr);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
      const int32_t w = TwipsOfTenthMm(sizes[i].x);
      const int32_t h = TwipsOfTenthMm(sizes[i].y);
      // A paper without a usable size is left out of all three tables at once, which keeps their
      // indexes in step.
      if (w <= 0 || h <= 0) continue;
      const char16_t* name = names.data() + i * kPaperNameLength;
      // A name that fills its whole slot has no closing zero, so the scan also stops at the slot's
      // length.
      size_t n = 0;
      while (n < static_cast<size_t>(kPaperNameLength) && name[n] != 0) ++n;
      env->globale_PaperDEFCodes.push_back(codes[i]);
      env->globale_PaperDEFSizes.emplace_back(w, h);
      env->globale_PaperDEFNames.emplace_back(name, n);
    }
  } catch (...) {
    // An exception between the three appends would leave tables of different lengths, so all of
    // them are emptied.
    env->globale_PaperDEFCodes.clear();
    env->globale_PaperDEFSizes.clear();
    env->globale_PaperDEFNames.clear();
  }
}

// The layout (section) a laid-out page belongs to; null when it has none.
TZqRTFSectionProps* SectionOfPage(TZqRTFDataCollectionBase* data, const TZqVirtPage* page) {
  // A page without a section id takes the properties at 0. An id that matches no section gives
  // null, and UpdatePrinterProperties then judges the orientation by the page's proportions.
  if (data == nullptr || page == nullptr) return nullptr;
  const int32_t id = page->FPageSectionID;
  if (id <= 0) return data->GetSectionProps(0);
  for (int32_t i = 0; i < data->SectionPropertyCount(); ++i) {
    TZqRTFSectionProps* section = data->GetSectionProperty(i);
    if (section != nullptr && section->SectionID() == id) return section;
  }
  return nullptr;
}

}  // namespace

// ================================================================ pages

void TZqCustomRtfEdit::EndPrinterPage(TPrinter* aPrinter) {
  // Ends the page through GDI while the canvas is detached from the device context, then hands the
  // same handle back. Together with StartPrinterPage this splits a page change in two, leaving the
  // gap between EndPage and StartPage in which the device mode can be reset for the next page.
  if (!aPrinter->Printing()) return;
  HDC handle = aPrinter->Handle();
  aPrinter->Canvas().SetHandle(nullptr);
  ::EndPage(handle);
  aPrinter->Canvas().SetHandle(handle);
}

void TZqCustomRtfEdit::StartPrinterPage(TPrinter* aPrinter) {
  if (!aPrinter->Printing()) return;
  HDC handle = aPrinter->Handle();
  aPrinter->Canvas().SetHandle(nullptr);
  ::StartPage(handle);
  aPrinter->Canvas().SetHandle(handle);
}

// Tells whether the printer is set up anew for every page. A setup handler forces it. During a job
// the options stored by the BeginPrint that opened it decide, not this editor's own, so that all
// who print into one job behave alike. With no options at all the answer is yes.
bool TZqCustomRtfEdit::PerPageSetup() {
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  if (OnSetupPrinterEvent) return true;
  uint32_t options = 0;
  if (env != nullptr && env->globale_Printing > 0) {
    options = env->globale_PrintOptions;
  } else if (TZqPrintParameter* parameter = PrintParameter()) {
    options = parameter->FPrintOptions;
  }
  return (options & zqDoNotChangePrinterDefaults) == 0;
}

// Translates the print options into paint modes and paints one page. Here n counts from 1, while
// PaintPageOnCanvas counts from 0.
bool TZqCustomRtfEdit::PrintPage(int32_t n, int32_t xoff, int32_t yoff, TZqPrintOptions Options,
                                 TPrinter* aPrinter) {
  if (ZqNoPrinterInstalled) return false;
  TZqPaintModes modes{zqpWhiteIsTransparent, zqpOutputToPrinter};
  if (Options & zqIgnoreBorders) modes.Include(zqpNoParLines);
  if (Options & zqDontPrintWatermark) modes.Include(zqpNoWatermarks);
  if (Options & zqIgnoreShading) modes.Include(zqpNoParShading);
  if (Options & zqIgnoreGraphics) modes.Include(zqpNoImages);
  if (Options & zqIgnoreText) modes.Include(zqpNoTextAtAll);
  if (Options & zqUsePrintPageNumber) modes.Include(zqpUsePrintPageNumberFromEnviroment);
  // The handler replaces the painting altogether. It gets the page number counted from 1, and its
  // result becomes the page's result.
  if (OnPrintPage) return OnPrintPage(this, modes, n, xoff, yoff, Options);
  TPrinter* printer = PrinterOf(aPrinter);
  return PaintPageOnCanvas(n - 1, xoff, yoff, 0, 0, &printer->Canvas(), modes, 0, 0, -1, -1,
                           TZqRTFEnginePaintPagesModes{});
}

// ================================================================= jobs

bool TZqCustomRtfEdit::BeginPrint(const UnicodeString& Title, int32_t StartPageNumber,
                                  TPrinter* aPrinter) {
  // True means that this call opened the job. False means either that nothing could be opened or
  // that the call joined a running job, so callers must not read false as an error. A joined level
  // still has to be closed with its own EndPrint.
  if (ZqNoPrinterInstalled) return false;
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  if (env == nullptr) return false;
  TPrinter* printer = PrinterOf(aPrinter);
  TZqPrintParameter* parameter = PrintParameter();
  TZqRTFDataCollectionBase* data = FMemo->HasData() ? FMemo->RTFData() : nullptr;

  // Without a title of its own the job takes the document's; only when
  // the document names none either does a title the printer still holds
  // (an earlier job's) stay, else the time names the job.
  UnicodeString title = Title;
  if (title.empty()) {
    if (parameter != nullptr && !parameter->FPrintTitle.empty()) {
      title = parameter->FPrintTitle;
    } else if (printer->Title().empty()) {
      title = u"Printing " + TimeToStr(Now());
    }
  }
  title = SafeTitle(title);

  // The environment counts levels across all editors, FPrinting those of this editor, and
  // LockedForPrinting those that hold the document. EndPrint lowers the same three.
  if (env->globale_Printing > 0) {
    // The caller prints into the running job.
    if (data != nullptr) ++data->LockedForPrinting;
    ++env->globale_Printing;
    ++FPrinting;
    return false;
  }

  TZqPrintOptions options = parameter != nullptr ? parameter->FPrintOptions : 0;
  // PrintPages sets globale_InPrintPages before it comes here, so a job it opens itself loses this
  // option. A job opened beforehand by PrintPageList or PrintSides keeps it.
  if (env->globale_InPrintPages) options &= static_cast<TZqPrintOptions>(~zqUsePrintPageNumber);
  env->globale_PrintOptions = options;
  // This has to come before the printer setup, which reads the size of a laid-out page.
  if (data != nullptr && data->LastReformatWasSpeedReformat) ReformatAll(false, false);
  // A title still empty here means that the printer's earlier one stays.
  if (!title.empty()) printer->SetTitle(title);
  // When PrintPages opens the job, it has already set the printer up for its first page, so the
  // setup is not repeated. StartPageNumber is an index counted from 0.
  if (!env->globale_InPrintPages &&
      (OnSetupPrinterEvent || (options & zqDoNotChangePrinterDefaults) == 0)) {
    UpdatePrinterProperties(printer, StartPageNumber, 0, 0);
  }
  printer->BeginDoc();
  // The counters rise only after BeginDoc has returned. If it throws, no level is left open.
  if (data != nullptr) ++data->LockedForPrinting;
  ++env->globale_Printing;
  ++FPrinting;
  // Tells PrintPages that the job's first page is already open and still blank, so it must not ask
  // for another one.
  env->globale_JustStartedPrinting = true;
  env->globale_PrintingNeedEndPage = false;
  env->globale_PrintingPageNr = 0;
  return true;
}

bool TZqCustomRtfEdit::EndPrint(TPrinter* aPrinter) {
  if (ZqNoPrinterInstalled) return false;
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  // Without an open job of this editor there is nothing to close.
  if (env == nullptr || env->globale_Printing <= 0 || FPrinting <= 0) return false;
  TPrinter* printer = PrinterOf(aPrinter);
  TZqRTFDataCollectionBase* data = FMemo->HasData() ? FMemo->RTFData() : nullptr;
  // The counters go down before EndDoc is tried, so they stay balanced even if the printer refuses
  // the job.
  --env->globale_Printing;
  --FPrinting;
  if (data != nullptr && data->LockedForPrinting > 0) --data->LockedForPrinting;
  // False is no failure here. Callers therefore look at the result only when their own BeginPrint
  // returned true.
  if (env->globale_Printing > 0) return false;  // an outer level goes on
  bool handedOver = true;
  try {
    if (printer->Printing()) printer->EndDoc();
  } catch (...) {
    handedOver = false;
  }
  try {
    printer->SetCopies(printer->Copies());
  } catch (...) {
  }
  env->globale_JustStartedPrinting = true;
  env->globale_PrintingNeedEndPage = false;
  return handedOver;
}

// ================================================================ ranges

bool TZqCustomRtfEdit::PrintPages(int32_t FromPage, int32_t ToPage, TPrinter* aPrinter) {
  // Counts for this call alone: each range of a page list starts again at 0, and PrintPageList
  // reads the value right after the call.
  FPrintedPageCount = 0;
  if (ZqNoPrinterInstalled) return false;
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  if (env == nullptr) return false;
  if (env->globale_InPrintPages) throw Exception("Illegal Recursion in PrintPages()!");
  TPrinter* printer = PrinterOf(aPrinter);
  TPrintingLockGuard lock;
  env->globale_InPrintPages = true;
  // Covers every way out, the early returns and exceptions included. Being declared after the
  // lock, it runs first, so the flag is cleared while the lock is still held.
  TFinally inPrintPages([env] { env->globale_InPrintPages = false; });

  TZqRTFDataCollectionBase* data = FMemo->HasData() ? FMemo->RTFData() : nullptr;
  if (data == nullptr) return false;
  if (data->LastReformatWasSpeedReformat || FMemo->PaintPageCount() == 0) {
    ReformatAll(false, false);
  }
  const bool perPage = PerPageSetup();
  const int32_t count = FMemo->PaintPageCount();
  // A range may run backwards. With 8 pages, 5 to INT32_MAX prints 5 to 8, and 9 to 2 prints 8
  // down to 2. With 10 to 12, ToPage is cut to 8 and the range is empty; 12 to 10 becomes 8 to 10,
  // which is empty for a descending range.
  const bool ascending = ToPage >= FromPage;
  if (ascending) {
    ToPage = std::min(ToPage, count);
    FromPage = std::max(FromPage, 1);
  } else {
    FromPage = std::min(FromPage, count);
    ToPage = std::max(ToPage, 1);
  }
  // A range that holds no page opens no job.
  if (ascending ? FromPage > ToPage : FromPage < ToPage) return false;

  // An earlier range of the same job left its last page open. It is ended before the setup below,
  // so that the new mode can apply before the next StartPage.
  if (env->globale_PrintingNeedEndPage) {
    EndPrinterPage(printer);
    env->globale_PrintingNeedEndPage = false;
  }
  // Must stand before BeginPrint: without a running job the mode still goes to the printer object,
  // so the document starts with the right paper.
  if (perPage) UpdatePrinterProperties(printer, FromPage - 1, 0, 0);
  const bool started = BeginPrint(UnicodeString(), 0, printer);
  // For the list "1-2,5" PrintPageList opens the job. The first range finds
  // globale_JustStartedPrinting set and paints page 1 on the open page; the second finds it
  // cleared and needs a new page for page 5.
  bool needNewPage = !started && !env->globale_JustStartedPrinting;
  bool result = true;
  try {
    const int32_t step = ascending ? 1 : -1;
    for (int32_t i = FromPage; ascending ? i <= ToPage : i >= ToPage; i += step) {
      // Counts the pages in printing order over the whole job, while i is the page of the
      // document: for "5-6,2" it is 1, 2 and 3. BeginPrint resets it.
      ++env->globale_PrintingPageNr;
      if (perPage && i != FromPage) UpdatePrinterProperties(printer, i - 1, 0, 0);
      if (needNewPage) {
        // With a setup per page the page before is already ended, so only the start is due.
        // Otherwise NewPage makes the change in one step.
        if (perPage) {
          StartPrinterPage(printer);
        } else {
          printer->NewPage();
        }
      }
      // The printable area's origin goes to the paper's corner.
      HDC handle = printer->Handle();
      // A printer's device context has its origin at the printable area. With an offset of 100
      // dots, painting starts at -100, the paper's edge. Both values are read for every page
      // because a new setup can change them.
      const int32_t offsetX = GetDeviceCaps(handle, PHYSICALOFFSETX);
      const int32_t offsetY = GetDeviceCaps(handle, PHYSICALOFFSETY);
      if (PrintPage(i, -offsetX, -offsetY, static_cast<TZqPrintOptions>(env->globale_PrintOptions),
                    printer)) {
        ++FPrintedPageCount;
      } else {
        // A failed page does not stop the run; the pages after it are still tried.
        result = false;
      }
      needNewPage = true;
      env->globale_JustStartedPrinting = false;
      env->globale_PrintingNeedEndPage = true;
      // The last page stays open, for the next range of the same job or for EndPrint to finish.
      if (perPage && i != ToPage) {
        // Ended at once, so that the next page's setup applies before its
        // StartPage.
        EndPrinterPage(printer);
        env->globale_PrintingNeedEndPage = false;
      }
    }
  } catch (...) {
    // The number of pages done so far is kept for the caller across the closing of the job. If an
    // outer level opened the job, only this level is closed here.
    const int32_t printed = FPrintedPageCount;
    EndPrint(printer);
    FPrintedPageCount = printed;
    throw;
  }
  const bool finished = EndPrint(printer);
  if (started && !finished) result = false;  // the printer did not take the job
  return result;
}

bool TZqCustomRtfEdit::Print(TPrinter* aPrinter) { return Print(u"@@DEFAULT@@", aPrinter); }

// Turns the range text into either a page list or a choice of sides, and prints with a view
// adapted for the job. The three marked words are matched exactly; any other text is read as a
// list such as "1-3,5".
bool TZqCustomRtfEdit::Print(const UnicodeString& PageRange, TPrinter* aPrinter) {
  if (ZqNoPrinterInstalled) return false;
  TPrintingLockGuard lock;
  TZqPrintParameter* parameter = PrintParameter();
  if (parameter == nullptr || !FMemo->HasData()) return false;
  const TZqPageSides sides = parameter->FPageSides;
  // The odd and even words work by overwriting the stored sides, which PrintSides then gets. The
  // guard puts the user's setting back, also after an exception.
  TFinally restoreSides([parameter, sides] { parameter->FPageSides = sides; });

  UnicodeString range = PageRange;
  bool explicitRange = true;
  if (PageRange == u"@@ODD@@") {
    parameter->FPageSides = zqsOdd;
    explicitRange = false;
  } else if (PageRange == u"@@EVEN@@") {
    parameter->FPageSides = zqsEven;
    explicitRange = false;
  } else if (PageRange == u"@@DEFAULT@@") {
    if (parameter->FPageRange == zqrPageList) {
      range = parameter->FPageList;
    } else {
      explicitRange = false;
    }
  }

  // Reads the sides when it runs, so it sees the overwritten value.
  auto run = [&]() {
    return explicitRange ? PrintPageList(range, aPrinter)
                         : PrintSides(parameter->FPageSides, aPrinter);
  };

  TCharacterAttr* insertPoints = InsertPointAttr();
  // Markers that are already hidden are left alone; otherwise the restoring step would make them
  // visible.
  const bool hideInsertPoints = (parameter->FPrintOptions & zqAlwaysHideFieldmarkers) != 0 &&
                                insertPoints != nullptr && !insertPoints->Hidden();
  const bool wrapped = WordWrap();
  if (!wrapped && !hideInsertPoints) {
    if (FMemo->RTFData()->LastReformatWasSpeedReformat) ReformatAll(false, false);
    return run();
  }
  if (hideInsertPoints) insertPoints->SetHidden(true);
  if (wrapped) SetWordWrap(false);
  // Set up before the reformat, so that an exception there or while printing still restores the
  // view. The second reformat is needed because the pages would otherwise keep the layout made for
  // printing.
  TFinally restoreView([&] {
    if (hideInsertPoints) insertPoints->SetHidden(false);
    if (wrapped) SetWordWrap(true);
    ReformatAll(false, false);
  });
  ReformatAll(false, false);
  return run();
}

// Prints all ranges of the list as one job. With 6 pages, "2, 5-4, 99" prints page 2, then 4 and
// 5, and skips 99.
bool TZqCustomRtfEdit::PrintPageList(const UnicodeString& List, TPrinter* aPrinter) {
  TPrinter* printer = PrinterOf(aPrinter);
  if (FMemo->PaintPageCount() == 0) ReformatAll(false, false);
  const int32_t count = FMemo->PaintPageCount();
  bool opened = false;
  bool startedJob = false;
  bool any = false;
  try {
    size_t start = 0;
    // The comparison includes the end, so the item after the last comma is taken too. After that
    // item start is one past the size, which ends the loop.
    while (start <= List.size()) {
      size_t comma = List.find(u',', start);
      if (comma == UnicodeString::npos) comma = List.size();
      const UnicodeString item = Trim(std::u16string_view(List).substr(start, comma - start));
      start = comma + 1;
      int32_t first, last;
      const size_t dash = item.find(u'-');
      if (dash == UnicodeString::npos) {
        first = last = StrToInt(item);
      } else {
        // Both sides trimmed: " 3 -4" is pages 3 and 4.
        first = StrToInt(Trim(std::u16string_view(item).substr(0, dash)));
        last = StrToInt(Trim(std::u16string_view(item).substr(dash + 1)));
      }
      // A range entirely below 1 is skipped. "0-3" goes on, and PrintPages cuts it to 1 to 3.
      if (first < 1 && last < 1) continue;
      if (last < first) std::swap(first, last);
      // Pages beyond the document open no job (which would print a blank
      // sheet).
      if (std::max(first, 1) > count) continue;
      if (!opened) {
        // Opened only at the first range that holds a page, whose index from 0 is passed so that
        // the printer is set up for the page that really comes first.
        startedJob = BeginPrint(UnicodeString(), std::max(first, 1) - 1, printer);
        opened = true;
      }
      // A range counts as printed only if none of its pages failed; one such range makes the whole
      // list succeed.
      if (PrintPages(first, last, printer) && FPrintedPageCount > 0) any = true;
    }
  } catch (...) {
    // Ranges before the failing item have already been sent. The level opened above must still be
    // closed, or later jobs would count as nested.
    if (opened) EndPrint(printer);
    throw;
  }
  if (opened) {
    const bool finished = EndPrint(printer);
    if (startedJob && !finished) any = false;
  }
  return any;
}

bool TZqCustomRtfEdit::PrintSides(TZqPageSides Sides, TPrinter* aPrinter) {
  // The open end is cut to the page count by PrintPages.
  if (Sides == zqsAll) return PrintPages(1, INT32_MAX, aPrinter);
  if (Sides != zqsOdd && Sides != zqsEven) return false;
  if (FMemo->PaintPageCount() == 0) ReformatAll(false, false);
  const int32_t count = FMemo->PaintPageCount();
  const int32_t first = Sides == zqsOdd ? 1 : 2;
  // A document of one page has no even page, so no job is opened for it.
  if (count < first) return false;
  TPrinter* printer = PrinterOf(aPrinter);
  // One job is held open around the loop; without it each PrintPages call would open a job for a
  // single page.
  const bool started = BeginPrint(UnicodeString(), first - 1, printer);
  bool result = true;
  try {
    for (int32_t i = first; i <= count; i += 2) {
      if (!PrintPages(i, i, printer)) result = false;
    }
  } catch (...) {
    EndPrint(printer);
    throw;
  }
  const bool finished = EndPrint(printer);
  if (started && !finished) result = false;
  return result;
}

// ========================================================= printer setup

void TZqCustomRtfEdit::UpdatePrinterProperties(TPrinter* aPrinter, int32_t PaintPageNr, int32_t pw,
                                               int32_t ph) {
  // Works in three stages: it compares the page with the printer's present paper and notes the
  // fields to set, lets the handler take part, then writes the device mode and applies it if
  // something changed. PaintPageNr counts from 0; pw and ph are twips, and a value below 1 stands
  // for the page's own size.
  if (ZqNoPrinterInstalled || aPrinter == nullptr) return;
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  if (env == nullptr) return;
  TZqRTFEnginePaintPages paintPage;
  TZqVirtPage* rtfPage = nullptr;
  if (PaintPageNr < 0 || PaintPageNr >= FMemo->PaintPageCount()) return;
  FMemo->GetPaintPage(PaintPageNr, paintPage, rtfPage);
  TZqPrintParameter* parameter = PrintParameter();
  TZqRTFDataCollectionBase* data = FMemo->HasData() ? FMemo->RTFData() : nullptr;

  UnicodeString device, driver, port;
  HDEVMODE modeBlock = nullptr;
  aPrinter->GetPrinter(device, driver, port, modeBlock);
  DEVMODEW* mode = DevModeLock(modeBlock);
  if (mode == nullptr) return;
  // A copy taken under the lock, so that the block can be released before the new mode is applied.
  DEVMODEW changedMode;
  bool changed = false;
  try {
    const bool printing = aPrinter->Printing();
    const intptr_t key = PrinterKey(device);
    // The papers are read again only when the printer is another one, and not in the middle of a
    // job. The page-size search below relies on these tables.
    if (!printing && key != env->globale_LastInitPrinterHandle) {
      env->globale_LastInitPrinterHandle = key;
      ReadPrinterPapers(env, device, port);
    }

    TZqSetupPrinterFields fields;
    if (GLastPageSetPaperSource ||
        (parameter != nullptr &&
         (parameter->FFirstPagePaperSource != 0 || parameter->FAllPagePaperSource != 0))) {
      fields.Include(zqPaperTay);
    }
    if (pw < 1 || ph < 1) {
      int32_t width = 0, height = 0;
      FMemo->GetPaintPageWH(PaintPageNr, width, height);
      const int32_t spi = std::max(1, FMemo->ScreenPixelsPerInch);
      // The fallback turns screen pixels into twips: 816 pixels at 96 per inch give 12240, which
      // is 8.5 inches.
      if (width <= 0) width = MulDiv(FMemo->GetPaintPageWidth(PaintPageNr), 1440, spi);
      if (height <= 0) height = MulDiv(FMemo->GetPaintPageHeight(PaintPageNr), 1440, spi);
      if (pw < 1) pw = width;
      if (ph < 1) ph = height;
    }
    const TZqRTFSectionProps* section = SectionOfPage(data, rtfPage);
    const bool landscape = section != nullptr ? section->Landscape() : pw > ph;

    // The printer's paper as it stands, in twips.
    HDC handle = aPrinter->Handle();
    // The lower bound of 1 keeps the divisor of MulDiv from being zero.
    const int32_t dpiX = std::max(1, GetDeviceCaps(handle, LOGPIXELSX));
    const int32_t dpiY = std::max(1, GetDeviceCaps(handle, LOGPIXELSY));
    const int32_t physicalW = MulDiv(GetDeviceCaps(handle, PHYSICALWIDTH), 1440, dpiX);
    const int32_t physicalH = MulDiv(GetDeviceCaps(handle, PHYSICALHEIGHT), 1440, dpiY);
    const bool printerLandscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
    int32_t dw, dh;
    // If the orientations differ, the sides are compared crosswise. A portrait sheet of 11904 by
    // 16838 against a landscape page of 16838 by 11906 differs by 2 and 0, so only the orientation
    // is set and not the size.
    if (printerLandscape != landscape) {
      fields.Include(zqOrientation);
      dw = std::abs(physicalW - ph);
      dh = std::abs(physicalH - pw);
    } else {
      dw = std::abs(physicalW - pw);
      dh = std::abs(physicalH - ph);
    }
    // Whole device dots do not hit twips exactly: 4960 dots at 600 dpi give 11904 for an A4 width
    // of 11906. Differences up to 10 therefore count as equal.
    if (dw > 10 || dh > 10) fields.Include(zqPageSize);
    // The paper is described upright.
    if (landscape) std::swap(pw, ph);
    // Duplex is asked for only where the device mode marks that field as in use.
    if (parameter != nullptr && parameter->FDuplexMode != 0 && (mode->dmFields & DM_DUPLEX) != 0) {
      fields.Include(zqDuplexMode);
    }

    if (OnSetupPrinterEvent) {
      TParagraph* startPar = nullptr;
      int32_t startPos = 0;
      if (rtfPage != nullptr) {
        startPar = rtfPage->FindFirstTextPar(startPos, false);
        if (startPar == nullptr) startPos = 0;
      }
      const DEVMODEW before = *mode;
      OnSetupPrinterEvent(this, parameter, aPrinter, !printing, mode, PaintPageNr, startPar,
                          startPos, paintPage, rtfPage, fields);
      // A handler that changed the device mode itself has it applied.
      if (std::memcmp(&before, mode, sizeof(DEVMODEW)) != 0) changed = true;
    }

    const auto& sizes = env->globale_PaperDEFSizes;
    const auto& codes = env->globale_PaperDEFCodes;
    if (fields.Contains(zqPageSize)) {
      // The first pass wants a paper within 1 twip and stops at the first hit. The second accepts
      // up to 89 twips, about 1.6 mm, and keeps the last hit. A page of 11900 by 16840 misses A4,
      // 11906 by 16838, in the first pass and finds it in the second.
      int found = -1;
      for (size_t i = 0; i < sizes.size() && i < codes.size(); ++i) {
        if (std::abs(sizes[i].first - pw) < 2 && std::abs(sizes[i].second - ph) < 2) {
          found = static_cast<int>(i);
          break;
        }
      }
      if (found < 0) {
        for (size_t i = 0; i < sizes.size() && i < codes.size(); ++i) {
          if (std::abs(sizes[i].first - pw) < 90 && std::abs(sizes[i].second - ph) < 90) {
            found = static_cast<int>(i);
          }
        }
      }
      const DWORD sizeFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
      // No listed paper fits, so the page's own measures go out as a user-defined size.
      if (found < 0) {
        mode->dmPaperSize = DMPAPER_USER;
        mode->dmPaperWidth = TenthMmOfTwips(pw);
        mode->dmPaperLength = TenthMmOfTwips(ph);
        mode->dmFields |= sizeFields;
        changed = true;
      } else {
        const auto code = static_cast<int16_t>(codes[static_cast<size_t>(found)]);
        const int16_t width = TenthMmOfTwips(sizes[static_cast<size_t>(found)].first);
        const int16_t length = TenthMmOfTwips(sizes[static_cast<size_t>(found)].second);
        if (code == mode->dmPaperSize) {
          // With the paper already selected, deviations up to 1.5 mm are left as they are, so that
          // mere rounding does not cause a reset of the device.
          if (std::abs(mode->dmPaperWidth - width) > 15 ||
              std::abs(mode->dmPaperLength - length) > 15) {
            mode->dmPaperWidth = width;
            mode->dmPaperLength = length;
            mode->dmFields |= sizeFields;
            changed = true;
          }
        } else {
          mode->dmPaperSize = code;
          mode->dmPaperWidth = width;
          mode->dmPaperLength = length;
          mode->dmFields |= sizeFields;
          changed = true;
        }
      }
    }
    bool setOrientation = false;
    if (fields.Contains(zqOrientation)) {
      const int16_t orientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      if (mode->dmOrientation != orientation) {
        mode->dmOrientation = orientation;
        mode->dmFields |= DM_ORIENTATION;
        changed = true;
        // Within a job the printer object is not asked to turn; the orientation then travels with
        // the device mode alone.
        setOrientation = !printing;
      }
    }
    if (fields.Contains(zqDuplexMode) && parameter != nullptr) {
      int16_t duplex = mode->dmDuplex;
      switch (parameter->FDuplexMode) {
        case 1:
          duplex = DMDUP_SIMPLEX;
          break;
        case 2:
          duplex = DMDUP_HORIZONTAL;
          break;
        case 3:
          duplex = DMDUP_VERTICAL;
          break;
        // Other values leave the printer's own duplex setting in place.
        default:
          break;
      }
      if (mode->dmDuplex != duplex) {
        mode->dmDuplex = duplex;
        mode->dmFields |= DM_DUPLEX;
        changed = true;
      }
    }
    if (fields.Contains(zqPaperTay)) {
      // Uses the duplex mode as just set above, so this block must come after it. Printed on both
      // sides, the pages with index 0 and 1 share the first sheet and so have the same paper
      // source.
      const bool twoSided = mode->dmDuplex == DMDUP_VERTICAL || mode->dmDuplex == DMDUP_HORIZONTAL;
      const bool firstSheet = twoSided ? PaintPageNr <= 1 : PaintPageNr == 0;
      int32_t source = 0;
      if (parameter != nullptr) {
        source = firstSheet && parameter->FFirstPagePaperSource != 0
                     ? parameter->FFirstPagePaperSource
                     : parameter->FAllPagePaperSource;
      }
      if (mode->dmDefaultSource != source) {
        mode->dmDefaultSource = static_cast<int16_t>(source);
        mode->dmFields |= DM_DEFAULTSOURCE;
        changed = true;
      }
      // Once a page has set source 0, the flag is cleared, and later pages without a source of
      // their own leave the bin alone.
      GLastPageSetPaperSource = source != 0;
    }
    changedMode = *mode;
    if (setOrientation) {
      aPrinter->SetOrientation(landscape ? poLandscape : poPortrait);
    }
  } catch (...) {
    DevModeUnlock(modeBlock);
    throw;
  }
  DevModeUnlock(modeBlock);
  // An unchanged mode is not sent again, which spares the device a reset between equal pages.
  if (!changed) return;
  // The printer object may replace its device-mode block: it gets a copy.
  if (aPrinter->Printing()) {
    // The page a job begins with is open but still blank: it takes the
    // new mode itself.
    HDC handle = aPrinter->Handle();
    if (ResetDCW(handle, &changedMode) == nullptr) ResetBlankPageDC(handle, &changedMode);
  } else {
    TDeviceModeBlock copy(changedMode);
    aPrinter->SetPrinter(device, driver, port, &copy);
  }
}

// ============================================================== bins etc.

void TZqCustomRtfEdit::GetPaperBins(TPrinter* aPrinter, TStrings* list,
                                    const UnicodeString& FirstName) {
  if (ZqNoPrinterInstalled || aPrinter == nullptr || list == nullptr) return;
  list->Clear();
  // This entry carries no bin number and moves the bins down by one, so a bin is to be told by its
  // attached number and not by its position.
  if (!FirstName.empty()) list->Add(FirstName);
  UnicodeString device, driver, port;
  HDEVMODE modeBlock = nullptr;
  aPrinter->GetPrinter(device, driver, port, modeBlock);
  DEVMODEW* mode = DevModeLock(modeBlock);
  TFinally unlock([modeBlock] { DevModeUnlock(modeBlock); });
  const int count = DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_BINNAMES, nullptr, mode);
  // Without bins, or on failure, the list holds at most FirstName.
  if (count <= 0) return;
  std::vector<char16_t> names(static_cast<size_t>(count) * kBinNameLength);
  std::vector<WORD> bins(static_cast<size_t>(count));
  DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_BINNAMES, names.data(), mode);
  DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_BINS, bins.data(), mode);
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const char16_t* name = names.data() + i * kBinNameLength;
    // As with paper names, a name of full length has no closing zero.
    size_t n = 0;
    while (n < static_cast<size_t>(kBinNameLength) && name[n] != 0) ++n;
    // The object slot carries the bin number itself, cast to a pointer. It must not be
    // dereferenced or freed.
    list->AddObject(UnicodeString(name, n),
                    reinterpret_cast<TObject*>(static_cast<intptr_t>(bins[i])));
  }
}

void TZqCustomRtfEdit::AssignPrintProperties(TZqCustomRtfEdit* Source) {
  if (Source == nullptr) return;
  // Two editors that show the same document skip this part; the text attributes and format options
  // are copied only between different documents. The view options and paint handlers below are
  // copied either way.
  if (Source->RTFData() != RTFData()) {
    for (TZqSpecialCharacterAttrKind kind :
         {zqInsertpoints, zqHyperlink, zqBookmarkedText, zqSPANStyle, zqAutomaticText,
          zqProtectedText, zqFieldTextObjects}) {
      TCharacterAttr* target = SpecialAttr(kind);
      const TCharacterAttr* source = Source->SpecialAttr(kind);
      if (target != nullptr && source != nullptr) target->CopyPrintProps(source);
    }
    SetFormatOptions(Source->FormatOptions());
    SetFormatOptionsEx(Source->FormatOptionsEx());
  }
  SetViewOptions(Source->ViewOptions());
  OnCustomLinePaintBefore() = Source->OnCustomLinePaintBefore();
  OnCustomLinePaintAfter() = Source->OnCustomLinePaintAfter();
  OnGetAttributeColor() = Source->OnGetAttributeColor();
  OnTextObjGetTextEx() = Source->OnTextObjGetTextEx();
  OnPaintWatermark = Source->OnPaintWatermark;
}

TZqPaperDefinitionCollection* TZqCustomRtfEdit::PaperDefs() {
  // Made on first use and owned by the editor, so the returned pointer must not be deleted or kept
  // beyond the editor's life.
  if (!FPaperDefs) FPaperDefs = std::make_unique<TZqPaperDefinitionCollection>(this);
  return FPaperDefs.get();
}
