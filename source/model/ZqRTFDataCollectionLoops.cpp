// Walks over every paragraph and object of a document, the location and
// selection of codes, and the named values of calculation paragraphs and
// table cells.
#include <algorithm>
#include <cstdlib>

#include "platform/rtl/strutils.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

// Visits paragraphs and embedded objects of a document, finds and selects codes, and reads or
// recalculates named values. Code searches run through one shared walker, which takes its start
// from the cursor, the whole collection or the cursor's block. Recalculation first hands a list of
// zeroed names to the prepare hook, then sends each formula to the evaluate hook in document
// order. While it runs, CurrentCalcPar marks the paragraph being computed, and the relative cell
// lookups depend on it. Value reads add to FVarCellCount when they succeed, and those relative
// lookups raise FGetCellValueError when a cell's text gives no number.
TZqCalcPrepareHook ZqCalcPrepareHook;
TZqCalcEvaluateHook ZqCalcEvaluateHook;
// Optional: without it GetParValue parses the text itself, whereas RecalcText refuses to run if
// either of the other two hooks is unset.
TZqCalcValueHook ZqCalcValueHook;

// ================================================================ walks

int32_t TZqRTFDataCollectionBase::LoopAllPar(TObject* param, const TZqLoopAllParCallback& CallBack,
                                             TZqRTFDataBlock* OnlyFromDataBlock) {
  // Cleared on entry, so a stop request counts only when it is made from inside the callback.
  RTFEngineParams.AbortLoop = false;
  if (!CallBack) return 0;
  // Blocks are taken last to first, so a callback that removes the current block does not shift
  // the indexes still to be visited.
  for (int32_t i = Count() - 1; i >= 0 && !RTFEngineParams.AbortLoop; --i) {
    TZqRTFDataBlock* block = GetItem(i);
    if (OnlyFromDataBlock != nullptr && block != OnlyFromDataBlock) continue;
    for (TParagraph* p = block->FirstPar(); p != nullptr && !RTFEngineParams.AbortLoop;) {
      // Fetched before the callback, which may therefore unlink or delete p; it must leave the
      // following paragraph alive.
      TParagraph* next = p->Next();
      CallBack(this, block, param, p);
      p = next;
    }
  }
  return 0;
}

int32_t TZqRTFDataCollectionBase::LoopAllObj(TObject* param, const TZqLoopAllObjCallback& CallBack,
                                             TZqRTFDataBlock* OnlyFromDataBlock) {
  RTFEngineParams.AbortLoop = false;
  int32_t calls = 0;
  if (!CallBack) return 0;
  for (int32_t i = Count() - 1; i >= 0 && !RTFEngineParams.AbortLoop; --i) {
    TZqRTFDataBlock* block = GetItem(i);
    if (OnlyFromDataBlock != nullptr && block != OnlyFromDataBlock) continue;
    for (TParagraph* p = block->FirstPar(); p != nullptr && !RTFEngineParams.AbortLoop;
         p = p->Next()) {
      // The object index can be shorter than the text, so the scan ends at the smaller of the two
      // sizes; positions beyond it hold no object to report.
      const int32_t n =
          std::min(static_cast<int32_t>(p->_CharObjectIndex.size()), p->CharCount);
      for (int32_t c = 0; c < n && !RTFEngineParams.AbortLoop; ++c) {
        TZqTextObj* obj = p->GetObjectRef(c);
        if (obj == nullptr) continue;
        // Counted before the call, so the object whose callback aborts the walk is included in the
        // result.
        ++calls;
        CallBack(this, block, param, obj, p);
      }
    }
  }
  return calls;
}

// ======================================================= code location

