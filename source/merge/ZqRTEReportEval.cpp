// The report merge and the evaluator: field values of copied paragraphs,
// band code and field formulas, the "?" conditions of bands, field values
// read by name and the text of calculated text objects.
#include <algorithm>
#include <exception>
#include <memory>

#include "platform/qt/input.h"
#include "platform/qt/messages.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/engine/ZqRTFEngineMerge.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportBands.h"
#include "source/merge/ZqRTEReportEvalScope.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqTextObj.h"

namespace {

constexpr const char16_t* kNoEvaluator = u"EVALANGINE was not assignbed to TZqSuperMerge";
// Values of a formula that count as true (case ignored).
constexpr const char16_t* kTruthWords[] = {u"true", u"yes", u"wahr", u".t.", u"1"};
// The longest formula a field name carries.
constexpr size_t kMaxFieldFormula = 5000;

// The whole text has to match, without trimming: "YES" is true, while "2", " yes" and an empty
// text are false.
bool IsTruthWord(const UnicodeString& text) {
  return std::any_of(std::begin(kTruthWords), std::end(kTruthWords),
                     [&](const char16_t* word) { return SameText(text, word); });
}

// A formula's text into a field: as 8-bit text (so that formatted text a
// formula builds loads as such) when the contents' code page holds every
// character, else as wide text, so that no character is lost.
void SetFormulaText(TZqMMInsertTextContents* Contents, const UnicodeString& text) {
  const int32_t codePage = Contents->CodePage();
  if (codePage == 0) {
    // Without a code page each character below 256 becomes the byte of the same number, so U+00E9
    // is stored as E9. One character such as U+20AC sends the whole text down the wide path.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 256; })) {
      AnsiString bytes;
      bytes.reserve(text.size());
      for (const char16_t c : text) bytes.push_back(static_cast<char>(c));
      Contents->SetStringValue(bytes);
      return;
    }
  } else {
    try {
      bool usedDefault = false;
      AnsiString bytes = UnicodeToCodePage(static_cast<uint32_t>(codePage), text, &usedDefault);
      // The flag reports characters that were replaced by the default; converting back and
      // comparing also catches one that was swapped for a similar character without the flag being
      // set.
      if (!usedDefault && CodePageToUnicode(static_cast<uint32_t>(codePage), bytes) == text) {
        Contents->SetStringValue(bytes);
        return;
      }
    } catch (const Exception&) {
      // A code page the system does not know: the wide text below.
    }
  }
  Contents->SetWideStringValue(text);
}

}  // namespace

// Reads a name the way a merged field is filled, through MergeFieldCallback, so formulas, band
// variables and the event handlers can all supply it. An unanswered name comes back in brackets,
// "Total" as "[Total]". Without a source, or after an exception, the result is empty, so a caller
// can't tell a failure from an empty value.
UnicodeString TZqSuperMerge::ReadVariable(const UnicodeString& fname) {
  if (SourceText() == nullptr || Source() == nullptr) return UnicodeString();
  try {
    TZqMMInsertTextContents contents(Source());
    contents._SuperMerge = this;
    contents.SetName(fname);
    contents.SetWideStringValue(u"[" + fname + u"]");
    MergeFieldCallback(this, fname, &contents);
    return contents.WideStringValue();
  } catch (const std::exception&) {
    return UnicodeString();
  }
}

