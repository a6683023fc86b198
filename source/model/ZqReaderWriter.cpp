/*
 * Holds the working parts that document readers and writers share: option parsing, the bookkeeping
 * of one conversion, Base64 decoding, creation by class record and safe file replacement.
 * SetOptions turns an option string into member flags and gathers the text that HasOption searches
 * later, so HasOption sees just what earlier SetOptions calls took in. While a conversion runs,
 * the object collects processed images, embedded data and renumbered styles, which are then looked
 * up by index, name or old number. The free functions keep no state between calls, apart from a
 * decoding table built once.
 */
#include "source/model/ZqReaderWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Pairs a probe with the flag it switches on. Probes must be lower case because they are searched
// in lower-cased text. A closing comma makes the match exact: "-ignorefonts," is not found in
// "-ignorefontsize,". A probe without the comma also matches longer options that begin with it.
struct TOptionProbe {
  const char16_t* probe;
  bool TQuorvexReaderWriter::*flag;
};

// The common options, probed as substrings of the prepared option text.
const TOptionProbe kOptionProbes[] = {
    {u"-listimages,", &TQuorvexReaderWriter::ListImages},
    {u"-softlinebreaks,", &TQuorvexReaderWriter::FOptSoftlinebreaks},
    {u"-onlybody,", &TQuorvexReaderWriter::FOptOnlyBody},
    {u"-nocompression,", &TQuorvexReaderWriter::FOptNoCompression},
    {u"-writeheaderfooter,", &TQuorvexReaderWriter::Fwriteheaderfooter},
    {u"-inheritparattr,", &TQuorvexReaderWriter::FOptInheritParAttr},
    {u"-ignorefonts,", &TQuorvexReaderWriter::FOptIgnoreFonts},
    {u"-clipboardoperation,", &TQuorvexReaderWriter::FClipboardOperation},
    {u"-ignorefontsize,", &TQuorvexReaderWriter::FOptIgnoreFontSize},
    {u"-nostyles,", &TQuorvexReaderWriter::FOptNoStyles},
    {u"-noimages,", &TQuorvexReaderWriter::FOptNoImages},
    {u"-basetext,", &TQuorvexReaderWriter::FOptBaseText},
    {u"-nomergefields,", &TQuorvexReaderWriter::FOptNoMergeFields},
    {u"-nohyperlinks,", &TQuorvexReaderWriter::FOptNoHyperlinks},
    {u"-nobookmarks,", &TQuorvexReaderWriter::FOptNoBookmarks},
    {u"-novariables,", &TQuorvexReaderWriter::FOptNoVariables},
    {u"-nobinary,", &TQuorvexReaderWriter::FOptNoBinary},
    {u"-nopageinfo,", &TQuorvexReaderWriter::FOptNoPageInfo},
    {u"-nopagebreaks,", &TQuorvexReaderWriter::FOptNoPageBreaks},
    {u"-nodefaultfont,", &TQuorvexReaderWriter::FOptNoDefaultFont},
    {u"-ignorekeepn,", &TQuorvexReaderWriter::FOptIgnoreKeepN},
    {u"-ignorecollapsedpar,", &TQuorvexReaderWriter::FOptIgnoreCollapsedPar},
    {u"-alwaysembed,", &TQuorvexReaderWriter::FOptAlwaysEmbed},
    {u"-dontaddrtfvariables", &TQuorvexReaderWriter::FOptDontAddRTFVariables},
    {u"-nostarttags", &TQuorvexReaderWriter::FOptNoStartTags},
    {u"-noafsprotected", &TQuorvexReaderWriter::FOptNoafsProtected},
    {u"-utf8", &TQuorvexReaderWriter::FOptUTF8},
    {u"-addoutlinelevels", &TQuorvexReaderWriter::FOptAddOutlineLevels},
    {u"-dontnesttable,", &TQuorvexReaderWriter::FOpt_dontnesttable},
};

bool Contains(const UnicodeString& text, std::u16string_view probe) {
  return text.find(probe) != UnicodeString::npos;
}

