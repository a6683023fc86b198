// Files carried inside the document: associated files listed by the
// catalog, and file attachment annotations made from the attachment
// records of the page metafiles.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevCIDTables.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqODataContainer.h"

namespace {

// PDF accepts either line ending, so the bare newlines written elsewhere in these objects mix with
// this one without harm.
constexpr const char* kCRLF = "\r\n";

// Each byte becomes one UTF-16 unit with no decoding, so the text must be plain ASCII. Here it
// carries the PDF date strings.
std::u16string W(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// FE FF and the text big-endian, encrypted with the object's key, as a
// hexadecimal string; the mark stands alone for an empty text.
std::string HexText(TZqCustomPDFType& Obj, std::u16string_view s) {
  // Text "A" becomes the bytes FE FF 00 41. A character beyond 16 bits goes out as its two
  // surrogate units, as UTF-16BE wants.
  std::string b = "\xFE\xFF";
  for (char16_t c : s) {
    b += static_cast<char>(c >> 8);
    b += static_cast<char>(c & 0xFF);
  }
  // Encryption works on the raw bytes and must come before the hexadecimal form, since a reader
  // first undoes the digits and then decrypts.
  Obj.Encrypt(b.data(), static_cast<int64_t>(b.size()));
  return TZqPDFDevice::HexString(b.data(), static_cast<int64_t>(b.size()));
}

// 8-bit text encrypted with the object's key and escaped for "(...)".
std::string Literal(TZqCustomPDFType& Obj, std::string_view s) {
  // Encrypted bytes may happen to be parentheses or backslashes, so the escaping has to follow the
  // encryption. The surrounding parentheses are the caller's to write.
  return TZqGenericPSDevice::CleanString(std::string_view(Obj.EncryptStr(s)));
}

// Dates of attachment records: a value that is no date (not finite, or
// outside the years 1 to 9999) counts as not given.
TDateTime SaneDate(double Value) {
  // Days count from 30 December 1899, so the first bound is 1 January of year 1 and the second is
  // the day after 31 December 9999. 2958465.5, noon on the last day, passes and 2958466 does not.
  constexpr double kFirst = -693593.0, kLast = 2958466.0;
  // The finite test is needed for NaN, which compares false with both bounds and would otherwise
  // pass.
  if (!std::isfinite(Value) || Value < kFirst || Value >= kLast) return 0;
  return Value;
}

// Reads little-endian whatever the host, and from any alignment: 78 56 34 12 gives 0x12345678.
// Each byte is made unsigned before its shift so that a high top byte cannot run into a sign bit.
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The value of an F parameter as a whole number; false when it is none.
bool FlagsValue(std::string_view s, int64_t& Value) {
  while (!s.empty() && static_cast<uint8_t>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<uint8_t>(s.back()) <= ' ') s.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus, so one plus is removed first and "+4" reads as
  // 4.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  // The parse must use up the whole text: "4x" stops at the x and fails, though Value already
  // holds 4 by then. Callers therefore have to look at the result before using Value. The range
  // takes in both signed and unsigned 32-bit writings of the flags.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), Value);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && Value >= INT32_MIN &&
         Value <= UINT32_MAX;
}

// The local time of a file's last change; false when the file is missing.
bool FileWriteTime(const UnicodeString& FileName, TDateTime& When) {
  struct stat info {};
  if (::stat(Utf8Encode(FileName).c_str(), &info) != 0) return false;
  std::tm tm{};
  const std::time_t t = info.st_mtim.tv_sec;
  // When is assigned only after every step has succeeded, so a false result leaves the caller's
  // value as it was.
  if (localtime_r(&t, &tm) == nullptr) return false;
  TDateTime d = 0, h = 0;
  // tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024. A leap second can
  // show as 60, which is no valid time of day, hence the limit of 59.
  if (!TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, d) ||
      !TryEncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), 0, h))
    return false;
  When = d + h;
  return true;
}

}  // namespace

// ---- The embedded file stream ----

TVESKEmbeddedFile::TVESKEmbeddedFile(TZqPDFDevice* AOwner)
    : TZqPDFStream(AOwner, kZqStreamEmbedded), ModDate(Now()) {}

