// The report functions of the evaluator, the number reader of cells and
// fields, the field-text parser and the unit's start-up.
#include "source/merge/ZqRTEReportFunctions.h"

#include <memory>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportBands.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqTextObj.h"

// Null until ZqRTEReportFunctionsStartup sets it and again after the shutdown, so a caller has to
// test it first.
TZqReportFieldTextParser ZqReportFieldTextParserHook = nullptr;

namespace {

// The longest run of digits the number reader collects.
constexpr size_t kMaxNumberChars = 100;
// Element colour "none".
constexpr TColor kNoColor = 0x1FFFFFFF;

// ---- the report context of a running function

TZqSuperMerge* MergeOf(TZqEvalFunction* Sender) {
  // TMergeEvalScope puts the merge into FDestination while a formula runs. With any other
  // destination the cast gives null, and the report functions then fall back to a neutral result
  // or do nothing.
  TZqCustomEvalEngine* engine = Sender->Engine();
  return engine != nullptr ? dynamic_cast<TZqSuperMerge*>(engine->FDestination) : nullptr;
}

// The band variable whose formula runs, with its merge.
TZqBandVar* VariableOf(TZqEvalFunction* Sender) {
  // FDestinationObj holds either a band variable or the parameters of a paint event, never both.
  // The cast tells which, so Field, Var and ElementsAdd work only in the formula of a band
  // variable.
  TZqCustomEvalEngine* engine = Sender->Engine();
  return engine != nullptr ? dynamic_cast<TZqBandVar*>(engine->FDestinationObj) : nullptr;
}

// The counterpart of VariableOf for painting: SumAbove and Mult_Left get the painted paragraph
// from here.
TZqExTextObjectPaintCalcEventParams* PaintParamsOf(TZqEvalFunction* Sender) {
  TZqCustomEvalEngine* engine = Sender->Engine();
  return engine != nullptr
             ? dynamic_cast<TZqExTextObjectPaintCalcEventParams*>(engine->FDestinationObj)
             : nullptr;
}

const TZqEvalFormatSettings& SettingsOf(TZqEvalFunction* Sender) {
  return Sender->Engine() != nullptr ? Sender->Engine()->FormatSettings()
                                     : EvalDefaultFormatSettings();
}

// Hands an object to the evaluator as its result; an earlier result of the
// same formula that nobody took goes away.
void SetResultObject(TZqEvalFunction* Sender, std::unique_ptr<TZqObject> obj) {
  // The evaluator holds the object from here on. TMergeEvalScope frees it at the end of the
  // formula unless TakeResultObject has passed it to the caller. Without an evaluator, obj frees
  // it on return.
  TZqCustomEvalEngine* engine = Sender->Engine();
  if (engine == nullptr) return;
  // The comparison keeps an object that is already the result from being deleted just before it is
  // stored again.
  if (engine->FResultObject != obj.get()) delete engine->FResultObject;
  engine->FResultObject = obj.release();
}

void SetEmptyResult(TZqEvalFunction* Sender) { Sender->SetStringValue(UnicodeString()); }

// ---- objects

void EvalLoadObjFromFile(TZqEvalFunction* Sender, TZqEvalVarType) {
  // The text result is set before the checks, so it is empty on every way out. The loaded object
  // travels separately, through FResultObject.
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  if (merge == nullptr || merge->Destination() == nullptr) return;
  std::unique_ptr<TZqObject> obj =
      ZqObjectFromFile(merge->Destination(), Sender->GetParams(1)->StringValue(), false);
  // When nothing was loaded, an earlier result object of the formula stays in place.
  if (obj == nullptr) return;
  obj->SetWriteRTFMode(wobAutomatic);
  SetResultObject(Sender, std::move(obj));
}

void EvalNewField(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  if (merge == nullptr || merge->Destination() == nullptr) return;
  auto field = std::make_unique<TZqObjectField>(merge->Destination());
  field->SetWriteRTFMode(wobAutomatic);
  field->FieldName = Sender->GetParams(1)->StringValue();
  SetResultObject(Sender, std::move(field));
}

// ---- group runs

void EvalCountInGroup(TZqEvalFunction* Sender, TZqEvalVarType) {
  TZqSuperMerge* merge = MergeOf(Sender);
  TZqTextCombineStack* top = merge != nullptr ? merge->Stack() : nullptr;
  // -1 means that there is no merge or no open level, which keeps it apart from a real count of 0.
  Sender->SetIntValue(top != nullptr ? top->Count : -1);
}

void EvalCountInParentGroup(TZqEvalFunction* Sender, TZqEvalVarType) {
  TZqSuperMerge* merge = MergeOf(Sender);
  if (merge == nullptr) {
    Sender->SetIntValue(-1);
    return;
  }
  TZqTextCombineStack* top = merge->Stack();
  TZqTextCombineStack* parent = top != nullptr ? top->Previous : nullptr;
  // Unlike in CountInGroup, a missing level gives 0 here: with a merge and a single level on the
  // stack the answer is 0, and only a missing merge gives -1.
  Sender->SetIntValue(parent != nullptr ? parent->Count : 0);
}

// ---- attributes

void EvalSetParCSS(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  if (merge == nullptr || merge->MergeParagraph == nullptr) return;
  // ClearParCSS makes the same call with false as the second argument; that flag alone separates
  // setting from clearing. The character functions below form the same kind of pair.
  merge->MergeParagraph->ASetZqSS(Sender->GetParams(1)->StringValue(), true, false, false);
}

void EvalSetCharCSS(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  if (merge == nullptr || merge->MergeAttributes == nullptr) return;
  merge->MergeAttributes->ASetZqSS(Sender->GetParams(1)->StringValue(), true, false);
}

void EvalResetCharAttr(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  // Only leaves a mark on the top stack level; no attribute changes at this point.
  if (merge != nullptr && merge->Stack() != nullptr) merge->Stack()->ResetCharAttr = true;
}

void EvalClearParCSS(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  if (merge == nullptr || merge->MergeParagraph == nullptr) return;
  // With a parameter only the given styles are addressed; without one the whole paragraph
  // formatting is cleared.
  if (Sender->ParamCount() >= 1)
    merge->MergeParagraph->ASetZqSS(Sender->GetParams(1)->StringValue(), false, false, false);
  else
    merge->MergeParagraph->AClear();
}

void EvalClearCharCSS(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  if (merge == nullptr || merge->MergeAttributes == nullptr) return;
  if (Sender->ParamCount() >= 1)
    merge->MergeAttributes->ASetZqSS(Sender->GetParams(1)->StringValue(), false, false);
  else
    merge->MergeAttributes->Clear();
}

// ---- bookmarks

void EvalSetBandBookmark(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  TZqBand* band = merge != nullptr && merge->Stack() != nullptr ? merge->Stack()->Band() : nullptr;
  // A later call for the same band replaces the bookmark, so the last one stands.
  if (band != nullptr) band->Bookmark = Sender->GetParams(1)->StringValue();
}

void EvalSetGroupBookmark(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetEmptyResult(Sender);
  TZqSuperMerge* merge = MergeOf(Sender);
  TZqBand* band =
      merge != nullptr && merge->Stack() != nullptr ? merge->Stack()->GroupBand() : nullptr;
  if (band != nullptr) band->Bookmark = Sender->GetParams(1)->StringValue();
}

// ---- fields and band variables

void EvalField(TZqEvalFunction* Sender, TZqEvalVarType) {
  TZqSuperMerge* merge = MergeOf(Sender);
  if (merge == nullptr || VariableOf(Sender) == nullptr || Sender->ParamCount() != 1) return;
  // Reading the variable may run another formula on the same evaluator. TMergeEvalScope exists to
  // keep this one intact meanwhile.
  const UnicodeString text = merge->ReadVariable(Sender->GetParams(1)->StringValue());
  const TZqEvalVarType expected = Sender->ExpectedType();
  double number = 0;
  // The text becomes a number only where the formula expects one. "12 EUR" then gives 12, but
  // stays "12 EUR" in a text formula. An empty field counts as 0, and a text without digits is
  // passed on as text even where a number is expected.
  if ((expected == zqevFloat || expected == zqevInteger) &&
      ZqReportReadNumber(text, SettingsOf(Sender), number)) {
    Sender->SetFloatValue(number);
  } else {
    Sender->SetStringValue(text);
  }
}

void EvalVar(TZqEvalFunction* Sender, TZqEvalVarType) {
  // Set first, so that 0 is the result for an unknown variable and outside a band variable's
  // formula.
  Sender->SetFloatValue(0);
  TZqBandVar* variable = VariableOf(Sender);
  if (variable == nullptr || variable->CurrentGroup() == nullptr) return;
  TZqBandVar* found =
      variable->CurrentGroup()->VarFindRec(MergeOf(Sender), Sender->GetParams(1)->StringValue());
  if (found != nullptr) Sender->SetFloatValue(found->Value());
}

void EvalElementsAdd(TZqEvalFunction* Sender, TZqEvalVarType) {
  TZqBandVar* variable = VariableOf(Sender);
  if (variable == nullptr || Sender->ParamCount() != 2) {
    Sender->SetFloatValue(0);
    return;
  }
  TZqEvalType* first = Sender->GetParams(1);
  UnicodeString text = first->StringValue();
  TZqSuperMerge* merge = MergeOf(Sender);
  // A string parameter is the name of a field, whose current text labels the element. A parameter
  // of another type is used as the label itself.
  if (first->LastType() == zqevString && merge != nullptr) text = merge->ReadVariable(text);
  const double value = Sender->GetParams(2)->FloatValue();
  variable->ElementsAdd(text, value, kNoColor);
  // Returns the added value, so the call can also stand inside a calculation.
  Sender->SetFloatValue(value);
}

void EvalElementsClear(TZqEvalFunction* Sender, TZqEvalVarType) {
  if (TZqBandVar* variable = VariableOf(Sender); variable != nullptr) variable->ElementsClear();
  Sender->SetFloatValue(0);
}

// ---- numbers of table cells

// The parameters of SumAbove and Mult_Left: field names and a limit.
// False when a parameter is of another type.
bool ReadCellParams(TZqEvalFunction* Sender, TStringList& names, int32_t& limit) {
  // -1 stands for no limit: the loops of the callers count down only a positive limit and stop at
  // 0, which a negative one never reaches. A given limit of 0 reads no cell at all.
  limit = -1;
  for (int32_t i = 1; i <= Sender->ParamCount(); ++i) {
    TZqEvalType* param = Sender->GetParams(i);
    // The type alone decides the meaning, whatever the position: strings collect as names, and the
    // last integer is the limit.
    switch (param->LastType()) {
      case zqevString:
        names.Add(param->StringValue());
        break;
      case zqevInteger:
        limit = param->IntValue();
        break;
      default:
        return false;
    }
  }
  return true;
}

// The cell of the calculated object being painted, when it stands in a
// table row.
TParagraph* PaintedCell(TZqEvalFunction* Sender) {
  TZqExTextObjectPaintCalcEventParams* params = PaintParamsOf(Sender);
  if (params == nullptr || params->Par == nullptr) return nullptr;
  TParagraph* cell = params->Par->Cell();
  // Cell() alone is not enough, since the callers walk the neighbours and need a parent that is a
  // table row.
  if (cell == nullptr || cell->ParentPar() == nullptr ||
      cell->ParentPar()->ParagraphType() != zqIsTableRow)
    return nullptr;
  return cell;
}

// The start of a function over the cells around the painted one: the
// result 0, the cell (nil outside a table cell) and the parameters; bad
// parameters give "Param Error" and nil.
TParagraph* StartCellFunction(TZqEvalFunction* Sender, TStringList& names, int32_t& limit) {
  Sender->SetFloatValue(0);
  TParagraph* cell = PaintedCell(Sender);
  if (cell == nullptr) return nullptr;
  if (!ReadCellParams(Sender, names, limit)) {
    // Replaces the 0 set above. The callers return at once on null, so the message remains the
    // result.
    Sender->SetStringValue(u"Param Error");
    return nullptr;
  }
  return cell;
}

void EvalSumAbove(TZqEvalFunction* Sender, TZqEvalVarType) {
  TStringList names;
  int32_t limit = -1;
  TParagraph* cell = StartCellFunction(Sender, names, limit);
  if (cell == nullptr) return;
  TParagraph* row = cell->ParentPar();
  const int32_t cells = row->ChildrenCount();
  // The column is the cell's position within its row. It addresses the same column in other rows
  // only while they have equally many cells, which the loop checks for each row.
  const int32_t column = cell->SiblingNr();
  const TStrings* filter = names.Count() > 0 ? &names : nullptr;
  double sum = 0;
  // Starts at the row above, so the painted cell never counts itself, and goes up row by row.
  for (TParagraph* above = row->PrevPar(); above != nullptr && limit != 0;
       above = above->PrevPar()) {
    // The sum ends at the first row that is no table row or has another number of cells, for
    // example a heading with merged columns.
    if (above->ParagraphType() != zqIsTableRow || above->ChildrenCount() != cells) break;
    // Each visited row uses up the limit, with or without a number. With limit 2 and the cells 10,
    // "n/a" and 5 from the nearest upwards, the sum is 10.
    if (limit > 0) --limit;
    double number = 0;
    if (ZqReportReadCellNumber(above->GetChildren(column), filter, SettingsOf(Sender), number))
      sum += number;
  }
  Sender->SetFloatValue(sum);
}

void EvalMultLeft(TZqEvalFunction* Sender, TZqEvalVarType) {
  TStringList names;
  int32_t limit = -1;
  TParagraph* cell = StartCellFunction(Sender, names, limit);
  if (cell == nullptr) return;
  const TStrings* filter = names.Count() > 0 ? &names : nullptr;
  bool found = false;
  double product = 0;
  for (TParagraph* left = cell->PrevPar(); left != nullptr && limit != 0; left = left->PrevPar()) {
    if (limit > 0) --limit;
    double number = 0;
    // A cell that gives no number is skipped but has already used up one step of the limit. An
    // empty cell read without names is no such case: it reads as 0 and makes the product 0.
    if (!ZqReportReadCellNumber(left, filter, SettingsOf(Sender), number)) continue;
    // The first number is taken as it is, because multiplying the initial 0 would keep the product
    // at 0. Cells 3 and 4 give 3, then 12; with no number at all the result stays 0.
    product = found ? product * number : number;
    found = true;
  }
  Sender->SetFloatValue(product);
}

// ---- helpers of the number reader

// A paragraph's characters without objects, its children after a line feed
// each.
void AppendPlainText(const TParagraph* par, UnicodeString& out) {
  for (int32_t i = 0; i < par->CharCount; ++i) {
    // Positions that hold an object add no character, so fields and images do not disturb the
    // number.
    if (par->GetObjectRef(i) == nullptr) out.push_back(par->CharItem[i]);
  }
  for (const TParagraph* child = par->ChildPar(); child != nullptr; child = child->NextPar()) {
    out.push_back(u'\n');
    AppendPlainText(child, out);
  }
}

// The first opening merge field of the paragraph and its children whose
// name is one of names.
TZqTextObj* FindNamedField(const TParagraph* par, const TStrings& names) {
  for (int32_t i = 0; i < par->CharCount; ++i) {
    TZqTextObj* obj = par->GetObjectRef(i);
    // End tags are passed over, because the caller reads the embedded text from the opening tag.
    if (obj == nullptr || obj->ObjType() != zqobjMergeField || obj->IsEndTag()) continue;
    for (int32_t n = 0; n < names.Count(); ++n) {
      // The position in the text decides, not the order of names: the paragraph's own fields come
      // first, then those of its children in turn.
      if (obj->NameIs(names.Strings(n))) return obj;
    }
  }
  for (const TParagraph* child = par->ChildPar(); child != nullptr; child = child->NextPar()) {
    if (TZqTextObj* obj = FindNamedField(child, names); obj != nullptr) return obj;
  }
  return nullptr;
}

// ---- field-text parser

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool EndsName(char16_t c, bool IsCommand) {
  switch (c) {
    case u'"':
    case u'+':
    case u'-':
    case u'/':
    case u'?':
    case u'@':
    case u'\\':
      return true;
    default:
      // A blank ends the name of a command only. A field name may contain blanks and runs on to
      // the next sign.
      return IsCommand && IsBlank(c);
  }
}

bool EndsOption(char16_t c) {
  // Neither blanks nor a question mark are in this set, so both remain part of an unquoted option.
  return c == u'+' || c == u'-' || c == u'/' || c == u'@' || c == u'\\';
}

bool IsAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The position after a quoted text starting at i (a quote); the end when it
// is not closed.
size_t AfterQuoted(std::u16string_view text, size_t i, size_t end) {
  // The search stops at end, so a quote in the format part behind the "@" cannot close this text.
  const size_t close = text.substr(0, end).find(u'"', i + 1);
  return close == std::u16string_view::npos ? end : close + 1;
}

// Splits the option part [i, end) into Options. Answers the flags found.
uint8_t ParseOptions(std::u16string_view text, size_t i, size_t end, TStrings* Options) {
  uint8_t flags = 0;
  // Each branch moves i forward by at least one character, which is what ends the loop. Characters
  // that start nothing are skipped.
  while (i < end) {
    const char16_t c = text[i];
    if (c == u'+' || c == u'-' || c == u'\\') {
      const size_t start = i;
      // These two options are complete after their letter; what follows is scanned afresh.
      if (c == u'\\' && i + 1 < end && (text[i + 1] == u'a' || text[i + 1] == u'b')) {
        i += 2;
      } else {
        ++i;
        size_t j = i;
        while (j < end && IsBlank(text[j])) ++j;
        // Signs within the quotes do not split the option: -"a+b"-c gives the two options -"a+b"
        // and -c. A slash right behind the closing quote still belongs to the option.
        if (j < end && text[j] == u'"') {
          i = AfterQuoted(text, j, end);
          if (i < end && text[i] == u'/') ++i;
        } else {
          while (i < end && !EndsOption(text[i])) ++i;
        }
      }
      // Starts at the sign, so the stored option keeps it, as in "+N".
      Options->Add(Trim(text.substr(start, i - start)));
    } else if (c == u'?') {
      ++i;
      while (i < end && IsBlank(text[i])) ++i;
      UnicodeString name;
      if (i < end && text[i] == u'"') {
        const size_t after = AfterQuoted(text, i, end);
        name = UnicodeString(text.substr(i + 1, after - i - 1));
        // The cut-out text includes the closing quote, which goes here. A quoted name that was
        // never closed has none, and its text is kept to the end.
        if (!name.empty() && name.back() == u'"') name.pop_back();
        i = after;
        while (i < end && IsBlank(text[i])) ++i;
      } else {
        const size_t start = i;
        while (i < end && text[i] != u'=' && text[i] != u'#') ++i;
        name = Trim(text.substr(start, i - start));
      }
      // A condition without "=" or "#" ends the parsing: nothing is stored for it, the rest stays
      // unread, and the flags found so far are returned with the error.
      if (i >= end || (text[i] != u'=' && text[i] != u'#')) return flags | ZqFieldTextBadCondition;
      const char16_t op = text[i++];
      while (i < end && IsBlank(text[i])) ++i;
      const size_t valueStart = i;
      // A quoted value keeps its quotes and may contain blanks: ?City = "New York" is stored as
      // ?City="New York". Without quotes the value ends at the blank, as ?City=New, and the rest
      // is skipped.
      if (i < end && text[i] == u'"') {
        i = AfterQuoted(text, i, end);
      } else {
        while (i < end && !IsBlank(text[i])) ++i;
      }
      UnicodeString entry = u"?" + Trim(name);
      entry.push_back(op);
      entry += text.substr(valueStart, i - valueStart);
      Options->Add(Trim(entry));
    } else {
      // Reports an a or b that stands alone, as in "x a y" but not in "abc". Only ASCII letters
      // and digits count as neighbours.
      if ((c == u'a' || c == u'b' || c == u'A' || c == u'B') && (i == 0 || !IsAlnum(text[i - 1])) &&
          (i + 1 >= end || !IsAlnum(text[i + 1])))
        flags |= ZqFieldTextLoneLetter;
      ++i;
    }
  }
  return flags;
}

// ---- the calculated-object handler

void PaintCalc(TZqSuperMerge* Merge, TObject* Sender, TZqTextObj* pobj, TParagraph* Par,
               TZqVirtPage* Page, int32_t pagenr, TZqRTFDataBlock* textbody,
               UnicodeString& ResultText, TCanvas* PaintCanvas, bool& UseIt) {
  TZqExTextObjectPaintCalcEventParams params;
  params.Engine = Sender;
  params.pobj = pobj;
  params.Par = Par;
  params.Page = Page;
  params.pagenr = pagenr;
  params.textbody = textbody;
  params.PaintCanvas = PaintCanvas;
  params.ResultText = ResultText;
  params.UseIt = UseIt;
  // The parameters live only for this call, so the handler must not keep their address.
  Merge->DoCALCObjectPaintEvent(&params);
  // Only the text and UseIt go back to the caller; changes to the other members are lost.
  ResultText = params.ResultText;
  UseIt = params.UseIt;
}

}  // namespace

