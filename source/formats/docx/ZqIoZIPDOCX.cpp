// The zip and XML adapters.
#include "source/formats/docx/ZqIoZIPDOCX.h"

#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// Converts to the ANSI code page first, then lowers only A to Z by adding 32, so "T" (84) becomes
// "t" (116). NavigateTo needs this form because it compares with LowerName().
AnsiString LowerAscii(std::u16string_view s) {
  AnsiString r = UnicodeToCodePage(GetACP(), s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return r;
}

// Each call makes a new adapter and keeps no reference to it, so releasing the object is up to the
// receiver.
TZqIoZIPInterfaceAbstract* NewZipAdapter() { return new TZqIoZIPInterfaceNative; }
TZqIoXMLInterfaceAbstract* NewXMLAdapter() { return new TZqIoXMLInterface; }

}  // namespace

// ---- zip ----

bool TZqIoZIPInterfaceNative::OpenRead(TStream& Stream) {
  const int64_t size = Stream.Size();
  // The largest size let through is 4294967295 bytes. The check comes before any member changes,
  // so a refused package leaves the adapter as it was.
  if (size > 0xFFFFFFFFLL) throw ERangeError("Package larger than 4 GB");
  auto zip = std::make_unique<TZipArchive>();
  // Opened through a local pointer: if this raises, FZip and FPackageSize keep their former
  // values.
  zip->OpenRead(Stream);
  FZip = std::move(zip);
  FPackageSize = size;
  return true;
}

bool TZqIoZIPInterfaceNative::OpenWrite(TStream& Stream) {
  auto zip = std::make_unique<TZipArchive>();
  zip->OpenWrite(Stream);
  FZip = std::move(zip);
  FPackageSize = 0;
  return true;
}

void TZqIoZIPInterfaceNative::Close() {
  if (!FZip) return;
  // FZip is emptied before the archive is closed. Should Close raise, the local still frees the
  // archive, and a second call returns at once.
  std::unique_ptr<TZipArchive> zip = std::move(FZip);
  zip->Close();
}

int32_t TZqIoZIPInterfaceNative::FileCount() { return FZip ? FZip->Count() : 0; }

UnicodeString TZqIoZIPInterfaceNative::Filename(int32_t Index) {
  if (!FZip) return {};
  const TZipArchive::TMember& m = FZip->Member(Index);
  return m.Utf8Name ? Utf8Decode(m.Name) : CodePageToUnicode(GetACP(), m.Name);
}

// Compares exactly, case included, on names decoded as in Filename(); the first of several equal
// names wins. FZip must not be null here, so callers check it first.
int32_t TZqIoZIPInterfaceNative::IndexOfName(const UnicodeString& Filename) const {
  for (int32_t i = 0; i < FZip->Count(); ++i) {
    const TZipArchive::TMember& m = FZip->Member(i);
    const UnicodeString name =
        m.Utf8Name ? Utf8Decode(m.Name) : CodePageToUnicode(GetACP(), m.Name);
    if (name == Filename) return i;
  }
  return -1;
}

bool TZqIoZIPInterfaceNative::ExtractToStream(const UnicodeString& Filename, TStream& Stream) {
  if (!FZip || FZip->Mode() != TZipArchive::zmRead) return false;
  // The name as given has priority; only then is a single leading slash removed, so "/word/a.xml"
  // is looked up again as "word/a.xml".
  int32_t index = IndexOfName(Filename);
  if (index < 0 && !Filename.empty() && Filename[0] == u'/')
    index = IndexOfName(Filename.substr(1));
  if (index < 0) return false;
  // A member counts as missing only when it is empty; its size may well
  // equal the package's.
  const int64_t before = Stream.Seek(0, soEnd);
  FZip->ExtractTo(index, Stream);
  // With 100 bytes already in the target, a member of 40 gives 140 > 100 and true; an empty one
  // leaves 100 and gives false.
  return Stream.Size() > before;
}

