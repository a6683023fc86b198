// Loading and saving of documents, blocks and selections: the choice of
// reader and writer classes, loads as transactions, placing loaded text and
// the locator prefix of format strings.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqBulkHeap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFLoadLocator.h"
#include "source/model/ZqRTFLoadPlacing.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextScan.h"

namespace {

constexpr int kSampleSize = 500;

// The document's own environment (through its properties), else the
// process-wide one.
TQuorvexBasicEnviroment* EnviromentOf(const TZqRTFProps* props) {
  return props != nullptr ? props->Enviroment() : ZqGlobalEnviroment();
}

const TZqClassList<TZqReaderWriterClass>* Readers(const TZqRTFProps* props) {
  TQuorvexBasicEnviroment* env = EnviromentOf(props);
  return env != nullptr ? &env->ReaderList() : nullptr;
}

const TZqClassList<TZqReaderWriterClass>* Writers(const TZqRTFProps* props) {
  TQuorvexBasicEnviroment* env = EnviromentOf(props);
  return env != nullptr ? &env->WriterList() : nullptr;
}

TZqReaderWriterClass FirstAccepting(const TZqClassList<TZqReaderWriterClass>* list,
                                    const UnicodeString& name) {
  if (list == nullptr) return nullptr;
  for (TZqReaderWriterClass c : *list) {
    if (c->AcceptsFormatName != nullptr && c->AcceptsFormatName(name)) return c;
  }
  return nullptr;
}

UnicodeString WithoutDot(const UnicodeString& text) {
  return !text.empty() && text.front() == u'.' ? text.substr(1) : text;
}

bool StartsWithText(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

std::filesystem::path PathOf(const UnicodeString& name) {
  return std::filesystem::path(Utf8Encode(name));
}

UnicodeString ExtensionOf(const UnicodeString& path) {
  return Utf8Decode(PathOf(path).extension().string());
}

// Whether bytes that hold code 0 read as UTF-16 text in one byte order:
// no code 0, no control character but tab, line ends and form feed, and
// surrogates only in pairs (the sample's end may cut one).
bool ReadsAsUtf16(const char* sample, size_t count, bool bigEndian) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(sample);
  bool highPending = false;
  for (size_t i = 0; i + 1 < count; i += 2) {
    const unsigned unit = bigEndian ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (highPending != low) return false;
    highPending = high;
    if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r' && unit != u'\f') return false;
  }
  return true;
}

// Whether the first bytes of an input are plainly not text: they start
// like a zip package, PDF file, compound file, PNG, JPEG or GIF picture,
// or hold code 0 and do not read as UTF-16 text. A byte-order mark makes
// them text.
bool LooksBinary(const char* sample, size_t count) {
  const std::string_view head(sample, count);
  if (ZqStartsWithByteOrderMark(head)) return false;
  static constexpr std::string_view kBinaryMarks[] = {
      {"PK\x03\x04", 4},
      {"PK\x05\x06", 4},
      {"%PDF-", 5},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8},
      {"\x89PNG\r\n\x1A\n", 8},
      {"\xFF\xD8\xFF", 3},
      {"GIF87a", 6},
      {"GIF89a", 6}};
  for (std::string_view mark : kBinaryMarks) {
    if (head.starts_with(mark)) return true;
  }
  if (head.find('\0') == std::string_view::npos) return false;
  return !ReadsAsUtf16(sample, count, false) && !ReadsAsUtf16(sample, count, true);
}

// Takes the paragraphs of a block out of it as one unlinked chain that
// belongs to another block.
TParagraph* TakeChain(TZqRTFDataBlock* block, TZqRTFDataBlock* dest) {
  TParagraph* chain = block->_FFirstPar();
  if (chain == nullptr) return nullptr;
  chain->UnlinkParagraphList();
  for (TParagraph* p = chain; p != nullptr; p = p->NextPar()) p->SetRTFData(dest, dest->RTFProps());
  return chain;
}

}  // namespace

// ============================================================ class choice

TZqReaderWriterClass TZqRTFDataCollectionBase::GetReaderClass(TStream& Source,
                                                              const UnicodeString& aTextLoadFormat,
                                                              const UnicodeString& FFileExtension) {
  if (FRTFProps == nullptr) return nullptr;
  const auto* readers = Readers(FRTFProps);
  char sample[kSampleSize] = {};
  const int64_t start = Source.Position();
  const int64_t got = Source.Read(sample, kSampleSize);
  const size_t sampled = got > 0 ? static_cast<size_t>(got) : 0;
  Source.SetPosition(start);

  UnicodeString name = ZqFormatNameOf(aTextLoadFormat);
  // Only the exact names ask for byte-order handling.
  if (static_cast<uint8_t>(sample[0]) == 0xFF && static_cast<uint8_t>(sample[1]) == 0xFE &&
      (name == u"AUTO" || name == u"TXT")) {
    name = u"UNICODE";
    Source.SetPosition(start + 2);
  }
  if (!name.empty() && name != u"AUTO") {
    if (TZqReaderWriterClass c = FirstAccepting(readers, name)) return c;
  }
  const UnicodeString ext = WithoutDot(FFileExtension);
  if (readers != nullptr && !SameText(ext, u"xml") && !SameText(ext, u"xmltags")) {
    const AnsiString text(sample, kSampleSize);
    TZqReaderWriterClass markup = nullptr;
    for (TZqReaderWriterClass c : *readers) {
      if (c->AcceptsContent == nullptr || !c->AcceptsContent(text)) continue;
      // Markup readers accept much; they answer only when nobody else does.
      if (UnicodeString(c->ClassName).find(u"HTML") == UnicodeString::npos) return c;
      markup = c;
    }
    if (markup != nullptr) return markup;
  }
  UnicodeString byExtension = u"ANSI";
  const UnicodeString upper = UpperCase(ext);
  if (upper == u"RTF" || upper == u"DOC") {
    byExtension = u"RTF";
  } else if (upper == u"HTM" || upper == u"HTML") {
    byExtension = u"HTML";
  } else if (upper == u"XML") {
    byExtension = u"XML";
  } else if (!ext.empty()) {
    if (TZqReaderWriterClass c = FirstAccepting(readers, ext)) return c;
  }
  // Nobody claimed the input, and the text formats guessed from here would
  // show a package, PDF file, picture or other binary file as a page of
  // garbage.
  if (LooksBinary(sample, sampled)) return nullptr;
  return FirstAccepting(readers, byExtension);
}