namespace {

// The search text split into the string to compare and the numeric tag, with -1 standing for no
// usable number.
struct TCodeQuery {
  UnicodeString name;
  intptr_t tag = -1;
};

// Splits at the last '#' only when tags are compared: "field#12" gives name "field" and tag 12,
// and "a#b#3" gives "a#b" and 3. Without a '#' the whole text serves as both name and number, so
// "12" keeps the name "12" and gets tag 12. Text that is not an integer yields tag -1.
TCodeQuery ParseCodeName(const UnicodeString& aName, const TZqCodeLocateOptions& options) {
  TCodeQuery q{aName, -1};
  if (!options.Contains(zqCompareObjTag)) return q;
  const size_t hash = aName.rfind(u'#');
  UnicodeString number = hash == UnicodeString::npos ? aName : aName.substr(hash + 1);
  if (hash != UnicodeString::npos) q.name = aName.substr(0, hash);
  if (number.size() > 20) number.resize(20);
  int32_t value = 0;
  q.tag = !number.empty() && TryStrToInt(number, value) ? value : -1;
  return q;
}

// The first paragraph and position a code search starts from.
TParagraph* CodeSearchStart(TZqRTFDataCollectionBase* doc, const TZqCodeLocateOptions& options,
                            int32_t& pos) {
  pos = 0;
  TZqRTFDataCursor* cursor = doc->Cursor();
  // The cursor option wins over a global search for the starting point; zqGlobalSearch then still
  // decides how the walk moves on to later paragraphs.
  if (options.Contains(zqStartAtCursorPosition) && cursor->active_paragraph != nullptr) {
    pos = cursor->active_posinpar;
    return cursor->active_paragraph;
  }
  if (options.Contains(zqGlobalSearch)) {
    // Blocks without paragraphs are skipped, so an empty first block does not end the search.
    for (int32_t i = 0; i < doc->Count(); ++i) {
      if (TParagraph* p = doc->GetItem(i)->FirstPar()) return p;
    }
    return nullptr;
  }
  return cursor->RTFData() != nullptr ? cursor->RTFData()->FirstPar() : nullptr;
}

TParagraph* CodeSearchNext(const TParagraph* p, const TZqCodeLocateOptions& options) {
  return options.Contains(zqGlobalSearch) ? p->globalnext() : p->Next();
}

// Walks the code search; found answers true to stop.
template <typename Found>
bool WalkCodes(TZqRTFDataCollectionBase* doc, const TZqCodeLocateOptions& options, Found found) {
  int32_t pos;
  // The start offset applies to the first paragraph only; the step resets pos to 0 for the ones
  // after it. The object at the start offset is itself tested, so a repeated search from an
  // unmoved cursor finds the same code again. The walk does not wrap round to text before the
  // start.
  for (TParagraph* p = CodeSearchStart(doc, options, pos); p != nullptr;
       p = CodeSearchNext(p, options), pos = 0) {
    for (int32_t c = std::max(pos, 0); c < p->CharCount; ++c) {
      TZqTextObj* obj = p->GetObjectRef(c);
      if (obj != nullptr && found(obj, p, c)) return true;
    }
  }
  return false;
}

}  // namespace

// Reports the first object that passes each requested test, or null and 0 when there is none.
// Names and sources are compared exactly here, while CodeSelect uses SameText.
bool TZqRTFDataCollectionBase::CodeLocate(TParagraph*& ResultPar, int32_t& ResultPosInPar,
                                          const UnicodeString& aName, TZqTextObjType Code,
                                          const TZqTextObjModes& CmpModes,
                                          const TZqCodeLocateOptions& LocateOptions,
                                          const UnicodeString& CmpStr2) {
  ResultPar = nullptr;
  ResultPosInPar = 0;
  const TCodeQuery q = ParseCodeName(aName, LocateOptions);
  const bool byName = LocateOptions.Contains(zqCompareName);
  const bool bySource = LocateOptions.Contains(zqCompareSource);
  return WalkCodes(this, LocateOptions, [&](TZqTextObj* obj, TParagraph* p, int32_t c) {
    if (!LocateOptions.Contains(zqDontCompareObjType) && obj->ObjType() != Code) return false;
    // One shared mode is enough to match; an empty CmpModes switches the test off.
    if (!CmpModes.Empty() && (obj->Mode() * CmpModes).Empty()) return false;
    // With both options set, aName is matched against the name and CmpStr2 against the source.
    // With zqCompareSource alone, aName is the source text and CmpStr2 is ignored.
    if (byName && bySource) {
      if (obj->Name() != q.name || obj->Source() != CmpStr2) return false;
    } else if (byName) {
      if (obj->Name() != q.name) return false;
    } else if (bySource) {
      if (obj->Source() != q.name) return false;
    }
    if (LocateOptions.Contains(zqCompareObjTag) && obj->Tag() != q.tag) return false;
    ResultPar = p;
    ResultPosInPar = c;
    return true;
  });
}

