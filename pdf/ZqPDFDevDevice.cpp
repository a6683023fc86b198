// The document lifecycle of the PDF device: opening the output, pages and
// their content streams, thumbnails, playing page metafiles, and the start
// and end of the file with the cross-reference table and the trailer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqSRGBProfile.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysmath.h"

// Carries one document through a fixed order: BeginDoc picks the output and resets the
// per-document state, StartPage and EndPage bracket a page, and EndDoc writes what is left and
// releases it. Drawing does not go straight to the file. PSCheckOutput starts a content stream on
// demand and points the output at FContentBuffer, and CloseLastStream moves that text into the
// stream. FStreamIsOpen, FPageIsOpen and FOutputIsOpen track the document, the page and the
// content output, and the methods test them before they act.
const char* const kZqPDFProducer = "Zq PDF writer 4.0";

// ---- Creation ----

TZqPDFDevice::TZqPDFDevice() : FXRef(1), FXRefPos(1, 0) {
  // BeginDoc calls this to build the catalog, so a replacement takes effect with the next
  // BeginDoc.
  FZqPDFCatalogClass = [](TZqPDFDevice* d) { return std::make_unique<TZqPDFCatalog>(d); };
  FInfo.Creator = kZqPDFProducer;
}

// Drops an unfinished document without writing its end, which is left to EndDoc; content still in
// the buffer is discarded. The page, annotations, catalog and resources go first, while the device
// they were built with is still whole.
TZqPDFDevice::~TZqPDFDevice() {
  if (FOutputIsOpen) {
    FOutputIsOpen = false;
    FCurrMemStream = nullptr;
  }
  delete CurrentPage;
  CurrentPage = nullptr;
  FAllAnnots.clear();
  FCatalog.reset();
  Resource.reset();
  if (FThumbNail != nullptr) DeleteObject(FThumbNail);
  FThumbNail = nullptr;
  Finish();
}

// ---- Opening a document ----

void TZqPDFDevice::ChooseOutput() {
  // A stream the device made for the previous document goes here. One that is still set afterwards
  // belongs to the caller and is written to as it stands.
  if (FOutStream != nullptr && !FForeignOutStream) {
    delete FOutStream;
    FOutStream = nullptr;
  }
  if (FOutStream != nullptr) return;
  // Without a file name, or in reading mode, the output is a memory stream. EndDoc deletes only
  // file streams, so this one stays available until the next BeginDoc.
  if (FFilename.empty() || ReadPDFMode != 0) {
    FOutStream = new TMemoryStream;
    FForeignOutStream = false;
    return;
  }
  std::lock_guard<std::mutex> guard(ZqPDFDevLock());
  FOutStream = new TFileStream(FFilename, fmCreate);
  FForeignOutStream = false;
  // Set only once the file exists; after a failed creation it keeps the empty value from BeginDoc.
  FOutputFile = FFilename;
}