// Every usable "?" line has to hold, and the first that doesn't ends the check. A nil band, or one
// without such lines, passes.
bool TZqSuperMerge::CheckBandConditions(TZqBand* Band, int32_t Count) {
  (void)Count;
  if (Band == nullptr) return true;
  std::unique_ptr<TZqMMInsertTextContents> contents;
  const TStrings* lines = Band->BandOptions();
  for (int32_t i = 0; i < lines->Count(); ++i) {
    const UnicodeString line = lines->Strings(i);
    if (line.empty() || line[0] != u'?') continue;
    bool isEqual = true;
    // "=" is searched for in the whole line before "#" is tried, so a "#" line whose operand
    // contains "=" is split at the "=" and tested for equality.
    size_t op = line.find(u'=');
    if (op == UnicodeString::npos) {
      op = line.find(u'#');
      isEqual = false;
    }
    if (op == UnicodeString::npos) continue;
    // The first character is the "?", so op is at least 1 and the length can't wrap. In
    // "?City=Rome" op is 5, which gives the name "City" and the operand "Rome".
    const UnicodeString name = Trim(std::u16string_view(line).substr(1, op - 1));
    const UnicodeString operand = Trim(std::u16string_view(line).substr(op + 1));
    if (operand.empty()) continue;
    // Created only when the first usable condition turns up, then shared by the later ones.
    if (!contents) {
      const TZqMMInsertTextContentsClass contentsClass = GetContentsClass();
      contents = contentsClass ? contentsClass(Source())
                               : std::make_unique<TZqMMInsertTextContents>(Source());
      contents->_SuperMerge = this;
    }
    contents->SetName(name);
    // Mode and null state are reset for each line, so that the answer to the previous condition
    // can't decide this one when no handler responds.
    contents->SetReplaceMode(zqconNoChange);
    contents->SetIsNull(zqFieldIsUnknown);
    // The handlers are asked directly, not through MergeFieldCallback, so formulas and band
    // variables play no part in conditions. OnMailMergeGetText runs last and can replace the
    // internal handler's answer.
    if (InternalOnMailMergeGetText) InternalOnMailMergeGetText(this, name, contents.get());
    if (OnMailMergeGetText) OnMailMergeGetText(this, name, contents.get());
    if (!CheckMergeCondition(operand, isEqual, contents.get())) return false;
  }
  return true;
}

// Sources are tried in a fixed order: the formula, then the band variables, then the event
// handlers, which run only if the contents are still unmodified.
void TZqSuperMerge::MergeFieldCallback(TObject* Sender, const UnicodeString& FieldName,
                                       TZqMMInsertTextContents* Contents) {
  (void)Sender;
  if (Contents == nullptr) return;
  if (Options.Contains(zqDeleteFieldsInDestination)) Contents->Options.Include(mmDeleteThisField);

  // The field's attributes for the report functions while it is merged; a
  // field read by a function inside another field's formula gives the
  // outer field's back afterwards.
  struct TRestore {
    TZqSuperMerge* Merge;
    TZqStoredCharAttrInterface* Attributes;
    TZqTextStyle* Paragraph;
    // Being a destructor, this also runs when EvaluateFormula throws.
    ~TRestore() {
      Merge->MergeAttributes = Attributes;
      Merge->MergeParagraph = Paragraph;
    }
  } restore{this, MergeAttributes, MergeParagraph};
  MergeAttributes = Contents->MergeAttr();
  MergeParagraph = Contents->MergePar();
  // Clears the mark left by values set before the call, such as the bracketed name from
  // ReadVariable; otherwise the handlers below would be skipped.
  Contents->SetModified(false);

  TZqCustomEvalEngine* engine = EvalEngine();
  if (engine != nullptr && !FieldName.empty()) {
    const char16_t first = FieldName.front();
    const bool isFormula = UseEvalEngine.Contains(zqeAllFields) ||
                           (first == u'+' && UseEvalEngine.Contains(zqeFieldsWith_PLUS_Sign)) ||
                           (first == u'@' && UseEvalEngine.Contains(zqeFieldsWith_AT_Sign));
    if (isFormula) {
      TZqTextObj* field = Contents->StartInspObject();
      std::vector<TZqTextObj*>& suspended = SuspendedFields();
      if (field != nullptr &&
          std::find(suspended.begin(), suspended.end(), field) != suspended.end()) {
        Contents->SetStringValue("<ERR>");
      } else {
        // One leading sign is dropped, also when zqeAllFields selected the field: "+A*2" is
        // evaluated as "A*2", and "A*2" stays as it is.
        UnicodeString formula =
            first == u'@' || first == u'+' ? FieldName.substr(1) : UnicodeString(FieldName);
        if (formula.size() > kMaxFieldFormula) formula.resize(kMaxFieldFormula);
        bool failed = false;
        EvaluateFormula(Contents, formula, failed, false);
        if (failed && field != nullptr) suspended.push_back(field);
      }
    }
  }

  if (engine != nullptr) {
    // Searches from the innermost level outwards and stops at the first match. This runs even
    // after a formula has filled the field, so a variable of that name replaces its result. The
    // full field name is compared, including any "+" or "@".
    for (TZqTextCombineStack* level = Stack(); level != nullptr; level = level->Previous) {
      TZqBand* band = level->GroupBand();
      TZqBandVar* variable = band != nullptr ? band->VarFindRec(this, FieldName) : nullptr;
      if (variable != nullptr) {
        Contents->SetWideStringValue(variable->Text());
        break;
      }
    }
  }

  if (!Contents->Modified()) {
    if (InternalOnMailMergeGetText) InternalOnMailMergeGetText(this, FieldName, Contents);
    if (OnMailMergeGetText) OnMailMergeGetText(this, FieldName, Contents);
  }
}