// Finds an opening tag of a pair, asks it for its end tag and selects the range between them.
// Returns false, with cursor and selection untouched, when no opening tag matches.
bool TZqRTFDataCollectionBase::CodeSelect(const UnicodeString& aName, TZqTextObjType Code,
                                          bool OnlyText, bool StopAtParEnd,
                                          const TZqCodeLocateOptions& LocateOptions) {
  const TCodeQuery q = ParseCodeName(aName, LocateOptions);
  TZqTextObj* opening = nullptr;
  TParagraph* startPar = nullptr;
  int32_t startPos = 0;
  WalkCodes(this, LocateOptions, [&](TZqTextObj* obj, TParagraph* p, int32_t c) {
    // Only opening halves of pairs qualify, since the end of the range is found from the opening
    // tag.
    if (!obj->Mode().Contains(zqobjUsedPairwise) || !obj->Mode().Contains(zqobjIsOpening)) {
      return false;
    }
    if (!LocateOptions.Contains(zqDontCompareObjType) && obj->ObjType() != Code) return false;
    if (LocateOptions.Contains(zqCompareName) && !SameText(obj->Name(), q.name)) return false;
    if (LocateOptions.Contains(zqCompareSource) && !SameText(obj->Source(), q.name)) return false;
    if (LocateOptions.Contains(zqCompareParams) && !SameText(obj->Params(), q.name)) return false;
    if (LocateOptions.Contains(zqCompareObjTag) && obj->Tag() != q.tag) return false;
    opening = obj;
    startPar = p;
    startPos = c;
    return true;
  });
  if (opening == nullptr) return false;
  int32_t endPos = 0;
  TParagraph* endPar = opening->GetEndTag(nullptr, endPos);
  // With no end tag, or one in another paragraph while StopAtParEnd is set, the selection runs to
  // the end of the starting paragraph.
  if (endPar == nullptr || (StopAtParEnd && endPar != startPar)) {
    endPar = startPar;
    endPos = startPar->CharCount;
  } else if (!OnlyText) {
    // The end position is exclusive. With tags at 3 and 8 in one paragraph, the range is 3 to 9
    // with the tags and 4 to 8 with OnlyText.
    endPos = std::min(endPos + 1, endPar->CharCount);
  }
  if (OnlyText) startPos = std::min(startPos + 1, startPar->CharCount);
  TZqRTFDataCursor* cursor = Cursor();
  cursor->HideSelection();
  const bool disabled = cursor->FDisableTextSelection;
  // Text selection is switched off just for the cursor move, then put back to its earlier value
  // before the real selection is made.
  cursor->FDisableTextSelection = true;
  cursor->MoveTo(startPar, startPos, true);
  cursor->FDisableTextSelection = disabled;
  cursor->SpeedSelectFromTo(startPar, startPos, endPar, endPos);
  if (startPar != endPar) {
    // Marks the paragraphs strictly between the two ends as selected as a whole; the end
    // paragraphs are left to SpeedSelectFromTo.
    for (TParagraph* p = startPar->Next(); p != nullptr && p != endPar; p = p->Next()) {
      p->prop.Include(paprIsSelected);
    }
  }
  return true;
}

// ===================================================== named values

namespace {

// Field names left out of the name and command lists, so RecalcText does not declare them as
// variables. The match ignores case.
constexpr const char16_t* kBuiltInFields[] = {u"PAGE",   u"UNICODEC", u"TEXTNR",    u"NUMPAGES",
                                              u"NEXTPAGE", u"PRIORPAGE", u"PARNUM", u"DATE",
                                              u"TIME",   u"SYMBOL"};

bool IsBuiltInField(const UnicodeString& name) {
  for (const char16_t* f : kBuiltInFields) {
    if (SameText(name, f)) return true;
  }
  return false;
}

// Drops empty strings as well as repeats, so callers can pass unset names straight in.
void AddUnique(TStrings& list, const UnicodeString& text) {
  if (!text.empty() && list.IndexOf(text) < 0) list.Add(text);
}

UnicodeString StringAttr(TParagraph* p, int32_t code) {
  UnicodeString text;
  p->AGetStringProp(code, text);
  return text;
}

// Leaves out positions occupied by objects, so "1", an object and "2" read as "12".
UnicodeString PlainText(const TParagraph* p) {
  UnicodeString text;
  for (int32_t i = 0; i < p->CharCount; ++i) {
    if (p->GetObjectRef(i) == nullptr) text.push_back(p->CharItem[i]);
  }
  return text;
}

// The paragraph holding a cell's value: the cell, or its first inner
// paragraph when the text lives in children.
TParagraph* ValueParOf(TParagraph* cell) {
  if (cell == nullptr) return nullptr;
  return cell->CharCount == 0 && cell->ChildPar() != nullptr ? cell->ChildPar() : cell;
}

}  // namespace

