// The editor's text as properties: plain text, the selection, the document
// as a string in the load and save formats, the paragraph styles as a
// style sheet, the copy of another editor and the remembered file name.
#include "platform/rtl/codepages.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// Gives the editor's content as strings and takes it back, running the stream loaders and savers
// over string streams where a format is involved. The bytes in a stream must match the format name
// passed with it, so each property chooses both together. Plain text uses the document's own code
// page when one is set and the system's otherwise, while replacing the selection uses UTF-16. The
// format settings are kept in the engine object, and the style sheet calls work on the document's
// paragraph styles.
uint32_t EngineCodePage(const TZqRTFEnginePaint* Memo) {
  return Memo->_CodePage > 0 ? static_cast<uint32_t>(Memo->_CodePage) : GetACP();
}

// Code page 1252 gives "ANSI-codepage1252".
UnicodeString PlainTextFormat(uint32_t CodePage) {
  return u"ANSI-codepage" + IntToStr(static_cast<int64_t>(CodePage));
}

}  // namespace

// ======================================================== format settings

UnicodeString TZqCustomRtfEdit::TextLoadFormat() const { return FMemo->FTextLoadFormat; }
// Stored as given; an empty format becomes "AUTO" only when SetAsString loads with it.
void TZqCustomRtfEdit::SetTextLoadFormat(const UnicodeString& value) {
  FMemo->FTextLoadFormat = value;
}
UnicodeString TZqCustomRtfEdit::TextSaveFormat() const { return FMemo->FTextSaveFormat; }
void TZqCustomRtfEdit::SetTextSaveFormat(const UnicodeString& value) {
  FMemo->FTextSaveFormat = value;
}
UnicodeString TZqCustomRtfEdit::TextLoadSaveOptions() const { return FMemo->FTextLoadSaveOptions; }
void TZqCustomRtfEdit::SetTextLoadSaveOptions(const UnicodeString& value) {
  FMemo->FTextLoadSaveOptions = value;
}

// ============================================================ plain text

UnicodeString TZqCustomRtfEdit::GetTextFast() {
  UnicodeString result;
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  if (block == nullptr) return result;
  bool first = true;
  for (TParagraph* par = block->FirstPar(); par != nullptr; par = par->Next()) {
    // A table paragraph adds neither text nor a line break.
    if (par->IsTable()) continue;
    // The break goes before each paragraph but the first, so none trails at the end. A flag tells
    // the first one, not an empty result: an empty paragraph followed by "b" must still give a
    // break and then "b".
    if (!first) result += u'\r';
    first = false;
    result += par->WideText();
  }
  return result;
}

UnicodeString TZqCustomRtfEdit::text() {
  const uint32_t codePage = FMemo->HasData() ? EngineCodePage(FMemo.get()) : GetACP();
  // Read back in the code page it was written in.
  return CodePageToUnicode(codePage, AsANSIString(PlainTextFormat(codePage), false, false));
}

void TZqCustomRtfEdit::SetText(const UnicodeString& value) {
  if (!FMemo->HasData()) return;
  // The bytes and the reader use one code page, so nothing is garbled.
  const uint32_t codePage = EngineCodePage(FMemo.get());
  TStringStream stream(value, codePage);
  stream.SetPosition(0);
  FMemo->LoadFromStream(stream, false, PlainTextFormat(codePage), false, nullptr, {});
}

UnicodeString TZqCustomRtfEdit::SelText() {
  if (!FMemo->HasData()) return {};
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || !cursor->IsSelected()) return {};
  const uint32_t codePage = EngineCodePage(FMemo.get());
  // GetSelText returns bytes in the code page it is given, so the same one has to decode them.
  return CodePageToUnicode(codePage, cursor->GetSelText(codePage));
}

void TZqCustomRtfEdit::SetSelText(const UnicodeString& value) {
  if (!FMemo->HasData() || !CheckHasBody()) return;
  TStringStream stream(value, CP_UTF16LE);
  stream.SetPosition(0);
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // Cleared first, so that finding it set after ClearSelection means this deletion met protected
  // text; nothing is inserted then.
  cursor->SectionIsProtected = false;
  if (cursor->IsSelected()) {
    int32_t spos = 0;
    if (TParagraph* spar = cursor->GetBlockStart(spos); spar != nullptr) {
      // The cursor may stand at either end of the selection. It goes to the start, so that the
      // position taken below is where the new text begins.
      cursor->MoveTo(spar, spos, false);
    }
  }
  const int32_t start = CPPosition();
  if (cursor->IsSelected()) ClearSelection(false, true);
  if (cursor->SectionIsProtected) return;
  FMemo->LoadFromStream(stream, true, u"UNICODE", false, nullptr, {});
  const int32_t end = CPPosition();
  // Selects what came in: a start of 10 and an end of 15 select five characters from 10. An empty
  // value only deletes, and nothing is selected afterwards.
  if (end > start) SetSelPosLen(start, end - start, true);
}

std::unique_ptr<TStringStream> TZqCustomRtfEdit::StringPropertyStream(const UnicodeString& value) {
  // A prefix test without regard to case: any load format that begins with "unicode" gets UTF-16
  // bytes, any other the system code page.
  const bool unicode = LowerCase(FMemo->FTextLoadFormat).rfind(u"unicode", 0) == 0;
  auto stream = std::make_unique<TStringStream>(value, unicode ? CP_UTF16LE : GetACP());
  stream->SetPosition(0);
  return stream;
}

UnicodeString TZqCustomRtfEdit::AsString() {
  TStringStream stream(GetACP());
  SaveToStream(stream, FMemo->FTextSaveFormat);
  return stream.DataString();
}

