// The formula engine: its formula and tree, global variables, declarations,
// the formula stack, evaluation and events.
#include <utility>

#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"

namespace {

// The command words of codes 0-16, as IsReservedWord knows them.
constexpr const char16_t* kReservedCommandWords[] = {
    u"",          u"Open", u"BOF",  u"EOF",         u"FindField",        u"Field",
    u"IsNullField", u"First", u"Prior", u"Next",     u"Last",             u"SetBookmark",
    u"GotoLastBookmark", u"FindValue", u"Refresh", u"Cancel", u"Close"};
// Every command word is far shorter than this, so cutting a longer text cannot turn a mismatch
// into a match.
constexpr size_t kMaxReservedWord = 256;

// The name of a "name=description" line.
std::u16string_view NameBeforeEqual(std::u16string_view line) {
  // Without a "=" find returns npos and min turns that into the line's length: "sum=adds up" gives
  // "sum", and "sum" alone stays whole.
  return line.substr(0, std::min(line.find(u'='), line.size()));
}

// Sets a flag and clears it again on the way out, also when an exception
// passes.
class TFlagScope {
public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& FFlag;
};

}  // namespace

TZqCustomEvalEngine::TZqCustomEvalEngine(TComponent* AOwner)
    : TComponent(AOwner),
      FDBAliases(std::make_unique<TStringList>()),
      FGlobalVariables(std::make_unique<TStringList>()),
      FResultVar(std::make_unique<TZqEvalVar>(nullptr)),
      FVariables(std::make_unique<TStringList>()),
      FMacros(std::make_unique<TStringList>()),
      FFunctions(std::make_unique<TStringList>()),
      FRememberListNames(std::make_unique<TStringList>()),
      FFormatSettings(EvalDefaultFormatSettings()) {
  // EvalNewGlobals and EvalRememberBox look names up with Find, which needs a sorted list.
  FGlobalVariables->SetSorted(true);
  FRememberListNames->SetSorted(true);
  FResultVar->FEngine = this;
  // Each change of the declarations rebuilds the globals, which also drops their current values
  // and the remembered answers.
  FVariables->OnChange = [this](TObject*) { Init(); };
}

TZqCustomEvalEngine::~TZqCustomEvalEngine() {
  Destroying();
  // Detached first, so that no change of the list during teardown can start Init again.
  FVariables->OnChange = nullptr;
  aAutoFreeObject.reset();
  if (FFormulaStart) FFormulaStart.reset();
  for (TZqEvalFormulaState& state : FDataStack)
    if (state.Tree) state.Tree.reset();
  FreeRemembered();
  FreeGlobals();
}

// The list holds plain pointers and does not delete them itself, so the objects go before Clear
// forgets them.
void TZqCustomEvalEngine::FreeGlobals() {
  for (int32_t i = 0; i < FGlobalVariables->Count(); ++i) delete FGlobalVariables->Objects(i);
  FGlobalVariables->Clear();
}

void TZqCustomEvalEngine::FreeRemembered() {
  for (int32_t i = 0; i < FRememberListNames->Count(); ++i) delete FRememberListNames->Objects(i);
  FRememberListNames->Clear();
}

// An empty source leaves no tree, which the Evaluate methods answer with their default. If Parse
// throws, FSource already holds the new text while the tree stays empty.
void TZqCustomEvalEngine::SetSource(const UnicodeString& Value) {
  FBreakBool = false;
  if (FFormulaStart) FFormulaStart.reset();
  FSource = Value;
  if (!FSource.empty()) FFormulaStart = Parse(FSource);
}

void TZqCustomEvalEngine::SetVariables(const TStrings* Value) {
  TStringList saved;
  saved.Assign(FVariables.get());
  try {
    FVariables->Assign(Value);
  } catch (...) {
    // The old declarations stay, and so do the globals they make.
    FVariables->Assign(&saved);
    throw;
  }
}

void TZqCustomEvalEngine::SetFunctions(const TStrings* Value) { FFunctions->Assign(Value); }
void TZqCustomEvalEngine::SetDBAliases(const TStrings* Value) { FDBAliases->Assign(Value); }
void TZqCustomEvalEngine::SetMacros(const TStrings* Value) { FMacros->Assign(Value); }

void TZqCustomEvalEngine::Loaded() {
  TComponent::Loaded();
  if (FVariables->Count() == 0) {
    TStringList lines;
    lines.Add(u"// Global variables, one in each line:");
    lines.Add(u"var_name:=0  // initvalue: \"\" for string, 0 for integer, 0.0 for float");
    SetVariables(&lines);
  }
  // From then on IsReservedWord also answers true for "funct_name".
  if (FFunctions->Count() == 0) FFunctions->Add(u"funct_name=description of function");
}

// Does not leave the globals empty: they are made anew from the declarations, and values that
// formulas gave them since are lost.
void TZqCustomEvalEngine::Clear() { Init(); }

// Sets a flag and returns. RunLoop looks at it before each pass, and the next SetSource clears it.
void TZqCustomEvalEngine::Abort() { FBreakBool = true; }

