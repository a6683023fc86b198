// Loading and saving through the editor: streams, buffers, files and
// strings handed to the engine with the right format string, the text
// replaced or inserted, the shown block kept, and the refresh that follows.
// Files are saved beside the target under a temporary name and moved into
// place only when written whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/screen.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqHTTPFetch.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"

namespace {

// The comparison is case-sensitive, so callers that look for format options pass the name through
// LowerCase or UpperCase first.
bool Contains(const UnicodeString& s, std::u16string_view part) {
  return s.find(part) != UnicodeString::npos;
}

// Whether s begins with start, ASCII case ignored.
bool StartsText(const UnicodeString& s, std::u16string_view start) {
  // The length test comes first, so a name shorter than start is simply no match.
  return s.size() >= start.size() && SameText(std::u16string_view(s).substr(0, start.size()), start);
}

// The folder of a file name, without the separator behind it.
UnicodeString FolderOf(const UnicodeString& FileName) {
  // Both separators count, so "/docs/a.rtf" gives "/docs", and a bare "a.rtf" gives an empty
  // folder.
  const size_t slash = FileName.find_last_of(u"/\\");
  return slash == UnicodeString::npos ? UnicodeString() : FileName.substr(0, slash);
}

// The extension with its dot ("" when the name has none).
UnicodeString ExtensionWithDot(const UnicodeString& FileName) {
  const size_t slash = FileName.find_last_of(u"/\\");
  const size_t dot = FileName.find_last_of(u'.');
  // A dot in front of the last separator belongs to a folder: in "/a.b/c" the dot is at 2 and the
  // slash at 4, so there is no extension.
  if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash)) return {};
  return FileName.substr(dot);
}

// A format string that is an absolute path: "/..." or one with ":\".
bool IsPathFormat(const UnicodeString& FormatName) {
  return (!FormatName.empty() && FormatName.front() == u'/') || Contains(FormatName, u":\\");
}

std::filesystem::path PathOf(const UnicodeString& FileName) {
  return std::filesystem::path(Utf8Encode(FileName));
}

UnicodeString Reason(int error) { return Utf8Decode(std::strerror(error)); }