// Takes a quoted path after its option out of the option text (and out of
// its original-case twin, which has the same length); false when the option
// is absent. The path keeps its case.
bool TakeQuotedPath(UnicodeString& text, UnicodeString& original, std::u16string_view option,
                    UnicodeString& path) {
  // The opening quote belongs to the key, so an unquoted path is not taken. From
  // -imgpath:"C:\Pics",-nobinary, the path C:\Pics comes out and -imgpath:",-nobinary, stays
  // behind for the flag probes.
  const UnicodeString key = UnicodeString(option) + u"\"";
  const size_t at = text.find(key);
  if (at == UnicodeString::npos) return false;
  const size_t from = at + key.size();
  size_t to = text.find(u'"', from);
  size_t eraseTo = to + 1;
  if (to == UnicodeString::npos) {
    // Up to the end, without the "," the preparation appended.
    to = text.size() - 1;
    // With no closing quote, the end computed above has wrapped round to 0 and must be replaced.
    // Stopping at the last character keeps the final comma in the text.
    eraseTo = to;
  }
  path = original.substr(from, to - from);
  // Both strings lose the same range, so an offset found in the lower-cased text still fits the
  // original on the next call.
  text.erase(from, eraseTo - from);
  original.erase(from, eraseTo - from);
  return true;
}

// Shared by all readers and writers of the process and atomic, so two of them working at once
// never draw the same number.
std::atomic<uint32_t> gEmbeddedCounter{0};

}  // namespace

// ============================================================ embedded data

TZqTextReaderWriterEmbeddedData::TZqTextReaderWriterEmbeddedData()
    : FData(std::make_unique<TMemoryStream>()) {}

TZqTextReaderWriterEmbeddedData::~TZqTextReaderWriterEmbeddedData() = default;

// The data is loaded first, so a load that raises leaves the name and description as they were.
// Only the part after the last slash or backslash is kept as the name: "a\b/logo.png" gives
// "logo.png".
void TZqTextReaderWriterEmbeddedData::LoadFromFile(const UnicodeString& FileName,
                                                   const UnicodeString& Description) {
  FData->LoadFromFile(FileName);
  const size_t slash = FileName.find_last_of(u"/\\");
  FFileName = slash == UnicodeString::npos ? FileName : FileName.substr(slash + 1);
  FDescription = Description;
}

// ================================================================ base class

TQuorvexReaderWriter::TQuorvexReaderWriter(TZqRTFDataCollectionBase* Owner)
    : FRTFDataCollection(Owner) {
  // The members created below are built from the owner and its properties, so both must exist
  // before anything else is set up.
  if (Owner == nullptr || Owner->RTFProps() == nullptr) {
    throw Exception("We neeed a DataCollection and RTFProperties");
  }
  FRTFProps = Owner->RTFProps();
  FAttrInterface = std::make_unique<TZqStoredCharAttrInterface>(Owner);
  FProblems = std::make_unique<TStringList>();
  FCurrentStyle = std::make_unique<TZqTextStyle>(FRTFProps);
  const int32_t page = CharsetToCodePage(1);
  // Results below 2 give way to 1252, so the code page starts at 2 or more until a -codepage
  // option replaces it.
  FOptCodePage = page < 2 ? 1252 : page;
}

// Defined here because the unique_ptr members need the complete types to delete what they own.
TQuorvexReaderWriter::~TQuorvexReaderWriter() = default;

// Drops everything before the first dash, lower-cases the rest and appends a comma so that the
// last option ends like the others: "RTF-NoBinary" becomes "-nobinary,". Text without a dash gives
// an empty result.
UnicodeString TQuorvexReaderWriter::PreparedOptions(const UnicodeString& optstr) {
  const size_t dash = optstr.find(u'-');
  if (dash == UnicodeString::npos) return {};
  return LowerCase(std::u16string_view(optstr).substr(dash)) + u",";
}

// Calls add up: the probe table only switches flags on, so a later string cannot clear what an
// earlier one set. Paths must be taken out before the probes run, or a folder name containing an
// option word would set its flag.
void TQuorvexReaderWriter::SetOptions(const UnicodeString& optstr) {
  UnicodeString text = PreparedOptions(optstr);
  if (text.empty()) return;
  // Paths keep their case; words inside them are no options.
  UnicodeString original =
      UnicodeString(std::u16string_view(optstr).substr(optstr.find(u'-'))) + u",";
  // Offsets are shared between the two strings, which works only at equal length. Should
  // lower-casing change the length, the lower-cased text stands in and paths lose their case.
  if (original.size() != text.size()) original = text;
  if (TakeQuotedPath(text, original, u"-imgpath:", FImgPath)) DefImgPath = false;
  TakeQuotedPath(text, original, u"-csspath:", FCssPath);
  for (const TOptionProbe& option : kOptionProbes) {
    if (Contains(text, option.probe)) this->*option.flag = true;
  }
  // The one flag that can also be cleared. When a string holds both options, -usenumstyles wins
  // because it is tested last.
  if (Contains(text, u"-nonumstyles,")) FOptNoNumStyles = true;
  if (Contains(text, u"-usenumstyles,")) FOptNoNumStyles = false;
  const size_t cp = text.find(u"-codepage");
  if (cp != UnicodeString::npos) {
    int32_t value = 0;
    // Reading starts right after the nine characters of "-codepage" and stops at the first
    // non-digit. Once the value reaches 100000000 further digits are skipped, so it stays below
    // 1000000000 and cannot overflow. With no digit the value is 0.
    for (size_t i = cp + 9; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      if (value < 100000000) value = value * 10 + (text[i] - u'0');
    }
    FOptCodePage = value;
    HasOptCodePage = true;
  }
  // Each piece starts with a dash and ends with a comma, so the joined text of several calls can
  // still be searched for "-name,".
  FAllOptions += text;
}