// ---- number reader

bool ZqReportReadNumber(std::u16string_view Text, const TZqEvalFormatSettings& Settings,
                        double& Value) {
  Value = 0;
  // An empty text is a valid 0, while a text without digits fails. The callers rely on this
  // difference.
  if (Text.empty()) return true;
  UnicodeString digits;
  bool negative = false;
  // Collects digits and decimal separators and drops everything else, also between digits. With
  // "." as the separator, "(1,250.50)" leaves "1250.50" and one sign, which gives -1250.5.
  for (const char16_t c : Text) {
    if ((c >= u'0' && c <= u'9') || c == Settings.DecimalSeparator) {
      // Digits beyond the limit are cut off without an error; the first 100 characters are
      // converted.
      if (digits.size() >= kMaxNumberChars) break;
      digits.push_back(c);
    } else if (digits.empty() && (c == u'(' || c == u'-')) {
      // Each opening bracket or minus before the first digit turns the sign round: "(5)" is -5 and
      // "-(5)" is 5. After a digit both are ignored.
      negative = !negative;
    }
  }
  if (digits.empty()) return false;
  double number = 0;
  // Digits and separators together need not form a number, so the conversion may still refuse
  // them; Value is then 0.
  if (!EvalTryStrToFloat(digits, Settings, number)) return false;
  Value = negative ? -number : number;
  return true;
}