TZqReaderWriterClass TZqRTFDataCollectionBase::GetWriterClass(const UnicodeString& aTextSaveFormat,
                                                              const UnicodeString& FFileExtension) {
  const auto* writers = Writers(FRTFProps);
  const UnicodeString ext = WithoutDot(FFileExtension);
  const UnicodeString format = ZqFormatNameOf(aTextSaveFormat);
  const bool automatic = SameText(format, u"AUTO");
  UnicodeString name = u"RTF";
  if (!format.empty() && !automatic) {
    name = format;
  } else if (!ext.empty()) {
    name = ext;
  }
  if (SameText(name, u"HTM")) name = u"HTML";
  if (TZqReaderWriterClass c = FirstAccepting(writers, name)) return c;
  if (automatic) return FirstAccepting(writers, u"RTF");
  return nullptr;
}

// ================================================================ loading

TZqRTFDataBlock* TZqRTFDataCollectionBase::LoadFromStreamWithReader(
    TStream& Stream, TZqCustomTextReader* Reader, const TZqIOAfterLoadWithReader& AfterLoadEvent,
    bool persistent, bool OnlyBody) {
  (void)persistent;
  if (Reader == nullptr) return nullptr;
  NeedRenumber = true;
  Reader->UseHTMLStruct = FAsWebpage.Contains(zqFormatAsWebpage);
  TextWasManuallyEdited = false;
  Reader->FRTFDataCollection = this;
  Reader->ReadBufferInitPos = Stream.Position();
  Reader->ReadBufferStart = Reader->ReadBufferInitPos;
  Reader->FRTFProps = FRTFProps;
  Reader->FLoadBodyOnly = OnlyBody;
  Reader->FCurrentSectionProps = GetSectionProps(0);
  if (FBeforeLoadFromStream) {
    bool abort = false;
    FBeforeLoadFromStream(this, &Stream, Reader, OnlyBody, abort);
    if (abort) return nullptr;
  }
  TZqRTFDataBlock* loaded = nullptr;
  {
    // A reader makes the paragraph arrays by the thousand.
    const TZqLargePageScope largePages;
    loaded = Reader->Parse(Stream);
  }
  if (AfterLoadEvent) {
    AfterLoadEvent(this, &Stream, Reader, OnlyBody, loaded);
  } else if (FAfterLoadFromStream) {
    FAfterLoadFromStream(this, &Stream, Reader, OnlyBody, loaded);
  }
  return loaded;
}

namespace {

// What a load changes and puts back on every exit, whichever way it
// leaves: the cursor is locked while the reader runs and gets its former
// lock back; a load that does not succeed rolls its open transaction back
// and returns the cursor to where it was; and the document hears that it
// must be laid out and painted again. The remembered place is a holder of
// references: what of it goes meanwhile is forgotten, so a failed load
// never puts the cursor into a freed paragraph or block.
class TLoadScope : public IZqReferenceHolder {
public:
  TLoadScope(TZqRTFDataCollectionBase& doc, std::function<void()> finish)
      : FDoc(doc),
        FCursor(*doc.Cursor()),
        FFinish(std::move(finish)),
        FBlock(FCursor.RTFData()),
        FPar(FCursor.active_paragraph),
        FPos(FCursor.active_posinpar),
        FSPar(FCursor.block_s_par),
        FSPos(FCursor.block_s_posinpar),
        FEPar(FCursor.block_e_par),
        FEPos(FCursor.block_e_posinpar),
        FLocked(FCursor.Locked()) {
    FDoc.ReferenceHolders().Add(this);
    FCursor.SetLocked(true);
  }
  ~TLoadScope() {
    FDoc.ReferenceHolders().Remove(this);
    // Already unwinding: the first error is the one to report.
    try {
      if (!FSucceeded) {
        if (FTransaction && FDoc.InTransaction()) FDoc.TransactionRollback();
        Restore();
      }
      FCursor.SetLocked(FLocked);
      if (!FFinished) FFinish();
    } catch (...) {
    }
  }
  TLoadScope(const TLoadScope&) = delete;
  TLoadScope& operator=(const TLoadScope&) = delete;

  void StartTransaction() {
    FDoc.TransactionStart();
    FTransaction = true;
  }
  // The reader is done: placing the text runs with the former lock.
  void Unlock() { FCursor.SetLocked(FLocked); }
  // The load stands; only the lock and the final notifications remain.
  void Succeeded() { FSucceeded = true; }
  void Finish() {
    FFinished = true;
    FFinish();
  }

  void ParagraphsGoing(const TZqGoingParagraphs& going) override {
    if (going.Holds(FPar)) FPar = nullptr;
    if (going.Holds(FSPar)) FSPar = nullptr;
    if (going.Holds(FEPar)) FEPar = nullptr;
  }
  void BlockGoing(const TZqRTFDataBlock* block) override {
    if (block != FBlock) return;
    FBlock = nullptr;
    FPar = FSPar = FEPar = nullptr;
  }

private:
  void Restore() {
    FCursor.SetRTFData(FBlock);
    FCursor.active_paragraph = FPar;
    FCursor.active_posinpar = FPos;
    FCursor.block_s_par = FSPar;
    FCursor.block_s_posinpar = FSPos;
    FCursor.block_e_par = FEPar;
    FCursor.block_e_posinpar = FEPos;
  }

