// The commands that page metafiles carry in comment records for the PDF
// device: links and destinations, outline entries, forms, images embedded
// as they are, layout elements, file attachments and switches of the text
// output. The structure-tag commands are in ZqPDFDevTagCommands.cpp.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevCommands.h"
#include "pdf/ZqPDFDevStructure.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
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

}  // namespace

void TZqPDFDevice::ResetEmbeddedCommands() {
  DevOutLevel = 0;
  FBDCNesting = 0;
  FAllGroupElements.clear();
}

// ---- Text commands ----

void TZqPDFDevice::PSCommand(TZqRect& R, int32_t command, const std::u16string& s,
                             bool& handled) {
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
    case 502: AddDestName(Ansi(s), R.Left, R.Top, false); return;
    case 507: AddDestName(Ansi(s), R.Left, R.Top, true); return;
    case 503:
    case 504:
    case 505: EmbeddedOutline(R, command, s); return;
    case 512: FImageCloneName = s; return;
    case 513: EmbeddedInvisibleText(s); return;
    case 520: SaveDC(); return;
    case 521: RestoreDC(-1); return;
    case 603:
      if (!s.empty()) FTextForNonAsianElements = s;
      return;
    case 604: FAllwaysExactText = true; return;
    case 605: FAllwaysExactText = false; return;
    case 606: FIsQuorvexData = true; return;
    case 607: iOverRideCharset = StrToIntDef(Trim(s), 0); return;
    case 608: FWordByWord = StrToIntDef(Trim(s), 0) != 0; return;
    case 609: CJK_PRESELECT = StrToIntDef(Trim(s), ZqCJKPreselectDefault); return;
    case 610: FAutoExactTextDetection = StrToIntDef(Trim(s), 0); return;
    case 2002: EmbeddedLayoutElement(R, s); return;
    case 2003: EmbeddedOutlineText(s); return;
    default: return;
  }
}

void TZqPDFDevice::EmbeddedLink(const TZqRect& R, const std::u16string& Target) {
  const int32_t x = std::min(R.Left, R.Right), y = std::min(R.Top, R.Bottom);
  const int32_t w = static_cast<int32_t>(std::abs(int64_t{R.Right} - R.Left));
  const int32_t h = static_cast<int32_t>(std::abs(int64_t{R.Bottom} - R.Top));
  PSCreateHyperLink(x, y, w, h, Target, std::u16string());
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
  dc.fOutlineColor = TryStrToInt(Trim(s), color) ? static_cast<TColor>(color)
                                                 : dc.fPenData.lcColor;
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

void TZqPDFDevice::PSBinCommand(TZqRect& R, int32_t command, const uint8_t* Data,
                                int32_t datalen, bool& handled) {
  if (Data == nullptr || datalen < 0) datalen = 0;
  switch (command) {
    case 3009:
      FAddFileAttachmentName.clear();
      for (int32_t i = 0; i + 1 < datalen; i += 2)
        FAddFileAttachmentName += static_cast<char16_t>(Data[i] | Data[i + 1] << 8);
      return;
    case 3010: EmbeddedFileAttachment(R, Data, datalen, false, handled); return;
    case 3011: EmbeddedFileAttachment(R, Data, datalen, true, handled); return;
    case 3012:
      if (FCatalog) FCatalog->FStructTreeRoot->EndChapter();
      return;
    case 3013: TagGroupElement(Data, datalen); return;
    case 3014: TagMarkedContent(Data, datalen); return;
    case 3015: TagEndMarkedContent(); return;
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
    case 3023: ++FUseType3Fonts; return;
    case 3024: --FUseType3Fonts; return;
    default: TZqGenericPSDevice::PSBinCommand(R, command, Data, datalen, handled); return;
  }
}

void TZqPDFDevice::EmbeddedFileAttachment(const TZqRect&, const uint8_t*, int32_t, bool,
                                          bool&) {
  // The file-attachment annotations come with the embedded-file writer;
  // until then nothing is attached, and the pending name is used up all
  // the same.
  FAddFileAttachmentName.clear();
}

int32_t ZqCJKPreselectDefault = 134;