// Appends to List without clearing it; the mode flags combine, and a text found under several of
// them is entered once.
void TZqRTFDataCollectionBase::ListNamesAndCommands(const TZqGetCellCommandNamesMode& Mode,
                                                    TStrings& List) {
  for (int32_t i = 0; i < Count(); ++i) {
    for (TParagraph* p = GetItem(i)->FirstPar(); p != nullptr; p = p->Next()) {
      const bool table = p->ParagraphType() == zqIsTable;
      if (Mode.Contains(zqListParNames) && !p->IsTable()) AddUnique(List, p->Name());
      if (Mode.Contains(zqListTableNames) && table) AddUnique(List, p->Name());
      if (Mode.Contains(zqListParCalcNames)) AddUnique(List, StringAttr(p, ZqAT_PAR_NAME));
      if (Mode.Contains(zqListParCommands)) AddUnique(List, StringAttr(p, ZqAT_PAR_COMMAND));
      if (Mode.Contains(zqListParCaptions)) AddUnique(List, StringAttr(p, ZqAT_ParCaption));
      // Skips the character scan when neither object list was requested.
      if (!Mode.Contains(zqListTxtObjectNames) && !Mode.Contains(zqListTxtObjectCommands)) {
        continue;
      }
      for (int32_t c = 0; c < p->CharCount; ++c) {
        TZqTextObj* obj = p->GetObjectRef(c);
        if (obj == nullptr || obj->ObjType() != zqobjTextObject || IsBuiltInField(obj->Name())) {
          continue;
        }
        if (Mode.Contains(zqListTxtObjectNames)) AddUnique(List, obj->Name());
        if (Mode.Contains(zqListTxtObjectCommands)) AddUnique(List, obj->Source());
      }
    }
  }
}

// Returns true once the pass has run, even if single evaluations failed; false means a hook was
// missing or neither kind of formula was requested.
bool TZqRTFDataCollectionBase::RecalcText(bool pars, bool fields) {
  if (!ZqCalcPrepareHook || !ZqCalcEvaluateHook || (!pars && !fields)) return false;
  TStringList names;
  TZqGetCellCommandNamesMode mode{zqListParCalcNames};
  if (fields) mode.Include(zqListTxtObjectNames);
  ListNamesAndCommands(mode, names);
  // Turns each name into an assignment, "total" becoming "total:=0.0;", so the prepare hook
  // receives a starting value for the listed names before any formula is evaluated.
  for (int32_t i = 0; i < names.Count(); ++i) names.SetStrings(i, names.Strings(i) + u":=0.0;");
  ZqCalcPrepareHook(this, names);
  // Clears CurrentCalcPar on every way out, including an exception from a hook, so that no stale
  // paragraph pointer remains.
  struct TReset {
    TParagraph*& par;
    ~TReset() { par = nullptr; }
  } reset{CurrentCalcPar};
  for (int32_t i = 0; i < Count(); ++i) {
    for (TParagraph* p = GetItem(i)->FirstPar(); p != nullptr; p = p->Next()) {
      // Set before the hook runs, because GetLeftParValue and GetPreviousRowValue find their cell
      // from it.
      CurrentCalcPar = p;
      UnicodeString command;
      if (pars && p->AGetStringProp(ZqAT_PAR_COMMAND, command) && !command.empty()) {
        int32_t format = 0;
        if (!p->AGet(ZqAT_PAR_FORMAT, format)) format = 0;
        UnicodeString result;
        // The last argument tells the two kinds of call apart: -1 for a paragraph command, the
        // character position for a field. On false the old text stays. A result is written at
        // once, so later formulas that read this paragraph see the new value, while earlier ones
        // saw the previous text.
        if (ZqCalcEvaluateHook(this, p, result, format, command, -1)) {
          p->SetText(result);
          p->prop.Include(paprMustInit);
        }
      }
      if (!fields) continue;
      for (int32_t c = 0; c < p->CharCount; ++c) {
        TZqTextObj* obj = p->GetObjectRef(c);
        if (obj == nullptr || obj->ObjType() != zqobjTextObject || obj->Source().empty()) {
          continue;
        }
        UnicodeString result;
        if (ZqCalcEvaluateHook(this, p, result, obj->IParam(), obj->Source(), c)) {
          obj->SetParams(result);
          p->prop.Include(paprMustInit);
        }
      }
    }
  }
  return true;
}

// Converts the trimmed text without objects, through the value hook if set. Failure gives 0 with
// Ok false, so callers must test Ok to tell it from a real zero. FVarCellCount grows only on
// success.
double TZqRTFDataCollectionBase::GetParValue(TParagraph* Par, bool& Ok) {
  Ok = false;
  if (Par == nullptr) return 0;
  const UnicodeString text = Trim(PlainText(Par));
  double value = 0;
  if (ZqCalcValueHook) {
    int32_t format = 0;
    if (!Par->AGet(ZqAT_PAR_FORMAT, format)) format = 0;
    Ok = ZqCalcValueHook(this, text, value, format);
  } else {
    Ok = TryStrToFloat(text, value);
  }
  if (!Ok) return 0;
  ++FVarCellCount;
  return value;
}

