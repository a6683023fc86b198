// Variables and constants: reading a value converts from the type of the
// node's target, writing publishes the value to the global or local
// variable of the node's name.
#include <cmath>

#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"

namespace {

// The subtraction runs on unsigned values because signed overflow is undefined in C++. For 5 it
// gives 4294967291, which reads as -5 when cast back.
int32_t NegateInt(int32_t value) {
  // 32-bit arithmetic wraps: -(-2147483648) is -2147483648.
  return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

}  // namespace

// The local variable list holds a bare pointer to this node once StoreValue has put it there, so
// the node must take itself out before it goes. The search is by object, not by name: if another
// node has since taken over the entry, nothing is removed.
TZqEvalVar::~TZqEvalVar() {
  if (FGrandParent == nullptr || FGrandParent->FLocalWorkVariables == nullptr) return;
  TStringList& locals = *FGrandParent->FLocalWorkVariables;
  const int32_t index = locals.IndexOfObject(this);
  if (index >= 0) locals.Delete(index);
}

// The read event gets the resolved target before the getters look at its type and value, so they
// see whatever the event left there. Nameless nodes, such as constants, raise no event.
TZqEvalType* TZqEvalVar::ReadTarget() {
  TZqEvalType* target = ResolveVar();
  if (!FName.empty() && FEngine != nullptr) FEngine->DoReadVariable(target);
  return target;
}

// The sign belongs to this node and not to the variable it names: with a target integer of 5, a
// negative node reads -5 while the target keeps 5.
double TZqEvalVar::GetFloatValue() {
  TZqEvalType* target = ReadTarget();
  double value = 0;
  switch (target->FLastType) {
    case zqevUndef: Error(9, 0);
    case zqevFloat:
    case zqevDate: value = target->FFloatValue; break;
    case zqevString: value = EvalStrToFloat(target->FStringValue, FormatSettings()); break;
    case zqevInteger: value = target->FIntValue; break;
    case zqevBool: value = target->FBoolValue ? 1 : 0; break;
  }
  return FNegative ? -value : value;
}

UnicodeString TZqEvalVar::GetStringValue() {
  TZqEvalType* target = ReadTarget();
  UnicodeString value;
  switch (target->FLastType) {
    case zqevUndef:
      // The variable becomes an empty text, which a second read returns.
      // The shared placeholder of missing arguments (locked) stays untyped.
      if (!target->FLocked) {
        target->FLastType = zqevString;
        target->FStringValue.clear();
      }
      Error(9, 0);
    case zqevFloat: value = EvalFloatToStr(target->FFloatValue, FormatSettings()); break;
    case zqevString: value = target->FStringValue; break;
    case zqevInteger: value = IntToStr(target->FIntValue); break;
    case zqevBool: value = target->FBoolValue ? u"TRUE" : u"FALSE"; break;
    case zqevDate: value = EvalDateToStr(target->FFloatValue, FormatSettings()); break;
  }
  // The sign is applied as text and not as arithmetic, so a stored text "abc" reads as "-abc".
  if (FNegative) value.insert(value.begin(), u'-');
  return value;
}

int32_t TZqEvalVar::GetIntValue() {
  TZqEvalType* target = ReadTarget();
  int32_t value = 0;
  switch (target->FLastType) {
    case zqevUndef: Error(9, 0);
    case zqevFloat:
    case zqevDate: value = EvalFloatToInt(target->FFloatValue); break;
    case zqevString: value = StrToInt(target->FStringValue); break;
    case zqevInteger: value = target->FIntValue; break;
    case zqevBool: value = target->FBoolValue ? 1 : 0; break;
  }
  return FNegative ? NegateInt(value) : value;
}

// A negative sign acts as logical NOT here: a target integer of 3 is true and reads as false
// through a negative node. Texts and dates have no truth value and end in error 2.
bool TZqEvalVar::GetBoolValue() {
  TZqEvalType* target = ReadTarget();
  bool value = false;
  switch (target->FLastType) {
    case zqevUndef: Error(9, 0);
    case zqevFloat: value = target->FFloatValue != 0; break;
    case zqevInteger: value = target->FIntValue != 0; break;
    case zqevBool: value = target->FBoolValue; break;
    case zqevString:
    case zqevDate: Error(2, 0);
  }
  return FNegative ? !value : value;
}

double TZqEvalVar::GetDateValue() {
  TZqEvalType* target = ReadTarget();
  switch (target->FLastType) {
    case zqevUndef: Error(9, 0);
    case zqevDate: break;
    default: Error(2, 0);
  }
  // A negative sign leaves a date as it is.
  return target->FFloatValue;
}

// FFloatValue serves floats and dates alike, and only FLastType tells them apart. The type must be
// set before StoreValue, which picks the field to copy by it.
void TZqEvalVar::SetFloatValue(double Value) {
  if (FLocked) Error(1, 0);
  FFloatValue = Value;
  FStringValue.clear();
  FLastType = zqevFloat;
  StoreValue();
}

// The numeric fields keep their former contents, so they mean nothing on their own while FLastType
// is zqevString.
void TZqEvalVar::SetStringValue(const UnicodeString& Value) {
  if (FLocked) Error(1, 0);
  FStringValue = Value;
  FLastType = zqevString;
  StoreValue();
}

void TZqEvalVar::SetIntValue(int32_t Value) {
  if (FLocked) Error(1, 0);
  FIntValue = Value;
  FStringValue.clear();
  FLastType = zqevInteger;
  StoreValue();
}

void TZqEvalVar::SetBoolValue(bool Value) {
  if (FLocked) Error(1, 0);
  FBoolValue = Value;
  FStringValue.clear();
  FLastType = zqevBool;
  StoreValue();
}

void TZqEvalVar::SetDateValue(double Value) {
  if (FLocked) Error(1, 0);
  FFloatValue = Value;
  FStringValue.clear();
  FLastType = zqevDate;
  StoreValue();
}

// While the target has no type either, the result stays zqevUndef and the next call looks the name
// up again.
TZqEvalVarType TZqEvalVar::GetLastType() {
  if (FLastType != zqevUndef) return FLastType;
  TZqEvalType* target = ResolveVar();
  // The node keeps its target's type from now on.
  if (target != this) FLastType = target->GetLastType();
  return FLastType;
}

// A locked node raises no error here, unlike in the value setters; it skips UpdateAllValues but
// still takes the new type and publishes it.
void TZqEvalVar::SetLastType(TZqEvalVarType Value) {
  if (!FLocked) UpdateAllValues();
  FLastType = Value;
  StoreValue();
}

// Globals win over locals of the same name, and names match in upper case, so "total" and "Total"
// share the key "TOTAL". The result is never nil: a node that finds no variable stands for itself.
// Global entries stop at the first test and so never look themselves up.
TZqEvalType* TZqEvalVar::ResolveVar() {
  if (FIsGlobal || FName.empty() || FEngine == nullptr) return this;
  const UnicodeString key = WideUpperCase(FName);
  int32_t index = -1;
  TZqEvalType* found = nullptr;
  if (FEngine->FGlobalVariables->Find(key, index)) {
    found = static_cast<TZqEvalType*>(FEngine->FGlobalVariables->Objects(index));
  } else if (FGrandParent != nullptr && FGrandParent->FLocalWorkVariables != nullptr) {
    index = FGrandParent->FLocalWorkVariables->IndexOf(key);
    if (index >= 0) {
      found = static_cast<TZqEvalType*>(FGrandParent->FLocalWorkVariables->Objects(index));
    }
  }
  if (found == nullptr) return this;
  found->UpdateAllValues();
  return found;
}

// An existing global is updated first; otherwise a new global is made if the engine allows it, and
// only then does the local list get the value. The FIsGlobal test keeps a global entry from
// publishing itself again.
void TZqEvalVar::StoreValue() {
  if (FIsGlobal || FLockUpdate || FName.empty() || FEngine == nullptr) return;
  const UnicodeString key = WideUpperCase(FName);
  TStringList& globals = *FEngine->FGlobalVariables;
  int32_t index = -1;
  if (globals.Find(key, index)) {
    auto* entry = static_cast<TZqEvalType*>(globals.Objects(index));
    // Only the field that matches the type is copied; the entry's other fields keep their older
    // contents.
    switch (FLastType) {
      case zqevFloat:
      case zqevDate: entry->FFloatValue = FFloatValue; break;
      case zqevString: entry->FStringValue = FStringValue; break;
      case zqevInteger: entry->FIntValue = FIntValue; break;
      case zqevBool: entry->FBoolValue = FBoolValue; break;
      case zqevUndef: break;
    }
    entry->FLastType = FLastType;
    if (FLastType != zqevUndef) FEngine->DoWriteVariable(entry);
    return;
  }
  if (FEngine->FAddGlobalVariables) {
    // The entry has no grandparent, so its destructor leaves the local list alone. It stays in the
    // unique_ptr until the list takes it, so an error during the copy frees it.
    auto entry = std::make_unique<TZqEvalVar>(nullptr);
    entry->FEngine = FEngine;
    entry->FName = FName;
    entry->FIsGlobal = true;
    entry->FLockUpdate = true;
    // A copy that fails declares nothing; its error passes on.
    entry->SetValue(this);
    entry->FLockUpdate = false;
    globals.AddObject(key, entry.release());
    return;
  }
  if (FGrandParent != nullptr && FGrandParent->FLocalWorkVariables != nullptr) {
    TStringList& locals = *FGrandParent->FLocalWorkVariables;
    index = locals.IndexOf(key);
    if (index >= 0) {
      // The local list refers to the node itself, not to a copy. The last node written under a
      // name replaces the earlier one, whose destructor then no longer finds itself in the list.
      locals.SetObjects(index, this);
    } else {
      locals.AddObject(key, this);
    }
  }
}