// Replaces what was loaded before. Null data or a length of zero or less leaves an empty file,
// which is still written as a stream.
void TVESKEmbeddedFile::LoadData(const void* Data, int64_t Length) {
  FEmbeddedContents.SetSize(0);
  if (Data != nullptr && Length > 0) FEmbeddedContents.WriteBuffer(Data, Length);
}

void TVESKEmbeddedFile::LoadFromFile(const UnicodeString& FileName) {
  // Others may read the file meanwhile but not write to it, so the copy does not mix two states of
  // the file.
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadDataFromStream(file);
}

void TVESKEmbeddedFile::LoadDataFromStream(TStream& Stream) {
  FEmbeddedContents.SetSize(0);
  // The copy starts at the beginning wherever the caller had left the stream, and the caller's
  // position is moved by it.
  Stream.SetPosition(0);
  const int64_t size = Stream.Size();
  if (size > 0) FEmbeddedContents.CopyFrom(Stream, size);
}

void TVESKEmbeddedFile::WriteIt() {
  WriteStart();
  // The Load methods merely fill FEmbeddedContents; the bytes go to the PDF stream here, so
  // loading has to be finished before this call.
  SetData(std::string_view(reinterpret_cast<const char*>(FEmbeddedContents.Memory()),
                           static_cast<size_t>(FEmbeddedContents.Size())));
  WriteEnd();
}

void TVESKEmbeddedFile::WriteParams() {
  TZqPDFDevice& dev = OwnerOf(*this);
  std::string s = std::string("/Type /EmbeddedFile") + kCRLF;
  // An empty type gets no entry, as a slash with nothing after it names nothing. The type passes
  // through EscapeName because the slash in a value such as text/xml would otherwise begin a new
  // PDF name.
  if (!Subtype.empty()) s += "/Subtype /" + EscapeName(Subtype) + kCRLF;
  s += "/Params << ";
  // The creation date is written for files that came from an annotation record; associated files
  // show their modification date alone.
  if (FOfAnnotation)
    s += "/CreationDate (" + EncryptClean(W(PDFDateStr(CreationDate)), false, true) + ") ";
  s += "/ModDate (" + EncryptClean(W(PDFDateStr(ModDate)), false, true) + ")>>" + kCRLF;
  dev.RawWrite(std::string_view(s));
}

// ---- Associated files and attachment annotations ----

TVESKEmbeddedFiles::TVESKEmbeddedFiles(TZqPDFDevice* AOwner) : TZqCustomPDFType(AOwner) {}

TVESKEmbeddedFiles::~TVESKEmbeddedFiles() = default;

// Prepares Contents and Title values for WriteAnnotation. Recoding comes before Literal encrypts
// and escapes, because it has to see the original UTF-8 bytes.
std::string TVESKEmbeddedFiles::GetStr(const std::string& instr) const {
  return FIsUTF8 ? UTF8ToPDFUnicode(instr) : instr;
}

void TVESKEmbeddedFiles::WriteIt() {
  // An object number may have one body in the file, so a repeated call must write nothing.
  if (FWasWritten) return;
  if (fInAFArray)
    WriteAssociatedFile();
  else
    WriteAnnotation();
}

void TVESKEmbeddedFiles::WriteAssociatedFile() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // The file streams are indirect objects of their own and must be complete before this object
  // starts, since PDF objects cannot be written inside one another.
  for (auto& f : FElements) {
    if (!f->FWasWritten) f->WriteIt();
  }
  // The cross-reference entry must point at the start of this object, so nothing may be sent to
  // the device between here and the RawWrite below. The text is gathered in a string for that
  // reason.
  UpdateXRef();
  // /F carries the name in the system's 8-bit code page. Characters the page lacks come out as
  // question marks, which are no good in file names, so they become dots; /UF below keeps the
  // exact name.
  std::string name8 = UnicodeToCodePage(GetACP(), FFileSpecNameStr);
  std::replace(name8.begin(), name8.end(), '?', '.');
  std::string s = ObjStart() + kCRLF;
  s += std::string("/Type/Filespec/AFRelationship/Alternative") + kCRLF;
  s += "/F (" + Literal(*this, name8) + ")" + kCRLF;
  s += "/UF " + HexText(*this, FFileSpecNameStr) + " " + kCRLF;
  s += "/Desc " + HexText(*this, fDesc) + kCRLF;
  s += "/EF <<";
  // NewAssociatedFile puts exactly one file into FElements, so /UF and /F each stand once here and
  // both refer to the same stream.
  for (auto& f : FElements) {
    const std::string ref = f->AsReferenceString();
    s += "/UF " + ref + "/F " + ref;
  }
  s += std::string(">>") + kCRLF + ">>" + kCRLF + "endobj" + kCRLF;
  dev.RawWrite(std::string_view(s));
}

