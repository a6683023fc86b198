// The text finder of a cursor: searches the paragraphs of the cursor's
// block forwards or backwards, with case folding, whole words, a wildcard,
// rules where wildcard runs end and an attribute filter, and replaces what
// it found. A match never spans paragraphs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqReferenceHolders.h"

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFDataCursor;
class TZqObject;
class TZqTextObj;
class TZqOwnedCharAttrInterface;
class TZqFoundTextAttrInterface;

class TZqTextFinder : public TObject, public IZqReferenceHolder {
public:
  explicit TZqTextFinder(TZqRTFDataCursor* Owner);
  ~TZqTextFinder() override;
  TZqTextFinder(const TZqTextFinder&) = delete;
  TZqTextFinder& operator=(const TZqTextFinder&) = delete;

  // Start (end) of the cursor's block, no match, forwards (backwards).
  void ToStart();
  void ToEnd();
  void Clear();
  // A non-empty pattern replaces the current one.
  bool Next(std::u16string_view pattern = {});
  bool prev(std::u16string_view pattern = {});
  bool FindAgain();

  bool MoveToFoundPositionStart();
  bool MoveToFoundPositionEnd();
  void SelectText();
  // A cursor marker at the match start + Offset; -1 without match.
  int32_t DropMarkerAtFoundPosition(int32_t Offset);
  // Replaces the match by one image object referring to imageobj (the
  // paragraph's object then owns the binding); nil without match.
  TZqTextObj* SetFoundImage(TZqObject* imageobj);
  // From the current position: replaces each match; refused (protected)
  // matches are skipped. Answers the number of replacements made.
  int32_t ReplaceAll(std::u16string_view Source, std::u16string_view Dest);
  // From the block start; answers the number of replacements made.
  int32_t ReplaceAllW(std::u16string_view Source, std::u16string_view Dest);

  // ------------------------------------------------------- properties
  int32_t position() const { return FoundPosition(); }
  void SetPosition(int32_t value);
  // Linear position of the match start; 0 without one, -1 without block.
  int32_t FoundPosition() const;
  void SetFoundPosition(int32_t value);
  // The match paragraph while its block still holds it.
  TParagraph* FoundParagraph() const;
  void SetFoundParagraph(TParagraph* par);
  int32_t FoundPosInPar() const { return FFindPosInPar; }
  int32_t FoundLength() const;
  UnicodeString FoundText() const;
  void SetFoundText(std::u16string_view text);
  TZqFoundTextAttrInterface* FoundAttr() const { return FFoundCharAttr.get(); }
  TZqOwnedCharAttrInterface* CharAttr() const { return FCharAttr.get(); }
  bool Found() const { return FDidFind; }
  bool WasProtected() const { return FWasProtected; }
  bool Backwards() const { return FBackwards; }
  const UnicodeString& FindString() const { return FFindString; }

  // A match or limit in paragraphs that go away is dropped.
  void ParagraphsGoing(const TZqGoingParagraphs& going) override;

  // The texts a search of the whole document goes through, in the
  // document's order: the body and every header, footer, note and text
  // box (not a loaded or deleted block).
  static std::vector<TZqRTFDataBlock*> Texts(const TZqRTFDataCollectionBase& doc);

  char16_t WildCard = u'*';
  char16_t endChar = 0;
  bool WholeWord = false;
  bool CaseSensitive = false;
  bool EndAtWord = false;
  bool EndAtSpace = false;
  // Optional limit of forward searches (nil: none).
  TParagraph* EndPar = nullptr;
  int32_t EndPosInPar = 0;

private:
  // Whether a paragraph the finder holds still lies in the block.
  bool InBlock(const TZqRTFDataBlock* block, const TParagraph* par) const;
  TZqRTFDataBlock* Block() const;
  bool SameChar(char16_t a, char16_t b) const;
  bool AcceptedByFilter(TParagraph* par, int32_t from, int32_t to) const;
  bool StopsRun(TParagraph* par, int32_t i) const;
  bool PastLimit(TParagraph* par, int32_t i);
  // Matches pattern[k..] at p; done receives each possible end.
  bool MatchFrom(TParagraph* par, size_t k, int32_t p, const std::function<bool(int32_t)>& done);
  bool SearchForwards(TParagraph* par, int32_t pos);
  bool SearchBackwards(TParagraph* par, int32_t pos);
  bool IsProtectedRange(TParagraph* par, int32_t from, int32_t to) const;
  void OrderedMatch(TParagraph*& s, int32_t& spos, TParagraph*& e, int32_t& epos) const;

  TZqRTFDataCursor* FCursor;
  std::unique_ptr<TZqOwnedCharAttrInterface> FCharAttr;
  std::unique_ptr<TZqFoundTextAttrInterface> FFoundCharAttr;
  UnicodeString FFindString;
  bool FWasProtected = false;
  TParagraph* FFindPar = nullptr;
  int32_t FFindPosInPar = 0;
  TParagraph* FEndFindPar = nullptr;
  int32_t FEndFindPosInPar = 0;
  bool FDidFind = false;
  bool FBackwards = false;
  bool FAbort = false;
};