  TZqRTFDataCollectionBase& FDoc;
  TZqRTFDataCursor& FCursor;
  std::function<void()> FFinish;
  TZqRTFDataBlock* FBlock;
  TParagraph* FPar;
  int32_t FPos;
  TParagraph* FSPar;
  int32_t FSPos;
  TParagraph* FEPar;
  int32_t FEPos;
  bool FLocked;
  bool FTransaction = false;
  bool FSucceeded = false;
  bool FFinished = false;
};

void ApplyReaderPaths(TZqCustomTextReader& reader, const UnicodeString& FilenameAndPath,
                      UnicodeString& lastLoadPath) {
  if (FilenameAndPath.empty()) return;
  if (StartsWithText(FilenameAndPath, u"http://")) {
    UnicodeString address = FilenameAndPath;
    const size_t query = address.find(u'?');
    if (query != UnicodeString::npos) address.erase(query);
    const size_t dot = address.rfind(u'.');
    const size_t slash = address.rfind(u'/');
    UnicodeString tail = dot != UnicodeString::npos && (slash == UnicodeString::npos || dot > slash)
                             ? LowerCase(address.substr(dot + 1))
                             : UnicodeString();
    static constexpr const char16_t* kPages[] = {u"htm",   u"html",  u"xml", u"rtf",
                                                 u"xhtml", u"shtml", u"dll", u"cgi"};
    const bool isPage =
        std::any_of(std::begin(kPages), std::end(kPages), [&](auto e) { return tail == e; }) ||
        tail.find(u"php") != UnicodeString::npos || tail.find(u"asp") != UnicodeString::npos;
    if (isPage) {
      reader.FLoadPath = address.substr(0, slash + 1);
      reader.FLoadName = address.substr(slash + 1);
    } else {
      reader.FLoadPath = address;
      if (reader.FLoadPath.back() != u'/') reader.FLoadPath += u'/';
    }
  } else {
    const std::filesystem::path path = PathOf(FilenameAndPath);
    UnicodeString dir = Utf8Decode(path.parent_path().string());
    if (!dir.empty() && dir.back() != u'/') dir += u'/';
    reader.FLoadPath = dir;
    reader.FLoadName = Utf8Decode(path.filename().string());
  }
  lastLoadPath = reader.FLoadPath;
}

}  // namespace

namespace {

// The loaded block becomes the body of the document.
void PlaceAsBody(TZqRTFDataCollectionBase& doc, TZqRTFDataBlock* loaded) {
  // An older unnamed body would hide the new one from every lookup.
  for (int32_t i = doc.Count() - 1; i >= 0; --i) {
    TZqRTFDataBlock* block = doc.GetItem(i);
    if (block != loaded && block->Kind() == zqIsBody && block->Name().empty() &&
        block->TransactionID() != doc.TransactionID()) {
      doc.DeleteRTFData(block);
    }
  }
  loaded->SetKind(zqIsBody);
  loaded->SetRange(zqraOnAllPages);
  doc.TransactionCommit(true, false);
  doc.SetBody(loaded);
  if (!doc.GetSectionProps(0)->_Layout.hasTitlePg) return;
  // A distinct first page gets an empty first-page header and footer where
  // only an all-pages one exists.
  for (TZqPagePropertyKind kind : {zqIsHeader, zqIsFooter}) {
    for (TZqPagePropertyRange range :
         {zqraOnLastPage, zqraNotOnFirstAndLastPages, zqraNotOnLastPage, zqraNotOnFirstPage}) {
      if (doc.Find(kind, range, 0, u"") != nullptr) return;
    }
  }
  for (TZqPagePropertyKind kind : {zqIsHeader, zqIsFooter}) {
    if (doc.Find(kind, zqraOnAllPages, 0, u"") != nullptr &&
        doc.Find(kind, zqraOnFirstPage, 0, u"") == nullptr) {
      doc.Append(kind, zqraOnFirstPage, u"");
    }
  }
}

}  // namespace