// Serves fields and band code alike: with Contents the result is stored there, without it only the
// truth value matters. An empty formula returns Default and needs no engine.
bool TZqSuperMerge::EvaluateFormula(TZqMMInsertTextContents* Contents, const UnicodeString& Formula,
                                    bool& Failed, bool Default) {
  Failed = false;
  // During the formula the report functions change the paragraph
  // properties of the top level. Afterwards the merge paragraph is what it
  // was (nil outside a field), so that it never outlives its level.
  TZqTextStyle* const outerParagraph = MergeParagraph;
  if (Stack() != nullptr) MergeParagraph = Stack()->ParProps();
  bool result = Default;
  if (!Formula.empty()) {
    TZqCustomEvalEngine* engine = EvalEngine();
    if (engine == nullptr) {
      MergeParagraph = outerParagraph;
      throw Exception(kNoEvaluator);
    }
    try {
      TMergeEvalScope scope(engine, this);
      const UnicodeString text = engine->Execute(Formula)->StringValue();
      result = IsTruthWord(text);
      // The object has to be taken before the scope ends, and then belongs to this method: it is
      // passed to the contents, or deleted when there are none. An object takes precedence over
      // the formula's text, though the truth value still comes from the text.
      TObject* obj = scope.TakeResultObject();
      if (Contents != nullptr) {
        if (obj != nullptr)
          Contents->SetObj(obj);
        else
          SetFormulaText(Contents, text);
      } else {
        delete obj;
      }
    } catch (...) {
      // Set before rethrowing, so a caller that catches can tell a failed formula from a missing
      // engine or a user break, which leave it false.
      Failed = true;
      // Nil here, not outerParagraph; for a field, the restore object in MergeFieldCallback puts
      // the earlier value back as the exception passes.
      MergeParagraph = nullptr;
      throw;
    }
  }
  MergeParagraph = outerParagraph;
  // A negative result means that Escape is held down. It is checked after the formula's result is
  // stored, and for empty formulas too. With an OnUserBreak handler the method still returns
  // normally; without one the exception ends the evaluation.
  if (GetAsyncKeyState(VK_ESCAPE) < 0) {
    if (OnUserBreak)
      OnUserBreak(this);
    else
      throw Exception(GetVCLString(meUserCancel));
  }
  return result;
}

void TZqSuperMerge::DoCALCObjectPaintEvent(TZqExTextObjectPaintCalcEventParams* Params) {
  if (Params == nullptr) return;
  TZqTextObj* pobj = Params->pobj;
  if (pobj == nullptr || !pobj->NameIs(u"PAINT_CALC")) {
    Params->UseIt = false;
    return;
  }
  TZqCustomEvalEngine* engine = EvalEngine();
  const UnicodeString source = pobj->Source();
  // UseIt keeps the caller's value here, unlike the branch above, which clears it for objects of
  // another name.
  if (engine == nullptr || source.empty()) return;
  Params->UseIt = true;
  {
    TMergeEvalScope scope(engine, this);
    // Gives the formula's functions access to the paint parameters, so they can change them; UseIt
    // is therefore tested again below.
    engine->FDestinationObj = Params;
    try {
      Params->ResultText = engine->EvaluateAsString(source);
    } catch (const std::exception&) {
      // A failing formula shows this mark instead of letting the exception escape into painting.
      Params->ResultText = u"[ERR]";
    }
  }
  // Only lengths are compared: with "10" in Params, a result of "11" leaves the paragraph alone,
  // while "100" marks it for initialising again.
  if (Params->UseIt && Params->Par != nullptr && Params->ResultText.size() != pobj->Params().size())
    Params->Par->prop.Include(paprMustInit);
}
