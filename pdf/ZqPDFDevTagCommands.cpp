// The structure-tag commands of page metafiles: the document element and
// its chapters, group elements without content, and marked-content
// sequences that tie a page's content to the elements of the structure tree
// (or mark it as an artifact). Also the readers of the tag and memory-bitmap
// payloads.
#include <algorithm>
#include <cstring>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevCommands.h"
#include "pdf/ZqPDFDevStructure.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"

namespace {

// A tag payload starts with 32 fixed bytes: the reference at 0, the parent at 4, the flags byte at
// 8 and the name in bytes 16 to 31. The text list, if there is one, fills the rest.
constexpr int32_t kTagHead = 32;
constexpr int32_t kTagNameAt = 16;
constexpr int32_t kTagNameSize = 16;
constexpr int32_t kBitmapHead = 32;

// Little-endian on every host and at any alignment; the bytes 01 02 00 00 give 513. The caller
// makes sure that four bytes can be read.
int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

// The entries of a text list: split at ";" unless a backslash stands
// before it.
std::vector<std::u16string> SplitTextList(const std::u16string& s) {
  std::vector<std::u16string> out;
  std::u16string entry;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u';' && !(i > 0 && s[i - 1] == u'\\')) {
      out.push_back(entry);
      entry.clear();
    } else {
      entry += s[i];
    }
  }
  // A closing ";" adds no entry, so "T=A;" gives one. An empty entry in the middle is kept, and
  // ReadTextList skips it because it has no "=".
  if (!entry.empty()) out.push_back(entry);
  return out;
}

void ReadTextList(const std::u16string& text, TZqTagPayload& Tag) {
  static constexpr std::u16string_view kStyNo = u"/StyNo ";
  for (const std::u16string& entry : SplitTextList(text)) {
    if (entry.compare(0, kStyNo.size(), kStyNo) == 0) {
      Tag.HasStyle = true;
      // At most 8 characters after the prefix are read, so "/StyNo 12" gives 12. Text that is no
      // number gives 0, with HasStyle still set.
      Tag.StyleNo = StrToIntDef(Trim(std::u16string_view(entry).substr(kStyNo.size(), 8)), 0);
      continue;
    }
    // The first "=" parts key and value, so "Alt=a=b" gives the value "a=b". Unknown keys are
    // dropped, and of repeated keys the last one wins.
    const size_t eq = entry.find(u'=');
    if (eq == std::u16string::npos) continue;
    const std::u16string_view key = std::u16string_view(entry).substr(0, eq);
    std::u16string value = entry.substr(eq + 1);
    if (SameText(key, u"T"))
      Tag.Title = std::move(value);
    else if (SameText(key, u"Alt"))
      Tag.Alt = std::move(value);
    else if (SameText(key, u"ActualText"))
      Tag.ActualText = std::move(value);
    else if (SameText(key, u"Lang"))
      Tag.Lang = std::move(value);
  }
}

}  // namespace

bool ZqParseTagPayload(const uint8_t* Data, int32_t Len, TZqTagPayload& Tag) {
  Tag = TZqTagPayload{};
  if (Data == nullptr || Len < kTagHead) return false;
  Tag.Reference = Get32(Data);
  Tag.Parent = Get32(Data + 4);
  Tag.Flags = Data[8];
  const auto* name = reinterpret_cast<const char*>(Data + kTagNameAt);
  // A name that fills all 16 bytes has no closing zero, hence the bounded length.
  Tag.Name.assign(name, strnlen(name, kTagNameSize));
  if ((Tag.Flags & kZqTagNoTextList) != 0) return true;
  // The text list is the painter's 8-bit text in the system code page.
  const auto* text = reinterpret_cast<const char*>(Data + kTagHead);
  // The text ends at the first zero or at the end of the payload, whichever comes first.
  const size_t n = strnlen(text, static_cast<size_t>(Len - kTagHead));
  if (n > 0) ReadTextList(CodePageToUnicode(GetACP(), std::string_view(text, n)), Tag);
  return true;
}

bool ZqParseMemBitmapPayload(const uint8_t* Data, int32_t Len, TZqMemBitmapPayload& Bitmap) {
  Bitmap = TZqMemBitmapPayload{};
  if (Data == nullptr || Len < kBitmapHead) return false;
  // Filled in a local, so the caller's Bitmap stays at its defaults whenever a check below fails.
  TZqMemBitmapPayload b;
  b.Offset = Get32(Data);
  b.Stride = Get32(Data + 4);
  b.Width = Get32(Data + 8);
  b.Height = Get32(Data + 12);
  b.BitsPerPixel = Get32(Data + 16);
  b.TransparentColor = static_cast<uint32_t>(Get32(Data + 20));
  b.Alpha = Get32(Data + 24);
  b.Flags = Get32(Data + 28);
  if (b.BitsPerPixel != 24 && b.BitsPerPixel != 8) return false;
  if (b.Width <= 0 || b.Height <= 0 || b.Stride <= 0) return false;
  if (b.Offset < kBitmapHead || b.Offset > Len) return false;
  // Computed in 64 bits, so large sizes cannot overflow. Width 10 at 24 bits needs 30 bytes, and a
  // Stride of 32 passes.
  const int64_t row = int64_t{b.Width} * (b.BitsPerPixel / 8);
  if (b.Stride < row) return false;
  // The last row counts as a full stride too: Stride 32, Height 4 and Offset 32 need a Len of at
  // least 160.
  if (int64_t{b.Stride} * b.Height > int64_t{Len} - b.Offset) return false;
  // Points into Data without a copy, so it is valid only as long as the caller's payload.
  b.Pixels = Data + b.Offset;
  Bitmap = b;
  return true;
}

// ---- The commands ----