// Returns false only when the output cannot be created and FTestFile is set; without that flag the
// same failure raises EZqPDFError. A failure while the start of the file is written is passed on
// to the caller.
bool TZqPDFDevice::BeginDoc(int32_t PageWidth, int32_t PageHeight, int32_t Resolution,
                            int32_t) {
  // A document left open is dropped with what it holds.
  delete CurrentPage;
  CurrentPage = nullptr;
  LastPage = nullptr;
  if (FOutputIsOpen) {
    FOutputIsOpen = false;
    FCurrMemStream = nullptr;
  }

  FStartDate = Now();
  FAbortTask = false;
  FEMFErrorDuringCreation = false;
  FAnnotID = 0;
  FNeedCSsRGB = false;
  FAllAborted = false;
  FInputFilePageCount = 0;
  FieldNo = 1;
  FOutputFile.clear();
  OutlineCharset = 0;
  iOverRideCharset = 0;
  FWordByWord = FPrintWordByWord || FDeviceModesEx.Contains(zqPrintTextWordByWord);
  FInWordByWord = false;
  FPagesToAppend.clear();
  ResetImageState();

  try {
    ChooseOutput();
  } catch (const Exception&) {
    FOutStream = nullptr;
    // The flag is cleared on both ways out and again after a success, so it holds for a single
    // call.
    const bool quiet = FTestFile;
    FTestFile = false;
    if (quiet) return false;
    const std::string name = UnicodeToCodePage(GetACP(), FFilename);
    Error(3, name);
    throw EZqPDFError("Cannot create file " + name);
  }
  FTestFile = false;

  FStreamIsOpen = true;
  FPageIsOpen = false;
  InitDC();
  Stack().Clear();

  // The identifier: letters, then random bytes over its first 16 bytes.
  std::random_device rd;
  for (char16_t& c : FFileIdBuf) c = 0;
  for (size_t i = 0; i < 16; ++i) FFileIdBuf[i] = static_cast<char16_t>(u'A' + rd() % 26);
  uint8_t guid[16];
  for (uint8_t& b : guid) b = static_cast<uint8_t>(rd());
  std::memcpy(FFileIdBuf.data(), guid, sizeof guid);

  if (Resolution == 0) Resolution = 72;
  PageXResolution = PageYResolution = Resolution;
  // Page units become points: a width of 2550 at a resolution of 300 gives 2550 * 72 / 300 = 612.
  // With a resolution of 0 the sizes count as points already.
  InitialPageSize72.cX = static_cast<float>(MulDivTrunc(PageWidth, 72, Resolution));
  InitialPageSize72.cY = static_cast<float>(MulDivTrunc(PageHeight, 72, Resolution));
  CurrentPageSize72 = InitialPageSize72;

  FIsFirstPage = true;
  FPageCount = 0;
  LastStream = nullptr;
  LastXForm = nullptr;

  FXRef.resize(1);
  FXRefPos.assign(1, 0);
  FIncUpd = 0;
  FXRef[0].clear();
  // Object 0 heads the list of free objects and has to be the first entry. Its text is 18
  // characters long, the length WriteFileEndCode expects of an entry.
  FXRef[0].push_back("0000000000 65535 f");

  FBookmarkNames.clear();
  FAllAnnots.clear();
  ResetOutlineNodes();
  DrawXFormLevel = 0;
  ResetEmbeddedCommands();
  // Both only point to colour spaces that Resource owns, so they are cleared before Resource is
  // replaced.
  FsRGBColorSpace = FSpecialColorSpace = nullptr;
  FCatalog = FZqPDFCatalogClass(this);
  Contents = std::make_unique<TZqPDFNull>(this);
  ProcSet = std::make_unique<TZqPDFNull>(this);
  Resource = std::make_unique<TZqPDFResource>(this);
  FFontAsked = {};
  FEmbeddedFontData.clear();
  FDefaultCharFont.clear();

  // This has to follow the creation of Resource, without which PSAddColorSpace throws. Passing no
  // data makes it store the built-in sRGB profile with 3 components.
  if (FPDFAMode != zqdfaOff) {
    FCatalog->FOutputIntents = std::make_unique<TZqPDFOutputIntents>(this);
    FCatalog->FOutputIntents->FNoStartEndCodes = true;
    PSAddColorSpace("C1", 1, nullptr, 0, 3, std::string());
  }

  FInputFilePageCount = 0;
  if (!FInputFile.empty() && FInputFileMode >= 1 && FInputFileMode <= 5) {
    const int32_t pagesBefore = FCatalog->FPages->Count();
    try {
      ReadPDFFile(FInputFile);
      if (FOnDLLMessage) FOnDLLMessage(this, FDLLNumber, 4, FInputFile, FInputFilePageCount);
    } catch (...) {
      // Pages that stood for the input's own are dropped with it.
      auto& list = FCatalog->FPages->FList;
      // The list holds plain pointers, so a page is deleted before its entry is removed, down to
      // the count from before the read.
      while (static_cast<int32_t>(list.size()) > pagesBefore) {
        delete list.back();
        list.pop_back();
      }
      FPagesToAppend.clear();
      FInputFilePageCount = 0;
      // A failed read does not fail BeginDoc: it is reported, the mode goes to 0 and the document
      // continues without the input file.
      Error(6, UnicodeToCodePage(GetACP(), FInputFile));
      FInputFileMode = 0;
    }
    // Also called after a failed read, then with a page count of 0.
    if (ZqGlobalEvent) ZqGlobalEvent(this, ParentPtr, 2, FInputFilePageCount, nullptr);
  }

  // Objects are packed only where every object is this writer's own and
  // readers of the profile may take PDF 1.5: not with encryption (strings
  // are encrypted per object), PDF/A, 7-bit encoding, an input file or an
  // object hook.
  FPackingNr = 0;
  FPackingText.clear();
  FPacked.clear();
  FPackedBytes = 0;
  // Settled before the start codes are written, because the version in the header depends on it.
  // The size test holds only while the table has nothing but entry 0, so entries that came from an
  // input file rule packing out.
  FPacking = FObjectStreams && ReadPDFMode == 0 && FPDFAMode == zqdfaOff &&
             FEncodeStreamMethod == zqEncodeNone && (FPermission & 1) == 0 &&
             FXRef[0].size() == 1 && !FOnWriteObject;
  if (ReadPDFMode == 0) {
    try {
      WriteFileStartCodes();
    } catch (...) {
      // A document whose start cannot be written is not open.
      FStreamIsOpen = false;
      throw;
    }
  }
  return true;
}

