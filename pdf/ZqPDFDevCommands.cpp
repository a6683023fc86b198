// The commands that page metafiles carry in comment records for the PDF
// device: links and destinations, outline entries, forms, images embedded
// as they are, layout elements, file attachments and switches of the text
// output. The structure-tag commands are in ZqPDFDevTagCommands.cpp.
#include <algorithm>
#include <climits>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevCommands.h"
#include "pdf/ZqPDFDevFonts.h"
#include "pdf/ZqPDFDevStructure.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"

namespace {

std::string Ansi(std::u16string_view s) { return UnicodeToCodePage(GetACP(), s); }

// "name=title": the name before the first "=" ("UNKNOWN" without one) and
// the rest.
void SplitNameValue(const std::u16string& s, std::u16string& name, std::u16string& value) {
  const size_t eq = s.find(u'=');
  if (eq == std::u16string::npos) {
    name = u"UNKNOWN";
    value.clear();
  } else {
    name = s.substr(0, eq);
    value = s.substr(eq + 1);
  }
}

// An outline title whose bytes are UTF-8, as characters that each hold one
// of those bytes (the form a node decodes under the UTF-8 outline code
// page). The content device read 8-bit records in the system code page, so
// the bytes are those of that code page; a text that is not UTF-8 there
// came decoded already (from a UTF-8 record) and gives its own bytes.
std::u16string Utf8TitleBytes(const std::u16string& s) {
  bool lossy = false;
  std::string bytes = UnicodeToCodePage(GetACP(), s, &lossy);
  if (lossy || Utf8Encode(Utf8Decode(bytes)) != bytes) bytes = Utf8Encode(s);
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out += static_cast<char16_t>(static_cast<uint8_t>(c));
  return out;
}

// The distance from a to b, held to 32 bits.
int32_t Span(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{b} - a, INT32_MIN, INT32_MAX));
}

}  // namespace

TZqRect TZqPDFDevice::PageUnitsToDevice(const TZqRect& R) const {
  // Text commands come with their rectangle mapped into the page's points;
  // destinations keep positions in the units of the page's resolution.
  const auto x = [this](int32_t v) {
    return PageXResolution > 0 ? MulDiv(v, PageXResolution, 72) : v;
  };
  const auto y = [this](int32_t v) {
    return PageYResolution > 0 ? MulDiv(v, PageYResolution, 72) : v;
  };
  return TZqRect{x(R.Left), y(R.Top), x(R.Right), y(R.Bottom)};
}

void TZqPDFDevice::ResetEmbeddedCommands() {
  DevOutLevel = 0;
  FBDCNesting = 0;
  FAllGroupElements.clear();
  FGroupElementIndex.clear();
}

// ---- Text commands ----

void TZqPDFDevice::PSCommand(TZqRect& R, int32_t command, const std::u16string& s, bool& handled) {
  TZqGenericPSDevice::PSCommand(R, command, s, handled);
  if (handled) return;
  if (command >= 556 && command <= 558) {
    // Outline entries with UTF-8 titles.
    const int32_t keep = OutlineCharset;
    OutlineCharset = 65001;
    try {
      EmbeddedOutline(R, command - 53, Utf8TitleBytes(s));
    } catch (...) {
      OutlineCharset = keep;
      throw;
    }
    OutlineCharset = keep;
    return;
  }
  if (command >= 551 && command <= 555) command -= 50;
  switch (command) {
    case 501:
      if (FIgnoreNextLink) {
        FIgnoreNextLink = false;
        return;
      }
      EmbeddedLink(R, s);
      return;
    case 2501:
      EmbeddedLink(R, s);
      FIgnoreNextLink = true;
      return;
    case 502:
    case 507: {
      const TZqRect d = PageUnitsToDevice(R);
      AddDestName(Ansi(s), d.Left, d.Top, command == 507);
      return;
    }
    case 503:
    case 504:
    case 505:
      EmbeddedOutline(R, command, s);
      return;
    case 506:
      DrawXForm(Ansi(s), R.Left, R.Top, Span(R.Left, R.Right), Span(R.Top, R.Bottom), 0);
      return;
    case 512:
      FImageCloneName = s;
      return;
    case 513:
      EmbeddedInvisibleText(s);
      return;
    case 520:
      SaveDC();
      return;
    case 521:
      RestoreDC(-1);
      return;
    case 522:
      FJPEGImageName = Ansi(s);
      return;
    case 603:
      if (!s.empty()) FTextForNonAsianElements = s;
      return;
    case 604:
      FAllwaysExactText = true;
      return;
    case 605:
      FAllwaysExactText = false;
      return;
    case 606:
      FIsQuorvexData = true;
      return;
    case 607:
      iOverRideCharset = StrToIntDef(Trim(s), 0);
      return;
    case 608:
      FWordByWord = StrToIntDef(Trim(s), 0) != 0;
      return;
    case 609:
      CJK_PRESELECT = StrToIntDef(Trim(s), ZqCJKPreselectDefault);
      return;
    case 610:
      FAutoExactTextDetection = StrToIntDef(Trim(s), 0);
      return;
    case 2001:
      EmbeddedDrawImage(R, Ansi(s));
      return;
    case 2002:
      EmbeddedLayoutElement(R, s);
      return;
    case 2003:
      EmbeddedOutlineText(s);
      return;
    case 2004:
      NextAddBitmapIsMask(StrToIntDef(Trim(s), 128));
      return;
    case 2005:
      NextAddBitmapIsMask(-1);
      return;
    case 2006:
      EmbeddedPicture(R, s, nullptr, 0);
      return;
    default:
      return;
  }
}