// Counts cells from the one being calculated: 0 is that cell, 1 its left neighbour. Running off
// the row or a negative N gives 0 without an error flag; a cell that exists but holds no number
// sets FGetCellValueError.
double TZqRTFDataCollectionBase::GetLeftParValue(int32_t N) {
  TParagraph* cell = CurrentCalcPar != nullptr ? CurrentCalcPar->Cell() : nullptr;
  for (int32_t i = 0; i < N && cell != nullptr; ++i) cell = cell->ColPrior();
  if (cell == nullptr || N < 0) return 0;
  bool ok;
  const double value = GetParValue(ValueParOf(cell), ok);
  if (!ok) FGetCellValueError = true;
  return value;
}

double TZqRTFDataCollectionBase::GetPreviousRowValue(int32_t N) {
  TParagraph* cell = CurrentCalcPar != nullptr ? CurrentCalcPar->Cell() : nullptr;
  if (cell == nullptr || N < 0) return 0;
  // The column is taken from the starting cell and reused in the target row, so with N = 1 a
  // formula in a cell reads the same column one row up.
  const int32_t col = cell->ColNr();
  TParagraph* row = cell->ParentRow();
  for (int32_t i = 0; i < N && row != nullptr; ++i) row = row->RowPrior();
  TParagraph* target = row != nullptr ? row->get_Cols(col) : nullptr;
  if (target == nullptr) return 0;
  bool ok;
  const double value = GetParValue(ValueParOf(target), ok);
  if (!ok) FGetCellValueError = true;
  return value;
}

// Sums the paragraphs whose ZqAT_PAR_NAME attribute matches, ignoring case. Those without a number
// are left out of both results: "10", "x" and "5" parsed as plain text give 15 with Count 2.
double TZqRTFDataCollectionBase::GetNamedCalcParValue(const UnicodeString& vname, int32_t& Count) {
  Count = 0;
  double sum = 0;
  // The Count parameter hides the method of that name, hence the explicit this.
  for (int32_t i = 0; i < this->Count(); ++i) {
    for (TParagraph* p = GetItem(i)->FirstPar(); p != nullptr; p = p->Next()) {
      if (!SameText(StringAttr(p, ZqAT_PAR_NAME), vname)) continue;
      bool ok;
      const double value = GetParValue(p, ok);
      if (!ok) continue;
      sum += value;
      ++Count;
    }
  }
  return sum;
}

// Matches the paragraph's own Name() instead of the calculation attribute, and reads through
// ValueParOf so that a named cell with its text in a child still counts.
double TZqRTFDataCollectionBase::GetNamedParValue(const UnicodeString& vname, int32_t& Count) {
  Count = 0;
  double sum = 0;
  for (int32_t i = 0; i < this->Count(); ++i) {
    for (TParagraph* p = GetItem(i)->FirstPar(); p != nullptr; p = p->Next()) {
      if (!SameText(p->Name(), vname)) continue;
      bool ok;
      const double value = GetParValue(ValueParOf(p), ok);
      if (!ok) continue;
      sum += value;
      ++Count;
    }
  }
  return sum;
}

double TZqRTFDataCollectionBase::GetNamedCalcParValueOnPage(const UnicodeString& vname,
                                                            int32_t& Count, int32_t OnThisPageNr) {
  Count = 0;
  double sum = 0;
  TZqRTFDataBlock* body = Body() != nullptr ? Body() : Find(zqIsBody, zqraOnAllPages, 0, u"*");
  if (OnThisPageNr < 0 || body == nullptr) return 0;
  for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
    // Keeps paragraphs whose page span includes the page: pagenr 2 with lastpagenr 4 matches pages
    // 2 to 4. A lastpagenr below pagenr is treated as a single page.
    if (p->pagenr > OnThisPageNr || std::max(p->lastpagenr, p->pagenr) < OnThisPageNr) continue;
    if (!SameText(StringAttr(p, ZqAT_PAR_NAME), vname)) continue;
    UnicodeString digits;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      const char16_t c = p->CharItem[i];
      // Keeps digits and separators only, so "EUR 12.50" is parsed from "12.50". This path uses
      // neither the value hook nor FVarCellCount.
      if ((c >= u'0' && c <= u'9') || c == u',' || c == u'.') digits.push_back(c);
    }
    double value = 0;
    if (digits.empty() || !TryStrToFloat(digits, value)) continue;
    sum += value;
    ++Count;
  }
  return sum;
}