void TZqPDFDevice::WriteFileStartCodes() {
  // A caller's stream that already holds data gets no second header.
  if (FOutStream->Position() == 0) {
    const bool v14 = FPDFAMode != zqdfaOff || FCidFontMode != zqCIDOff || Need14 ||
                     ((FPermission & 1) != 0 && FSecurity != 0);
    // The first match decides. Object streams and cross-reference streams came with PDF 1.5, so
    // packing outranks the reasons for 1.4.
    RawWriteLN(FPacking ? "%PDF-1.5"
               : v14    ? "%PDF-1.4"
               : FDeviceModes.Contains(zqAllowTransparentBit) ? "%PDF-1.3"
                                                              : "%PDF-1.2");
  }
  RawWriteLN(std::string_view(UnicodeToCodePage(GetACP(), u"%\u00e2\u00e3\u00cf\u00d3")));
  RawWriteLN("%");
  std::string producer = "%(" + std::string(kZqPDFProducer) + ")" + " 32bit " + " unicode ";
  if (FPDFAMode == zqdfaLevelA || FPDFAMode == zqdfaAButInactive)
    producer += " #PDF/A-1a";
  else if (FPDFAMode == zqdfaLevelB || FPDFAMode == zqdfaLevel3B)
    producer += " #PDF/A-1b";
  RawWriteLN(std::string_view(producer));
  RawWriteLN("%");
  RawWriteLN("%");

  // PDF/A forbids encryption, so the permission bit is ignored there. This comes before the info
  // object is written, and a null FEncryptInfo means an unencrypted document.
  if ((FPermission & 1) != 0 && FPDFAMode == zqdfaOff) {
    FOwnEncryptInfo = std::make_unique<TVESKEncryptInfo>(this);
    FEncryptInfo = FOwnEncryptInfo.get();
    FEncryptInfo->WriteIt();
  } else {
    FOwnEncryptInfo.reset();
    FEncryptInfo = nullptr;
  }
  WriteFileStartCodeExtra();

  if (!FInfo.DontSaveInfo) {
    FInfoObj = std::make_unique<TZqPDFInfo>(this);
    FInfoObj->AsReferenceNr();
    FInfoObj->AsString();  // fixes the dates and the texts the metadata repeats
    // PDF/A wants the info dictionary and the metadata to agree, so the metadata is built only
    // after the values are fixed.
    FCatalog->BuildXMPMetadata();
    if (FCatalog->FXMPInfo->FHasData) FCatalog->FXMPInfo->WriteEnd();
    FInfoObj->WriteIt();
  } else {
    FInfoObj.reset();
  }
}

// ---- Pages ----

