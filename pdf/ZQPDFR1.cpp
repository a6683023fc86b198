// The export component: properties, the document, the engine's messages.
#include "pdf/ZQPDFR1.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdf/ZqPDFDevEX.h"
#include "platform/gdi/printer_service.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/metafile.h"
#include "platform/print/printer.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/shell.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// One name serves every component in the process: setting it through one changes what DLLName
// answers for all of them.
UnicodeString& ProcessDLLName() {
  static UnicodeString name = u"Vesk400W.DLL";
  return name;
}

std::string Ansi(std::u16string_view s) { return UnicodeToCodePage(GetACP(), s); }

// Whether every information text survives the process code page.
bool FitsCodePage(const TZqPDFExportInfo& info) {
  // Only the lost flag counts here; the converted texts are thrown away. A single text that does
  // not fit is enough for SendSettings to send all the information texts as UTF-8.
  bool lost = false;
  for (const UnicodeString* text : {&info.Author, &info.Producer, &info.Title, &info.Subject,
                                    &info.Keywords, &info.CopyrightNotice, &info.CopyrightURL}) {
    UnicodeToCodePage(GetACP(), *text, &lost);
    if (lost) return false;
  }
  UnicodeToCodePage(GetACP(), info.Strings().Text(), &lost);
  return !lost;
}

// The font modes that PDF/A level A cannot keep: fonts that are not
// embedded become embedded whole.
TZqPDFFontMode LevelAFontMode(TZqPDFFontMode mode) {
  switch (mode) {
    case zqUseTrueTypeFonts:
    case zqEmbedSymbolTrueTypeFonts:
    case zqUseBase14Type1Fonts:
      return zqEmbedTrueTypeFonts;
    default:
      return mode;
  }
}

}  // namespace

// The mutex is made on first use and is not recursive: a thread that holds it must call
// UnlockExport before LockExport again.
std::mutex& ZqPDFExportLock() {
  static std::mutex lock;
  return lock;
}

