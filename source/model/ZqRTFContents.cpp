/*
 * Moves formatted text between documents and byte streams, for the text of a single block and for
 * a blob of stored bytes. The block side parses and writes through the document that owns the
 * block, so without a block or document it only returns false. The blob side keeps raw bytes and
 * needs an engine only when they are applied or updated. Each side can be assigned from the other,
 * with the bytes in FFormat as the common form.
 */
#include "source/model/ZqRTFContents.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFLoadLocator.h"
#include "source/model/ZqRTFNotify.h"

namespace {

constexpr int64_t kDescriptionProbe = 100;

AnsiString StreamBytes(TMemoryStream& stream) {
  return AnsiString(reinterpret_cast<const char*>(stream.Memory()),
                    static_cast<size_t>(stream.Size()));
}

}  // namespace

// ============================================================ block text

bool TZqRTFDataContents::LoadFromStream(TStream& Stream) {
  TZqRTFDataCollectionBase* data = FSource != nullptr ? FSource->RTFData() : nullptr;
  if (data == nullptr) return false;
  bool ok = false;
  try {
    TZqRTFDataBlock* loaded = data->LoadRTFDataBlock(Stream, u"AUTO", u"", 0);
    if (loaded != nullptr) {
      // The old text goes only once a reader has delivered a block, so a null result leaves it in
      // place. Clear(false) leaves one empty paragraph, which is the insertion point for the next
      // call.
      FSource->Clear(false);
      int32_t lastPos = 0;
      data->InsertRTFData(loaded, FSource, FSource->FirstPar(), 0, lastPos, false, true);
      data->BroadcastToEngines(zqnTextLoaded);
      ok = true;
    }
  } catch (...) {
    // The block may already be cleared when insertion throws, so the layout is renewed here too
    // before the exception goes on.
    data->ReformatAll(false);
    throw;
  }
  data->ReformatAll(false);
  return ok;
}

bool TZqRTFDataContents::SaveToStream(TStream& Stream, const UnicodeString& SaveFormat) {
  TZqRTFDataCollectionBase* data = FSource != nullptr ? FSource->RTFData() : nullptr;
  if (data == nullptr) return false;
  // "AUTO" picks the writer by the extension given as SaveFormat's place.
  if (SameText(SaveFormat, u"AUTO")) {
    return data->SaveToStream(FSource, Stream, u"AUTO", SaveFormat, 0, 0);
  }
  // Otherwise the writer that SaveFormat names, as a format (with its
  // options) or as a file extension; the contents' own format when it
  // names none.
  if (!SaveFormat.empty() && !SameText(ZqFormatNameOf(SaveFormat), u"AUTO")) {
    // The name is tried as a format before it is tried as an extension, so a name that fits both
    // is taken as a format.
    if (data->GetWriterClass(SaveFormat, u"") != nullptr) {
      return data->SaveToStream(FSource, Stream, SaveFormat, u"", 0, 0);
    }
    if (data->GetWriterClass(u"", SaveFormat) != nullptr) {
      return data->SaveToStream(FSource, Stream, u"AUTO", SaveFormat, 0, 0);
    }
  }
  // Reached for an empty SaveFormat, for one whose name part is AUTO, and for a name no writer
  // answers to. With FFormat untouched this writes "QUORVEX".
  return data->SaveToStream(FSource, Stream, FFormat, u"", 0, 0);
}

AnsiString TZqRTFDataContents::AsANSIString(const UnicodeString& SaveFormat) {
  TMemoryStream stream;
  SaveToStream(stream, SaveFormat);
  return StreamBytes(stream);
}

void TZqRTFDataContents::SetAsString(const AnsiString& Text) {
  TMemoryStream stream;
  stream.Write(Text.data(), static_cast<int64_t>(Text.size()));
  // Writing leaves the position at the end; without the rewind the reader would find no data.
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TZqRTFDataContents::Assign(const TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TZqRTFDataContents*>(Source)) {
    FFormat = other->FFormat;
    // The format is taken over in any case, the text only when both sides have a block and the
    // blocks differ.
    if (other->FSource != nullptr && FSource != nullptr && other->FSource != FSource) {
      FSource->Assign(other->FSource);
    }
    return;
  }
  if (const auto* blob = dynamic_cast<const TZqRTFBlobContents*>(Source)) {
    FFormat = blob->FFormat;
    // The blob's bytes are parsed by the reader found for their content; the format string just
    // copied matters only for later saving.
    SetAsString(blob->AsString());
    return;
  }
  TPersistent::Assign(Source);
}

// ================================================================== blobs

void TZqRTFBlobContents::LoadFromStream(TStream& Stream) {
  FData.SetSize(0);
  // A count of 0 asks for the whole source stream, not for nothing.
  FData.CopyFrom(Stream, 0);
  FData.SetPosition(0);
}

void TZqRTFBlobContents::SaveToStream(TStream& Stream) {
  FData.SetPosition(0);
  Stream.CopyFrom(FData, 0);
}