bool TZqRTFDataCollectionBase::LoadFromStream(
    TStream& Source, bool InsertText, const UnicodeString& FormatName, bool SplitPar,
    TZqCustomTextReader* Reader, const UnicodeString& FilenameAndPath,
    const UnicodeString& FFileExtension, const UnicodeString& FTextLoadFormat,
    uint32_t FLoadOptions, uint32_t FLoadHTMLOptions, uint32_t FCustomLoadOptions,
    TZqRTFDataBlock* FDisplayedText, const TZqIOAfterLoadWithReader& AfterLoadEvent,
    TObject* ParamObj) {
  if (FRTFProps == nullptr) {
    throw Exception("RTFProps were not initialized!\nIs call to MakeRTFProps missing?");
  }
  FBody = nullptr;
  UnicodeString extension = FFileExtension;
  if (extension.empty() && !FilenameAndPath.empty()) {
    extension = StartsWithText(FilenameAndPath, u"http://") ? UnicodeString(u".HTM")
                                                            : ExtensionOf(FilenameAndPath);
  }

  // The locator's target is found now but changed only once the reader
  // succeeded, so that a failing load loses nothing.
  UnicodeString format = FormatName;
  TZqLocatorTarget target;
  const bool located = ZqHasLocator(format);
  if (located) {
    const TZqLocator locator = ZqSplitLocator(format);
    if (!ZqFindLocatorTarget(this, locator, target)) return false;
    format = locator.Format;
  }

  TZqRTFDataCursor& cursor = *FCursor;
  std::unique_ptr<TZqCustomTextReader> ownReader;
  bool ok = false;
  TZqRTFDataBlock* loaded = nullptr;
  TLoadScope scope(*this, [this]() {
    FBody = nullptr;
    BroadcastToEngines(zqnReformat);
    BroadcastToEngines(zqnRepaint);
  });

  if (Reader == nullptr) {
    TZqReaderWriterClass cls =
        GetReaderClass(Source, !format.empty() ? format : FTextLoadFormat, extension);
    ownReader = ZqCreateReader(cls, this);
    if (ownReader == nullptr) {
      // Nothing changed: the scope gives back the lock and notifies.
      scope.Succeeded();
      throw Exception("No matching reader class was found for input data!");
    }
    ownReader->SetOptions(format);
    ownReader->ReadBufferStart = Source.Position();
    Reader = ownReader.get();
  }
  if (TZqRTFStyleCollection* styles = FRTFProps->ParStyles()) {
    if (styles->LockMode().Contains(zqNeverLoadStyles)) {
      FLoadOptions |= loIgnoreUnknownStyles | loDontOverwriteExistingStyles;
    }
  }
  ApplyReaderPaths(*Reader, FilenameAndPath, FLastLoadPath);

  const bool inserting = InsertText && cursor.active_paragraph != nullptr;
  if (inserting) {
    Reader->FStartAttr = FDefaultAttr.get();
    TParagraph* at = cursor.active_paragraph;
    switch (at->ParagraphType()) {
      case zqIsXMLTag:
      case zqIsTable:
      case zqIsTableRow:
      case zqIsReportGroup:
      case zqIsTextBoxPar:
        break;
      default:
        Reader->DestParagraphStyle = at;
    }
  } else {
    Reader->FStartAttr = FANSITextAttr.get();
  }
  if (!Reader->FLOptProtect) Reader->FLoadOptions = FLoadOptions;
  if (!Reader->FLHTMLOptProtect) Reader->FLoadHTMLOptions = FLoadHTMLOptions;
  Reader->FCustomLoadOptions = FCustomLoadOptions;
  Reader->FParamObj = ParamObj;

  TZqRTFDataBlock* dest = nullptr;
  TParagraph* destPar = nullptr;
  int32_t destPos = 0;
  if (located) {
    dest = target.Block;
  } else if (cursor.RTFData() != nullptr) {
    dest = cursor.RTFData();
    destPar = cursor.active_paragraph;
    destPos = cursor.active_posinpar;
  } else if (FDisplayedText != nullptr) {
    dest = FDisplayedText;
    destPar = dest->LastPar();
    destPos = destPar != nullptr ? destPar->CharCount : 0;
  }
  const bool bodyDest = dest == nullptr || dest->Kind() == zqIsBody;

  StatusMsg(1, u"");
  GetSectionProps(0)->_Layout.hasTitlePg = false;
  const UnicodeString options = LowerCase(format) + u",";
  const bool complete = options.find(u"-complete,") != UnicodeString::npos;

  scope.StartTransaction();
  loaded = LoadFromStreamWithReader(Source, Reader, AfterLoadEvent, false,
                                    complete ? false : (!bodyDest || inserting));
  if (cursor.active_paragraph != nullptr &&
      cursor.active_paragraph->ParagraphType() >= zqIsReportGroup &&
      cursor.active_paragraph->ParagraphType() <= zqIsReportFooterBand) {
    InternalEnterBand(cursor.active_paragraph);
  } else {
    InternalLeaveBand(cursor.active_paragraph);
  }

  StatusMsg(1, u"Loaded");
  scope.Unlock();
  if (loaded != nullptr) {
    if (located) {
      // The target's old text goes only now; the loaded text takes its place.
      int32_t lastPos = 0;
      ZqPrepareLocatorTarget(target);
      TParagraph* end = InsertRTFData(loaded, target.Block, target.InsertPar, target.InsertPos,
                                      lastPos, false, false);
      (void)end;
      TransactionCommit(false, false);
    } else if (dest == nullptr) {
      PlaceAsBody(*this, loaded);
    } else if (!inserting && !bodyDest) {
      StatusMsg(1, u"inserting...");
      dest->Clear(false);
      int32_t lastPos = 0;
      InsertRTFData(loaded, dest, dest->FirstPar(), 0, lastPos, false, true);
      TransactionCommit(false, false);
    } else if (inserting && dest->_FFirstPar() != nullptr) {
      StatusMsg(1, u"inserting...");
      int32_t lastPos = 0;
      TParagraph* end = ZqInsertLoadedAtCursor(*this, loaded, dest, destPar, destPos, SplitPar,
                                               Reader->DontNestTables(), lastPos);
      TransactionCommit(false, false);
      if (end != nullptr) {
        cursor.SetRTFData(dest);
        cursor.active_paragraph = end;
        cursor.active_posinpar = lastPos;
      }
    } else {
      DeleteRTFData(dest);
      PlaceAsBody(*this, loaded);
      BroadcastToEngines(zqnBodyReplaced, Body());
    }
    BroadcastToEngines(zqnTextLoaded);
    ok = true;
  } else {
    TransactionCommit(false, false);
  }
  scope.Succeeded();
  scope.Finish();
  return ok;
}

namespace {

bool InReportBand(const TParagraph* par) {
  for (const TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->ParagraphType() >= zqIsReportGroup && p->ParagraphType() <= zqIsReportFooterBand) {
      return true;
    }
  }
  return false;
}

// Closes the undo level an insertion opened, on every exit.
class TUndoLevelScope {
public:
  TUndoLevelScope(TZqRTFDataCollectionBase& doc, bool open) : FDoc(doc), FOpen(open) {
    if (FOpen) FDoc.StartUndolevel();
  }
  ~TUndoLevelScope() {
    if (FOpen) FDoc.EndUndolevel();
  }
  TUndoLevelScope(const TUndoLevelScope&) = delete;
  TUndoLevelScope& operator=(const TUndoLevelScope&) = delete;

private:
  TZqRTFDataCollectionBase& FDoc;
  bool FOpen;
};