void TVESKEmbeddedFiles::WriteAnnotation() {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (!dev.FCatalog) throw EZqPDFError("Device is not open!");
  TZqPDFCatalog& cat = *dev.FCatalog;
  // Icon 0 means that nothing is to be seen on the page. One empty form serves all such
  // annotations: the first one writes it and hands it to the catalog, the later ones refer to it.
  if (FIcon == 0 && !cat.FInvisibleAppearance) {
    auto ap = std::make_unique<TZqPDFStream>(&dev, 0);
    ap->AnyStreamParams =
        "/BBox [ 0 0 25 25 ] /Resources << /ProcSet [ /PDF ] >>\n"
        "/Type /XObject /Subtype /Form /FormType 1 /Matrix [ 1 0 0 1 0 0 ]";
    ap->WriteStart();
    ap->WriteEnd();
    cat.FInvisibleAppearance = std::move(ap);
  }
  // As for associated files, the streams and the form above go out before this object's own
  // position is recorded.
  for (auto& f : FElements) {
    if (!f->FWasWritten) f->WriteIt();
  }
  UpdateXRef();
  std::string s = ObjStart() + kCRLF;
  s += std::string("/Type /Annot") + kCRLF + "/Subtype /FileAttachment\n";
  if (parentpage != nullptr) s += "/P " + parentpage->AsReferenceString() + kCRLF;
  s += FRectStr + "\n";

  bool hasF = false, hasText = false;
  for (const std::string& p : Params) {
    const size_t eq = p.find('=');
    // A parameter without an equals sign is ignored. The split is at the first one, so
    // "Contents=a=b" keeps "a=b" as its value.
    if (eq == std::string::npos) continue;
    const std::string key = p.substr(0, eq), value = p.substr(eq + 1);
    if (SameText(std::string_view(key), std::string_view("Contents"))) {
      s += "/Contents (" + Literal(*this, GetStr(value)) + ")\n";
      hasText = true;
    } else if (SameText(std::string_view(key), std::string_view("Title"))) {
      s += "/T (" + Literal(*this, GetStr(value)) + ")\n";
      // A title alone also counts as text and stops the file name from being put in as /Contents
      // below.
      hasText = true;
    } else if (SameText(std::string_view(key), std::string_view("F"))) {
      // Only a number may follow the key; anything else is left out.
      int64_t flags = 0;
      // The first valid number wins and a bad one does not use up the chance: "F=x", "F=2", "F=4"
      // writes /F 2.
      if (!hasF && FlagsValue(value, flags)) {
        s += "/F " + std::to_string(flags);
        hasF = true;
      }
    }
  }
  // Without a usable F parameter the Print bit of the annotation flags, value 4, is set. No
  // separator is needed after the number, since whatever follows begins with a slash.
  if (!hasF) s += "/F 4";
  if (!hasText) s += "/Contents " + HexText(*this, FFileSpecNameStr) + "\n";

  FS = std::make_unique<TVESKFileSpec>(&dev);
  // Strings are encrypted with the key of the object that holds them, and in PDF that key can
  // depend on the object number. The file specification therefore gets its number before its
  // strings are built, and they use FS rather than this annotation.
  FS->AsReferenceNr();
  std::string body = "/Type/Filespec/AFRelationship/Alternative/UF " +
                     HexText(*FS, FFileSpecNameStr) + " /F (" +
                     Literal(*FS, UnicodeToCodePage(GetACP(), FFileSpecNameStr)) + ") /EF <<";
  std::vector<std::string> keys;
  for (auto& f : FElements) {
    // A key stands once in the dictionary: the first file of a system wins.
    if (std::find(keys.begin(), keys.end(), f->BaseType) != keys.end()) continue;
    keys.push_back(f->BaseType);
    // The system kind is itself the key: /DOS, /Mac or /Unix, and /F for anything else.
    body += "/" + f->BaseType + " " + f->AsReferenceString() + " ";
  }
  body += ">>";
  FS->FValue = std::move(body);
  // A forward reference: the number is already assigned, and the body follows once the annotation
  // is closed.
  s += "/FS " + FS->AsReferenceString() + kCRLF;

  static const char* const kIcons[] = {"", "/Name /PushPin", "/Name /Graph", "/Name /Paperclip",
                                       "/Name /Tag"};
  // Slot 0 of the table is never used, because icon 0 takes the branch below. A value above 4
  // writes neither a name nor an appearance and leaves the look to the viewer.
  if (FIcon >= 1 && FIcon <= 4) {
    s += std::string(kIcons[FIcon]) + kCRLF;
  } else if (FIcon == 0) {
    const std::string ap = cat.FInvisibleAppearance->AsReferenceString();
    s += "/AP << /N " + ap + "/D " + ap + " >>\n";
  }
  s += std::string(">>") + kCRLF + "endobj" + kCRLF;
  dev.RawWrite(std::string_view(s));
  FS->WriteIt();
}

