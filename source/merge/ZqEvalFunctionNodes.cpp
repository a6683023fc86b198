// Function nodes: calls of built-in and external functions, data-source
// commands, statement lists, bracketed groups and the main program.
#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"

namespace {

// Computed unsigned because negating the smallest int32_t would overflow: -2147483648 comes back
// unchanged instead of being undefined behaviour.
int32_t NegateInt(int32_t value) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

// The alias of a data-source command: the upper-cased text before the
// name's first ".", empty when there is none.
UnicodeString AliasOf(const UnicodeString& name) {
  const size_t dot = name.find(u'.');
  if (dot == UnicodeString::npos) return UnicodeString();
  return WideUpperCase(std::u16string_view(name).substr(0, dot));
}

}  // namespace

TZqEvalFunction::TZqEvalFunction(TZqEvalFunction* GrandParent) : TZqEvalVar(GrandParent) {}

TZqEvalFunction::~TZqEvalFunction() { FreeChildren(); }

// Hands the parameters over to the caller by appending them to out, which keeps what it already
// holds. Null entries are left out, and this node ends with no parameters.
void TZqEvalFunction::ReleaseChildren(std::vector<std::unique_ptr<TZqEvalType>>& out) {
  // The work variables are nodes of this tree: forget them before any of
  // them goes.
  if (FLocalWorkVariables) FLocalWorkVariables->Clear();
  for (auto& param : FParams) {
    if (param) out.push_back(std::move(param));
  }
  FParams.clear();
}

// Indexes count from 1. Outside the range the caller gets EvalNoParam, so GetParams(3) on a call
// with two arguments is not an access past the vector.
TZqEvalType* TZqEvalFunction::GetParams(int32_t Index) const {
  if (Index < 1 || Index > ParamCount()) return EvalNoParam;
  return FParams[static_cast<size_t>(Index) - 1].get();
}

// A node that held itself would make RunNode recurse without end. The release before the throw
// matters because unwinding would otherwise delete this node while its own method runs.
void TZqEvalFunction::AddParam(std::unique_ptr<TZqEvalType> Item) {
  if (Item.get() == this) {
    // The caller handed over this node itself: it is not ours to free.
    static_cast<void>(Item.release());
    throw Exception("Illegal Recursion");
  }
  FParams.push_back(std::move(Item));
}

// The first case that fits wins: data-source command, external function, built-in body, then plain
// list. The first two need an engine; without one the call falls through to the later cases.
void TZqEvalFunction::Calculate(TZqEvalVarType AsType) {
  FExpectedType = AsType;
  if (FDataBaseCommand != zqdNone && FEngine != nullptr) {
    FEngine->DoDBCommand(AliasOf(FName), FDataBaseCommand, this);
    UpdateAllValues();
    return;
  }
  if (FExternFunct && FEngine != nullptr) {
    FEngine->DoFunction(this);
    UpdateAllValues();
    return;
  }
  if (FEvaluate != nullptr) {
    // The body gets zqevFloat whatever type was asked for; the wanted type is in FExpectedType. It
    // may set a value of another type, as sin does when a text is wanted, so UpdateAllValues
    // follows before the getter reads its own field.
    FEvaluate(this, zqevFloat);
    UpdateAllValues();
    return;
  }
  // A statement list, a group or the main program: the value of the last
  // parameter, every parameter evaluated in order.
  if (FLocalWorkVariables) FLocalWorkVariables->Clear();
  for (const auto& param : FParams) {
    if (param.get() == this) throw Exception("Internal Error");
    switch (AsType) {
      case zqevUndef:
      case zqevString: SetStringValue(param->GetStringValue()); break;
      case zqevFloat: SetFloatValue(param->GetFloatValue()); break;
      case zqevInteger: SetIntValue(param->GetIntValue()); break;
      case zqevBool: SetBoolValue(param->GetBoolValue()); break;
      // Dates travel as doubles, and GetDateValue reads the same FFloatValue.
      case zqevDate: SetFloatValue(param->GetDateValue()); break;
    }
  }
}