// Splits the value with frexp and rebuilds it with the extended format's bias of 16383. For 1.0,
// frexp gives 0.5 and exponent 1: the mantissa becomes 0x8000000000000000 and the exponent word 1
// - 1 + 16383 = 0x3FFF, so the bytes are seven 00, then 80 FF 3F. Zero matches no branch and stays
// ten zero bytes.
void ZqEncodeExtendedDate(TDateTime value, uint8_t out[10]) {
  std::memset(out, 0, 10);
  uint16_t signExp = 0;
  uint64_t mantissa = 0;
  if (std::isnan(value)) {
    signExp = 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    signExp = static_cast<uint16_t>(0x7FFF | (value < 0 ? 0x8000 : 0));
    mantissa = 0x8000000000000000ull;
  } else if (value != 0) {
    int exp = 0;
    const double m = std::frexp(std::fabs(value), &exp);  // 0.5 <= m < 1
    // The 53 bits of the double fit the 64-bit mantissa exactly.
    mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
    // frexp puts the leading bit just below 1 while the format counts it as 1, hence the minus 1.
    // For -2.5 the parts are 0.625 and 2, which gives 16384 and, with the sign bit, 0xC000.
    signExp = static_cast<uint16_t>((exp - 1 + 16383) | (value < 0 ? 0x8000 : 0));
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  out[8] = static_cast<uint8_t>(signExp & 0xFF);
  out[9] = static_cast<uint8_t>(signExp >> 8);
}

// ---- Document information ----

TZqPDFExportInfo::TZqPDFExportInfo() : FStrings(std::make_unique<TStringList>()) {}
TZqPDFExportInfo::~TZqPDFExportInfo() = default;

void TZqPDFExportInfo::SetStrings(const TStrings& value) { FStrings->Assign(&value); }

void TZqPDFExportInfo::Assign(const TPersistent* Source) {
  const auto* src = dynamic_cast<const TZqPDFExportInfo*>(Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  Author = src->Author;
  Date = src->Date;
  ModDate = src->ModDate;
  Producer = src->Producer;
  Title = src->Title;
  Subject = src->Subject;
  Keywords = src->Keywords;
  FStrings->Assign(src->FStrings.get());
}

// ---- The component ----

TZqCustomPDFExport::TZqCustomPDFExport(TComponent* AOwner)
    : TComponent(AOwner),
      FWatermarks(std::make_unique<TStringList>()),
      FHeaderFooterColor(clBtnShadow),
      FInfo(std::make_unique<TZqPDFExportInfo>()),
      FModes{zqClipRectSupport, zqArabicAlwaysAsOutline},
      FExcludedFonts(std::make_unique<TStringList>()),
      FType3Fonts(std::make_unique<TStringList>()) {
  FInfo->Producer = CodePageToUnicode(GetACP(), kZqPDFProducer);
  FInfo->Date = Now();
  FInfo->ModDate = FInfo->Date;
}

// An open document is dropped here, not finished: EndDoc is not called, so neither its engine
// commands nor its events run.
TZqCustomPDFExport::~TZqCustomPDFExport() {
  FreeReferenceDC();
  FreeCanvas();
  FreeEngine();
}

UnicodeString TZqCustomPDFExport::DLLName() const { return ProcessDLLName(); }

void TZqCustomPDFExport::SetDLLName(const UnicodeString& v) {
  if (v != ProcessDLLName()) ProcessDLLName() = v;
}

// Takes effect at the next BeginDoc, which copies the pair into the page resolution. EndDoc puts
// both back to 72, so a different resolution has to be set again before each document.
void TZqCustomPDFExport::SetDefaultResolution(int32_t xres, int32_t yres) {
  FDefaultXRes = xres;
  FDefaultYRes = yres;
}

void TZqCustomPDFExport::LockExport() { ZqPDFExportLock().lock(); }
void TZqCustomPDFExport::UnlockExport() { ZqPDFExportLock().unlock(); }

void TZqCustomPDFExport::GetStartPageInit(int32_t, TZqPDF_InitRec&, int32_t, int32_t) {
  // BeginDoc opens the first page by itself only if this is true after AfterBeginDoc, so an
  // override that wants that page must set it and fill the record.
  StartPageAtOnce = false;
}

void TZqCustomPDFExport::BeforeEndPage(int32_t) {}

// Only raises the flag; calls already running go on. BeginDoc clears it again once the engine has
// started.
void TZqCustomPDFExport::Abort() { FAborted = true; }

// ---- Setters that reach an open engine ----

void TZqCustomPDFExport::SetFontMode(TZqPDFFontMode v) {
  FFontMode = FPDFAMode == zqdfaLevelA ? LevelAFontMode(v) : v;
}

// Level A changes the stored font mode for good: zqUseTrueTypeFonts becomes zqEmbedTrueTypeFonts,
// and switching level A off later does not bring the old mode back. SetFontMode applies the same
// mapping, so the order of the two setters does not matter.
void TZqCustomPDFExport::SetPDFAMode(TZqPDFAMode v) {
  FPDFAMode = v;
  if (v == zqdfaLevelA) FFontMode = LevelAFontMode(FFontMode);
}

void TZqCustomPDFExport::SetPreselectedCJK(int32_t v) {
  FPreselectedCJK = v;
  if (FEngine != nullptr) EngineSetInteger(FEngine, 29, v);
}

void TZqCustomPDFExport::SetModes(TZqDevModes v) {
  // The flag the value newly adds wins; when it adds both, "always" does.
  const bool newNever = v.Contains(zqNeverHighResPDF) && !FModes.Contains(zqNeverHighResPDF);
  // With only the never flag stored, a value holding both counts "always" as new and drops never;
  // with only the always flag stored, it drops always instead. Without this the engine could be
  // told both at once.
  const bool newAlways = v.Contains(zqAlwaysHighResPDF) && !FModes.Contains(zqAlwaysHighResPDF);
  if (newNever && !newAlways)
    v.Exclude(zqAlwaysHighResPDF);
  else if (v.Contains(zqAlwaysHighResPDF))
    v.Exclude(zqNeverHighResPDF);
  FModes = v;
  if (FEngine != nullptr)
    EngineSetInteger(FEngine, 26, static_cast<int32_t>(static_cast<uint32_t>(v.ToMask())));
}

void TZqCustomPDFExport::SetModesEx(TZqDevModesEx v) {
  FModesEx = v;
  if (FEngine != nullptr) EngineSetInteger(FEngine, 31, static_cast<int32_t>(v.ToMask()));
}

void TZqCustomPDFExport::SetOptions(TVESKOptions v) {
  FOptions = v;
  if (FEngine != nullptr) EngineSetInteger(FEngine, 27, static_cast<int32_t>(v.ToMask()));
}

// Strings and integers are numbered separately: string 14 is this text, integer 14 is the zoom
// mode.
void TZqCustomPDFExport::SetMergeStart(const std::string& v) {
  FMergeStart = v;
  if (FEngine != nullptr) EngineSetStringA(FEngine, 14, v.c_str());
}

void TZqCustomPDFExport::SetJPEGQuality(TZqJPEGQuality v) {
  FJPEGQuality = v;
  if (FEngine != nullptr) EngineSetInteger(FEngine, 12, v);
}

// The flag is not stored here; BeginDoc and EndDoc set it themselves, so a start that throws
// leaves Printing false.
void TZqCustomPDFExport::SetPrinting(bool v) {
  if (v == FPrinting) return;
  if (v)
    BeginDoc();
  else
    EndDoc();
}

void TZqCustomPDFExport::AddXMPExtra(const UnicodeString& SchemaPartXML,
                                     const UnicodeString& InfoPartXML) {
  // SendSettings hands both parts to the engine once, during BeginDoc, so a later change would not
  // reach the document. They are kept afterwards and go into following documents too until
  // replaced.
  if (FPrinting) throw Exception(u"AddXMPExtra is only allowed before BeginDoc!");
  FXMPSchemaExtra = SchemaPartXML;
  FXMPInfoExtra = InfoPartXML;
}

// The target keeps its own file name, stream, memory mode, engine and page state. Fields are
// written directly instead of through the setters, so an engine already open does not hear of the
// new values; the next BeginDoc sends them.
void TZqCustomPDFExport::Assign(const TPersistent* Source) {
  const auto* s = dynamic_cast<const TZqCustomPDFExport*>(Source);
  if (s == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (s == this) return;
  FInfo->Assign(s->FInfo.get());
  FExcludedFonts->Assign(s->FExcludedFonts.get());
  FType3Fonts->Assign(s->FType3Fonts.get());
  FCanvasReference = s->FCanvasReference;
  FEncodeStreamMethod = s->FEncodeStreamMethod;
  FCompressStreamMethod = s->FCompressStreamMethod;
  FInputfileMode = s->FInputfileMode;
  OnReadWatermarkMeta = s->OnReadWatermarkMeta;
  FInputFile = s->FInputFile;
  FDefaultXRes = s->FDefaultXRes;
  FDefaultYRes = s->FDefaultYRes;
  FEncryption = s->FEncryption;
  FCidFontMode = s->FCidFontMode;
  FPDFAMode = s->FPDFAMode;
  FSecurity = s->FSecurity;
  FModes = s->FModes;
  FOptions = s->FOptions;
  FUserPassword = s->FUserPassword;
  FOwnerPassword = s->FOwnerPassword;
  FPageMode = s->FPageMode;
  FZoomMode = s->FZoomMode;
  FFontMode = s->FFontMode;
  FCreateThumbnails = s->FCreateThumbnails;
  FCreateOutlines = s->FCreateOutlines;
  FAutoLaunch = s->FAutoLaunch;
  FDebugMode = s->FDebugMode;
  FDebugMetafilePath = s->FDebugMetafilePath;
  FPDFReadMode = s->FPDFReadMode;
  FJPEGQuality = s->FJPEGQuality;
  FHeaderFooterColor = s->FHeaderFooterColor;
  BeforeBeginDoc = s->BeforeBeginDoc;
  AfterBeginDoc = s->AfterBeginDoc;
  BeforeEndDoc = s->BeforeEndDoc;
  AfterEndDoc = s->AfterEndDoc;
  OnError = s->OnError;
  FExtraMessages = s->FExtraMessages;
  FMergeStart = s->FMergeStart;
  OnMergeText = s->OnMergeText;
}

// ---- The engine ----

void TZqCustomPDFExport::FreeEngine() {
  // The field is cleared before the engine goes, so a message sent while it is being freed finds
  // no engine to answer.
  TZqPDFEngine* engine = FEngine;
  FEngine = nullptr;
  EngineFree(engine);
}

// BeginDoc hands this function to the engine together with its own this pointer. The cast is valid
// because that pointer became a void* as a TZqCustomPDFExport*; registering a pointer of another
// class in the hierarchy would break it.
void TZqCustomPDFExport::EngineMessage(void* owner, int32_t kind, int32_t number,
                                       const void* data) {
  if (owner == nullptr) return;
  static_cast<TZqCustomPDFExport*>(owner)->HandleMessage(kind, number, data);
}

void TZqCustomPDFExport::HandleMessage(int32_t kind, int32_t number, const void* data) {
  // Decoding waits until a case asks for it, because data is text for kinds 1 and 4 but a record
  // for kind 3.
  const auto text = [data]() {
    return data != nullptr
               ? CodePageToUnicode(GetACP(), std::string_view(static_cast<const char*>(data)))
               : UnicodeString();
  };
  switch (kind) {
    case 1:
      if (number == 20) {
        if (OnInternStartPage) OnInternStartPage(this);
      } else if (OnError) {
        OnError(this, number, text());
      }
      break;
    case 2:
      FInputPageCount = number;
      break;
    case 3:
      if (OnExtraInfo) {
        OnExtraInfo(this, const_cast<void*>(data));
      } else if (OnReadInputPDF) {
        if (FPDFReadMode != zqdfStandard) throw Exception(u"PDF Import is not supported");
        if (FAborted && data != nullptr) {
          const int32_t stop = 1;
          std::memcpy(static_cast<uint8_t*>(const_cast<void*>(data)) + 8, &stop, sizeof stop);
        }
      }
      break;
    case 4: {
      // The handler edits the text in place. The answer is sent even without a handler, so the
      // engine then gets the original text back, converted through the process code page both
      // ways.
      UnicodeString merged = text();
      if (OnMergeText) OnMergeText(this, merged);
      if (FEngine != nullptr) EngineSetStringA(FEngine, 15, Ansi(merged).c_str());
      break;
    }
    default:
      break;
  }
}

// ---- The reference device context ----

void TZqCustomPDFExport::FreeReferenceDC() {
  if (FReferenceDC == nullptr) return;
  // Windows wants a context from CreateICW given back with DeleteDC and one from GetDC with
  // ReleaseDC, so the flag must match how MakeReferenceDC got it. Clearing the handle afterwards
  // makes a second call do nothing.
  if (FReferenceIsPrinter)
    DeleteDC(FReferenceDC);
  else
    ReleaseDC(nullptr, FReferenceDC);
  FReferenceDC = nullptr;
  FReferenceIsPrinter = false;
}

void TZqCustomPDFExport::MakeReferenceDC() {
  FreeReferenceDC();
  if (FCanvasReference == zqrefPrinter) {
    // The printer's information context when there is a printer at all;
    // any failure leaves the screen as the reference.
    try {
      TPrinterService* service = PrinterService();
      if (service != nullptr && !service->Printers().empty()) {
        UnicodeString device, driver, port;
        HDEVMODE mode = nullptr;
        Printer().GetPrinter(device, driver, port, mode);
        HDC ic = device.empty() ? CreateICW(driver.c_str(), nullptr, nullptr, nullptr)
                                : CreateICW(nullptr, device.c_str(), nullptr, nullptr);
        // A null context is not an error: control leaves the block and reaches GetDC below, as it
        // does when no printer is found.
        if (ic != nullptr) {
          FReferenceDC = ic;
          FReferenceIsPrinter = true;
          return;
        }
      }
    } catch (const std::exception&) {
    }
  }
  FReferenceDC = GetDC(nullptr);
}

// ---- The document ----

void TZqCustomPDFExport::SendSettings() {
  TZqPDFEngine* e = FEngine;
  if (OnUpdateGauge) OnUpdateGauge(this, 0);
  // Runs before the settings below are sent, so values the handler changes among them still apply
  // to this document. FPrinting is not yet set, which keeps AddXMPExtra allowed here.
  if (BeforeBeginDoc) BeforeBeginDoc(this);
  EngineSetInteger(e, 1, FEncodeStreamMethod);
  EngineSetInteger(e, 2, FCompressStreamMethod);
  // Compressed streams go with compressed objects and cross-reference.
  if (e != nullptr && e->device)
    e->device->FObjectStreams = FCompressStreamMethod == zqCompressFlate ||
                                FCompressStreamMethod == zqCompressFastFlate;
  EngineSetInteger(e, 3, FPageMode);
  EngineSetInteger(e, 14, FZoomMode);
  EngineSetInteger(e, 4, FFontMode);
  EngineSetInteger(e, 6, FConvertJPEGData ? 1 : 0);
  EngineSetInteger(e, 7, static_cast<int32_t>(FEncryption.ToMask()));
  EngineSetInteger(e, 51, FCidFontMode);
  EngineSetInteger(e, 50, FPDFAMode);
  EngineSetInteger(e, 29, FPreselectedCJK);
  EngineSetStringW(e, 20, FXMPSchemaExtra.c_str());
  EngineSetStringW(e, 19, FXMPInfoExtra.c_str());
  EngineSetInteger(e, 31, static_cast<int32_t>(FModesEx.ToMask()));
  EngineSetInteger(e, 15, FSecurity);
  EngineSetInteger(e, 12, FJPEGQuality);
  EngineSetInteger(e, 25, FCreateThumbnails ? 1 : 0);
  EngineSetInteger(e, 26, static_cast<int32_t>(static_cast<uint32_t>(FModes.ToMask())));
  EngineSetInteger(e, 27, static_cast<int32_t>(FOptions.ToMask()));
  EngineSetInteger(e, 9, FPDFReadMode);
  // While reading, the chosen input mode is ignored and 2, the value of zqConvertInputToWatermark,
  // is sent instead.
  EngineSetInteger(e, 8, FPDFReadMode != zqdfStandard ? 2 : static_cast<int32_t>(FInputfileMode));
  EngineSetInteger(e, 21, FExtraMessages.Contains(zqOnEmbedFonts) ? 1 : 0);
  UniCodeMode = true;
  EngineSetInteger(e, 28, 1);
  const TZqPDFExportInfo& info = *FInfo;
  // Texts the process code page cannot hold (a title in another script)
  // go as UTF-8 too: through the code page they would arrive as question
  // marks.
  const bool utf8 = info.IsUTF8 || !FitsCodePage(info);
  EngineSetInteger(e, 53, utf8 ? 1 : 0);
  // The dates carry the local offset from UTC.
  EngineSetStringA(e, 2, ZqPDFLocalDate(info.Date).c_str());
  EngineSetStringA(e, 3, ZqPDFLocalDate(info.ModDate).c_str());

  if (utf8) {
    // The device reads the information texts as UTF-8 then, so they go as
    // UTF-8; names of fonts and files go as they are.
    const auto u8 = [e](int32_t n, const UnicodeString& s) {
      EngineSetStringA(e, n, Utf8Encode(s).c_str());
    };
    u8(1, info.Author);
    u8(4, info.Producer);
    u8(5, info.Title);
    u8(6, info.Subject);
    u8(17, info.CopyrightNotice);
    u8(18, info.CopyrightURL);
    EngineSetInteger(e, 30, info.CopyrightPublicDomain ? 1 : 0);
    EngineSetStringW(e, 21, FType3Fonts->CommaText().c_str());
    u8(7, info.Keywords);
    EngineSetStringW(e, 9, FExcludedFonts->CommaText().c_str());
    EngineSetStringW(e, 12, FInputFile.c_str());
    if (info.Strings().Count() > 0) u8(16, info.Strings().Text());
  } else {
    EngineSetStringW(e, 1, info.Author.c_str());
    EngineSetStringW(e, 4, info.Producer.c_str());
    EngineSetStringW(e, 5, info.Title.c_str());
    EngineSetStringW(e, 6, info.Subject.c_str());
    EngineSetStringW(e, 7, info.Keywords.c_str());
    EngineSetStringW(e, 9, FExcludedFonts->CommaText().c_str());
    EngineSetStringW(e, 12, FInputFile.c_str());
    if (info.Strings().Count() > 0) EngineSetStringW(e, 16, info.Strings().Text().c_str());
    EngineSetStringW(e, 17, info.CopyrightNotice.c_str());
    EngineSetStringW(e, 18, info.CopyrightURL.c_str());
    EngineSetStringW(e, 21, FType3Fonts->CommaText().c_str());
  }
  EngineSetStringA(e, 11, FUserPassword.c_str());
  EngineSetStringA(e, 10, FOwnerPassword.c_str());
  EngineSetStringA(e, 14, FMergeStart.c_str());
  EngineSetInteger(e, 10, 400);
}

void TZqCustomPDFExport::BeginDoc() {
  // A stream alone is not enough: without a file name InMemoryMode must be on. The read modes need
  // neither, since EndDoc writes no output for them.
  if (FFilename.empty() && !FInMemoryMode && FPDFReadMode == zqdfStandard)
    throw Exception(u"No filename or InMemoryMode was specified!");
  // A second start inside a document changes nothing, not even the page
  // resolution the open page is drawn in.
  if (FPrinting) return;
  FLastError = 0;
  FInputPageCount = 0;
  FEMFErrorDuringCreation = false;
  FXRes = FDefaultXRes;
  FYRes = FDefaultYRes;
  FTextFieldNr = 0;
  FreeEngine();
  FEngine = EngineCreate(FSizeAttr, FSizeParagraph, FSizeLine, 1, &EngineMessage, this);
  if (FEngine == nullptr) throw Exception(u"Initialization of PDF Engine failed");
  if (FPageCount != 0) FGaugePageCount = FPageCount;
  FPageNumber = 0;
  FInternPageNumber = 0;
  try {
    FWatermarks->Clear();
    SendSettings();
    // With a stream in memory mode the document is built in memory;
    // otherwise it goes to the file (an empty name also builds it in
    // memory).
    void* target =
        FStream != nullptr && FInMemoryMode ? nullptr : const_cast<char16_t*>(FFilename.c_str());
    // A file that cannot be made fails inside the engine; either way the
    // start counts as failed.
    int32_t started = 1;
    try {
      started = EngineCommand(FEngine, ZQPDF_BEGINDOC, 0, target);
    } catch (...) {
      FLastError = 1;
      throw;
    }
    if (started != 0) {
      FLastError = 1;
      throw Exception(u"Cannot start PDF Document!");
    }
    FAborted = false;
    FInitRec = TZqPDF_InitRec{};
    GetStartPageInit(-1, FInitRec, FDefaultYRes, FDefaultXRes);
    // Set before AfterBeginDoc so that a handler there can already work on the document, and a
    // nested BeginDoc returns early.
    FPrinting = true;
    MakeReferenceDC();
    if (AfterBeginDoc) AfterBeginDoc(this);
    if (StartPageAtOnce) EngineSetPage(FEngine, &FInitRec);
  } catch (...) {
    // A document that did not start leaves the component idle.
    FPrinting = false;
    FPageOpen = false;
    FWatermarkOpen = false;
    // An exception from AfterBeginDoc also lands here, when the reference context already exists.
    // If the failure came earlier, this call finds nothing to release.
    FreeReferenceDC();
    FreeEngine();
    throw;
  }
}

void TZqCustomPDFExport::EndDoc() {
  if (!FPrinting || FEngine == nullptr) return;
  try {
    // What is drawn on a page or form left open is not lost.
    if (FWatermarkOpen) EndWatermark();
    if (FPageOpen) EndPage();
    if (BeforeEndDoc) BeforeEndDoc(this);
    EngineCommand(FEngine, ZQPDF_ENDDOC, 0, nullptr);
    if (EngineCommand(FEngine, ZQPDF_EMFERROR, 0, nullptr) == 1) FEMFErrorDuringCreation = true;
    FreeReferenceDC();
    // A document written straight to its file is closed by now: the
    // engine has no bytes to give, so the stream gets the file instead.
    bool streamFromFile = false;
    if (FStream != nullptr && FPDFReadMode == zqdfStandard) {
      // Called with no buffer, ZQPDF_GETBUF answers the number of bytes; the second call below
      // fetches them. A negative answer counts as 0.
      const int32_t size = std::max(0, EngineCommand(FEngine, ZQPDF_GETBUF, 0, nullptr));
      // With 5000 bytes in the engine, they are copied below. With 0 bytes and a file name, the
      // copy waits until the file is written. With 0 bytes and no name the stream gets nothing,
      // and a memory stream ends up empty.
      streamFromFile = size == 0 && !FFilename.empty();
      if (!streamFromFile) {
        // A memory stream is replaced as a whole and filled in place, without a second buffer.
        // Other streams receive the bytes at their current position.
        if (auto* mem = dynamic_cast<TMemoryStream*>(FStream)) {
          mem->Clear();
          mem->SetSize(size);
          if (size > 0) EngineCommand(FEngine, ZQPDF_GETBUF, size, mem->Memory());
        } else {
          std::vector<uint8_t> buffer(static_cast<size_t>(size));
          if (size > 0) EngineCommand(FEngine, ZQPDF_GETBUF, size, buffer.data());
          FStream->WriteBuffer(buffer.data(), size);
        }
      }
    }
    if (!FFilename.empty() && FPDFReadMode == zqdfStandard)
      EngineCommand(FEngine, ZQPDF_WRITEFILE, 0, const_cast<char16_t*>(FFilename.c_str()));
    // This has to stay behind ZQPDF_WRITEFILE, because the stream is filled from the file on disk.
    if (streamFromFile) {
      TFileStream written(FFilename, fmOpenRead);
      if (auto* mem = dynamic_cast<TMemoryStream*>(FStream)) mem->Clear();
      FStream->CopyFrom(written, 0);
      if (dynamic_cast<TMemoryStream*>(FStream) != nullptr) FStream->SetPosition(0);
    }
    EngineCommand(FEngine, ZQPDF_FINISH, 0, nullptr);
  } catch (...) {
    // The document is lost, but the component goes back to idle.
    FPrinting = false;
    FPageOpen = false;
    FWatermarkOpen = false;
    FreeReferenceDC();
    FreeCanvas();
    FreeEngine();
    FDefaultXRes = FDefaultYRes = 72;
    throw;
  }
  // The component is idle again before AfterEndDoc runs, so the handler finds Printing false and
  // may start the next document.
  FPrinting = false;
  FPageOpen = false;
  FWatermarkOpen = false;
  FreeCanvas();
  FreeEngine();
  FDefaultXRes = FDefaultYRes = 72;
  if (AfterEndDoc) AfterEndDoc(this);
  // The name is read after AfterEndDoc, so a handler that changes or empties it decides what is
  // opened. The result is not checked; a failed launch goes unreported.
  if (FAutoLaunch && !FFilename.empty() && FPDFReadMode == zqdfStandard)
    ShellExecuteW(nullptr, u"open", FFilename.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
