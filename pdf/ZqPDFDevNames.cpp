// Colour spaces, output intents, patterns, named destinations and the names
// dictionary; the shared resource dictionary; destinations and links of the
// device; PDF names made from face names.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"

namespace {

constexpr const char* kCRLF = "\r\n";

// Destination names are kept as bytes in the ANSI code page; they are widened here before sorting
// and before being encoded as PDF strings.
std::u16string W(std::string_view s) { return CodePageToUnicode(GetACP(), s); }

// Ordinal order of UTF-16 code units.
bool OrdinalLess(const std::string& a, const std::string& b) {
  // Decoding first matters because byte order and code unit order can differ: in code page 1252
  // byte 80 is U+20AC and must sort after byte E9, which is U+00E9.
  const UnicodeString wa = W(a), wb = W(b);
  return wa < wb;
}

}  // namespace

// ---- Colour spaces and output intents ----

void TZqPDFColorSpaceStream::WriteEnd() {
  // Appended, so parameters set earlier stay in place. This has to happen before the base
  // WriteEnd, which finishes the stream.
  AnyStreamParams += "/Alternate/DeviceRGB/N " + std::to_string(FN);
  // A profile is binary data: compressed, never re-encoded as text.
  IsBinary = true;
  Compressed = true;
  TZqPDFStream::WriteEnd();
}

// Yields the value of the output intents array. The special colour space wins over sRGB when both
// are set, and with neither the array is empty. FAText goes in unescaped right after the opening
// brackets, so it must already be valid dictionary text.
std::string TZqPDFOutputIntents::AsString() {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (dev.FSpecialColorSpace != nullptr)
    return "[<<" + dev.FSpecialColorSpace->FAText +
           "/OutputConditionIdentifier(Custom)/OutputCondition()/DestOutputProfile  " +
           dev.FSpecialColorSpace->AsReferenceString() + "/Type/OutputIntent/RegistryName()>>]";
  if (dev.FsRGBColorSpace != nullptr)
    return "[<</Info(sRGB IEC61966-2.1)/S/GTS_PDFA1/OutputConditionIdentifier(Custom)"
           "/OutputCondition()/DestOutputProfile " +
           dev.FsRGBColorSpace->AsReferenceString() + "/Type/OutputIntent/RegistryName()>>]";
  return "[]";
}

// ---- Patterns ----

TZqPDFPatternStream::TZqPDFPatternStream(TZqPDFDevice* AOwner)
    : TZqPDFStream(AOwner, kZqStreamContents) {}

// Builds a hatch as a 100 by 100 cell that the matrix shrinks by Scale / 15: a Scale of 1.5 gives
// the factor 0.1 and a cell 10 units wide. The drawing operators are written here; the dictionary
// follows in WriteEnd from FParams and FMatrix.
TZqPDFPatternStream::TZqPDFPatternStream(TZqPDFDevice* AOwner, long double Scale,
                                         int32_t HatchStyle)
    : TZqPDFStream(AOwner, kZqStreamContents) {
  FParams = "/PaintType 2/BBox [0 0 100 100]/XStep 100/YStep 100";
  // The lower bound keeps a zero or negative scale from producing a singular or mirrored matrix.
  const long double s = std::max<long double>(Scale, 0.001L);
  // Three decimals would make a small scale a matrix of zeros, which
  // readers refuse: such a factor keeps its first significant digits.
  std::string f = FloatToPDFStr(s / 15);
  // True when the text has no digit other than zero. A Scale of 0.001 gives 0.0000667 with the
  // seven decimals used below.
  if (f.find_first_not_of("0.") == std::string::npos) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(s / 15),
                                 std::chars_format::fixed, 7);
    f.assign(buf, r.ptr);
  }
  FMatrix = "[" + f + " 0.0 0.0 " + f + " 0.0 0.0]";
  const char* data;
  // With y pointing up, the styles are: 0 horizontal, 1 vertical, 2 falling to the right, 3 rising
  // to the right, 4 an upright cross. Other values get the diagonal cross.
  switch (HatchStyle) {
    case 0: data = "1 w 0 50 m 100 50 l S "; break;
    case 1: data = "1 w 0 0 m 0 100 l S "; break;
    case 2: data = "1 w 100 0 m 0 100 l S "; break;
    case 3: data = "1 w 0 0 m 100 100 l S "; break;
    case 4: data = "1 w 0 50 m 100 50 l 50 0 m 50 100 l S"; break;
    default: data = "1 w 0 0 m 100 100 l 1 w 100 0 m 0 100 l S "; break;
  }
  WriteStart();
  RawWrite(std::string_view(data));
}