// With FSimplyReadOut set the stored value is read without running the node again. The sign is
// applied on the way out and not stored, so reading twice does not flip it twice.
double TZqEvalFunction::GetFloatValue() {
  if (!FSimplyReadOut) Calculate(zqevFloat);
  const double value = ResolveVar()->FFloatValue;
  return FNegative ? -value : value;
}

UnicodeString TZqEvalFunction::GetStringValue() {
  if (!FSimplyReadOut) Calculate(zqevString);
  UnicodeString value = ResolveVar()->FStringValue;
  if (FNegative) value.insert(value.begin(), u'-');
  return value;
}

int32_t TZqEvalFunction::GetIntValue() {
  if (!FSimplyReadOut) Calculate(zqevInteger);
  const int32_t value = ResolveVar()->FIntValue;
  return FNegative ? NegateInt(value) : value;
}

// For a bool the sign means "not".
bool TZqEvalFunction::GetBoolValue() {
  if (!FSimplyReadOut) Calculate(zqevBool);
  const bool value = ResolveVar()->FBoolValue;
  return FNegative ? !value : value;
}

double TZqEvalFunction::GetDateValue() {
  if (!FSimplyReadOut) Calculate(zqevDate);
  // A negative sign leaves a date as it is.
  return ResolveVar()->FFloatValue;
}

TZqEvalVarType TZqEvalFunction::GetLastType() {
  if (FEvaluate != nullptr) return FLastType;
  // A nameless group has the type of its last parameter, the one whose value Calculate leaves
  // standing.
  if (FName.empty() && !FParams.empty()) return FParams.back()->GetLastType();
  switch (FDataBaseCommand) {
    // A field's type is known once the field has been read, so asking for it runs the command
    // handler. The other commands have a fixed type and run nothing.
    case zqdField:
      if (FEngine == nullptr) return zqevUndef;
      FEngine->DoDBCommand(AliasOf(FName), zqdField, this);
      return FLastType;
    case zqdOpen:
    case zqdBOF:
    case zqdEOF:
    case zqdFindField:
    case zqdIsNullField:
    case zqdFirst:
    case zqdPrior:
    case zqdNext:
    case zqdLast:
    case zqdSetBookmark:
    case zqdGotoLastBookmark:
    case zqdFindValue:
    case zqdCanModify:
    case zqdIsLastRecord: return zqevBool;
    case zqdRecordNo:
    case zqdRecordCount: return zqevInteger;
    default: return zqevUndef;
  }
}

// Ignored, since GetLastType works the type out from the node.
void TZqEvalFunction::SetLastType(TZqEvalVarType) {}

// Runs the node for its effect, with the cases in the order Calculate uses but without
// UpdateAllValues afterwards. A plain list passes the run on to each parameter in turn.
void TZqEvalFunction::RunNode() {
  if (FDataBaseCommand != zqdNone) {
    if (FEngine != nullptr && FEngine->OnDBCommand) {
      FEngine->OnDBCommand(FEngine, FName, FDataBaseCommand, this);
    }
    return;
  }
  if (FExternFunct) {
    if (FEngine != nullptr && FEngine->OnFunction) FEngine->OnFunction(FEngine, this);
    return;
  }
  if (FEvaluate != nullptr) {
    FEvaluate(this, FLastType);
    return;
  }
  for (const auto& param : FParams) param->RunNode();
}

void TZqEvalFunction::StoreValue() {}

// Nodes other than the main program stand for themselves. If the inherited lookup finds nothing
// else, a main program takes its value from the work variable that bears its own name: a program
// named "total" yields what was assigned to TOTAL.
TZqEvalType* TZqEvalFunction::ResolveVar() {
  if (!FIsMainProgram) return this;
  TZqEvalType* target = TZqEvalVar::ResolveVar();
  if (target != this || FLocalWorkVariables == nullptr || FName.empty() || FEngine == nullptr) {
    return target;
  }
  const int32_t index = FLocalWorkVariables->IndexOf(WideUpperCase(FName));
  if (index < 0) return this;
  auto* found = static_cast<TZqEvalType*>(FLocalWorkVariables->Objects(index));
  // The getter that follows may read a field of another type than the one last assigned.
  found->UpdateAllValues();
  return found;
}
