// Attribute interfaces where the user works: the character at the cursor
// (changed directly), the selection (read as what all selected text has in
// common, changed through queued records the cursor applies with undo),
// the text of the last search match, and the attributes of the text about
// to be typed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqRTEUndoTypes.h"
#include "source/model/ZqTextStyle.h"

class TParagraph;
class TZqRTFDataCursor;
class TZqRTFProps;
class TZqTextObj;

class TZqCursorCharAttrInterface : public TZqAbstractCharParAttrInterface {
public:
  // The position comes before the paragraph here, but SetPos takes the paragraph first. The two
  // parameter types do not convert into each other, so a call with a position and a paragraph
  // variable swapped fails to compile.
  TZqCursorCharAttrInterface(TZqRTFDataCursor* Cursor, int32_t posinpar = 0,
                             TParagraph* WorkPar = nullptr);
  void SetPos(TZqRTFDataCursor* Cursor, TParagraph* WorkPar, int32_t posinpar);

  // The character at the working position is an object / that object.
  bool IsObject();
  // Returns a bare pointer that gives the caller no ownership.
  TZqTextObj* GetObject();

  uint32_t GetCharAttr() override;
  void SetCharAttr(uint32_t Value) override;
  bool ReadValue(int32_t code, int32_t& value) override;
  void WriteValue(int32_t code, int32_t value) override;
  void DeleteValue(int32_t code) override;
  TZqRTFProps* RTFProps() override;
  using TZqAbstractCharAttrInterface::Clear;
  // Declaring Clear in this class hides the base class overloads of the same name. The
  // using-declaration above brings them back, so removing it would break callers that hold this
  // type and pass arguments.
  void Clear() override;
  void BeginUpdate() override;
  bool EndUpdate() override;
  void SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) override;
  void ASet(int32_t code, int32_t value) override;
  bool AGet(int32_t code, int32_t& value) override;

  bool AGetBaseStyle(int32_t& styleNr) override;
  void ASetBaseStyle(int32_t styleNr) override;
  void AInc(int32_t code, int32_t offset, int32_t minValue) override;
  void ASetColor(int32_t code, TColor value) override;
  void ASetAdd(int32_t code, int32_t value) override;
  void ASetDel(int32_t code, int32_t value) override;
  void ASetNeutral(int32_t code, int32_t value) override;
  void ADel(int32_t code) override;
  int32_t TabstopCount() override;
  void TabstopGet(int32_t nr, int32_t& value, int32_t& fillColor, TTabFill& fillMode,
                  TTabKind& kind) override;
  bool TabstopAdd(int32_t value, TTabKind kind, int32_t fillColor, TTabFill fillMode) override;
  bool TabstopDelete(int32_t value) override;
  void TabstopMove(int32_t oldValue, int32_t newValue) override;
  void TabstopClear() override;
  void SetStyle(int32_t parStyleNr, bool clearParStyles, bool clearCharStyles) override;
  int32_t GetStyle() override;

private:
  TParagraph* WorkPar() const;
  int32_t WorkPos() const;
  TParagraph* AttrPar() const;
  bool InText() const;
  bool UndoWanted() const;
  // The record has to be taken while the paragraph still has its old state, which is why ChangePar
  // puts it ahead of the change. Code that edits a paragraph without ChangePar must keep the same
  // order.
  void SaveUndo(TParagraph* par, TZqUndoType typ);
  // Undo record, the change, and paprMustInit when asked.
  template <class Change>
  void ChangePar(TZqUndoType typ, bool mustInit, Change&& change);
  void ReadUpdateCA();

  // FCursor and FWorkPar are plain pointers and this class declares no destructor, so neither is
  // freed here. Both must stay valid for as long as the interface is used; call SetPos again when
  // the paragraph it worked on goes away.
  TZqRTFDataCursor* FCursor;
  TParagraph* FWorkPar;
  int32_t FWorkPos;
  int32_t FLocked = 0;
  bool FReadCA = false;
  TZqCharAttr FUpdateCA;
};