// The hourglass for the length of a file load, also when it raises.
class THourglass {
public:
  // The cursor found here is put back by the destructor, so nested loads unwind to the right shape
  // in turn.
  THourglass() : FOld(Screen().Cursor()) { Screen().SetCursor(crHourGlass); }
  ~THourglass() { Screen().SetCursor(FOld); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

private:
  TCursor FOld;
};

// Holds back the AfterLoadText of the document's own load notice while
// the editor loads: the editor tells of a load itself, once.
class TAfterLoadTextScope {
public:
  // A depth rather than a flag, so that a load started inside another load does not end the outer
  // one's silence.
  explicit TAfterLoadTextScope(int32_t& Depth) : FDepth(&Depth) { ++*FDepth; }
  ~TAfterLoadTextScope() { Release(); }
  TAfterLoadTextScope(const TAfterLoadTextScope&) = delete;
  TAfterLoadTextScope& operator=(const TAfterLoadTextScope&) = delete;
  void Release() {
    // The pointer is cleared after the count goes down, so the destructor that follows an early
    // Release does not count down a second time.
    if (FDepth != nullptr) --*FDepth;
    FDepth = nullptr;
  }

private:
  int32_t* FDepth;
};

// Restores the document's target name when a save ends, also by raising.
class TSaveNameScope {
public:
  // FOld is initialised before the body assigns the new name, so it holds the former one. Data
  // must outlive the scope, since the destructor writes to it.
  TSaveNameScope(TZqRTFDataCollectionBase* Data, const UnicodeString& FileName)
      : FData(Data), FOld(Data->SaveFilenameAndPath) {
    Data->SaveFilenameAndPath = FileName;
  }
  ~TSaveNameScope() { FData->SaveFilenameAndPath = FOld; }
  TSaveNameScope(const TSaveNameScope&) = delete;
  TSaveNameScope& operator=(const TSaveNameScope&) = delete;

private:
  TZqRTFDataCollectionBase* FData;
  UnicodeString FOld;
};

// A temporary file beside the target; removed unless committed.
class TTemporaryFile {
public:
  // The file is made in the target's own folder because a rename works only within one file
  // system. A target "/docs/a.rtf" gives "/docs/.a.rtf.~save~" and six characters chosen by the
  // system. When creation raises, the destructor does not run and there is nothing to remove.
  explicit TTemporaryFile(const UnicodeString& Target) : FTarget(Target) {
    const std::filesystem::path target = PathOf(Target);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".~save~XXXXXX")).string();
    // mkostemp writes the chosen name back into pattern, so FName can be taken only after this
    // call. The file starts readable by its owner alone; WriteAll sets the final mode.
    FHandle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (FHandle < 0) {
      throw EFCreateError(u"Cannot create file \"" + Target + u"\". " + Reason(errno));
    }
    FName = pattern;
  }
  ~TTemporaryFile() {
    if (FHandle >= 0) ::close(FHandle);
    if (!FName.empty()) ::unlink(FName.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  // Writes all bytes, gives the file the mode and syncs it to the disk.
  void WriteAll(const uint8_t* Bytes, int64_t Count, mode_t Mode) {
    int64_t done = 0;
    // One write may take fewer bytes than asked for, so the loop goes on from done until all are
    // out. An interrupted call is repeated, and a write of zero bytes is reported as a full disk
    // rather than tried for ever.
    while (done < Count) {
      const ssize_t n = ::write(FHandle, Bytes + done, static_cast<size_t>(Count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
      done += n;
    }
    if (::fchmod(FHandle, Mode) != 0) Fail(errno);
    // The contents must reach the disk before Commit renames the file; otherwise a crash could
    // leave the target's name on a file whose bytes were never stored.
    if (::fsync(FHandle) != 0) Fail(errno);
    const int handle = FHandle;
    // The handle is given up before close is called, so that a failing close, which raises, does
    // not make the destructor close the same number again.
    FHandle = -1;
    if (::close(handle) != 0) Fail(errno);
  }
  // Moves the file over the target; afterwards nothing is removed.
  void Commit(const std::string& Target) {
    // The rename replaces the target in one step: other readers see the old file or the new one,
    // not a half-written mixture. On failure FName is still set, so the destructor removes the
    // temporary file.
    if (::rename(FName.c_str(), Target.c_str()) != 0) Fail(errno);
    FName.clear();
  }

private:
  [[noreturn]] void Fail(int error) {
    throw EWriteError(u"Cannot write file \"" + FTarget + u"\". " + Reason(error));
  }

  UnicodeString FTarget;
  std::string FName;
  int FHandle = -1;
};

// The first free name FileName.~n~.
std::string FreeBackupName(const std::string& FileName) {
  for (int n = 1;; ++n) {
    std::string name = FileName + ".~" + std::to_string(n) + "~";
    struct stat st;
    // lstat looks at the name itself, so a link that points nowhere still counts as taken. With
    // "a.rtf.~1~" present, the next name is "a.rtf.~2~".
    if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
}

// A rename is a change to the folder, so the folder is synced as well to make the new entry last
// through a crash. Errors are passed over: by now the file is already in place.
void SyncFolder(const std::string& FileName) {
  std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
  if (folder.empty()) folder = ".";
  const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  ::fsync(handle);
  ::close(handle);
}

}  // namespace

// ================================================================ streams

bool TZqCustomRtfEdit::SaveToStream(TStream& Stream, const UnicodeString& FormatName) {
  return FMemo->SaveToStream(Stream, FormatName);
}

bool TZqCustomRtfEdit::SaveSelectionToStream(TStream& Stream, const UnicodeString& FormatName) {
  return FMemo->SaveSelectionToStream(Stream, FormatName);
}

// The reformat and repaint happen at once only with zqInstantDisplayAfterLoad set. The double
// buffer is marked invalid before the repaint is asked for, and the qualified call goes to the
// base class's Repaint directly.
void TZqCustomRtfEdit::AfterStreamLoad() {
  if (FMemo->HasData() && (FMemo->FViewOptions.Contains(zqInstantDisplayAfterLoad))) {
    ReformatAll(true, false);
    FMemo->_DBufferIsValid = false;
    TCustomControl::Repaint();
  }
}

// Loads a whole document when the text is empty after the optional clearing, and otherwise inserts
// at the cursor. The result is the engine's, but the cursor, focus and display are brought up to
// date whether it succeeded or not.
bool TZqCustomRtfEdit::LoadFromStream(TStream& Stream, const UnicodeString& FormatName,
                                      bool WithClear) {
  FMemo->RTFData();  // made when missing
  TAfterLoadTextScope quiet(FSuppressAfterLoadText);
  UnicodeString format = FormatName;
  // A path given as format stands for its extension: "/tmp/a.rtf" becomes ".rtf".
  if (IsPathFormat(format)) format = ExtensionWithDot(format);
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // Noted before the clearing and the load, which may change what is shown. Only when the body was
  // on display with the cursor in it is the body shown again afterwards.
  const bool bodyShown = FMemo->DisplayedText() != nullptr &&
                         FMemo->DisplayedText() == FMemo->Body() && cursor != nullptr &&
                         cursor->RTFData() == FMemo->DisplayedText();
  if (WithClear) ClearEx(false, false, false);
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // This option drops the number styles the document already has, so that those of the incoming
  // text do not meet old ones.
  if (Contains(LowerCase(format), u"-allnumberstyles")) {
    if (TZqRTFProps* props = data->RTFProps(); props != nullptr && props->NumberStyles() != nullptr) {
      props->NumberStyles()->ClearStyles();
    }
  }
  // Asked after ClearEx, so a text just cleared is loaded into as a new document and not inserted
  // into.
  const bool insert = !IsEmpty();
  // Inserting needs the cursor in the text.
  if (insert) CheckHasBody();
  const bool result = FMemo->LoadFromStream(Stream, insert, format, false, nullptr, {});
  if (bodyShown && FMemo->Body() != nullptr) {
    FMemo->SetDisplayedText(FMemo->Body());
    if (cursor != nullptr && cursor->RTFData() != FMemo->Body()) cursor->EnterBlock(FMemo->Body());
  }
  if (cursor != nullptr) cursor->SetSelectText(false);
  DoChangeCursorPos();
  SetFocusValues(LastFocusedEditor == this || LastFocusedEditor == nullptr);
  AfterStreamLoad();
  // Released before the event, so a handler that loads something itself does not run under this
  // load's silence. The event is for whole loads only; an insertion does not raise it.
  quiet.Release();
  if (result && !insert && AfterLoadText) AfterLoadText(this);
  return result;
}

// Replaces the selection, or inserts at the cursor when there is none. The cursor goes to the
// start of the selection, the attributes are read there, the selected text is deleted and the
// stream is inserted. AfterLoadText is not raised from here, since the scope lasts to the end.
bool TZqCustomRtfEdit::LoadSelectionFromStream(TStream& Stream, const UnicodeString& FormatName,
                                               bool SelectText) {
  FMemo->RTFData();  // made when missing
  if (!CheckHasBody()) return false;
  TAfterLoadTextScope quiet(FSuppressAfterLoadText);
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  int32_t start = 0;
  if (cursor->IsSelected()) {
    int32_t spos = 0;
    if (TParagraph* spar = cursor->GetBlockStart(spos); spar != nullptr) {
      // The cursor may stand at the far end of the selection; it is moved to the front so that
      // start is measured where the new text will begin.
      cursor->MoveTo(spar, spos, false);
    }
  }
  if (SelectText) start = CPPosition();
  // Read while the selected text is still there; the deletion comes after.
  GetCharAttr(tsIgnore);
  if (cursor->IsSelected()) ClearSelection(false, true);
  const bool result = FMemo->LoadFromStream(Stream, true, FormatName, false, nullptr, {});
  // The cursor is expected behind the inserted text: with start 10 and five positions inserted, 10
  // to 15 is selected.
  if (SelectText) SelectFromTo(start, CPPosition());
  DoChangeCursorPos();
  AfterStreamLoad();
  return result;
}

// A null buffer or a length of zero or less gives an empty stream that is still passed on, so
// WithClear takes effect even with nothing to load.
bool TZqCustomRtfEdit::LoadFromBuffer(const void* Buffer, int64_t bufferlen,
                                      const UnicodeString& FormatName, bool WithClear) {
  TMemoryStream stream;
  if (Buffer != nullptr && bufferlen > 0) stream.WriteBuffer(Buffer, bufferlen);
  stream.SetPosition(0);
  return LoadFromStream(stream, FormatName, WithClear);
}

bool TZqCustomRtfEdit::LoadSelectionFromBytes(const std::vector<uint8_t>& Bytes) {
  TBytesStream stream(Bytes);
  stream.SetPosition(0);
  return LoadSelectionFromStream(stream, u"AUTO", false);
}

// ================================================================== files

bool TZqCustomRtfEdit::LoadFromFile(const UnicodeString& FileName, bool WithClear,
                                    const UnicodeString& FormatName) {
  THourglass hourglass;
  FMemo->RTFData();  // made when missing
  TAfterLoadTextScope quiet(FSuppressAfterLoadText);
  const UnicodeString format = FormatName.empty() ? FMemo->FTextLoadFormat : FormatName;
  UnicodeString name = FileName;
  TMemoryStream stream;
  UnicodeString folder;
  bool fromUrl = false;
  const TZqHTTPFetchProcs& fetch = ZqHTTPFetchProcs();
  // Names are read as web addresses only while a fetch procedure is installed and not disabled;
  // without one each name is a file name.
  if (fetch.Open && !fetch.Disabled) {
    std::error_code error;
    // An existing file wins over the web reading of its name. Only a name not found on disk gets a
    // scheme or the address of the last web load put in front.
    if (!std::filesystem::exists(PathOf(name), error)) {
      if (StartsText(name, u"www.")) {
        name = u"http://" + name;
      } else if (StartsText(FLastLoadFilePath, u"http://") && !StartsText(name, u"http://")) {
        name = FLastLoadFilePath + name;
      }
    }
    fromUrl = StartsText(name, u"http://") || StartsText(name, u"https://");
  }
  if (fromUrl) {
    if (!FetchUrl(name, stream)) return false;
  } else {
    folder = FolderOf(name);
    FMemo->SetFileLoadPath(folder);
    FMemo->FFileLoadNameAndPath = name;
    // Read whole before anything changes: a missing or changing file
    // raises with the document untouched.
    stream.LoadFromFile(name);
  }
  bool showBody = false;
  if (WithClear) {
    ClearEx(false, false, false);
    showBody = true;
  } else {
    TZqRTFDataBlock* active = ActiveText();
    // Without clearing, the body is brought to the front only if the user was working in it or
    // nothing was shown. Inserting into another text leaves the view alone.
    if (active == nullptr || active->Kind() == zqIsBody) {
      showBody = FMemo->DisplayedText() == nullptr || FMemo->DisplayedText() == FMemo->Body();
    }
  }
  const bool wasEmpty = IsEmpty();
  // An empty document normally takes a full load. With "-ignorepagesize" the engine is told to
  // insert even then, and wasEmpty still records that the file became the whole document.
  const bool insert = !wasEmpty || Contains(LowerCase(format), u"-ignorepagesize");
  if (insert) CheckHasBody();
  const bool result = FMemo->LoadFromStream(stream, insert, format, false, nullptr, {});
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (showBody && FMemo->Body() != nullptr) {
    FMemo->SetDisplayedText(FMemo->Body());
    if (cursor != nullptr && cursor->RTFData() != FMemo->Body()) cursor->EnterBlock(FMemo->Body());
  }
  // The file becomes the document's own name only when it filled an empty text; a file inserted
  // into existing text leaves the name as it was. For web loads FetchUrl has already set the
  // names.
  if (result && wasEmpty && !fromUrl) {
    FLastLoadFilePath = folder;
    SetLastFileName(name);
  }
  StartUpdate(1, 0);
  if (cursor != nullptr) cursor->SetSelectText(false);
  DoChangeCursorPos();
  // The attributes are read only when the cursor has a paragraph, which a failed or empty load may
  // not leave it.
  if (cursor != nullptr && cursor->active_paragraph != nullptr) GetCharAttr(tsIgnore);
  SetFocusValues(LastFocusedEditor == this || LastFocusedEditor == nullptr);
  AfterStreamLoad();
  quiet.Release();
  if (result && wasEmpty && !fromUrl && AfterLoadText) AfterLoadText(this);
  return result;
}

// Fills Data and records the address as load path and last file name. False comes back when the
// connection cannot be opened or no size is reported, and the recorded names are then unchanged.
// Url is altered for the caller too.
bool TZqCustomRtfEdit::FetchUrl(UnicodeString& Url, TMemoryStream& Data) {
  const TZqHTTPFetchProcs& fetch = ZqHTTPFetchProcs();
  // The part from "#" on names a place within the page and is no part of what a server is asked
  // for.
  if (const size_t hash = Url.find(u'#'); hash != UnicodeString::npos) Url.resize(hash);
  TCanvas& canvas = Canvas();
  canvas.Brush().SetColor(clWhite);
  canvas.Brush().SetStyle(bsSolid);
  if (fetch.Status) {
    fetch.Status(1, Url);
  } else if (HandleAllocated()) {
    canvas.TextOut(30, 30, u" " + Url + u" ");
    GdiFlush();
  }
  const uintptr_t handle = fetch.Open(ZqHTTPAgentText, FMemo->RTFData());
  if (handle == 0) return false;
  int64_t size = 0;
  try {
    size = fetch.Size ? fetch.Size(handle, Url, 0) : 0;
    if (size > 0) {
      Data.SetSize(size);
      const int64_t read = fetch.Read ? fetch.Read(handle, Data.Memory(), size) : 0;
      // The buffer is made for the announced size and then cut to what arrived: 800 bytes read of
      // 1000 leave 800, and a negative count leaves none.
      Data.SetSize(std::clamp<int64_t>(read, 0, size));
      Data.SetPosition(0);
    }
  } catch (...) {
    // The handle is closed here and on the normal path, so an exception while reading does not
    // leave the connection open.
    if (fetch.Close) fetch.Close(handle);
    throw;
  }
  if (fetch.Close) fetch.Close(handle);
  if (size <= 0) return false;
  const size_t slash = Url.rfind(u'/');
  const UnicodeString base =
      slash == UnicodeString::npos || slash < 7 ? Url : Url.substr(0, slash + 1);
  FMemo->FFileLoadPath = base;
  FMemo->FFileLoadNameAndPath = Url;
  FLastLoadFilePath = base;
  SetLastFileName(Url);
  return true;
}

bool TZqCustomRtfEdit::LoadSelectionFromFile(const UnicodeString& aFileName,
                                             const UnicodeString& FormatName, bool SelectText) {
  TMemoryStream stream;
  // Read first, so a file that cannot be opened raises before the load paths or the text change.
  stream.LoadFromFile(aFileName);
  FMemo->SetFileLoadPath(FolderOf(aFileName));
  FMemo->FFileLoadNameAndPath = aFileName;
  const UnicodeString format = FormatName.empty() ? ExtensionWithDot(aFileName) : FormatName;
  return LoadSelectionFromStream(stream, format, SelectText);
}

// The order protects the old file: ask, write to memory, write the temporary file, make the
// backup, and only then rename. A failure at any step before the rename leaves the target's
// contents as they were.
bool TZqCustomRtfEdit::SaveToFile(const UnicodeString& FileName, bool SelectionOnly,
                                  const UnicodeString& FormatName) {
  // A link is saved through: the file it names is replaced, the link stays.
  std::string target = Utf8Encode(FileName);
  std::error_code error;
  if (std::filesystem::is_symlink(target, error)) {
    const std::filesystem::path real = std::filesystem::weakly_canonical(target, error);
    if (!error) target = real.string();
  }
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && BeforeOverwriteFile) {
    bool abort = false;
    BeforeOverwriteFile(this, FileName, FormatName,
                        SelectionOnly ? zqInSaveSelectionToFile : zqInSaveTextToFile, abort);
    // The handler's abort ends the save before anything is written, with the same false as a save
    // that found nothing to write.
    if (abort) return false;
  }
  UnicodeString format = FormatName.empty() ? FMemo->FTextSaveFormat : FormatName;
  // The extension comes from the name the caller gave, not from the file a link leads to.
  if (format.empty() || SameText(format, u"AUTO")) format = ExtensionWithDot(FileName);
  // Plain text files are UTF-8 here, without a byte-order mark, unless the
  // format asks for an encoding.
  if (TZqReaderWriterClass writer = FMemo->GetWriterClass(format);
      writer != nullptr && UnicodeString(writer->ClassName) == u"TZqTextWriter") {
    const UnicodeString lower = LowerCase(format);
    if (!Contains(lower, u"-codepage") && !Contains(lower, u"-utf8")) {
      // Options are parted by commas, so one is added when the format already has options and does
      // not end in one: "TXT" becomes "TXT-utf8,-nobom,", and "TXT-x" becomes
      // "TXT-x,-utf8,-nobom,".
      if (format.find(u'-') != UnicodeString::npos && format.back() != u',') format += u",";
      format += u"-utf8,-nobom,";
    }
  }

  // The whole file is written to memory first: a writer that raises or
  // finds nothing to write leaves every file as it was.
  TMemoryStream bytes;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  bool result = false;
  {
    // Writers place their side files (pictures) beside the real target.
    TSaveNameScope name(data, Utf8Decode(target));
    result = SelectionOnly ? FMemo->SaveSelectionToStream(bytes, format)
                           : FMemo->SaveToStream(bytes, format);
  }
  if (!result) {
    // A missing writer is told apart from a plain false by this flag on the document, and raises.
    if (data->_EZqNoWriterClassFound) {
      throw EZqNoWriterClassFound(u"Cannot find a text writer for " + FileName);
    }
    return false;
  }
  mode_t mode = 0;
  if (exists) {
    // The rename brings in a new file, so the permission bits of the old one are copied or they
    // would be lost.
    mode = old.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives a new file the mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // Written in full before the backup is made, so a full disk does not leave a stray backup
  // behind.
  TTemporaryFile temporary(UnicodeString(Utf8Decode(target)));
  temporary.WriteAll(bytes.Memory(), bytes.Size(), mode);
  std::string backup;
  if (exists && EditOptionsEx2().Contains(zqSaveToFileCreatesBackupfile)) {
    // After the rename the target's name belongs to the new file, while this second name keeps the
    // old contents.
    backup = FreeBackupName(target);
    // A second name for the old file: it never goes missing, not even for
    // a moment.
    if (::link(target.c_str(), backup.c_str()) != 0) {
      // Where the file system has no second names, a copy.
      const int linkError = errno;
      std::error_code copyError;
      if (!std::filesystem::copy_file(target, backup, copyError)) {
        throw EFCreateError(u"Cannot create file \"" + Utf8Decode(backup) + u"\". " +
                            Reason(copyError ? copyError.value() : linkError));
      }
    }
  }
  try {
    temporary.Commit(target);
  } catch (...) {
    // The old file is still under its own name when the rename fails, so the backup is not needed.
    if (!backup.empty()) ::unlink(backup.c_str());
    throw;
  }
  SyncFolder(target);
  // Saving a selection does not make its file the document's file, so the last name and path stay.
  if (!SelectionOnly) {
    FLastSaveFilePath = FolderOf(FileName);
    SetLastFileName(FileName);
  }
  return true;
}

// ================================================================ strings

bool TZqCustomRtfEdit::LoadFromString(const AnsiString& X, const UnicodeString& FormatString,
                                      bool WithClear) {
  TMemoryStream stream;
  if (!X.empty()) stream.WriteBuffer(X.data(), static_cast<int64_t>(X.size()));
  stream.SetPosition(0);
  // Only an empty format turns into "AUTO"; with WithClear false the text replaces the selection
  // instead of the document.
  const UnicodeString format = FormatString.empty() ? UnicodeString(u"AUTO") : FormatString;
  if (WithClear) return LoadFromStream(stream, format, true);
  return LoadSelectionFromStream(stream, format, false);
}

bool TZqCustomRtfEdit::LoadFromString(const UnicodeString& X, const UnicodeString& FormatString,
                                      bool WithClear) {
  // With UNICODE in the format each unit goes out as two bytes, low byte first: "A" (0x0041)
  // becomes 41 00. SaveToString puts them together in the same order.
  if (Contains(UpperCase(FormatString), u"UNICODE")) {
    AnsiString bytes;
    bytes.reserve(X.size() * 2);
    for (char16_t c : X) {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    return LoadFromString(bytes, FormatString, WithClear);
  }
  // Characters past 255 go through the system code page ("?" where it has
  // none): their low byte alone would be another letter.
  AnsiString bytes;
  bytes.reserve(X.size());
  const uint32_t codePage = GetACP();
  for (size_t i = 0; i < X.size(); ++i) {
    const char16_t c = X[i];
    if (c <= 0xFF) {
      bytes += static_cast<char>(c);
      continue;
    }
    size_t n = 1;
    // A surrogate pair is one character and is converted whole; n is then 2 and i skips the second
    // half. A lone half is passed on by itself.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < X.size() && X[i + 1] >= 0xDC00 && X[i + 1] <= 0xDFFF)
      n = 2;
    bytes += UnicodeToCodePage(codePage, std::u16string_view(X).substr(i, n));
    i += n - 1;
  }
  return LoadFromString(bytes, FormatString, WithClear);
}

// The save's own result is not returned, so a save that wrote nothing shows as an empty string.
UnicodeString TZqCustomRtfEdit::SaveToString(const UnicodeString& FormatName, bool OnlySelection) {
  TMemoryStream stream;
  if (OnlySelection) {
    SaveSelectionToStream(stream, FormatName);
  } else {
    SaveToStream(stream, FormatName);
  }
  const auto* bytes = stream.Memory();
  const int64_t size = stream.Size();
  UnicodeString result;
  if (Contains(UpperCase(FormatName), u"UNICODE")) {
    // Rounded up so that an odd last byte has a unit too: 5 bytes make 3 units, the last with a
    // high byte of 0.
    result.resize(static_cast<size_t>((size + 1) / 2));
    for (int64_t i = 0; i < size; ++i) {
      char16_t& unit = result[static_cast<size_t>(i / 2)];
      unit = static_cast<char16_t>(unit | (static_cast<char16_t>(bytes[i]) << (i % 2 ? 8 : 0)));
    }
  } else {
    result.reserve(static_cast<size_t>(size));
    // Each byte becomes the character of the same number, 0 to 255, with no code page applied. The
    // string carries the file's bytes, not decoded text.
    for (int64_t i = 0; i < size; ++i) result += static_cast<char16_t>(bytes[i]);
  }
  return result;
}

UnicodeString TZqCustomRtfEdit::GetUNICODE(bool OnlySelection) {
  return SaveToString(u"UNICODE", OnlySelection);
}

void TZqCustomRtfEdit::SetUNICODE(const UnicodeString& data, bool InsertText) {
  // Empty data clears the document in replacing mode and does nothing in inserting mode; the
  // engine is not called for it.
  if (data.empty()) {
    if (!InsertText) ClearEx(false, false, false);
    return;
  }
  TMemoryStream stream;
  for (char16_t c : data) {
    const uint8_t pair[2] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
    stream.WriteBuffer(pair, 2);
  }
  stream.SetPosition(0);
  LoadFromStream(stream, u"UNICODE", !InsertText);
}

AnsiString TZqCustomRtfEdit::AsANSIString(const UnicodeString& FormatName, bool OnlySelection,
                                          bool CellsAsParagraphs) {
  TMemoryStream stream;
  // The store options belong to the memo and outlast this call, so they are put back after the
  // save and also when it raises.
  const uint32_t storeOptions = FMemo->FStoreOptions;
  if (CellsAsParagraphs) FMemo->FStoreOptions |= soWriteCellsAsParagraphs;
  try {
    if (OnlySelection) {
      SaveSelectionToStream(stream, FormatName);
    } else {
      SaveToStream(stream, FormatName);
    }
  } catch (...) {
    FMemo->FStoreOptions = storeOptions;
    throw;
  }
  FMemo->FStoreOptions = storeOptions;
  return AnsiString(reinterpret_cast<const char*>(stream.Memory()),
                    static_cast<size_t>(stream.Size()));
}