// ---- The device's ways in ----

namespace {

std::unique_ptr<TVESKEmbeddedFiles> NewAssociatedFile(TZqPDFDevice& Dev, const std::u16string& Name,
                                                      const std::u16string& Description,
                                                      TDateTime CreationDate, TDateTime ModDate,
                                                      const std::string& MimeType) {
  // The callers use FCatalog without a test of their own and rely on this one, so they must call
  // here first.
  if (!Dev.FCatalog) throw EZqPDFError("Device is not open!");
  auto files = std::make_unique<TVESKEmbeddedFiles>(&Dev);
  files->fInAFArray = true;
  files->fDesc = Description;
  files->FFileSpecNameStr = Name;
  auto file = std::make_unique<TVESKEmbeddedFile>(&Dev);
  file->Subtype = MimeType;
  file->BaseType = MimeType;
  file->Compressed = true;
  // A modification date alone sets both dates, and a creation date then replaces its own half.
  // With neither given, ModDate stays at the time of construction.
  if (ModDate != 0) file->CreationDate = file->ModDate = ModDate;
  if (CreationDate != 0) file->CreationDate = CreationDate;
  files->FElements.push_back(std::move(file));
  return files;
}

}  // namespace

void TZqPDFDevice::AddFileAttachment(const std::u16string& Name, const std::u16string& Description,
                                     TDateTime CreationDate, TDateTime ModDate,
                                     const std::string& MimeType, const void* Data,
                                     int64_t Length) {
  // The catalog receives the entry after its contents are loaded, so an exception on the way
  // leaves no half-filled attachment behind. Nothing is written yet; WriteAttachedFiles does that.
  auto files = NewAssociatedFile(*this, Name, Description, CreationDate, ModDate, MimeType);
  files->FElements[0]->LoadData(Data, Length);
  FCatalog->FAttachedFiles.push_back(std::move(files));
}

void TZqPDFDevice::AddFileAttachment(const std::u16string& Name, const std::u16string& Description,
                                     TDateTime CreationDate, TDateTime ModDate,
                                     const std::string& MimeType, TStream& Stream) {
  auto files = NewAssociatedFile(*this, Name, Description, CreationDate, ModDate, MimeType);
  files->FElements[0]->LoadDataFromStream(Stream);
  FCatalog->FAttachedFiles.push_back(std::move(files));
}

void TZqPDFDevice::AddFileAttachment(const std::u16string& Name, const std::u16string& Description,
                                     TDateTime CreationDate, TDateTime ModDate,
                                     const std::string& MimeType, const UnicodeString& FileName) {
  TDateTime written = 0;
  // The file's own time stands in only when the caller gave none. If it cannot be read, ModDate
  // stays 0 and the constructor's current time holds.
  if (ModDate == 0 && FileWriteTime(FileName, written)) ModDate = written;
  auto files = NewAssociatedFile(*this, Name, Description, CreationDate, ModDate, MimeType);
  files->FElements[0]->LoadFromFile(FileName);
  FCatalog->FAttachedFiles.push_back(std::move(files));
}