bool ZqReportReadCellNumber(TParagraph* Cell, const TStrings* FieldNames,
                            const TZqEvalFormatSettings& Settings, double& Value) {
  Value = 0;
  if (Cell == nullptr) return false;
  if (FieldNames != nullptr) {
    TZqTextObj* field = FindNamedField(Cell, *FieldNames);
    // With names given only the field's text counts. A cell without such a field gives no number,
    // even if there are digits in its plain text.
    return field != nullptr && ZqReportReadNumber(field->EmbeddedText(), Settings, Value);
  }
  UnicodeString text;
  AppendPlainText(Cell, text);
  return ZqReportReadNumber(text, Settings, Value);
}

// ---- field-text parser

uint8_t ZqReportParseFieldText(bool IsCommand, const UnicodeString& Text, TStrings* Options,
                               UnicodeString& Name, UnicodeString& Format, UnicodeString& Caption) {
  Name.clear();
  Format.clear();
  Caption.clear();
  if (Text.empty()) return 0;
  const std::u16string_view text(Text);
  // A field that starts with "@" consists of a format only: "@0.00" needs no name and reports
  // nothing. A command has no such form.
  if (!IsCommand && text[0] == u'@') {
    Format = Trim(text.substr(1));
    return Format.empty() ? ZqFieldTextNoName : 0;
  }
  uint8_t flags = 0;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && !EndsName(text[i], IsCommand)) ++i;
  Name = Trim(text.substr(0, i));
  if (Name.empty()) flags |= ZqFieldTextNoName;

  size_t j = i;
  while (j < n && IsBlank(text[j])) ++j;
  if (j < n && text[j] == u'"') {
    const size_t close = text.find(u'"', j + 1);
    if (close == std::u16string_view::npos) {
      Caption = UnicodeString(text.substr(j + 1));
      // An open quote takes the whole rest as the caption. Moving i to the end leaves neither
      // options nor a format to read.
      flags |= ZqFieldTextOpenQuote;
      i = n;
    } else {
      Caption = UnicodeString(text.substr(j + 1, close - j - 1));
      i = close + 1;
    }
  }

  size_t end = n;
  const size_t at = text.rfind(u'@');
  // The last "@" starts the format, but only behind the caption: in Sum "a@b" the sign belongs to
  // the caption and there is no format.
  if (at != std::u16string_view::npos && at >= i) {
    Format = Trim(text.substr(at + 1));
    // The options end before the "@", so signs in the format, such as a minus, are not taken for
    // options.
    end = at;
  }
  // Without a list the option part is not read at all, so its two flags, for a bad condition and a
  // lone letter, are not reported either.
  if (Options != nullptr) flags |= ParseOptions(text, i, end, Options);
  return flags;
}