// Makes a pattern whose cell paints one image XObject. ImageNr counts from 1, and the name /qvx
// plus that number must match the one WriteEnd puts into the pattern's own resources.
std::unique_ptr<TZqPDFPatternStream> TZqPDFPatternStream::CreateImg(TZqPDFDevice* AOwner,
                                                                    int32_t ImageNr) {
  std::unique_ptr<TZqPDFPatternStream> p(new TZqPDFPatternStream(AOwner));
  p->FImageNr = ImageNr;
  p->WriteStart();
  p->RawWrite("1 0 0 1 0 0 cm /qvx" + std::to_string(ImageNr) + " Do");
  std::string box;
  AOwner->XObjectBoxSize(ImageNr, box);
  p->FParams = "/BBox [0 0 " + box + "]/XStep 1/YStep 1";
  // Without a resource dictionary the count is 0, so the range test below fails first and neither
  // Resource nor its list is touched.
  const int32_t count =
      AOwner->Resource ? static_cast<int32_t>(AOwner->Resource->FXObject.size()) : 0;
  // The range tests must stay ahead of the ImgModes test, which indexes the list. An unknown
  // number, or an image with bit 4 set, becomes an uncoloured pattern that takes its colour from
  // where it is used; other images carry their own colours and are enlarged five times.
  if (ImageNr <= 0 || ImageNr > count ||
      (AOwner->Resource->FXObject[static_cast<size_t>(ImageNr - 1)].second->ImgModes & 4) != 0) {
    p->FParams += "/PaintType 2";
    p->FMatrix = "[1 0 0 1 0 0.0]";
  } else {
    p->FParams += "/PaintType 1";
    p->FMatrix = "[" + FloatToPDFStr(5) + " 0 0 " + FloatToPDFStr(5) + " 0 0]";
  }
  return p;
}

// Joins the pieces prepared by the constructor or CreateImg into the pattern dictionary. The
// assignment replaces earlier AnyStreamParams, so extra entries belong in FParams.
void TZqPDFPatternStream::WriteEnd() {
  TZqPDFDevice& dev = OwnerOf(*this);
  AnyStreamParams = "/Type/Pattern/PatternType " + std::to_string(FPatternType) +
                    "/TilingType 1" + FParams + "/Matrix " + FMatrix;
  // Image numbers start at 1, so 0 marks a hatch, which needs no resources.
  if (FImageNr == 0) {
    AnyStreamParams += "/Resources << >>";
  } else {
    std::string ref;
    dev.XObjectReference(FImageNr, ref);
    AnyStreamParams +=
        "/Resources << /XObject << /qvx" + std::to_string(FImageNr) + " " + ref + ">> >>";
  }
  TZqPDFStream::WriteEnd();
}

// ---- Named destinations and the names dictionary ----

TZqPDFNamedDest::TZqPDFNamedDest(TZqPDFDevice* AOwner) : TZqCustomPDFType(AOwner) {}

TZqPDFNamedDest::~TZqPDFNamedDest() = default;