// Joins the paragraph after par into it; with Record the join files its
// own undo records, and only when it really happens.
bool JoinNext(TParagraph* par, TZqRTFDataBlock* block, bool Record) {
  if (!Record) return par->DeleteParagraphEnd();
  block->SetActivateUNDO(true);
  bool joined = false;
  try {
    joined = par->DeleteParagraphEnd();
  } catch (...) {
    block->SetActivateUNDO(false);
    throw;
  }
  block->SetActivateUNDO(false);
  return joined;
}

}  // namespace

TParagraph* TZqRTFDataCollectionBase::InsertRTFData(TZqRTFDataBlock* Source, TZqRTFDataBlock* Dest,
                                                    TParagraph* DestPar, int32_t DestPosInPar,
                                                    int32_t& LastPosInPar, bool SplitDestPar,
                                                    bool UseFirstLoadedParProps) {
  FBody = nullptr;
  LastPosInPar = 0;
  if (Source == nullptr) return nullptr;
  if (Dest == nullptr) {
    DeleteRTFData(Source);
    return nullptr;
  }
  if (DestPar == nullptr) {
    DestPar = Dest->LastPar();
    if (DestPar == nullptr) DestPar = Dest->FirstPar();
    // A block without paragraphs gets an empty one to take the text.
    if (DestPar == nullptr) DestPar = Dest->AppendNewPar(true);
    DestPosInPar = DestPar->CharCount;
  }
  DestPosInPar = std::clamp(DestPosInPar, 0, DestPar->CharCount);

  // Undo: a report band or a table is stored whole before the change;
  // elsewhere each step records what it changes. Either way the insertion
  // is one undo step.
  const bool withUndo = ZqCursorRecordsUndo(*this);
  TZqBlockUndoPause pause(Dest);
  TUndoLevelScope level(*this, withUndo);
  bool recordSteps = withUndo;
  if (withUndo && InReportBand(DestPar)) {
    UndoStoreComplete();
    recordSteps = false;
  } else if (withUndo && DestPar->Cell() != nullptr) {
    UndoBufferSaveTo(DestPar->Cell(), zquReplaceParTotal, zqutInput);
    recordSteps = false;
  }
  auto record = [&](TParagraph* par, TZqUndoType typ) {
    if (recordSteps) UndoBufferSaveTo(par, typ, zqutInput);
  };
  auto recordLinked = [&](TParagraph* from, TParagraph* to) {
    for (TParagraph* p = from; p != nullptr; p = p->NextPar()) {
      record(p, zquDeletePar);
      if (p == to) break;
    }
  };

  TParagraph* chain = TakeChain(Source, Dest);
  DeleteRTFData(Source);
  if (chain == nullptr) return nullptr;
  TParagraph* last = chain;
  while (last->NextPar() != nullptr) last = last->NextPar();
  const bool severalPars = chain != last;
  const bool inTable = DestPar->Cell() != nullptr;
  const bool emptyTarget = DestPar->IsEmpty() && !UseFirstLoadedParProps &&
                           DestPar->ABaseStyleName().empty() && !inTable;
  const bool takeAttributes =
      UseFirstLoadedParProps || emptyTarget ||
      DestPar->IsEmpty(false, {zqobjBookmark, zqobjTextProtection, zqobjSPANStyle},
                       {zqobjBookmark, zqobjTextProtection, zqobjSPANStyle});

  if (SplitDestPar && !severalPars) {
    // One paragraph split in: it stands between the two halves.
    if (DestPosInPar < DestPar->CharCount) {
      TParagraph* second = DestPar->SplitAt(DestPosInPar, recordSteps);
      second->SetPrevPar(chain);
    } else {
      DestPar->SetNextPar(chain);
    }
    record(chain, zquDeletePar);
    return chain->NextPar();
  }
  TParagraph* container = DestPar->ParentPar();
  if (container != nullptr && !DestPar->prop.Contains(paprIsTable) &&
      DestPar->PrevPar() == nullptr && DestPar->NextPar() == nullptr && DestPar->IsEmpty()) {
    // The only, empty content of a cell or text box is replaced.
    record(container, zquReplaceParTotal);
    container->SetChildPar(nullptr);
    container->SetChildPar(chain);
    return nullptr;
  }
  if (!severalPars && chain->IsTable()) {
    // A cell keeps the table inside: its text moves into a paragraph of
    // its own that the table goes before.
    const bool split = DestPosInPar > 0 || DestPar->prop.Contains(paprIsTable);
    TParagraph* before = split ? DestPar->SplitAt(DestPosInPar, recordSteps) : DestPar;
    before->SetPrevPar(chain);
    record(chain, zquDeletePar);
    return nullptr;
  }
  if (!severalPars && chain->ChildPar() == nullptr) {
    record(DestPar, zquReplaceParText);
    const int32_t had = DestPar->CharCount;
    if (emptyTarget) {
      // The paragraph id (above 94) stays.
      ZqCopyAttributeRange(DestPar, chain, 1, 94);
    }
    chain->CopyText(DestPar, DestPosInPar);
    LastPosInPar = DestPosInPar + DestPar->CharCount - had;
    TParagraph::FreeChain(chain);
    return DestPar;
  }
  if (DestPar->prop.Contains(paprIsTable) && !chain->IsTable() && chain->ChildPar() == nullptr) {
    // Several paragraphs into a cell's own text: the first joins the text
    // before the position, the others become the cell's inner paragraphs in
    // front of the text after it, which the last one joins.
    TParagraph* tail = DestPar->SplitAt(DestPosInPar, false);
    if (takeAttributes) ZqCopyAttributeRange(DestPar, chain, 1, 59);
    TParagraph* rest = chain->NextPar();
    rest->UnlinkParagraphList();
    chain->CopyText(DestPar, DestPar->CharCount);
    TParagraph::FreeChain(chain);
    tail->SetPrevPar(rest);
    LastPosInPar = last->CharCount;
    if (!last->IsTable() && last->NextPar() == tail) JoinNext(last, Dest, false);
    Dest->SetModified(true);
    return last;
  }
  // Several paragraphs: the first joins the text before the position, the
  // last the text after it.
  record(DestPar, zquReplaceParTotal);
  if (emptyTarget && chain->IsTable()) {
    // An empty paragraph taking over a loaded table becomes that table:
    // the loaded paragraphs stand in its place.
    DestPar->SetNextPar(chain);
    recordLinked(chain, last);
    record(DestPar, zquInsertPar);
    TParagraph::FreeChain(DestPar->UnlinkParagraph());
    LastPosInPar = last->CharCount;
    Dest->SetModified(true);
    return last;
  }
  TParagraph* second = nullptr;
  if (emptyTarget) {
    ZqCopyAttributeRange(DestPar, chain, 1, 94);
  } else {
    if (takeAttributes) ZqCopyAttributeRange(DestPar, chain, 1, inTable ? 59 : 94);
    second = DestPar->SplitAt(DestPosInPar, recordSteps);
  }
  DestPar->SetNextPar(chain);
  recordLinked(chain, last);
  const bool firstJoined = !chain->IsTable() && JoinNext(DestPar, Dest, recordSteps);
  TParagraph* holder = firstJoined && last == chain ? DestPar : last;
  LastPosInPar = holder->CharCount;
  if (second != nullptr && !holder->IsTable() && holder->NextPar() == second) {
    JoinNext(holder, Dest, recordSteps);
  }
  Dest->SetModified(true);
  return holder;
}