void TZqIoZIPInterfaceNative::AddFromStream(const UnicodeString& Filename, TStream& Stream) {
  if (!FZip) return;
  // The whole stream is stored, wherever the caller left its position.
  Stream.SetPosition(0);
  const int64_t size = Stream.Size();
  // Checked before the buffer is allocated, so an oversized member costs no memory.
  if (size > TZipArchive::MaxMemberSize) throw EZipError("Zip archive: member too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) Stream.ReadBuffer(bytes.data(), size);
  FZip->Add(Utf8Encode(Filename), bytes.data(), bytes.size());
}

// ---- XML ----

TZqIoXMLInterface::~TZqIoXMLInterface() = default;

void TZqIoXMLInterface::Initialize() {
  // The cursor points into the tree, so it is cleared before the tree it belongs to is replaced.
  FCurrent = nullptr;
  FXMLTree = std::make_unique<TZqCustomXMLTree>(nullptr);
}

void TZqIoXMLInterface::Finalize() {
  FCurrent = nullptr;
  FXMLTree.reset();
}

bool TZqIoXMLInterface::LoadFromString(const UnicodeString& Text) {
  FCurrent = nullptr;
  if (!FXMLTree) Initialize();
  FXMLTree->Clear();
  // The base class has a UTF8 field of its own, apart from the tree's. It is reset so that the
  // previous part's setting does not carry over, and is copied to the tree's field after loading.
  FXMLTree->TZqCustomXMLInterface::UTF8 = false;
  if (Text.empty()) return false;
  FXMLTree->LoadFromString(UnicodeToCodePage(GetACP(), Text));
  // Package parts declare UTF-8: their texts are read as such.
  FXMLTree->UTF8 = FXMLTree->TZqCustomXMLInterface::UTF8;
  return FXMLTree->Tree()->Count() > 0;
}

// Moves the cursor only on success; a failed call leaves it where it was. After a load there is no
// cursor, so zqxmlFromRoot has to come first. zqxmlFirstChild and zqxmlNextElement ignore the tag
// and parameter and may land on a text item.
bool TZqIoXMLInterface::NavigateTo(TZqIoXMLNavigateMode Mode, const UnicodeString& TagName,
                                   const UnicodeString& ParamValue,
                                   const UnicodeString* ParamName) {
  if (!FXMLTree) return false;
  const AnsiString tag = LowerAscii(TagName);
  const AnsiString name = ParamName ? UnicodeToCodePage(GetACP(), *ParamName) : AnsiString();
  const UnicodeString* wanted = ParamName;
  auto matches = [&](const TZqXMLOneLevel* e) {
    if (e->IsText() || e->LowerName() != tag) return false;
    return wanted == nullptr || CompareText(ToText(e->GetParamValue(name)), ParamValue) == 0;
  };
  auto searchBelow = [&](const TZqXMLOneLevel* top) -> TZqXMLOneLevel* {
    std::vector<TZqXMLOneLevel*> work;
    // Children are pushed last to first, so they are popped in document order. For a (holding b)
    // followed by c, the visits run a, b, c. The explicit stack keeps deep nesting off the call
    // stack.
    for (int32_t i = top->Count() - 1; i >= 0; --i) work.push_back(top->Items(i));
    while (!work.empty()) {
      TZqXMLOneLevel* e = work.back();
      work.pop_back();
      if (matches(e)) return e;
      for (int32_t i = e->Count() - 1; i >= 0; --i) work.push_back(e->Items(i));
    }
    return nullptr;
  };
  TZqXMLOneLevel* found = nullptr;
  TZqXMLOneLevel* root = FXMLTree->Tree();
  if (Mode == zqxmlFromRoot && root->Count() > 0) {
    found = searchBelow(root);
  } else if (FCurrent == nullptr) {
    return false;
  } else if (Mode == zqxmlFirstChild) {
    if (FCurrent->Count() > 0) found = FCurrent->Items(0);
  } else if (Mode == zqxmlNextElement) {
    TZqXMLOneLevel* parent = FCurrent->Parent();
    if (parent != nullptr) {
      const int32_t at = parent->IndexOf(FCurrent);
      if (at >= 0 && at + 1 < parent->Count()) found = parent->Items(at + 1);
    }
  } else if (Mode == zqxmlSibling && FCurrent->Parent() != nullptr) {
    TZqXMLOneLevel* parent = FCurrent->Parent();
    // Starts behind the current element, so repeated calls step through the matching siblings:
    // from index 2 the search begins at 3.
    for (int32_t i = parent->IndexOf(FCurrent) + 1; i < parent->Count(); ++i) {
      if (matches(parent->Items(i))) {
        found = parent->Items(i);
        break;
      }
    }
  } else {
    found = searchBelow(FCurrent);
  }
  if (found == nullptr) return false;
  FCurrent = found;
  return true;
}

UnicodeString TZqIoXMLInterface::ToText(const AnsiString& Bytes) const {
  if (FXMLTree && FXMLTree->UTF8) return Utf8Decode(Bytes);
  return CodePageToUnicode(GetACP(), Bytes);
}

UnicodeString TZqIoXMLInterface::ReadValue(const UnicodeString* ParamName) {
  if (FCurrent == nullptr) return {};
  if (ParamName != nullptr) {
    return ToText(FCurrent->GetParamValue(UnicodeToCodePage(GetACP(), *ParamName)));
  }
  // The element's own flag takes precedence over the tree-wide one that ToText goes by.
  if (FCurrent->ContentIsUTF8) return Utf8Decode(FCurrent->Content);
  return ToText(FCurrent->Content);
}

UnicodeString TZqIoXMLInterface::ReadName() {
  if (FCurrent == nullptr) return {};
  return ToText(FCurrent->Name());
}

void ZqIoZIPDOCXStartup() {
  ZqIoZIPInterfaceClass = &NewZipAdapter;
  ZqIoXMLInterfaceClass = &NewXMLAdapter;
}

void ZqIoZIPDOCXShutdown() { ZqIoZIPInterfaceClass = nullptr; }