void TZqPDFDevice::EmbeddedLink(const TZqRect& R, const std::u16string& Target) {
  const int32_t x = std::min(R.Left, R.Right), y = std::min(R.Top, R.Bottom);
  PSCreateHyperLink(x, y, Span(x, std::max(R.Left, R.Right)), Span(y, std::max(R.Top, R.Bottom)),
                    Target, std::u16string());
}

void TZqPDFDevice::EmbeddedOutline(const TZqRect& R, int32_t command, const std::u16string& s) {
  std::u16string name, title;
  SplitNameValue(s, name, title);
  const TZqRect d = PageUnitsToDevice(R);
  auto node = [&](const std::u16string& Title, const std::u16string& Dest) {
    return TZqPDFOutlineNode::CreateStd(this, Title, Dest, 0, d.Left, d.Top, Span(d.Left, d.Right),
                                        Span(d.Top, d.Bottom), 0);
  };
  switch (command) {
    case 503:
      if (DevOutLevel != 0) {
        const int32_t level = DevOutLevel;
        DevOutLevel = 0;
        AddOutlineNode(node(title, name), 3, level);
      } else {
        AddOutlineNode(node(title, name), 1, 0);
      }
      return;
    case 504:
      if (title.empty()) {
        ++DevOutLevel;
        return;
      }
      DevOutLevel = 0;
      AddOutlineNode(node(title, name), 4, 0);
      return;
    case 505:
      if (s.empty()) {
        // Only one level up, without an entry.
        AddOutlineNode(node(std::u16string(), u"UNKNOWN"), 2, 1);
        return;
      }
      if (title.empty()) {
        --DevOutLevel;
        return;
      }
      DevOutLevel = 0;
      AddOutlineNode(node(title, name), 2, 0);
      return;
    default:
      return;
  }
}

void TZqPDFDevice::EmbeddedInvisibleText(const std::u16string& s) {
  if (!ContentReady()) return;
  // The text needs a font resource to name; the first font of the
  // document serves, made when there is none yet.
  if (Resource && Resource->FFont.empty()) {
    TZqPDFFont* current = Resource->FCurrentFont;
    Resource->AddFontName(u"Arial", 0, 0, 0);
    Resource->FCurrentFont = current;
  }
  if (Resource && !Resource->FFont.empty()) Resource->FFont.front()->FMeasuredOnly = false;
  int32_t x = 0, y = 0;
  PSStartText(x, y, 0, 0);
  FBuffer->Append("/F1 0.0001 Tf 1 g 0 0 Td (");
  FBuffer->Append(std::string_view(CleanString(std::string_view(Ansi(s)))));
  FBuffer->Append(")Tj\n");
  FNextTimeWriteAllTextAttr = true;
}

void TZqPDFDevice::EmbeddedOutlineText(const std::u16string& s) {
  TZqDCStackVar& dc = *DCData();
  if (s.empty()) {
    dc.fTextIsOutline = false;
    return;
  }
  int32_t color = 0;
  dc.fTextIsOutline = true;
  dc.fOutlineColor = TryStrToInt(Trim(s), color) ? static_cast<TColor>(color) : dc.fPenData.lcColor;
}

void TZqPDFDevice::EmbeddedLayoutElement(const TZqRect& R, const std::u16string& s) {
  if (!FCatalog) return;
  std::u16string name, values;
  SplitNameValue(s, name, values);
  const std::string key = Ansi(name);
  TZqPDFStructTreeRoot& root = *FCatalog->FStructTreeRoot;
  for (auto& [have, layout] : root.FAllLayoutElements) {
    if (SameText(std::string_view(have), std::string_view(key))) return;
  }
  std::string v = Ansi(values), role = "P";
  const size_t hash = v.find('#');
  if (hash != std::string::npos) {
    role = v.substr(0, hash);
    v.erase(0, hash + 1);
  }
  TVESKLayoutElement* layout = root.AddLayoutElement(key, v, role);
  layout->Id = R.Left;
  layout->Used = false;
}

// ---- Binary commands ----