// Leading dashes and letter case do not matter, but the whole option must match, including a value
// attached to it: "codepage1252" is found, "codepage" alone is not.
bool TQuorvexReaderWriter::HasOption(std::u16string_view Option) const {
  while (!Option.empty() && Option.front() == u'-') Option.remove_prefix(1);
  if (Option.empty()) return false;
  return Contains(FAllOptions, u"-" + LowerCase(Option) + u",");
}

TZqObject* TQuorvexReaderWriter::ProcessedImage(int32_t Index) const {
  if (Index < 0 || Index >= ProcessedImageCount()) return nullptr;
  return FProcessedImages[static_cast<size_t>(Index)];
}

// Objects without a reference are skipped, so ProcessedImage returns null only for an index out of
// range. Repeated images are kept as separate entries.
void TQuorvexReaderWriter::AddProcessedImage(TZqTextObj* txtobj) {
  if (txtobj != nullptr && txtobj->ObjRef() != nullptr)
    FProcessedImages.push_back(txtobj->ObjRef());
}

// The list owns the item; the caller gets a plain pointer that must not be deleted.
TZqTextReaderWriterEmbeddedData* TQuorvexReaderWriter::AddEmbeddedData() {
  auto item = std::make_unique<TZqTextReaderWriterEmbeddedData>();
  const uint32_t counter = ++gEmbeddedCounter;
  FEmbeddedImageElements.push_back(std::move(item));
  TZqTextReaderWriterEmbeddedData* made = FEmbeddedImageElements.back().get();
  // The size is read after the push, so it counts the new item. The first item of the process gets
  // CID000000010001: counter 1 in eight hex digits, then list size 1 in four.
  made->FCid = u"CID" + UpperCase(IntToHex(counter, 8)) +
               UpperCase(IntToHex(FEmbeddedImageElements.size(), 4));
  return made;
}

TZqTextReaderWriterEmbeddedData* TQuorvexReaderWriter::FindEmbeddedData(
    const UnicodeString& Name) const {
  // Finds an id stored with angle brackets when the caller asks for it without them.
  const UnicodeString bracketed = u"<" + Name + u">";
  for (const auto& item : FEmbeddedImageElements) {
    if (SameText(item->FCid, Name) || SameText(item->FCid, bracketed) ||
        SameText(item->FLocation, Name)) {
      return item.get();
    }
  }
  return nullptr;
}

void TQuorvexReaderWriter::AddNumberMap(int32_t OldNr, int32_t NewNr, TZqRTFNumberingStyle* ele) {
  FNumberMap.push_back({OldNr, NewNr, ele});
}

// Numbers without an entry come back unchanged. AddNumberMap does not look for duplicates, so the
// entry added first wins for a repeated old number.
int32_t TQuorvexReaderWriter::GetMappedNumber(int32_t OldNr) const {
  for (const TZqCustomIONumMap& entry : FNumberMap) {
    if (entry.OldNr == OldNr) return entry.NewNr;
  }
  return OldNr;
}

// ===================================================================== Base64