// Gathers changes as records in StyleChanges instead of writing to one position. The virtual
// methods first declared here are the points where a subclass redirects the work: the search match
// replaces how changes are applied, and the writing mode replaces all five.
class TZqSelectedTextAttrInterface : public TZqAbstractCharParAttrInterface {
public:
  explicit TZqSelectedTextAttrInterface(TZqRTFDataCursor* Cursor);
  // The declared destructor and the unique_ptr members together leave this class, and those
  // derived from it, neither copyable nor movable. Pass it by reference or pointer.
  ~TZqSelectedTextAttrInterface() override;

  virtual void ApplyChanges();
  virtual void ToggleCharstyle(int32_t ZqSTY_code);
  virtual bool AGetInherited(int32_t code, int32_t& value);
  // Gives the upper bound for the nr passed to TabstopDiffGet. A subclass that overrides one
  // should override both, so that count and entries stay in step.
  virtual int32_t TabstopDiffCount();
  virtual void TabstopDiffGet(int32_t nr, int32_t& value, int32_t& fillColor, TTabFill& fillMode,
                              TTabKind& kind);

  bool ReadValue(int32_t code, int32_t& value) override;
  void WriteValue(int32_t code, int32_t value) override;
  void DeleteValue(int32_t code) override;
  TZqRTFProps* RTFProps() override;
  bool ReadCharAttr(bool force) override;
  using TZqAbstractCharAttrInterface::Clear;
  void Clear() override;
  void BeginUpdate() override;
  bool EndUpdate() override;
  void SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) override;
  void IncludeStyle(int32_t element) override;
  void ExcludeStyle(int32_t element) override;
  void IncludeStyles(const TOneWrtStyles& elements) override;
  void ExcludeStyles(const TOneWrtStyles& elements) override;
  void ASet(int32_t code, int32_t value) override;
  bool AGet(int32_t code, int32_t& value) override;

  bool AGetBaseStyle(int32_t& styleNr) override;
  void ASetBaseStyle(int32_t styleNr) override;
  void AInc(int32_t code, int32_t offset, int32_t minValue) override;
  void ASetColor(int32_t code, TColor value) override;
  void ASetAdd(int32_t code, int32_t value) override;
  void ASetDel(int32_t code, int32_t value) override;
  void ASetNeutral(int32_t code, int32_t value) override;
  void ADel(int32_t code) override;
  int32_t TabstopCount() override;
  void TabstopGet(int32_t nr, int32_t& value, int32_t& fillColor, TTabFill& fillMode,
                  TTabKind& kind) override;
  bool TabstopAdd(int32_t value, TTabKind kind, int32_t fillColor, TTabFill fillMode) override;
  bool TabstopDelete(int32_t value) override;
  void TabstopMove(int32_t oldValue, int32_t newValue) override;
  void TabstopClear() override;
  void SetStyle(int32_t parStyleNr, bool clearParStyles, bool clearCharStyles) override;
  int32_t GetStyle() override;

  // Applies the queue and keeps it, so the next apply repeats it.
  void Apply();
  void ClearAttr(bool ParAttr, bool CharAttr);
  void ClearAttrOverride();
  // Takes two separate bit masks, one for styles to add and one for styles to remove, so a bit
  // found in neither expresses no wish about that style.
  void SetCAFSStyle(uint32_t AddStyle, uint32_t DelStyle);
  void AutoIndentFirst(int32_t DefaultValue);
  void SetNumberIndent();
  void IncNumberingLevel();
  void DecNumberingLevel();
  void IncIndent();
  void DecIndent();
  void SelParSetZqSS(const AnsiString& text);

  // The flag starts out true, so a new object reports that the common attributes still have to be
  // read. SetNeedReadCA can only raise it.
  bool NeedReadCA() const { return FNeedReadCA; }
  void SetNeedReadCA() { FNeedReadCA = true; }
  int32_t StyleChangeCount() const { return static_cast<int32_t>(StyleChanges.size()); }
  // This and CommonCA return references to the live members, not snapshots. Queueing another
  // record can reallocate the vector, so do not hold an element or iterator across a call that
  // changes attributes.
  const std::vector<TZqTextStyleApplyRec>& QueuedChanges() const { return StyleChanges; }
  const TZqCharAttr& CommonCA() const { return ca; }
  bool BaseStyleIsDifferent() const { return FBaseStyleIsDifferent; }

  bool FReformatNotRequired = false;