void TZqPDFDevice::AddFileAttachment(const TZqRect& R, const uint8_t* Record,
                                     const std::u16string& Name, bool IsUTF8,
                                     int32_t RecordLength) {
  // Between pages there is no current page, and the attachment then goes to the last one. Having
  // no page at all is a caller's error and throws, while a malformed record below is silently
  // passed over.
  TZqPDFPage* page = CurrentPage != nullptr ? CurrentPage : LastPage;
  if (page == nullptr) throw EZqPDFError("Page not started");
  if (!FCatalog) throw EZqPDFError("Device is not open!");
  // The header: the name field, the icon, the parameter length and the
  // number of file records.
  constexpr int64_t kHeader = 116, kNameField = 100;
  if (Record == nullptr || RecordLength < kHeader) return;
  const int32_t count = static_cast<int32_t>(Read32(Record + 108));
  if (count <= 0) return;
  // Held in 64 bits so that the sum with the header size cannot overflow before it is compared
  // with the record length.
  const int64_t paramLen = static_cast<int32_t>(Read32(Record + 104));
  if (paramLen < 0 || kHeader + paramLen > RecordLength) return;
  // The name must end inside its 100 bytes, or the record is dropped, even when the caller
  // supplies a name of its own.
  const void* nameEnd = std::memchr(Record, 0, kNameField);
  if (nameEnd == nullptr) return;

  auto files = std::make_unique<TVESKEmbeddedFiles>(this);
  files->FIsUTF8 = IsUTF8;
  if (paramLen > 0) {
    std::u16string text;
    text.reserve(static_cast<size_t>(paramLen));
    // Each byte is widened to one character only so that the list can split the comma text. The
    // loop below narrows them back, so UTF-8 sequences come through whole for GetStr to decode
    // later.
    for (int64_t i = 0; i < paramLen; ++i) text += static_cast<char16_t>(Record[kHeader + i]);
    TStringList list;
    list.SetCommaText(text);
    for (int32_t i = 0; i < list.Count(); ++i) {
      std::string entry;
      for (char16_t c : list.Strings(i)) entry += static_cast<char>(c);
      files->Params.push_back(std::move(entry));
    }
  }
  files->FIcon = Record[100];
  files->FFileSpecNameStr =
      !Name.empty() ? Name
                    : Utf8Decode(std::string_view(
                          reinterpret_cast<const char*>(Record),
                          static_cast<size_t>(static_cast<const uint8_t*>(nameEnd) - Record)));

  // The file records, as far as each fits into what is left.
  constexpr int64_t kFileHeader = ZqDataElementHeaderSize;
  int64_t pos = kHeader + paramLen;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t left = RecordLength - pos;
    if (left < kFileHeader) break;
    const uint8_t* r = Record + pos;
    const int64_t size = Read32(r);
    // The size counts the record's own header. A smaller value would keep the loop from moving on
    // properly and a larger one would read past the record, so reading stops there and keeps the
    // files found so far.
    if (size < kFileHeader || size > left) break;
    auto file = std::make_unique<TVESKEmbeddedFile>(this);
    file->FOfAnnotation = true;
    // The dates are 10-byte extended numbers lying side by side: 52 to 61, then 62 to 71, with the
    // storage kind following at 72.
    file->ModDate = SaneDate(ExtendedToDouble(r + 52));
    file->CreationDate = SaneDate(ExtendedToDouble(r + 62));
    switch (r[8]) {
      case 3:
        file->BaseType = "DOS";
        break;
      case 4:
        file->BaseType = "Mac";
        break;
      case 5:
        file->BaseType = "Unix";
        break;
      default:
        file->BaseType = "F";
        break;
    }
    const char* mime = reinterpret_cast<const char*>(r + 12);
    // The type fills at most 40 bytes, from 12 up to the dates at 52, and need not end in a zero
    // when it fills them all.
    file->Subtype.assign(mime, strnlen(mime, 40));
    file->AsReferenceNr();
    file->LoadData(r + kFileHeader, size - kFileHeader);
    // Kinds 1 to 3 arrive in their final form, so FNoFilter is set and the filter entry, where one
    // applies, is added by hand. Compressing them again would make that entry untrue.
    switch (Read32(r + 72)) {
      case 1:
        file->FNoFilter = true;
        break;
      case 2:
        file->FNoFilter = true;
        file->AnyStreamParams += "/Filter [/FlateDecode]";
        break;
      case 3:
        file->FNoFilter = true;
        file->AnyStreamParams += "/Filter [/LZWDecode]";
        break;
      default:
        break;
    }
    files->FElements.push_back(std::move(file));
    pos += size;
  }
  // A record without a single whole file attaches nothing.
  if (files->FElements.empty()) return;

  const double h = CurrentPageSize72.cY;
  int64_t l = R.Left, t = R.Top, rr = R.Right, b = R.Bottom;
  if (CurrentPage != nullptr) {
    // Taking the smaller and larger of both corners keeps the rectangle in order even when the
    // world transform mirrors it.
    const TZqPoint p1 = PSWorldToPage(R.Left, R.Top), p2 = PSWorldToPage(R.Right, R.Bottom);
    l = std::min(p1.X, p2.X);
    rr = std::max(p1.X, p2.X);
    // PDF measures upwards from the bottom. With a page height of 792 and corners at 100 and 150,
    // the top becomes 692 and the bottom 642.
    t = static_cast<int64_t>(std::nearbyint(h - std::min(p1.Y, p2.Y)));
    b = static_cast<int64_t>(std::nearbyint(h - std::max(p1.Y, p2.Y)));
  }
  files->FRectStr = "/Rect [" + std::to_string(l) + " " + std::to_string(b) + " " +
                    std::to_string(rr) + " " + std::to_string(t) + "]";

  if (!page->Annots) {
    page->Annots = std::make_unique<TZqPDFArray>(this);
    // The catalog's FAnnotAttachments owns the attachment; the page's array merely refers to it
    // and must not free it too.
    page->Annots->DontFreeElements = true;
  }
  // The plain pointer is taken now because files is empty after the move; the object itself stays
  // where it is.
  TVESKEmbeddedFiles* f = files.get();
  page->Annots->Append(f);
  f->parentpage = page;
  f->FAttachedToAnnot = true;
  FCatalog->FAnnotAttachments.push_back(std::move(files));
  // The annotation is written at once, and last, since WriteAnnotation reads the parent page and
  // the rectangle set above.
  f->WriteIt();
}