void TZqRTFBlobContents::LoadFromFile(const UnicodeString& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TZqRTFBlobContents::SaveToFile(const UnicodeString& FileName) {
  ZqWriteFileWithBackup(FileName, false, [&](TStream& stream) {
    SaveToStream(stream);
    // The callback always reports success, so a failed write shows only as an exception.
    return true;
  });
}

AnsiString TZqRTFBlobContents::AsString() const {
  // The cast only gives access to the stream's memory; neither the bytes nor the position change.
  auto& data = const_cast<TMemoryStream&>(FData);
  return StreamBytes(data);
}

void TZqRTFBlobContents::SetAsString(const AnsiString& Text) {
  FData.SetSize(0);
  FData.Write(Text.data(), static_cast<int64_t>(Text.size()));
  FData.SetPosition(0);
}

namespace {

// Keeps a document's variables from being cleared or replaced while it
// lives; an outer lock stays in force.
class TVariablesLock {
public:
  explicit TVariablesLock(TZqRTFExtraDataCollection* variables)
      : FVariables(variables), FWas(variables->Locked()) {
    // The collection must not be null. The former state is read before this call, so a lock nested
    // in another one puts back true, not false.
    FVariables->SetLocked(true);
  }
  ~TVariablesLock() { FVariables->SetLocked(FWas); }
  TVariablesLock(const TVariablesLock&) = delete;
  TVariablesLock& operator=(const TVariablesLock&) = delete;

private:
  TZqRTFExtraDataCollection* FVariables;
  bool FWas;
};

}  // namespace

bool TZqRTFBlobContents::ReadyToApply() {
  // The event comes before the other checks, so it also runs for an empty blob or one without an
  // engine. An empty blob returns before the engine check and therefore does not raise.
  if (FOnApply) {
    FOnApply(this);
    return false;
  }
  if (Empty()) return false;
  if (FRTFEngine == nullptr) throw Exception("Apply cannot be used for this RTFText object!");
  FData.SetPosition(0);
  return true;
}

void TZqRTFBlobContents::Apply() {
  if (ReadyToApply()) FRTFEngine->LoadFromStream(FData, u"AUTO", false);
}

void TZqRTFBlobContents::ApplyDontLoadVars() {
  if (!ReadyToApply()) return;
  // Data no reader takes must not cost the document its text.
  if (FRTFEngine->GetReaderClass(FData, u"AUTO", u"") == nullptr) {
    throw Exception("No matching reader class was found for input data!");
  }
  FData.SetPosition(0);  // the choice may have stepped over a byte-order mark
  // Taken before Clear, which would otherwise drop the variables, and released on every exit, also
  // when loading throws.
  TVariablesLock lock(FRTFEngine->RTFVariables());
  FRTFEngine->Clear(true, true);
  FRTFEngine->LoadFromStream(FData, u"AUTO-novariables,", false);
}

void TZqRTFBlobContents::Update(bool AlsoSavePageSize) {
  if (FRTFEngine == nullptr) throw Exception("Update cannot be used for this RTFText object!");
  TMemoryStream stream;
  const uint32_t options = AlsoSavePageSize ? 0u : static_cast<uint32_t>(soNoPageFormatInRTF);
  // The document goes to a temporary stream first, so a writer that throws leaves the stored data
  // as it was.
  FRTFEngine->SaveToStream(nullptr, stream, FFormat, u"", options, 0);
  stream.SetPosition(0);
  LoadFromStream(stream);
}

UnicodeString TZqRTFBlobContents::GetDescription() const {
  if (Empty()) return u"Empty [V" + ZqVersionText + u"]";
  const int64_t size = const_cast<TMemoryStream&>(FData).Size();
  // Whole kilobytes are cut, not rounded: 1024 gives "1024 Bytes", 2047 gives "1 KB".
  UnicodeString text = size <= 1024 ? IntToStr(size) + u" Bytes " : IntToStr(size / 1024) + u" KB ";
  // Only the first 100 bytes are searched; a marker further on is not seen and the result is plain
  // "Text". The first marker found in the order below decides.
  const AnsiString probe = AsString().substr(0, kDescriptionProbe);
  if (probe.find("\\rtf") != AnsiString::npos) return text + u"RTF-Text";
  if (probe.find("<html>") != AnsiString::npos) return text + u"HTML-Text";
  if (probe.find("Quorvex") != AnsiString::npos) return text + u"Quorvex-Text";
  return text + u"Text";
}

void TZqRTFBlobContents::Assign(const TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TZqRTFBlobContents*>(Source)) {
    FFormat = other->FFormat;
    // AsString returns a copy of the bytes, so a blob assigned to itself keeps its data when
    // SetAsString empties the stream.
    SetAsString(other->AsString());
    return;
  }
  if (const auto* contents = dynamic_cast<const TZqRTFDataContents*>(Source)) {
    auto* from = const_cast<TZqRTFDataContents*>(contents);
    FFormat = contents->FFormat;
    // Written in the format just copied, so that FFormat and the stored bytes agree.
    SetAsString(from->AsANSIString(FFormat));
    return;
  }
  TPersistent::Assign(Source);
}