protected:
  // The array behind a braced list lives only until the calling expression ends. Records that are
  // to stay queued must therefore be copied into StyleChanges, never referred to.
  void Queue(std::initializer_list<TZqTextStyleApplyRec> recs);
  // Queues and applies.
  void QueueApply(std::initializer_list<TZqTextStyleApplyRec> recs);
  void ApplyRoutine();
  void ParagraphStep(TParagraph* P);
  void RecordStep(uint32_t W, TParagraph* P);
  void SortTabs();

  TZqRTFDataCursor* FAssignedCursor;
  TParagraph* FDoCharAttrCallbackLastCheckedPar = nullptr;
  // Owned here and null until a style object is assigned, so test it before use.
  std::unique_ptr<TZqTextStyle> FSelectedTabArray;
  int32_t FLocked = 0;
  bool FNeedReadCA = true;
  bool FApplyMode = false;
  bool FGetFirstAttr = false;
  bool FAddAllDiffTabs = false;
  TZqCharAttr ca;
  std::unique_ptr<TZqTextStyle> sty;
  bool FBaseStyleIsDifferent = false;
  TZqCharAttr FUpdateCA;
  uint32_t AddStyles = 0;
  uint32_t DelStyles = 0;
  std::vector<TZqTextStyleApplyRec> StyleChanges;
  uint32_t ca_locked = 0;
};

// The range of the last search match, in text order or as searched.
struct TZqFoundRange {
  // Both paragraphs start as null, so whoever fills the range must set the start and the end. With
  // the ends given as searched, the start may lie behind the end in the text; code that walks from
  // one to the other has to put them in order first.
  TParagraph* FindPar = nullptr;
  int32_t FindPosInPar = 0;
  TParagraph* EndFindPar = nullptr;
  int32_t EndFindPosInPar = 0;
  bool Backwards = false;
};

// Over the text of the last search match; the finder that owns it tells
// where that is.
class TZqFoundTextAttrInterface : public TZqSelectedTextAttrInterface {
public:
  // False when there is no match.
  using TMatchRange = std::function<bool(TZqFoundRange& range)>;
  // The callback is stored and asked again later, so the range can follow a finder that moves on.
  // Whatever it captures by reference must outlive this object, and an empty function would throw
  // std::bad_function_call when called.
  TZqFoundTextAttrInterface(TZqRTFDataCursor* Cursor, TMatchRange MatchRange);
  bool ReadCharAttr(bool force) override;
  void ApplyChanges() override;

private:
  // Hands back the two ends through the reference parameters, so use them only after a true
  // result. It can be const although it needs the callback, because calling a std::function does
  // not require a mutable one.
  bool Range(TParagraph*& s, int32_t& spos, TParagraph*& e, int32_t& epos) const;
  TMatchRange FMatchRange;
};

// Replaces both reading and applying, since text about to be typed has no range to walk through.
// It also supplies GetCharAttr and SetCharAttr, which the selection class does not override.
class TZqCurrentWritingmodeAttrInterface : public TZqSelectedTextAttrInterface {
public:
  explicit TZqCurrentWritingmodeAttrInterface(TZqRTFDataCursor* Cursor);
  uint32_t GetCharAttr() override;
  void SetCharAttr(uint32_t index) override;
  bool ReadCharAttr(bool force) override;
  using TZqAbstractCharAttrInterface::Clear;
  void Clear() override;
  void ApplyChanges() override;
  void ToggleCharstyle(int32_t ZqSTY_code) override;
  bool AGetInherited(int32_t code, int32_t& value) override;
  // With no stretch of text there are no tabs that could differ between paragraphs. A loop bounded
  // by this zero never reaches TabstopDiffGet, whose empty body would leave the caller's variables
  // as they were.
  int32_t TabstopDiffCount() override { return 0; }
  void TabstopDiffGet(int32_t, int32_t&, int32_t&, TTabFill&, TTabKind&) override {}
  // Locks are counted so that they can nest: after two locks and one unlock the count is 1 and the
  // border is still locked. Nothing stops the count at zero, so each unlock must match an earlier
  // lock.
  void LockBorder() { ++FLockBorder; }
  void UnlockBorder() { --FLockBorder; }
  // Returns the nesting depth, not a plain yes or no; compare it with zero.
  int32_t BorderLocked() const { return FLockBorder; }

private:
  int32_t FLockBorder = 0;
};