void TZqPDFDevice::StartPage(int32_t PageWidth, int32_t PageHeight, int32_t XRes, int32_t YRes,
                             int32_t Rotate) {
  if (ReadPDFMode != 0) throw EZqPDFError("PDF Engine in read-only mode!");
  if (!FStreamIsOpen) throw EZqPDFError("Device is not open!");
  // A form still being written ends before the page starts.
  if (LastXForm != nullptr) EndXForm();
  // A page left open is reported and then ended properly, so its content is kept.
  if (FPageIsOpen) {
    Error(8, std::string());
    EndPage();
  }
  ++FPageCount;
  FPageIsOpen = true;
  FIsAsianFont_YPos = -1000;
  // The device holds the page through CurrentPage until EndPage passes it to the catalog; LastPage
  // merely points to it.
  CurrentPage = new TZqPDFPage(this);
  LastPage = CurrentPage;
  CurrentPage->Rotate = static_cast<uint32_t>(Rotate);
  FIsFirstPage = false;

  // Zero takes over the current resolution, set by BeginDoc and then by the latest page. Whatever
  // is still not positive becomes 72, so the divisions below never meet a zero.
  if (XRes == 0) XRes = PageXResolution;
  if (YRes == 0) YRes = PageYResolution;
  if (XRes <= 0) XRes = 72;
  if (YRes <= 0) YRes = 72;
  // A size of 0 keeps the value of the page before, or BeginDoc's on the first page. A height of
  // 3300 at 300 gives 3300 * 72 / 300 = 792 points.
  if (PageWidth != 0) CurrentPageSize72.cX = static_cast<float>(PageWidth) * 72.0f / XRes;
  if (PageHeight != 0) CurrentPageSize72.cY = static_cast<float>(PageHeight) * 72.0f / YRes;

  FWorkOnWatermark = false;
  Stack().DeviceXOff = 0;
  // PDF measures y from the lower edge of the page, so the offset is the page height in points.
  Stack().DeviceYOff = static_cast<int32_t>(std::lround(CurrentPageSize72.cY));
  PageXResolution = XRes;
  PageYResolution = YRes;
  Stack().InitRes(XRes, YRes);

  RotateThumbNail = Rotate == 1 || Rotate == 90 || Rotate == 270;
  InitThumbnail();
  LastStream = nullptr;
  LastXForm = nullptr;

  // Nothing has failed here: the call reports the new page's size as it was passed in, such as
  // "2550;3300".
  Error(20, std::to_string(PageWidth) + ";" + std::to_string(PageHeight));

  // Level A requires tagged content. The element is opened by 3014 and closed by 3015 at once, so
  // what the page draws later falls outside it.
  if ((FPDFAMode == zqdfaLevelA || FPDFAMode == zqdfaAButInactive) &&
      !FDeviceModes.Contains(zqNoAutoTagsForPDFA)) {
    // An empty paragraph element: reference 0, parent 0, flags 8 (create),
    // the type name "P" at its place behind the reserved word.
    uint8_t payload[32] = {};
    payload[8] = 8;
    payload[16] = 'P';
    TZqRect r{};
    bool handled = false;
    PSBinCommand(r, 3014, payload, sizeof payload, handled);
    handled = false;
    PSBinCommand(r, 3015, payload, sizeof payload, handled);
  }
}

// Returns whether there is a stream to write to. With a page open it starts a new content stream
// when none is ready, so the first output on a page creates it. Without a page it creates nothing
// and only tells whether a stream is current.
bool TZqPDFDevice::PSCheckOutput() {
  if (!FPageIsOpen || CurrentPage == nullptr) return LastStream != nullptr;
  if (LastStream != nullptr && FOutputIsOpen) return true;
  auto* s = new TZqPDFStream(this, kZqStreamContents);
  s->PageContent = true;
  CurrentPage->AddContent(s);
  LastStream = s;
  s->WriteStart();
  FContentBuffer.str(std::string());
  // Emptying the text does not reset the error state, and a stream left in a failed state would
  // swallow later output.
  FContentBuffer.clear();
  PSStartOutput(&FContentBuffer);
  return true;
}

void TZqPDFDevice::CloseLastStream() {
  if (LastStream == nullptr) return;
  TZqPDFStream* s = LastStream;
  // Cleared before the work, so a nested call or a failure halfway cannot lead to the stream being
  // closed twice.
  LastStream = nullptr;
  // Ends the output before the buffer is copied, so that anything it still adds gets into the
  // stream.
  if (FOutputIsOpen) PSEndOutput();
  s->RawWrite(std::string_view(FContentBuffer.str()));
  FContentBuffer.str(std::string());
  s->WriteEnd();
}