TZqTextObjectPaintCalcEvent ZqReportPaintCalcEvent(TZqSuperMerge* Merge) {
  // The handler keeps the bare pointer, so the merge has to outlive it. With a null merge it
  // leaves ResultText and UseIt as they came.
  return [Merge](TObject* Sender, TZqTextObj* pobj, TParagraph* Par, TZqVirtPage* Page,
                 int32_t pagenr, TZqRTFDataBlock* textbody, UnicodeString& ResultText,
                 TCanvas* PaintCanvas, bool& UseIt) {
    if (Merge != nullptr)
      PaintCalc(Merge, Sender, pobj, Par, Page, pagenr, textbody, ResultText, PaintCanvas, UseIt);
  };
}

// ---- start-up

void ZqRTEReportFunctionsStartup() {
  const TZqPossibleEvalVarTypes none;
  const TZqPossibleEvalVarTypes integer{zqevInteger};
  const TZqPossibleEvalVarTypes number{zqevFloat};
  // The two numbers are the least and the greatest parameter count. Handlers that read
  // GetParams(1) without a check depend on the least being 1, and those registered with 0 ask
  // ParamCount() first.
  RegisterEvalFunction(u"LoadObjFromFile", 1, 1, {}, none, &EvalLoadObjFromFile);
  RegisterEvalFunction(u"NewField", 1, 1, {}, none, &EvalNewField);
  RegisterEvalFunction(u"CountInGroup", 0, 0, {}, integer, &EvalCountInGroup);
  RegisterEvalFunction(u"CountInParentGroup", 0, 0, {}, integer, &EvalCountInParentGroup);
  RegisterEvalFunction(u"SetParCSS", 1, 1, {}, none, &EvalSetParCSS);
  RegisterEvalFunction(u"SetCharCSS", 1, 1, {}, none, &EvalSetCharCSS);
  RegisterEvalFunction(u"ResetCharAttr", 0, 0, {}, none, &EvalResetCharAttr);
  RegisterEvalFunction(u"ClearParCSS", 0, 1, {}, none, &EvalClearParCSS);
  RegisterEvalFunction(u"ClearCharCSS", 0, 1, {}, none, &EvalClearCharCSS);
  RegisterEvalFunction(u"SetBandBookmark", 1, 1, {}, none, &EvalSetBandBookmark);
  RegisterEvalFunction(u"SetGroupBookmark", 1, 1, {}, none, &EvalSetGroupBookmark);
  RegisterEvalFunction(u"Field", 1, 1, {}, TZqPossibleEvalVarTypes{zqevFloat, zqevString},
                       &EvalField);
  RegisterEvalFunction(u"Var", 1, 1, {}, number, &EvalVar);
  RegisterEvalFunction(u"ElementsAdd", 2, 2, {}, none, &EvalElementsAdd);
  // Shares its handler with ElementsAdd; only the declared result type differs, a number here.
  RegisterEvalFunction(u"Add", 2, 2, {}, number, &EvalElementsAdd);
  RegisterEvalFunction(u"ElementsClear", 0, 0, {}, none, &EvalElementsClear);
  RegisterEvalFunction(u"SumAbove", 0, 1, {}, number, &EvalSumAbove);
  RegisterEvalFunction(u"Mult_Left", 1, 1, {}, number, &EvalMultLeft);
  ZqReportFieldTextParserHook = &ZqReportParseFieldText;
}

void ZqRTEReportFunctionsShutdown() { ZqReportFieldTextParserHook = nullptr; }