bool TZqRTFDataCollectionBase::LoadFromStream(TStream& Source, const UnicodeString& FormatName,
                                              bool InsertText) {
  return LoadFromStream(Source, InsertText, FormatName, false, nullptr, u"", u"", u"AUTO", 0, 0, 0,
                        nullptr, {}, nullptr);
}

namespace {

// Files are read whole into memory, where the readers take their fast
// paths. The block they are read into is kept for the next file of the
// thread (up to kKeptReadBlock bytes): a fresh block of the file's size
// at every load would cost a page fault per 4 KB, and the allocator
// tidying up behind every large block it frees. A load that starts while
// another one of the thread reads (a reader loading a file of its own)
// takes a block of its own.
constexpr int64_t kKeptReadBlock = int64_t(64) << 20;

struct TKeptReadBlock {
  TMemoryStream stream;
  bool busy = false;
};

TKeptReadBlock& KeptReadBlock() {
  thread_local TKeptReadBlock block;
  return block;
}

}  // namespace

bool TZqRTFDataCollectionBase::LoadFromFile(const UnicodeString& FileName,
                                            const UnicodeString& FormatName, bool InsertText) {
  auto load = [&](TMemoryStream& stream) {
    return LoadFromStream(stream, InsertText, FormatName, false, nullptr, FileName, u"", u"AUTO",
                          0, 0, 0, nullptr, {}, nullptr);
  };
  TKeptReadBlock& kept = KeptReadBlock();
  if (kept.busy) {
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    return load(stream);
  }
  kept.busy = true;
  struct TRelease {
    TKeptReadBlock& kept;
    ~TRelease() {
      kept.busy = false;
      // The bytes are not needed after the load; a very large block goes.
      if (kept.stream.Capacity() > kKeptReadBlock) {
        kept.stream.Clear();
      } else {
        kept.stream.SetSize(0);
      }
    }
  } release{kept};
  kept.stream.ReadFile(FileName);
  return load(kept.stream);
}

bool TZqRTFDataCollectionBase::SetANSIString(const AnsiString& Text) {
  TMemoryStream stream;
  stream.Write(Text.data(), static_cast<int64_t>(Text.size()));
  stream.SetPosition(0);
  return LoadFromStream(stream, u"AUTO", false);
}

AnsiString TZqRTFDataCollectionBase::AsANSIString(const UnicodeString& FormatName) {
  TMemoryStream stream;
  SaveToStream(stream, FormatName);
  return AnsiString(reinterpret_cast<const char*>(stream.Memory()),
                    static_cast<size_t>(stream.Size()));
}

TZqRTFDataBlock* TZqRTFDataCollectionBase::LoadRTFDataBlock(TStream& Source,
                                                            const UnicodeString& FormatName,
                                                            const UnicodeString& FilenameAndPath,
                                                            uint32_t FirstCharAttr) {
  std::unique_ptr<TZqCustomTextReader> reader =
      ZqCreateReader(GetReaderClass(Source, FormatName, u""), this);
  if (reader == nullptr) return nullptr;
  reader->SetOptions(FormatName);
  reader->ReadBufferStart = Source.Position();
  if (LowerCase(FormatName).find(u"-usewriteattr") != UnicodeString::npos) {
    // The attributes the cursor writes with: those of the character before
    // it, or of its empty paragraph.
    if (TParagraph* par = FCursor->active_paragraph) {
      const int32_t pos = std::min(FCursor->active_posinpar, par->CharCount);
      reader->FStartCharAttr = pos > 0 && !par->CharAttr.empty()
                                   ? (par->CharAttr[static_cast<size_t>(pos - 1)] & 0xFFFFFF)
                                   : par->LoadedCharAttr();
    }
  } else if (FirstCharAttr != 0) {
    reader->FStartCharAttr = FirstCharAttr;
  }
  ApplyReaderPaths(*reader, FilenameAndPath, FLastLoadPath);
  // Blocks a failing reader made go again; the document stays as it was.
  const int32_t countBefore = Count();
  TZqRTFDataBlock* loaded = nullptr;
  try {
    loaded = LoadFromStreamWithReader(Source, reader.get(), {}, false, true);
  } catch (...) {
    for (int32_t i = Count() - 1; i >= countBefore; --i) DeleteRTFData(GetItem(i));
    throw;
  }
  if (loaded != nullptr) loaded->SetKind(zqIsOwnerSelected);
  return loaded;
}

