// Loading and saving through the engine: format strings completed from the
// engine's defaults, the byte conversion of the zap options, the shown
// block kept valid after a load and the editor told when a load or save
// starts and ends.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/model/ZqRTFDataBlock.h"

namespace {

// The search is case-sensitive, so a caller that accepts any spelling of an option has to fold the
// text with LowerCase first, as LoadFromStream does.
bool ContainsText(const UnicodeString& s, std::u16string_view part) {
  return s.find(part) != UnicodeString::npos;
}

UnicodeString LowerCase(const UnicodeString& s) {
  UnicodeString r = s;
  for (char16_t& c : r) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return r;
}

// Halves the bytes of the copy in place: with keepFirst the first byte
// stays and the odd bytes from offset 3 follow it, else the odd bytes from
// offset 1 are kept.
void ZapBytes(TMemoryStream& copy, bool keepFirst) {
  const int64_t size = copy.Size();
  // For 10 bytes, keepFirst copies offsets 3, 5, 7 and 9 to offsets 1 to 4; otherwise offsets 1,
  // 3, 5, 7 and 9 go to 0 to 4. The source offset stays ahead of the target, so no byte is
  // overwritten before it is read. A size of 0 or 1 ends up empty.
  int64_t n = size / 2;
  auto* bytes = static_cast<uint8_t*>(copy.Memory());
  if (bytes != nullptr) {
    int64_t src = 1;
    int64_t dst = 0;
    if (keepFirst) {
      src = 3;
      dst = 1;
      n -= 1;
    }
    for (int64_t k = 0; k < n && src < size; ++k, src += 2, ++dst) bytes[dst] = bytes[src];
  }
  copy.SetSize(size / 2);
  copy.SetPosition(0);
}

}  // namespace

UnicodeString TZqRTFEngineBasis::CompleteFormat(const UnicodeString& FormatName,
                                                bool Loading) const {
  UnicodeString result = FormatName;
  if (result.empty()) result = Loading ? FTextLoadFormat : FTextSaveFormat;
  // The options are joined without a separator to a bare format and with a comma to one that
  // already has a "-": options "-x" turn "RTF" into "RTF-x" and "RTF-y" into "RTF-y,-x". During a
  // clipboard operation they are left out, but an empty name still gets its default.
  if (!_InClipboardOP && !FTextLoadSaveOptions.empty()) {
    if (!ContainsText(result, u"-")) {
      result += FTextLoadSaveOptions;
    } else {
      result += u",";
      result += FTextLoadSaveOptions;
    }
  }
  return result;
}

bool TZqRTFEngineBasis::LoadFromStream(TStream& Source, bool InsertText,
                                       const UnicodeString& FormatName, bool SplitPar,
                                       TZqCustomTextReader* Reader,
                                       const TZqIOAfterLoadWithReader& AfterLoadEvent) {
  std::unique_ptr<TMemoryStream> copy;
  TStream* source = &Source;
  const UnicodeString lower = LowerCase(FormatName);
  const bool zap1 = ContainsText(lower, u"-zap1");
  // Only the name given by the caller is searched, not the completed one, so a zap option among
  // the engine's default options converts nothing here. With both options present, -zap1 decides.
  if (zap1 || ContainsText(lower, u"-zap2")) {
    copy = std::make_unique<TMemoryStream>();
    const int64_t rest = Source.Size() - Source.Position();
    // LoadTextFromStream uses a count of 0 to ask CopyFrom for a whole stream, so a source already
    // read to its end must skip the call.
    if (rest > 0) copy->CopyFrom(Source, rest);
    copy->SetPosition(0);
    ZapBytes(*copy, zap1);
    source = copy.get();
  }
  if (_EditBox != nullptr) _EditBox->DoUpdateState(2);
  const UnicodeString format = CompleteFormat(FormatName, true);
  TZqRTFDataCollectionBase* data = RTFData();
  const bool result =
      data->LoadFromStream(*source, InsertText, format, SplitPar, Reader, FFileLoadNameAndPath,
                           FFileExtension, FTextLoadFormat, FLoadOptions, FLoadHTMLOptions,
                           FCustomLoadOptions, FDisplayedText, AfterLoadEvent, nullptr);
  data->SetBody(nullptr);
  if (result && FDisplayedText == nullptr) {
    FDisplayedText = data->Get(zqIsBody, zqraOnAllPages, UnicodeString());
  }
  // The shown block may have gone with the old contents. This check also runs after a failed load,
  // whereas an absent block is filled in only after a successful one.
  if (FDisplayedText != nullptr && !data->Verify(FDisplayedText)) {
    SetDisplayedText(data->Get(zqIsBody, zqraOnAllPages, UnicodeString()));
  }
  if (_EditBox != nullptr) _EditBox->DoUpdateState(3);
  return result;
}

bool TZqRTFEngineBasis::SaveToStream(TStream& Destination, const UnicodeString& FormatName) {
  if (_EditBox != nullptr) _EditBox->DoUpdateState(4);
  const UnicodeString format = CompleteFormat(FormatName, false);
  TZqRTFDataCollectionBase* data = RTFData();
  // The option is looked up in the completed format, so it also works from the engine's default
  // options, except during a clipboard operation.
  TZqRTFDataBlock* block = ContainsText(format, u"-always_save_complete")
                               ? data->Get(zqIsBody, zqraOnAllPages, UnicodeString())
                               : FDisplayedText;
  const bool result = data->SaveToStream(block, Destination, format, FFileExtension, FStoreOptions,
                                         FHTMLStoreOptions);
  if (_EditBox != nullptr) _EditBox->DoUpdateState(5);
  return result;
}

bool TZqRTFEngineBasis::SaveSelectionToStream(TStream& Destination,
                                              const UnicodeString& FormatName) {
  // Unlike SaveToStream, this sends the editor no state change around the save.
  const UnicodeString format = CompleteFormat(FormatName, false);
  return RTFData()->SaveSelectionToStream(FDisplayedText, Destination, format, FFileExtension,
                                          FStoreOptions, FHTMLStoreOptions);
}

TZqReaderWriterClass TZqRTFEngineBasis::GetReaderClass(TStream& Source,
                                                       const UnicodeString& aTextLoadFormat) {
  return RTFData()->GetReaderClass(Source, aTextLoadFormat, FFileExtension);
}

TZqReaderWriterClass TZqRTFEngineBasis::GetWriterClass(const UnicodeString& aTextSaveFormat) {
  return RTFData()->GetWriterClass(aTextSaveFormat, FFileExtension);
}

void TZqRTFEngineBasis::SetFileLoadPath(const UnicodeString& value) {
  FFileLoadPath = value;
  // One trailing separator is dropped at most: "docs/" becomes "docs", while "docs//" keeps its
  // first slash.
  if (!FFileLoadPath.empty() && (FFileLoadPath.back() == u'\\' || FFileLoadPath.back() == u'/')) {
    FFileLoadPath.pop_back();
  }
}