void TZqCustomRtfEdit::SetAsString(const UnicodeString& value) {
  std::unique_ptr<TStringStream> stream = StringPropertyStream(value);
  const UnicodeString format =
      FMemo->FTextLoadFormat.empty() ? UnicodeString(u"AUTO") : FMemo->FTextLoadFormat;
  // The update is closed on the way out of a failed load too; otherwise it would stay open after
  // the exception.
  BeginUpdate();
  try {
    LoadFromStream(*stream, format, true);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

UnicodeString TZqCustomRtfEdit::SelectionAsString() {
  TStringStream stream(GetACP());
  // The selection is written as RTF whatever the save format says.
  SaveSelectionToStream(stream, u"RTF");
  return stream.DataString();
}

void TZqCustomRtfEdit::SetSelectionAsString(const UnicodeString& value) {
  std::unique_ptr<TStringStream> stream = StringPropertyStream(value);
  LoadSelectionFromStream(*stream, u"AUTO", false);
}

// ============================================================ style sheet

int32_t TZqCustomRtfEdit::LoadCSSFile(const UnicodeString& CSSFileName, bool Merge) {
  TStringList lines;
  lines.LoadFromFile(CSSFileName);
  return LoadCSSheet(lines.Text(), Merge);
}

int32_t TZqCustomRtfEdit::LoadCSSheet(const UnicodeString& StyleString, bool Merge) {
  if (!FMemo->HasData()) return 0;
  TZqRTFProps* props = FMemo->RTFData()->RTFProps();
  if (props == nullptr || props->ParStyles() == nullptr) return 0;
  const int32_t count = props->ParStyles()->SetCSS(StyleString, Merge, 0xFFFFFFFFu);
  // A count of zero leaves the layout as it is.
  if (count > 0) ReformatAll(true, true);
  return count;
}

void TZqCustomRtfEdit::SaveCSSFile(const UnicodeString& CSSFileName) {
  TStringList lines;
  if (FMemo->HasData()) {
    TZqRTFProps* props = FMemo->RTFData()->RTFProps();
    if (props != nullptr && props->ParStyles() != nullptr) {
      props->ParStyles()->GetCSSStringList(lines);
    }
  }
  // The file is written even without a document or styles, and then holds no style lines.
  lines.SaveToFile(CSSFileName);
}

UnicodeString TZqCustomRtfEdit::SaveCSSheet() {
  if (!FMemo->HasData()) return {};
  TZqRTFProps* props = FMemo->RTFData()->RTFProps();
  if (props == nullptr || props->ParStyles() == nullptr) return {};
  return props->ParStyles()->GetCSS();
}

// ================================================================== copy

void TZqCustomRtfEdit::Assign(const TPersistent* Source) {
  auto* source = dynamic_cast<const TZqCustomRtfEdit*>(Source);
  if (source == nullptr) {
    TCustomControl::Assign(Source);
    return;
  }
  // The source's document is written, not changed.
  auto* from = const_cast<TZqCustomRtfEdit*>(source);
  // Copying an editor to itself, or with no document on either side, ends here before the update
  // is opened.
  if (from == this || !FMemo->HasData() || !from->FMemo->HasData()) return;
  BeginUpdate();
  try {
    TZqPagePropertyKind kind = zqIsBody;
    TZqPagePropertyRange range = zqraOnAllPages;
    UnicodeString name;
    // The shown text is remembered by kind, range and name, because a pointer to its block may not
    // outlast the load below. This editor's own choice comes before the source's, and the body is
    // the default.
    TZqRTFDataBlock* shown = FMemo->DisplayedText();
    if (shown == nullptr) shown = from->FMemo->DisplayedText();
    if (shown != nullptr) {
      kind = shown->Kind();
      range = shown->Range();
      name = shown->Name();
    }
    TZqRTFDataCollectionBase* data = FMemo->RTFData();
    TZqRTFDataCollectionBase* sourceData = from->FMemo->RTFData();
    // Runs up to and including zqFieldTextObjects; a kind that either document lacks is skipped.
    for (int k = 0; k <= zqFieldTextObjects; ++k) {
      const auto which = static_cast<TZqSpecialCharacterAttrKind>(k);
      TCharacterAttr* to = data->SpecialTextAttr(which);
      TCharacterAttr* of = sourceData->SpecialTextAttr(which);
      if (to != nullptr && of != nullptr) to->Assign(of);
    }
    // The options are set before the load, so the incoming text already meets those of the source.
    FMemo->FViewOptions = from->FMemo->FViewOptions;
    data->SetFormatOptions(sourceData->FormatOptions());
    data->SetFormatOptionsEx(sourceData->FormatOptionsEx());
    TMemoryStream stream;
    from->SaveToStream(stream, u"QUORVEX-qvxembbin-AllNumberstyles");
    stream.SetPosition(0);
    LoadFromStream(stream, u"QUORVEX-AllNumberstyles", true);
    TZqRTFDataBlock* block = data->Find(kind, range, 0, name);
    // The block is looked up anew in the loaded document. If it has no such text, the display
    // stays as the load left it.
    if (block != nullptr) {
      FMemo->SetDisplayedText(block);
      SetActiveText(block);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ============================================================= file name

UnicodeString TZqCustomRtfEdit::LastFileName() {
  return FMemo->HasData() ? FMemo->RTFData()->FLastFileName : UnicodeString();
}

void TZqCustomRtfEdit::SetLastFileName(const UnicodeString& value) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // An unchanged name ends here, so the event fires only for a real change.
  if (data->FLastFileName == value) return;
  // Stored before the event, so a handler that asks for LastFileName gets the new name.
  data->FLastFileName = value;
  StartUpdate(52, 0);
  if (OnChangeLastFileName) OnChangeLastFileName(this);
}