void TZqCustomEvalEngine::Init() {
  FreeGlobals();
  FreeRemembered();
  // The declarations are formulas of their own: the formula in hand and its
  // tree are kept aside meanwhile, so that Init may run while it is read.
  Push();
  // Undoes the flags and the Push on each way out. Pop throws on an empty stack, and an exception
  // leaving a destructor ends the program, so Push has to come before this object.
  struct TRestore {
    TZqCustomEvalEngine* Engine;
    ~TRestore() {
      Engine->FAddGlobalVariables = false;
      Engine->FFirstEqualIsAssign = false;
      Engine->Pop();
    }
  } restore{this};
  FAddGlobalVariables = true;
  for (int32_t i = 0; i < FVariables->Count(); ++i) {
    // Set again for each line, while FAddGlobalVariables stays on for the whole run.
    FFirstEqualIsAssign = true;
    try {
      // The text result is dropped; the declaration is evaluated for its effect.
      EvaluateAsString(FVariables->Strings(i));
    } catch (const Exception&) {
      // A line that does not read declares nothing.
    }
  }
}

double TZqCustomEvalEngine::EvaluateAsFloat(const UnicodeString& formula) {
  FBreakBool = false;
  SetSource(formula);
  return FFormulaStart ? FFormulaStart->FloatValue() : 0.0;
}

UnicodeString TZqCustomEvalEngine::EvaluateAsString(const UnicodeString& formula) {
  FBreakBool = false;
  SetSource(formula);
  return FFormulaStart ? FFormulaStart->StringValue() : UnicodeString();
}

// Default answers for an empty formula, not for one that evaluates to false.
bool TZqCustomEvalEngine::EvaluateAsBool(const UnicodeString& formula, bool Default) {
  FBreakBool = false;
  SetSource(formula);
  return FFormulaStart ? FFormulaStart->BoolValue() : Default;
}

// The returned variable belongs to the engine and is the same object on each call, so the next
// Execute overwrites it and the caller must not delete it.
TZqEvalVar* TZqCustomEvalEngine::Execute(const UnicodeString& formula) {
  FBreakBool = false;
  FResultObject = nullptr;
  SetSource(formula);
  if (FFormulaStart) {
    FResultVar->SetValue(FFormulaStart.get());
  } else {
    // With no tree there is nothing to copy from, and without this reset the result of an earlier
    // call would still be there.
    FResultVar->FLastType = zqevUndef;
    FResultVar->FIntValue = 0;
    FResultVar->FFloatValue = 0;
    FResultVar->FStringValue.clear();
    FResultVar->FBoolValue = false;
  }
  return FResultVar.get();
}

void TZqCustomEvalEngine::Push() {
  FDataStack.push_back(TZqEvalFormulaState{std::move(FSource), std::move(FFormulaStart)});
  // A moved-from string has no certain content, so it is emptied explicitly.
  FSource.clear();
  FFormulaStart.reset();
}

void TZqCustomEvalEngine::Pop() {
  if (FDataStack.empty()) throw Exception("No record on stack!");
  if (FFormulaStart) FFormulaStart.reset();
  TZqEvalFormulaState state = std::move(FDataStack.back());
  FDataStack.pop_back();
  // Put back directly and not through SetSource, which would parse the text again and replace the
  // saved tree.
  FSource = std::move(state.Source);
  FFormulaStart = std::move(state.Tree);
}

// The command words are compared with the part after the first period, so "orders.Open" is
// reserved. The list starts with an empty word, so an empty name and "orders." are reserved too.
bool TZqCustomEvalEngine::IsReservedWord(const UnicodeString& com) {
  const size_t period = com.find(u'.');
  std::u16string_view after(com);
  if (period != UnicodeString::npos) after = after.substr(period + 1);
  after = after.substr(0, std::min(after.size(), kMaxReservedWord));
  for (const char16_t* word : kReservedCommandWords)
    if (SameText(after, word)) return true;
  int32_t index = -1;
  // The table and FFunctions are searched with the whole name, prefix included. UpperCase matches
  // the way RegisterEvalFunction builds its keys.
  if (EvalFunctionList != nullptr && EvalFunctionList->Find(UpperCase(com), index)) return true;
  for (int32_t i = 0; i < FFunctions->Count(); ++i)
    if (SameText(NameBeforeEqual(FFunctions->Strings(i)), com)) return true;
  return false;
}

// With no handler the command counts as failed and its value is false.
void TZqCustomEvalEngine::DoDBCommand(const UnicodeString& alias, TZqDatabaseCommand command,
                                      TZqEvalFunction* aFunction) {
  if (OnDBCommand)
    OnDBCommand(this, alias, command, aFunction);
  else
    aFunction->SetBoolValue(false);
}

void TZqCustomEvalEngine::DoReadVariable(TZqEvalType* variable) {
  _FSetCount = 0;
  // The internal handler goes first, so OnReadVariable sees what it set and can replace it.
  if (_InternOnReadVariable) _InternOnReadVariable(this, variable);
  if (OnReadVariable) OnReadVariable(this, variable);
}

void TZqCustomEvalEngine::DoWriteVariable(TZqEvalType* variable) {
  if (OnWriteVariable) OnWriteVariable(this, variable);
}

void TZqCustomEvalEngine::DoFunction(TZqEvalFunction* aFunction) {
  if (OnFunction) OnFunction(this, aFunction);
}