TZqPDFStructElement* TZqPDFDevice::FindGroupElement(int32_t Reference) const {
  const auto it = FGroupElementIndex.find(Reference);
  return it != FGroupElementIndex.end() ? it->second : nullptr;
}

namespace {

void SetTexts(TZqPDFStructElement& e, const TZqTagPayload& tag) {
  e.FT = tag.Title;
  e.FAlt = tag.Alt;
  e.FActualText = tag.ActualText;
  e.FLang = tag.Lang;
}

// The layout element a "/StyNo" entry names; nil for an unknown number.
TVESKLayoutElement* LayoutById(TZqPDFStructTreeRoot& root, int32_t Id) {
  // The map is keyed by name, so finding a number takes a walk through the entries.
  for (auto& [name, layout] : root.FAllLayoutElements) {
    if (layout->Id == Id) return layout.get();
  }
  return nullptr;
}

}  // namespace

// Tries to open the output if it is closed and tells whether that worked; TagMarkedContent asks
// before it appends to FBuffer.
bool TZqPDFDevice::ContentReady() {
  if (!FOutputIsOpen) PSCheckOutput();
  return FOutputIsOpen;
}

void TZqPDFDevice::TagGroupElement(const uint8_t* Data, int32_t datalen) {
  TZqTagPayload tag;
  if (!FCatalog || !ZqParseTagPayload(Data, datalen, tag)) return;
  // A create command for a known reference changes nothing, so the first element and its texts
  // stay.
  if ((tag.Flags & kZqTagCreate) != 0 && FindGroupElement(tag.Reference) != nullptr) return;
  // An unknown parent is treated like parent 0: the element goes directly under the tree root.
  TZqPDFStructElement* parent = tag.Parent != 0 ? FindGroupElement(tag.Parent) : nullptr;
  // A group takes its page and marked-content number with its first
  // content: a number of its own would stand for no content at all.
  TZqPDFStructElement* e =
      parent != nullptr ? parent->AddChild(nullptr) : FCatalog->FStructTreeRoot->Add();
  e->SetStructType(tag.Name);
  SetTexts(*e, tag);
  FAllGroupElements.push_back({tag.Reference, e});
  FGroupElementIndex[tag.Reference] = e;
}

void TZqPDFDevice::TagMarkedContent(const uint8_t* Data, int32_t datalen) {
  TZqTagPayload tag;
  if (!FCatalog || !ZqParseTagPayload(Data, datalen, tag)) return;
  TZqPDFStructTreeRoot& root = *FCatalog->FStructTreeRoot;
  const bool artifact = (tag.Flags & kZqTagArtifact) != 0;
  // Reference 0 is never looked up, so each create command with it makes a new element.
  TZqPDFStructElement* e = tag.Reference != 0 ? FindGroupElement(tag.Reference) : nullptr;
  if (e == nullptr && (tag.Flags & kZqTagCreate) != 0) {
    e = root.Add();
    e->SetStructType(artifact ? "Span" : tag.Name);
    SetTexts(*e, tag);
    FAllGroupElements.push_back({tag.Reference, e});
    FGroupElementIndex[tag.Reference] = e;
  }
  if (e == nullptr && !artifact) return;
  // A name that cannot stand in content as it is gets the name escapes.
  const std::string name = EscapeName(tag.Name);
  std::string s;
  if (e != nullptr) {
    if (tag.HasStyle) {
      if (TVESKLayoutElement* style = LayoutById(root, tag.StyleNo)) e->SetStyle(style);
    }
    if (CurrentPage == nullptr || !ContentReady()) return;
    // The number ties the sequence to the element: name "P" with number 3 writes "/P<</MCID
    // 3>>BDC", and as an artifact "/Artifact<</Type/P/MCID 3>>BDC".
    const int32_t mcid = e->AddSeq(CurrentPage);
    if (artifact)
      s = "/Artifact<<" + (name.empty() ? std::string() : "/Type/" + name);
    else
      s = "/" +
          (name.empty() ? EscapeName(e->StructType().empty() ? "NonStruct" : e->StructType())
                        : name) +
          "<<";
    s += "/MCID " + std::to_string(mcid) + ">>BDC\n";
  } else {
    if (!ContentReady()) return;
    s = "/Artifact<<" + (name.empty() ? std::string() : "/Type/" + name) + ">>BDC\n";
  }
  // Marked content must nest properly with text objects and may not begin between building a path
  // and painting it, so both are finished before BDC is written.
  if (FPSMode == zqsText) PSEndText();
  if (FNeedStrokeFill && fPathLevel < 1) PSPaintFigure();
  PSStartGraphic(false);
  FBuffer->Append(std::string_view(s));
  ++FBDCNesting;
}

void TZqPDFDevice::TagEndMarkedContent() {
  // An end without an open sequence is ignored, as a stray EMC would unbalance the page content.
  if (FBDCNesting <= 0) return;
  --FBDCNesting;
  if (!FOutputIsOpen) return;
  if (FPSMode == zqsText) PSEndText();
  if (FNeedStrokeFill && fPathLevel < 1) PSPaintFigure();
  FBuffer->Append("EMC ");
}

void TZqPDFDevice::PSEndOutput() {
  // Sequences still open must be closed within this content, so this runs before the base class
  // ends the output; a count of 3 writes three EMC.
  if (FOutputIsOpen && FBDCNesting > 0) {
    if (FPSMode == zqsText) PSEndText();
    if (FNeedStrokeFill && fPathLevel < 1) PSPaintFigure();
    for (; FBDCNesting > 0; --FBDCNesting) FBuffer->Append("EMC ");
  }
  // Also cleared when the output was not open, so no count carries over to the next output.
  FBDCNesting = 0;
  TZqGenericPSDevice::PSEndOutput();
}
