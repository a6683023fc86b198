// The formula engine: its state, variables, formula stack and events.
#include "source/merge/ZqEval.h"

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
  FGlobalVariables->SetSorted(true);
  FRememberListNames->SetSorted(true);
  FResultVar->FEngine = this;
}

TZqCustomEvalEngine::~TZqCustomEvalEngine() {
  for (int32_t i = 0; i < FGlobalVariables->Count(); ++i) delete FGlobalVariables->Objects(i);
  for (int32_t i = 0; i < FRememberListNames->Count(); ++i) delete FRememberListNames->Objects(i);
}

void TZqCustomEvalEngine::SetSource(const UnicodeString& Value) { FSource = Value; }
void TZqCustomEvalEngine::SetVariables(const TStrings* Value) { FVariables->Assign(Value); }
void TZqCustomEvalEngine::SetFunctions(const TStrings* Value) { FFunctions->Assign(Value); }
void TZqCustomEvalEngine::SetDBAliases(const TStrings* Value) { FDBAliases->Assign(Value); }
void TZqCustomEvalEngine::SetMacros(const TStrings* Value) { FMacros->Assign(Value); }
void TZqCustomEvalEngine::Loaded() { TComponent::Loaded(); }
void TZqCustomEvalEngine::Clear() { Init(); }
void TZqCustomEvalEngine::Abort() { FBreakBool = true; }
std::unique_ptr<TZqEvalFunction> TZqCustomEvalEngine::Parse(const UnicodeString&) { return nullptr; }
double TZqCustomEvalEngine::EvaluateAsFloat(const UnicodeString&) { return 0; }
UnicodeString TZqCustomEvalEngine::EvaluateAsString(const UnicodeString&) { return {}; }
bool TZqCustomEvalEngine::EvaluateAsBool(const UnicodeString&, bool Default) { return Default; }
TZqEvalVar* TZqCustomEvalEngine::Execute(const UnicodeString&) { return FResultVar.get(); }
void TZqCustomEvalEngine::Push() {}
void TZqCustomEvalEngine::Pop() {}
bool TZqCustomEvalEngine::IsReservedWord(const UnicodeString&) { return false; }

void TZqCustomEvalEngine::DoDBCommand(const UnicodeString& alias, TZqDatabaseCommand command,
                                      TZqEvalFunction* aFunction) {
  if (OnDBCommand) OnDBCommand(this, alias, command, aFunction);
  else aFunction->SetBoolValue(false);
}

void TZqCustomEvalEngine::DoReadVariable(TZqEvalType* variable) {
  _FSetCount = 0;
  if (_InternOnReadVariable) _InternOnReadVariable(this, variable);
  if (OnReadVariable) OnReadVariable(this, variable);
}

void TZqCustomEvalEngine::DoWriteVariable(TZqEvalType* variable) {
  if (OnWriteVariable) OnWriteVariable(this, variable);
}

void TZqCustomEvalEngine::DoFunction(TZqEvalFunction* aFunction) {
  if (OnFunction) OnFunction(this, aFunction);
}

void TZqCustomEvalEngine::Init() {}