void TZqPDFDevice::EndPage() {
  if (FPageIsOpen && CurrentPage != nullptr) {
    CloseLastStream();
    TZqPDFPage* page = CurrentPage;
    // The page now goes to the catalog; a pointer kept here would be deleted again by BeginDoc or
    // the destructor.
    CurrentPage = nullptr;
    FCatalog->AddPage(page);
    page->FStructParents = FCatalog->FStructTreeRoot->AddTagNums(page, page->FTagList);
    // The page takes its thumbnail first, then the shared bitmap is painted white. InitThumbnail
    // reuses a bitmap of the same size without clearing it, so the next page would otherwise start
    // with this one's picture.
    if (UseThumbNail && FThumbNail != nullptr) {
      page->AddThumb(FThumbNail);
      const HDC dc = CreateCompatibleDC(nullptr);
      ::SelectObject(dc, FThumbNail);
      PatBlt(dc, 0, 0, FThumbNailWidth, FThumbNailHeight, WHITENESS);
      DeleteDC(dc);
    }
    // The sizes are copied because the device's own values change with the next StartPage. They
    // must be in place before WritePageContents.
    page->cy72 = CurrentPageSize72.cY;
    page->CurrentPageSize72cx = CurrentPageSize72.cX;
    page->CurrentPageSize72cy = CurrentPageSize72.cY;
    LastPage = page;
    FPageIsOpen = false;
    page->WritePageContents();
  } else {
    Error(7, std::string());
  }
  FPageIsOpen = false;
}

// Opens a page only when the document is open and no page is. The result belongs in PSPlayEndPage,
// which then leaves a page opened by someone else alone.
bool TZqPDFDevice::PSPlayStartPage(int32_t Width, int32_t Height, int32_t XRes, int32_t YRes) {
  if (!FStreamIsOpen || FPageIsOpen) return false;
  StartPage(Width, Height, XRes, YRes, 0);
  return true;
}

void TZqPDFDevice::PSPlayEndPage(bool Opened) {
  if (Opened) EndPage();
}

// ---- Closing the document ----