// The list holds escaped names, so the argument is escaped before comparing. Case is ignored:
// Intro and INTRO are one destination. Returns -1 when nothing matches.
int32_t TZqPDFNamedDest::Find(const std::string& Name) const {
  const std::string escaped = EscapeName(Name);
  for (size_t i = 0; i < FList.size(); ++i) {
    if (SameText(std::string_view(FList[i].first), std::string_view(escaped)))
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Records a point on the current page, in device units that WriteIt converts later. A name already
// present is refused with false and the first entry stays.
bool TZqPDFNamedDest::Add(const std::string& Name, int32_t x, int32_t y) {
  if (Find(Name) >= 0) return false;
  TZqPDFDevice& dev = OwnerOf(*this);
  FList.emplace_back(EscapeName(Name), std::make_unique<TVESKDestName>(dev.CurrentPage, x, y));
  return true;
}

// The destination is another object instead of a point. Link must still exist when WriteIt runs,
// because its reference is asked for there.
bool TZqPDFNamedDest::Add(const std::string& Name, TZqCustomPDFType* Link) {
  if (Find(Name) >= 0) return false;
  FList.emplace_back(EscapeName(Name), std::make_unique<TVESKDestName>(Link));
  return true;
}

// Returns the escaped form of the name, or an empty string for an index out of range.
std::string TZqPDFNamedDest::Get(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return {};
  return FList[static_cast<size_t>(Index)].first;
}

void TZqPDFNamedDest::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // Must come first: it fixes the object number that ObjStart prints and that the string
  // encryption below mixes into its key.
  UpdateXRef();
  // Readers search a name tree by its sorted keys, so unsorted entries could not be found
  // reliably. Sorting changes the positions that Find returned before.
  std::stable_sort(FList.begin(), FList.end(),
                   [](const auto& a, const auto& b) { return OrdinalLess(a.first, b.first); });
  std::string s = ObjStart() + kCRLF + "/Names [";
  for (const auto& e : FList) {
    const UnicodeString name = W(e.first);
    // Linked entries have their key forced to UTF-16, while point entries use it when a character
    // lies above 127.
    if (e.second->FLink != nullptr) {
      s += "(" + EncryptClean(name, false, true, true) + ")" + e.second->FLink->AsReferenceString();
    } else {
      std::string dest;
      // The empty name skips the bookmark lookup, and NoBrackets leaves the array brackets to the
      // line below. Mode 0 with zoom 0 keeps the reader's current magnification.
      dev.BuildDestination(e.second->FDestObject, 0, e.second->FDestX, e.second->FDestY, 0, 0, 0,
                           std::string(), true, dest);
      s += "(" + EncryptClean(name, false, true) + ") [" + dest + "]";
    }
    s += kCRLF;
  }
  s += "]\r\n>>\r\nendobj\r\n";
  dev.RawWrite(std::string_view(s));
}

void TZqPDFNames::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  UpdateXRef();
  std::string s = ObjStart() + kCRLF;
  if (dev.FCatalog) {
    // An empty destination list gets no entry. Asking for a reference reserves an object number if
    // the object has none yet, so it can be written after this dictionary.
    if (dev.FCatalog->FPDFNamedDest->Count() > 0)
      s += "/Dests " + dev.FCatalog->FPDFNamedDest->AsReferenceString();
    if (dev.FCatalog->FEmbeddedFiles)
      s += "/EmbeddedFiles " + dev.FCatalog->FEmbeddedFiles->AsReferenceString();
  }
  s += ">>\r\nendobj\r\n";
  dev.RawWrite(std::string_view(s));
}

// ---- The shared resource dictionary (its fonts: ZqPDFDevFontRegistry.cpp) ----

TZqPDFPatternStream* TZqPDFResource::FindPattern(const std::string& Name) const {
  for (const auto& p : FPattern) {
    if (p.first == Name) return p.second.get();
  }
  return nullptr;
}

TZqPDFColorSpaceStream* TZqPDFResource::FindColorSpace(const std::string& Name) const {
  for (const auto& c : FColorSpace) {
    if (c.first == Name) return c.second.get();
  }
  return nullptr;
}

// ---- The device: names, destinations, links and colour spaces ----

