// The top-level paragraphs of a text block offered as lines of text.
#include "platform/rtl/codepages.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// Gives the attribute index for new text; without a document or default attributes it is 0.
uint32_t DefaultEntry(TZqRTFDataBlock* block) {
  TZqRTFDataCollectionBase* data = block->RTFData();
  if (data == nullptr || data->DefaultAttr() == nullptr) return 0;
  return static_cast<uint32_t>(data->DefaultAttr()->GetCharAttr());
}

}  // namespace

TParagraph* TZqRtfStrings::GetParagraphs(int32_t Index) const {
  // A negative index starts with null and one past the end runs into null, so both end in the same
  // exception. The cost grows with Index, as the chain is followed from the first paragraph.
  TParagraph* p = Index >= 0 ? data->_FFirstPar() : nullptr;
  for (int32_t i = 0; p != nullptr && i < Index; ++i) p = p->NextPar();
  if (p == nullptr) throw EZqParagraphError("Wrong Index");
  return p;
}

int32_t TZqRtfStrings::GetCount() const {
  int32_t n = 0;
  for (TParagraph* p = data->_FFirstPar(); p != nullptr; p = p->NextPar()) ++n;
  return n;
}

UnicodeString TZqRtfStrings::Get(int32_t Index) const {
  TParagraph* p = GetParagraphs(Index);
  // Code page 0 returns the text directly. Otherwise it goes to bytes of that code page and back,
  // so the result is limited to what the code page can hold.
  if (FStringsCodePage == 0) return p->WideText();
  const AnsiString bytes = p->GetMultibyteText(FStringsCodePage);
  return CodePageToUnicode(FStringsCodePage, std::string_view(bytes.data(), bytes.size()));
}

void TZqRtfStrings::ReformatUnlessLocked() {
  if (FLocked) return;
  if (TZqRTFDataCollectionBase* c = data->RTFData()) c->ReformatAll(false);
}

void TZqRtfStrings::Put(int32_t Index, const UnicodeString& s) {
  TParagraph* p = GetParagraphs(Index);
  // A table keeps its content, as its text cannot be replaced by a line.
  if (!p->IsTable()) p->SetText(s, DefaultEntry(data));
  ReformatUnlessLocked();
}

TParagraph* TZqRtfStrings::NewLine(const UnicodeString& s) const {
  auto* p = new TParagraph(data);  // linked by the caller
  p->SetText(s, DefaultEntry(data));
  return p;
}

int32_t TZqRtfStrings::Add(const UnicodeString& s) {
  // Taken before the paragraph is linked, so the count is the index of the new line.
  const int32_t index = GetCount();
  TParagraph* p = NewLine(s);
  if (TParagraph* last = data->LastPar()) {
    last->SetNextPar(p);
  } else {
    data->SetFirstPar(p);
  }
  ReformatUnlessLocked();
  return index;
}

void TZqRtfStrings::AddStrings(const TStrings& strings) {
  if (strings.Count() == 0) return;
  // The lock turns many reformats into one. The earlier state is put back, so inside an outer
  // update even that one waits.
  const bool locked = FLocked;
  FLocked = true;
  for (int32_t i = 0; i < strings.Count(); ++i) Add(strings.Strings(i));
  FLocked = locked;
  ReformatUnlessLocked();
}

void TZqRtfStrings::Insert(int32_t Index, const UnicodeString& s) {
  if (Index <= 0 && data->_FFirstPar() != nullptr) {
    data->_FFirstPar()->SetPrevPar(NewLine(s));
    ReformatUnlessLocked();
    return;
  }
  // Reached with an Index of 0 or less when the block is empty. With three lines, Index 7 appends,
  // while Index 1 links the new line behind paragraph 0.
  if (Index <= 0 || Index >= GetCount()) {
    Add(s);
    return;
  }
  GetParagraphs(Index - 1)->SetNextPar(NewLine(s));
  ReformatUnlessLocked();
}

void TZqRtfStrings::Delete(int32_t Index) {
  // An empty block accepts whatever index it is given; otherwise a wrong one throws in
  // GetParagraphs.
  if (data->_FFirstPar() == nullptr) return;
  GetParagraphs(Index)->DeleteParagraph();
}

void TZqRtfStrings::Clear() { data->Clear(false); }

void TZqRtfStrings::SetUpdateState(bool updating) {
  FLocked = updating;
  if (!updating) ReformatUnlessLocked();
}

TZqRtfStrings* TZqRTFDataBlock::Lines() {
  // Created at the first request and owned by the block, so the returned pointer must not be
  // deleted or outlive it.
  if (!FLines) FLines = std::make_unique<TZqRtfStrings>(this);
  return FLines.get();
}

void TZqRTFDataBlock::SetLines(const TStrings& lines) {
  TZqRtfStrings* view = Lines();
  view->BeginUpdate();
  Clear(true);
  view->AddStrings(lines);
  view->EndUpdate();
}