void TZqPDFDevice::EndDoc() {
  // A failure while the last page ends, or while the end of the file is
  // written, is raised once the file is closed: a cut file must not pass
  // for a written one.
  std::exception_ptr failure;
  if (LastXForm != nullptr) {
    try {
      EndXForm();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (FPageIsOpen) {
    try {
      EndPage();
    } catch (const std::exception& e) {
      failure = std::current_exception();
      Error(11, std::string("The last page could not be ended: ") + e.what());
    }
    // After a successful EndPage this is null and nothing happens; a page that failed before its
    // hand-over is freed here.
    delete CurrentPage;
    CurrentPage = nullptr;
    FPageIsOpen = false;
  }
  try {
    if (FCatalog) {
      // These pages follow the document's own. The catalog takes each one over, and the emptied
      // list is cleared afterwards.
      for (auto& p : FPagesToAppend) FCatalog->AddPage(p.release());
    }
    FPagesToAppend.clear();
    if (ReadPDFMode == 0 && FStreamIsOpen && FCatalog) WriteFileEndCode();
  } catch (...) {
    // An earlier failure is kept, since this one may only be its consequence.
    if (!failure) failure = std::current_exception();
  }
  // Deleting the stream closes the file. Memory streams and streams of the caller stay for whoever
  // reads them.
  if (FOutStream != nullptr && !FForeignOutStream &&
      dynamic_cast<TFileStream*>(FOutStream) != nullptr) {
    delete FOutStream;
    FOutStream = nullptr;
  }
  FStreamIsOpen = false;
  FPageIsOpen = false;
  FPacking = false;
  FPackingNr = 0;
  FPackingText.clear();
  FPacked.clear();
  FPackedBytes = 0;
  if (FOutputIsOpen) {
    FOutputIsOpen = false;
    FCurrMemStream = nullptr;
  }
  LastStream = nullptr;
  LastXForm = nullptr;
  LastPage = nullptr;
  FAllAnnots.clear();
  ResetOutlineNodes();
  ResetEmbeddedCommands();
  FCatalog.reset();
  Contents.reset();
  ProcSet.reset();
  Resource.reset();
  FFontAsked = {};
  ResetImageState();
  FEmbeddedFontData.clear();
  FsRGBColorSpace = FSpecialColorSpace = nullptr;
  FBookmarkNames.clear();
  FInfoObj.reset();
  FOwnEncryptInfo.reset();
  FEncryptInfo = nullptr;
  AllFinish();
  if (failure) std::rethrow_exception(failure);
}

void TZqPDFDevice::AllFinish() { FAllAnnots.clear(); }

// Writes the remaining objects first and the table last, since the table has to know where each
// object begins. With packing, a cross-reference stream replaces both the table and the trailer.
void TZqPDFDevice::WriteFileEndCode() {
  for (auto& a : FAllAnnots) {
    if (!a->FWasWritten) a->WriteIt();
  }
  WriteFileEndCodeExtra();
  Resource->WriteIt();
  WriteEmbeddedFontPrograms();
  FCatalog->FPages->WriteIt();
  FCatalog->WriteIt();

  if (FPacking) {
    // The result of WriteXRefStream takes the place that xrefPos has in the branch below.
    WriteSignatureUpdates(WriteXRefStream(0));
    AllFinish();
    return;
  }
  // Taken before the keyword "xref" is written, because startxref must point exactly at it.
  const int64_t xrefPos = FOutStream->Position();
  auto& list = FXRef[static_cast<size_t>(FIncUpd)];
  std::string s = "xref\r\n0 " + std::to_string(list.size()) + "\r\n";
  s.reserve(s.size() + list.size() * 20);
  for (std::string& e : list) {
    // Readers find an entry by its number times 20 bytes: 10 digits, a space, 5 digits, a space
    // and a letter make 18, and the line end adds 2. A number without a proper entry becomes a
    // free one, which keeps those behind it in place.
    if (e.find("undef") != std::string::npos || e.size() != 18) e = "0000000000 65535 f";
    s += e;
    s += "\r\n";
  }
  RawWrite(std::string_view(s));
  // The start codes set up no encryption for PDF/A, so this catches a mode that was switched on
  // after them.
  if (FEncryptInfo != nullptr && FPDFAMode != zqdfaOff)
    throw EPDFANotAllowed("Encryption not allowed in PDF/A file");
  const std::string id = HexString(FFileIdBuf.data(), 16);
  // Size is the highest object number plus one, which equals the length of the list because entry
  // 0 counts.
  s = "trailer\n<<\n/Size " + std::to_string(list.size()) + "\r\n";
  s += "/Root " + FCatalog->AsReferenceString() + "\r\n";
  // The first identifier stays with a file for good and the second changes with updates; in a
  // newly written file they are equal.
  s += "/ID[" + id + id + "]\r\n";
  if (FInfoObj) s += "/Info " + FInfoObj->AsReferenceString() + "\r\n";
  if (FEncryptInfo != nullptr) s += "/Encrypt " + FEncryptInfo->AsReferenceString() + "\r\n";
  s += ">>\r\nstartxref\r\n" + std::to_string(xrefPos) + "\r\n%%EOF\r\n";
  RawWrite(std::string_view(s));
  WriteSignatureUpdates(xrefPos);
  AllFinish();
}

// ---- Thumbnails ----

void TZqPDFDevice::InitThumbnail() {
  // A locked thumbnail already holds a picture that PlayMetafile drew, so it is neither resized
  // nor replaced.
  if (FThumbNailLock && FThumbNail != nullptr) return;
  if (!UseThumbNail) {
    if (FThumbNail != nullptr) DeleteObject(FThumbNail);
    FThumbNail = nullptr;
    FThumbNailWidth = FThumbNailHeight = 0;
    return;
  }
  const double w = CurrentPageSize72.cX > 0 ? CurrentPageSize72.cX : 1;
  const double h = CurrentPageSize72.cY > 0 ? CurrentPageSize72.cY : 1;
  // The side across the page is 66 pixels and the other follows the proportions: 612 by 792 points
  // gives 792 / 612 * 66, rounded to 85. A page turned by a quarter gets 85 by 66 instead.
  int32_t tw = 66, th = static_cast<int32_t>(std::lround(h / w * 66));
  if (RotateThumbNail) {
    th = 66;
    tw = static_cast<int32_t>(std::lround(h / w * 66));
  }
  // Keeps extreme proportions from giving an empty or a huge bitmap.
  tw = std::max(1, std::min(tw, 4096));
  th = std::max(1, std::min(th, 4096));
  if (FThumbNail != nullptr && (FThumbNailWidth != tw || FThumbNailHeight != th)) {
    DeleteObject(FThumbNail);
    FThumbNail = nullptr;
  }
  FThumbNailWidth = tw;
  FThumbNailHeight = th;
  if (FThumbNail == nullptr) {
    // One-bit thumbnails are drawn in black and white on the same bitmap.
    FThumbNail = CreateBitmap(tw, th, 1, 24, nullptr);
    // A bitmap created without data has undefined pixels, so it is painted white before use.
    const HDC dc = CreateCompatibleDC(nullptr);
    ::SelectObject(dc, FThumbNail);
    PatBlt(dc, 0, 0, tw, th, WHITENESS);
    DeleteDC(dc);
  }
}

// Turns a point clockwise by a quarter. In a thumbnail 85 wide, the point (10, 20) of the unturned
// picture goes to (85 - 20, 10) = (65, 10).
void TZqPDFDevice::RotateThumbNailPoint(int32_t& x, int32_t& y) const {
  const int32_t ox = x;
  x = FThumbNailWidth - y;
  y = ox;
}

void TZqPDFDevice::PSThumbnailFillRect(int32_t x, int32_t y, int32_t w, int32_t h,
                                       TColor color) {
  if (FThumbNailLock || LastStream == nullptr || LastXForm != nullptr || !UseThumbNail ||
      FThumbNail == nullptr)
    return;
  TZqPoint a = PSWorldToPage(x, y), b = PSWorldToPage(x + w, y + h);
  const int32_t yoff = Stack().DeviceYOff;
  a.Y -= yoff;
  b.Y -= yoff;
  const int32_t pw = std::max<int32_t>(1, static_cast<int32_t>(std::lround(CurrentPageSize72.cX)));
  const int32_t ph = std::max<int32_t>(1, static_cast<int32_t>(std::lround(CurrentPageSize72.cY)));
  // Scaling is done for the unturned page, so the sides are swapped back here and the finished
  // corners are turned further down.
  const int32_t bw = RotateThumbNail ? FThumbNailHeight : FThumbNailWidth;
  const int32_t bh = RotateThumbNail ? FThumbNailWidth : FThumbNailHeight;
  // Scales points to pixels and moves each edge inward by one. With 66 pixels for 612 points, x
  // from 102 to 204 maps to 11 and 22, and is drawn from 12 to 21.
  int32_t left = MulDiv(a.X, bw, pw) + 1, top = MulDiv(a.Y, bh, ph) + 1;
  int32_t right = MulDiv(b.X, bw, pw) - 1, bottom = MulDiv(b.Y, bh, ph) - 1;
  if (!FIsTextOut) {
    top += bh;
    bottom += bh;
  }
  // The inset can cross the edges of a thin shape: one that falls on pixel 11 alone gives 12 and
  // 10. Swapping makes that 10 to 12, so it still shows.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left >= right || top >= bottom) return;
  if (RotateThumbNail) {
    RotateThumbNailPoint(left, top);
    RotateThumbNailPoint(right, bottom);
    // The turn reverses the order of the horizontal edges, and FillRect needs them ascending.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  if (UseMonoThumbNail) {
    // Weighted brightness from 0 to 255: pure red gives 76 and becomes black, pure green gives 150
    // and becomes white.
    const int lum = (GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11) / 100;
    color = lum < 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
  }
  const HDC dc = CreateCompatibleDC(nullptr);
  ::SelectObject(dc, FThumbNail);
  const HBRUSH brush = CreateSolidBrush(color);
  const RECT r{left, top, right, bottom};
  ::FillRect(dc, &r, brush);
  DeleteObject(brush);
  DeleteDC(dc);
}

// ---- Playing page metafiles ----

void TZqPDFDevice::PlayMetafile(const TEnhMetaFile* Meta, int32_t x, int32_t y, int32_t w,
                                int32_t h, int32_t MetaXRes, int32_t MetaYRes) {
  if (Meta == nullptr) return;
  // Draws the whole metafile into the thumbnail, whatever the target rectangle on the page.
  // Monochrome thumbnails outside PDF/A skip this and are built from the fills in
  // PSThumbnailFillRect.
  if (UseThumbNail && FThumbNail != nullptr && (!UseMonoThumbNail || FPDFAMode != zqdfaOff)) {
    // InitThumbnail returns at once while the lock is on, so it is lifted to let the bitmap follow
    // the page size.
    FThumbNailLock = false;
    InitThumbnail();
    const HDC dc = CreateCompatibleDC(nullptr);
    ::SelectObject(dc, FThumbNail);
    PatBlt(dc, 0, 0, FThumbNailWidth, FThumbNailHeight, WHITENESS);
    const RECT target{0, 0, FThumbNailWidth, FThumbNailHeight};
    ::PlayEnhMetaFile(dc, const_cast<TEnhMetaFile*>(Meta), &target);
    DeleteDC(dc);
    // Keeps the fills that come while the metafile plays from painting over the finished picture.
    // The lock outlasts this call, until another PlayMetafile lifts it.
    FThumbNailLock = true;
  } else {
    FThumbNailLock = false;
  }
  const auto& bytes = Meta->Data();
  PlayMetafile(bytes.data(), static_cast<int32_t>(bytes.size()), x, y, w, h, MetaXRes, MetaYRes);
}

void TZqPDFDevice::PlayMetafile(const void* Buffer, int32_t BufLen, int32_t x, int32_t y,
                                int32_t w, int32_t h, int32_t MetaXRes, int32_t MetaYRes) {
  // With output open, the drawing state is saved and restored around the metafile so that its
  // changes do not leak into what follows. Otherwise there is nothing to preserve and the state
  // starts afresh.
  const bool open = FOutputIsOpen;
  if (open)
    SaveDC();
  else
    InitDC();
  try {
    PlayEnhMetaFile(Buffer, BufLen, x, y, w, h, false, MetaXRes, MetaYRes);
  } catch (const Exception& e) {
    // A metafile that fails is reported and the page goes on with what was drawn up to then.
    Error(4, e.what());
  }
  // Restores only when a state was saved above and playing has not closed the output.
  if (open && FOutputIsOpen) RestoreDC(-1);
}

// ---- Colour spaces ----

void TZqPDFDevice::PSAddColorSpace(const std::string& name, int32_t typ, const void* Data,
                                   int32_t datalen, int32_t N, const std::string& AText) {
  if (!Resource) throw EZqPDFError("Device is not open!");
  // The first definition of a name wins; data passed for it later is ignored.
  if (Resource->FindColorSpace(name) != nullptr) return;
  auto cs = std::make_unique<TZqPDFColorSpaceStream>(this);
  cs->FAText = AText;
  if (name == "C1" && typ == 1)
    FsRGBColorSpace = cs.get();
  else if (FSpecialColorSpace == nullptr)
    FSpecialColorSpace = cs.get();
  // The caller's component count applies only together with its own data; the built-in profile
  // always has 3.
  cs->FN = 3;
  cs->WriteStart();
  if (Data != nullptr) {
    cs->FN = static_cast<uint32_t>(N);
    if (datalen > 0) cs->RawWrite(std::string_view(static_cast<const char*>(Data),
                                                   static_cast<size_t>(datalen)));
  } else {
    std::lock_guard<std::mutex> guard(ZqPDFDevLock());
    cs->RawWrite(ZqSRGBProfile());
  }
  // Resource takes the stream over. The pointers set above stay valid, since moving the owner does
  // not move the object.
  Resource->FColorSpace.emplace_back(name, std::move(cs));
}