std::string TZqPDFDevice::MakeNamePDFConform(const std::u16string& Text) const {
  if (Text.empty()) return {};
  const std::string bytes = UnicodeToCodePage(ZqPDFDevACP, Text);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    // Plain char may be signed; without the cast the test for 128 and the shift for the high digit
    // would fail on high bytes.
    const auto c = static_cast<uint8_t>(ch);
    // The # itself is escaped because it introduces an escape. A blank becomes #20 and byte E9
    // becomes #E9.
    if (c == '#' || c == ' ' || c >= 128) {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// The comparison is exact and AddDestName stores upper case, so callers must pass the name in
// upper case. Among duplicates the first one added is found.
TVESKDestName* TZqPDFDevice::FindBookmark(const std::string& Name) const {
  for (const auto& b : FBookmarkNames) {
    if (b.first == Name) return b.second.get();
  }
  return nullptr;
}

// Feeds two lists: the catalog's named destinations, when asked for or when the device mode
// preserves names, and the bookmark list that BuildDestination searches, which gets an entry
// regardless.
void TZqPDFDevice::AddDestName(const std::string& dest_name, int32_t x, int32_t y,
                               bool store_name) {
  if ((store_name || FDeviceModes.Contains(zqPreserveBookmarkNames)) && FCatalog)
    FCatalog->FPDFNamedDest->Add(dest_name, x, y);
  FBookmarkNames.emplace_back(UpperCase(std::string_view(dest_name)),
                              std::make_unique<TVESKDestName>(CurrentPage, x, y));
}

void TZqPDFDevice::BuildDestination(TZqCustomPDFType* Page, int32_t Mode, int32_t x, int32_t y,
                                    int32_t w, int32_t h, int32_t zoom, const std::string& Name,
                                    bool NoBrackets, std::string& Text) {
  // Cleared first, so an unknown name leaves the caller with empty text after Error.
  Text.clear();
  if (!Name.empty()) {
    const TVESKDestName* d = FindBookmark(UpperCase(std::string_view(Name)));
    if (d == nullptr) {
      Error(1, Name);
      return;
    }
    // A named destination overrides the page, position, mode and zoom passed in.
    Page = d->FDestObject;
    x = d->FDestX;
    y = d->FDestY;
    Mode = 0;
    zoom = 0;
  }
  if (!NoBrackets) Text = "/Dest [ ";
  if (Page != nullptr) Text += Page->AsReferenceString() + " ";
  // Device units become points of 1/72 inch: at 600 units per inch, 1200 becomes 144. A resolution
  // of zero or less leaves the values unscaled.
  if (PageXResolution != 72 && PageXResolution > 0) {
    x = MulDiv(x, 72, PageXResolution);
    w = MulDiv(w, 72, PageXResolution);
  }
  if (PageYResolution != 72 && PageYResolution > 0) {
    y = MulDiv(y, 72, PageYResolution);
    h = MulDiv(h, 72, PageYResolution);
  }
  const auto* page = dynamic_cast<const TZqPDFPage*>(Page);
  // An open page learns its size when it ends.
  const double height = page != nullptr && page->CurrentPageSize72cy > 0
                            ? page->CurrentPageSize72cy
                            : CurrentPageSize72.cY;
  // Device y runs down from the top and PDF y runs up from the bottom: on a page 842 points high,
  // y = 72 becomes 770.
  const int64_t top = static_cast<int64_t>(std::nearbyint(height - y));
  const std::string X = std::to_string(x), T = std::to_string(top);
  switch (Mode) {
    case 0: Text += "/XYZ " + X + " " + T + " " + std::to_string(zoom); break;
    case 1: Text += "/Fit "; break;
    case 2: Text += "/FitV " + X; break;
    case 3: Text += "/FitH " + T; break;
    // Left, bottom, right, top: the bottom lies h below the top.
    case 4:
      // Widened to 64 bits so that the sum cannot overflow. With x 10, w 100, h 50 and top 770 the
      // result is /FitR 10 720 110 770.
      Text += "/FitR " + X + " " + std::to_string(top - h) + " " + std::to_string(int64_t{w} + x) +
              " " + T;
      break;
    case 6: Text += "/FitBV " + X; break;
    case 7: Text += "/FitBH " + T; break;
    // Mode 5 arrives here, together with any value not listed.
    default: Text += "/FitB "; break;
  }
  if (!NoBrackets) Text += "]";
}

void TZqPDFDevice::XObjectReference(int32_t n, std::string& Text) {
  if (Resource && n >= 1 && n <= static_cast<int32_t>(Resource->FXObject.size()))
    Text = Resource->FXObject[static_cast<size_t>(n - 1)].second->AsReferenceString();
  else
    Text = "/null";
}

// Gives width and height as text ready for a BBox; a number outside the list gives an empty box.
void TZqPDFDevice::XObjectBoxSize(int32_t n, std::string& Text) {
  if (Resource && n >= 1 && n <= static_cast<int32_t>(Resource->FXObject.size())) {
    const TZqPDFStream& s = *Resource->FXObject[static_cast<size_t>(n - 1)].second;
    Text = std::to_string(s.BoxW) + " " + std::to_string(s.BoxH);
  } else {
    Text = "0 0";
  }
}

void TZqPDFDevice::PSCreateHyperLink(int32_t x, int32_t y, int32_t w, int32_t h,
                                     const std::u16string& url,
                                     const std::u16string& custom_action) {
  // The link is stored with the page it lies on, so a page must be open.
  if (CurrentPage == nullptr) throw EZqPDFError("No page active!");
  TZqRect r;
  SetRectLTRB(x, y, x + w, y + h, r);
  CurrentPage->AddIndexLink(r, url, custom_action);
}