int64_t ZqBase64DecodeStream(std::string_view Text, TStream& Stream) {
  static const auto kValues = [] {
    std::array<int8_t, 256> values{};
    // Marks characters outside the alphabet, which the loop below skips.
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[static_cast<uint8_t>(ZqBase64Alphabet[i])] = int8_t(i);
    return values;
  }();
  // Decoded through a small block, so that data of hundreds of megabytes
  // is not held twice on the way.
  constexpr size_t kBlock = 48 * 1024;
  std::array<char, kBlock + 3> out;
  size_t used = 0;
  int64_t written = 0;
  auto flush = [&]() {
    if (used == 0) return;
    Stream.WriteBuffer(out.data(), static_cast<int64_t>(used));
    written += static_cast<int64_t>(used);
    used = 0;
  };
  uint32_t group = 0;
  int count = 0;
  // A short group gives what it holds: two characters one byte, three two.
  auto flushShort = [&]() {
    // Two characters carry 12 bits, of which the upper 8 are data: "TQ" gives 19 * 64 + 16 = 1232,
    // and 1232 >> 4 is 77, the letter M. A single leftover character holds just 6 bits and is
    // dropped.
    if (count == 2) {
      out[used++] = static_cast<char>(group >> 4);
    } else if (count == 3) {
      out[used++] = static_cast<char>(group >> 10);
      out[used++] = static_cast<char>(group >> 2);
    }
    group = 0;
    count = 0;
  };
  for (const char c : Text) {
    if (c == '=') {
      // Padding of older data ends its group.
      flushShort();
      continue;
    }
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    const int8_t v = kValues[static_cast<uint8_t>(c)];
    // Line breaks and other foreign characters are passed over without ending the group, so
    // wrapped text decodes like unwrapped text.
    if (v < 0) continue;
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      // Four characters make 24 bits, cut into three bytes from the top; each cast keeps the low 8
      // bits.
      out[used++] = static_cast<char>(group >> 16);
      out[used++] = static_cast<char>(group >> 8);
      out[used++] = static_cast<char>(group);
      group = 0;
      count = 0;
      if (used >= kBlock) flush();
    }
  }
  flushShort();
  flush();
  return written;
}

std::unique_ptr<TZqCustomTextReader> ZqCreateReader(TZqReaderWriterClass Class,
                                                    TZqRTFDataCollectionBase* Owner) {
  if (Class == nullptr || Class->Create == nullptr) return nullptr;
  std::unique_ptr<TQuorvexReaderWriter> made = Class->Create(Owner);
  // The object is released only after the cast succeeds. If the class makes something other than a
  // reader, the first pointer still owns it and deletes it on return.
  auto* reader = dynamic_cast<TZqCustomTextReader*>(made.get());
  if (reader == nullptr) return nullptr;
  made.release();
  return std::unique_ptr<TZqCustomTextReader>(reader);
}

std::unique_ptr<TZqCustomTextWriter> ZqCreateWriter(TZqReaderWriterClass Class,
                                                    TZqRTFDataCollectionBase* Owner) {
  if (Class == nullptr || Class->Create == nullptr) return nullptr;
  std::unique_ptr<TQuorvexReaderWriter> made = Class->Create(Owner);
  auto* writer = dynamic_cast<TZqCustomTextWriter*>(made.get());
  if (writer == nullptr) return nullptr;
  made.release();
  return std::unique_ptr<TZqCustomTextWriter>(writer);
}

namespace {

std::filesystem::path FilePath(const UnicodeString& name) {
  return std::filesystem::path(Utf8Encode(name));
}

}  // namespace

// Moves an existing file aside, lets Write fill a new one and puts the old one back if Write
// returns false or anything raises. False is passed on as the result, an exception is raised
// again.
bool ZqWriteFileWithBackup(const UnicodeString& FileName, bool KeepBackup,
                           const std::function<bool(TStream& Stream)>& Write) {
  namespace fs = std::filesystem;
  const fs::path target = FilePath(FileName);
  fs::path backup;
  std::error_code error;
  if (fs::exists(target, error)) {
    // Takes the first free name, such as "doc.rtf.~1~" and then "doc.rtf.~2~", so backups kept
    // from earlier saves are not overwritten.
    for (int n = 1;; ++n) {
      backup = FilePath(FileName + u".~" + IntToStr(n) + u"~");
      if (!fs::exists(backup, error)) break;
    }
    fs::rename(target, backup);  // raises when the file cannot be moved aside
  }
  // Removes the partly written file before the old one returns to its name. Without an earlier
  // file, backup is empty and only the removal happens. Errors are swallowed here so that they
  // cannot replace the exception being passed on.
  auto restore = [&]() {
    std::error_code ignored;
    fs::remove(target, ignored);
    if (!backup.empty()) fs::rename(backup, target, ignored);
  };
  bool ok = false;
  try {
    // The stream lives only inside the try block, so it is destroyed before the file is removed or
    // renamed, on failure as well as on success.
    TFileStream stream(FileName, fmCreate);
    ok = Write(stream);
  } catch (...) {
    restore();
    throw;
  }
  if (!ok) {
    restore();
    return false;
  }
  // The new file is complete by now, so a backup that cannot be deleted does not turn the result
  // into a failure.
  if (!backup.empty() && !KeepBackup) fs::remove(backup, error);
  return true;
}