void TZqPDFDevice::PSBinCommand(TZqRect& R, int32_t command, const uint8_t* Data, int32_t datalen,
                                bool& handled) {
  if (Data == nullptr || datalen < 0) datalen = 0;
  switch (command) {
    case 3001:
      EmbeddedJPEG(R, Data, datalen, handled);
      return;
    case 3009:
      FAddFileAttachmentName.clear();
      for (int32_t i = 0; i + 1 < datalen; i += 2)
        FAddFileAttachmentName += static_cast<char16_t>(Data[i] | Data[i + 1] << 8);
      return;
    case 3010:
      EmbeddedFileAttachment(R, Data, datalen, false, handled);
      return;
    case 3011:
      EmbeddedFileAttachment(R, Data, datalen, true, handled);
      return;
    case 3012:
      if (FCatalog) FCatalog->FStructTreeRoot->EndChapter();
      return;
    case 3013:
      TagGroupElement(Data, datalen);
      return;
    case 3014:
      TagMarkedContent(Data, datalen);
      return;
    case 3015:
      TagEndMarkedContent();
      return;
    case 3016:
    case 3017: {
      TZqTagPayload tag;
      if (!FCatalog || !ZqParseTagPayload(Data, datalen, tag)) return;
      if (command == 3016)
        FCatalog->FStructTreeRoot->StartDocument(tag.Title);
      else
        FCatalog->FStructTreeRoot->StartChapter(tag.Title, (tag.Flags & kZqTagFirstLevel) != 0);
      return;
    }
    case 3020:
      EmbeddedMemBitmap(Data, datalen);
      return;
    case 3021:
      EmbeddedPicture(R, u"memory.png", Data, datalen);
      return;
    case 3022:
      EmbeddedPicture(R, u"memory.jpg", Data, datalen);
      return;
    case 3023:
      ++FUseType3Fonts;
      return;
    case 3024:
      --FUseType3Fonts;
      return;
    default:
      TZqGenericPSDevice::PSBinCommand(R, command, Data, datalen, handled);
      return;
  }
}

void TZqPDFDevice::EmbeddedJPEG(const TZqRect& R, const uint8_t* Data, int32_t datalen,
                                bool& handled) {
  // The rectangle holds the image number, the data type (2 colour, 7 grey)
  // and the size in pixels.
  FJPEGImageName = "QuorvexJIF_" + std::to_string(R.Left);
  const int32_t nr = AddXBitmapData(nullptr, Data, datalen, R.Top, R.Right, R.Bottom);
  // A name that found no image must not name the next one.
  if (nr <= 0) FJPEGImageName.clear();
  handled = true;
}

void TZqPDFDevice::EmbeddedDrawImage(const TZqRect& R, const std::string& Name) {
  if (!ContentReady()) return;
  const std::string pending = FJPEGImageName;
  FJPEGImageName = Name;
  try {
    DrawXObject(0, static_cast<float>(R.Left), static_cast<float>(R.Top),
                static_cast<float>(int64_t{R.Right} - R.Left),
                static_cast<float>(int64_t{R.Bottom} - R.Top), false);
  } catch (...) {
    FJPEGImageName = pending;
    throw;
  }
  FJPEGImageName = pending;
}

void TZqPDFDevice::EmbeddedMemBitmap(const uint8_t* Data, int32_t datalen) {
  TZqMemBitmapPayload b;
  if (!ZqParseMemBitmapPayload(Data, datalen, b)) {
    Error(2, std::string());
    return;
  }
  if ((b.Flags & 1) != 0) NextAddBitmapIsMask(-1);
  // A constant opacity is a grey value; anything else would ask for a soft
  // mask instead.
  if ((b.Flags & 2) != 0) NextAddBitmapIsMask(std::clamp(b.Alpha, 0, 255));
  AddXMemBitmap(b.Pixels, b.Stride, b.Width, b.Height, static_cast<TColor>(b.TransparentColor),
                b.BitsPerPixel);
}

void TZqPDFDevice::EmbeddedPicture(const TZqRect& R, const UnicodeString& FileName,
                                   const uint8_t* Data, int32_t datalen) {
  int32_t nr = 0;
  try {
    if (Data != nullptr) {
      if (datalen <= 0) return;
      TMemoryStream m;
      m.WriteBuffer(Data, datalen);
      m.SetPosition(0);
      nr = AddBitmapPNGFile(FileName, &m);
    } else {
      if (FileName.empty()) return;
      nr = AddBitmapPNGFile(FileName, nullptr);
    }
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception& e) {
    // A damaged or missing picture costs only itself.
    Error(2, e.what());
    return;
  }
  if (nr <= 0 || !ContentReady()) return;
  DrawXObject(nr, static_cast<float>(R.Left), static_cast<float>(R.Top),
              static_cast<float>(int64_t{R.Right} - R.Left),
              static_cast<float>(int64_t{R.Bottom} - R.Top), false);
}

int32_t ZqCJKPreselectDefault = 134;