// ================================================================= saving

namespace {

// The cell a selection of one cell holds; nil when the cell flags say
// otherwise.
TParagraph* OnlySelectedCell(const TZqRTFDataCursor& cursor, TZqRTFDataBlock* block) {
  if (cursor.block_s_par->prop.Contains(paprCellIsSelected)) return cursor.block_s_par;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->prop.Contains(paprCellIsSelected)) return p;
  }
  return nullptr;
}

struct TSaveRange {
  TParagraph* spar = nullptr;
  TParagraph* epar = nullptr;
  int32_t spos = 0;
  int32_t epos = 0;
};

}  // namespace

bool TZqRTFDataCollectionBase::SaveToStream(TZqRTFDataBlock* FDisplayedText, TStream& Destination,
                                            const UnicodeString& FormatName,
                                            const UnicodeString& FFileExtension,
                                            uint32_t FStoreOptions, uint32_t FHTMLStoreOptions) {
  TZqRTFDataBlock* block = FDisplayedText;
  if (block == nullptr) block = Find(zqIsBody, zqraOnAllPages, 0, u"");
  if (block == nullptr) return false;
  UnicodeString extension = FFileExtension;
  if (extension.empty() && !SaveFilenameAndPath.empty()) {
    extension = ExtensionOf(SaveFilenameAndPath);
  }
  UnicodeString format = FormatName;
  TSaveRange range;
  if (ZqHasLocator(format)) {
    const TZqLocator locator = ZqSplitLocator(format);
    TZqLocatorTarget target;
    if (!ZqFindLocatorTarget(this, locator, target)) return false;
    block = target.Block;
    range = {target.StartPar, target.EndPar, target.StartPos, target.EndPos};
    format = locator.Format;
  }
  std::unique_ptr<TZqCustomTextWriter> writer =
      ZqCreateWriter(GetWriterClass(format, extension), this);
  _EZqNoWriterClassFound = writer == nullptr;
  if (writer == nullptr) return false;
  writer->FilenameAndPath = SaveFilenameAndPath;
  writer->SetOptions(extension);
  writer->SetOptions(format);
  if (TZqRTFStyleCollection* styles = FRTFProps != nullptr ? FRTFProps->ParStyles() : nullptr) {
    writer->FOptNoStyles = styles->LockMode().Contains(zqNeverWriteStyles);
  }
  writer->FStoreOptions = FStoreOptions;
  writer->FHTMLStoreOptions = FHTMLStoreOptions;
  writer->body = block;
  writer->UseHTMLStruct = FAsWebpage.Contains(zqFormatAsWebpage);
  if (!SaveFilenameAndPath.empty()) {
    const std::filesystem::path path = PathOf(SaveFilenameAndPath);
    writer->FSavePath = Utf8Decode(path.parent_path().string());
    writer->FSaveName = Utf8Decode(path.filename().string());
  }
  if (FBeforeSaveToStream) {
    FBeforeSaveToStream(this, writer.get(), &Destination, block, range.spar, range.epar, range.spos,
                        range.epos);
  }
  return writer->WriteText(Destination, block, range.epos, range.spos, range.epar, range.spar);
}

bool TZqRTFDataCollectionBase::SaveToStream(TStream& Stream, const UnicodeString& FormatName) {
  return SaveToStream(nullptr, Stream, FormatName, u"", 0, 0);
}

bool TZqRTFDataCollectionBase::SaveSelectionToStream(
    TZqRTFDataBlock* FDisplayedText, TStream& Destination, const UnicodeString& FormatName,
    const UnicodeString& FFileExtension, uint32_t FStoreOptions, uint32_t FHTMLStoreOptions) {
  // The selection is the cursor's: in a header, a footer, a note or a text
  // box the cursor's block is not the one shown.
  TZqRTFDataBlock* block = FCursor->RTFData() != nullptr ? FCursor->RTFData() : FDisplayedText;
  const TZqRTFDataCursor& cursor = *FCursor;
  if (block == nullptr || cursor.block_s_par == nullptr || cursor.block_e_par == nullptr) {
    return false;
  }
  const bool cellsSelected = cursor.parblock_count > 0;
  TParagraph* s = cursor.block_s_par;
  TParagraph* e = cursor.block_e_par;
  int32_t spos = cursor.block_s_posinpar;
  int32_t epos = cursor.block_e_posinpar;
  if (TParagraph* cell = cursor.parblock_count == 1 ? OnlySelectedCell(cursor, block) : nullptr) {
    // One selected cell: its whole content.
    s = cell;
    spos = 0;
    e = cell->LastInnerChild() != nullptr ? cell->LastInnerChild() : cell;
    epos = e->CharCount;
  } else if (s != e && (FStoreOptions & soWriteCellsAsParagraphs) == 0) {
    s = cursor.GetBlockStart(spos);
    e = cursor.GetBlockEnd(epos);
  } else if (cellsSelected && s == e) {
    spos = 0;
    epos = e->CharCount;
  } else if (block->GetPosition(s, spos) > block->GetPosition(e, epos)) {
    // A selection made backwards is written forwards.
    std::swap(s, e);
    std::swap(spos, epos);
  }
  if (s == nullptr || e == nullptr) return false;
  std::unique_ptr<TZqCustomTextWriter> writer =
      ZqCreateWriter(GetWriterClass(FormatName, FFileExtension), this);
  _EZqNoWriterClassFound = writer == nullptr;
  if (writer == nullptr) return false;
  writer->SetOptions(FFileExtension);
  writer->SetOptions(FormatName);
  writer->FStoreOptions = FStoreOptions;
  writer->FHTMLStoreOptions = FHTMLStoreOptions;
  writer->body = block;
  writer->WriteOnlySelection = true;
  writer->WriteCellSelection = cellsSelected;
  if (FBeforeSaveToStream)
    FBeforeSaveToStream(this, writer.get(), &Destination, block, s, e, spos, epos);
  return writer->WriteText(Destination, block, epos, spos, e, s);
}