void TZqPDFDevice::EmbeddedFileAttachment(const TZqRect& R, const uint8_t* Data, int32_t datalen,
                                          bool Unicode, bool& handled) {
  // The name is meant for one attachment. It is taken and cleared before the PDF/A test, so a
  // skipped attachment does not leave its name to the next one.
  const std::u16string name = std::move(FAddFileAttachmentName);
  FAddFileAttachmentName.clear();
  // Set before the early return, so an attachment left out under PDF/A is reported as handled as
  // well.
  handled = true;
  if (FPDFAMode != zqdfaOff && !FAlwaysAttachFiles) return;
  AddFileAttachment(R, Data, name, Unicode, datalen);
}

// ---- The catalog's associated files ----

void TZqPDFCatalog::WriteAttachedFiles() {
  if (FAttachedFiles.empty()) return;
  TZqPDFDevice& dev = OwnerOf(*this);
  // Every file is written, named or not; the second loop lists by name those that have one. The
  // list is created on the first such name, so unnamed files alone make none.
  for (auto& f : FAttachedFiles) f->WriteIt();
  for (auto& f : FAttachedFiles) {
    if (f->FFileSpecNameStr.empty()) continue;
    if (!FEmbeddedFiles) FEmbeddedFiles = std::make_unique<TZqPDFNamedDest>(&dev);
    FEmbeddedFiles->Add(Utf8Encode(f->FFileSpecNameStr), f.get());
  }
}