bool TZqRTFDataCollectionBase::SaveSectionToStream(TParagraph* spar, TParagraph* epar, int32_t spos,
                                                   int32_t epos, TStream& Destination,
                                                   const UnicodeString& FormatName,
                                                   const UnicodeString& FFileExtension) {
  if (spar == nullptr || epar == nullptr) return false;
  std::unique_ptr<TZqCustomTextWriter> writer =
      ZqCreateWriter(GetWriterClass(FormatName, FFileExtension), this);
  _EZqNoWriterClassFound = writer == nullptr;
  if (writer == nullptr) return false;
  writer->SetOptions(FFileExtension);
  writer->SetOptions(FormatName);
  writer->FStoreOptions = soDontWriteOpenTagsAutsideOfStartPar;
  writer->body = spar->RTFDataBlock();
  return writer->WriteText(Destination, spar->RTFDataBlock(), epos, spos, epar, spar);
}

// ====================================================== linked resources

void TZqRTFDataCollectionBase::HTTPPrepareURL(const UnicodeString& url,
                                              const UnicodeString& LoadPath,
                                              UnicodeString& Result) {
  const UnicodeString base = LoadPath.empty() ? FLastLoadPath : LoadPath;
  if (StartsWithText(url, u"http://") || base.empty()) {
    Result = url;
    return;
  }
  if (!base.empty() && base.back() == u'/' && !url.empty() && url.front() == u'/') {
    Result = base + url.substr(1);
  } else {
    Result = base + url;
  }
}

bool TZqRTFDataCollectionBase::RequestHTTPImage(TZqCustomTextReader* Reader,
                                                const UnicodeString& LoadPath,
                                                const UnicodeString& url, TZqTextObj* TextObject) {
  if (TextObject == nullptr) return false;
  UnicodeString name = url;
  if (name.starts_with(u"url(") && name.size() >= 6) name = name.substr(4, name.size() - 6);
  std::erase_if(name, [](char16_t c) { return c <= 13; });
  if (name.empty()) return false;
  // An element the reader holds (a package part, a mail part).
  if (Reader != nullptr && Reader->UseImageElements) {
    UnicodeString element = name;
    if (StartsWithText(element, u"cid:")) element.erase(0, 4);
    TZqTextReaderWriterEmbeddedData* data = Reader->FindEmbeddedData(name);
    if (data == nullptr) data = Reader->FindEmbeddedData(element);
    if (data != nullptr && data->data() != nullptr) {
      const size_t dot = element.rfind(u'.');
      const UnicodeString ext =
          dot == UnicodeString::npos ? UnicodeString() : element.substr(dot + 1);
      if (TextObject->LoadObjFromStream(ext, data->data(), this)) return true;
    }
  }
  bool ok = false;
  bool handled = false;
  if (InternOnRequestHTTPImage) {
    InternOnRequestHTTPImage(this, Reader, LoadPath, name, TextObject, ok, handled);
  }
  if (!handled && FOnRequestHTTPImage) {
    FOnRequestHTTPImage(this, Reader, LoadPath, name, TextObject, ok, handled);
  }
  if (handled) return ok;
  // No network access: a local file, relative to the load path.
  for (const char16_t* prefix : {u"file:////", u"file:///", u"file://", u"file:"}) {
    if (StartsWithText(name, prefix)) {
      name.erase(0, std::char_traits<char16_t>::length(prefix));
      break;
    }
  }
  if (StartsWithText(name, u"http://") || StartsWithText(name, u"https://")) return false;
  std::replace(name.begin(), name.end(), u'\\', u'/');
  std::filesystem::path path = PathOf(name);
  if (path.is_relative() && !LoadPath.empty()) path = PathOf(LoadPath) / path;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  return TextObject->LoadObjFromFile(Utf8Decode(path.string()), this);
}

AnsiString TZqRTFDataCollectionBase::RequestHTTPString(TZqCustomTextReader* Reader,
                                                       const UnicodeString& LoadPath,
                                                       const UnicodeString& url) {
  AnsiString result;
  bool handled = false;
  if (InternOnRequestHTTPString)
    InternOnRequestHTTPString(this, Reader, LoadPath, url, result, handled);
  if (!handled && FOnRequestHTTPString) {
    FOnRequestHTTPString(this, Reader, LoadPath, url, result, handled);
  }
  if (handled) return result;
  // No network access: every resource is a local file. The file is found
  // relative to the load path without touching the process's current
  // directory.
  UnicodeString name = Reader != nullptr && !Reader->FCssPath.empty() ? Reader->FCssPath : url;
  if (name.empty()) return result;
  for (const char16_t* prefix : {u"file:////", u"file:///", u"file://"}) {
    if (StartsWithText(name, prefix)) {
      name.erase(0, std::char_traits<char16_t>::length(prefix));
      if (prefix[7] == u'/' || prefix[8] == u'/') name.insert(name.begin(), u'/');
      break;
    }
  }
  std::replace(name.begin(), name.end(), u'\\', u'/');
  std::filesystem::path path = PathOf(name);
  if (path.is_relative() && !LoadPath.empty()) path = PathOf(LoadPath) / path;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return result;
  std::ifstream in(path, std::ios::binary);
  result.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}
