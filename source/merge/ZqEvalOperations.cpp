// Two-operand operations and the operator semantics of every value type.
#include <cmath>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/merge/ZqEval.h"

namespace {

// A range test on the enum: it holds only while the assignment codes stay contiguous, with
// zqeoAssign first and zqeoAssignSub last. A code inserted between them would count as an
// assignment and make the Modify helpers write into the left operand.
bool IsAssignment(TZqEvalOpCode op) { return op >= zqeoAssign && op <= zqeoAssignSub; }

// Relies on the enum order in the same way, with zqeoNotEqual first and zqeoEqSmaller last.
bool IsComparison(TZqEvalOpCode op) { return op >= zqeoNotEqual && op <= zqeoEqSmaller; }

// The type of an operation from its operands' types.
TZqEvalVarType CombinedType(TZqEvalVarType left, TZqEvalVarType right) {
  // Equal types are kept, so two booleans stay boolean. Otherwise the order of the tests is the
  // precedence: string beats float, float beats integer, and integer beats the rest. An integer
  // with a boolean gives integer, while a boolean with a date gives zqevUndef, for which Modify
  // computes nothing.
  if (left == right) return left;
  if (left == zqevString || right == zqevString) return zqevString;
  if (left == zqevFloat || right == zqevFloat) return zqevFloat;
  if (left == zqevInteger || right == zqevInteger) return zqevInteger;
  return zqevUndef;
}

// 32-bit integer arithmetic wraps around.
int32_t WrapAdd(int32_t a, int32_t b) {
  // Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic, which is
  // modulo 2^32. 2147483647 + 1 becomes -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Floating-point faults are raised as the run time raises them, so that
// Modify turns them into error 0 with the run time's message.
[[noreturn]] void RaiseInvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

double Checked(double result, double left, double right) {
  // Only a NaN that the operation itself produced is a fault, such as infinity minus infinity or 0
  // times infinity. A NaN that was already in an operand passes through, and so does a result that
  // overflows to infinity.
  if (std::isnan(result) && !std::isnan(left) && !std::isnan(right)) RaiseInvalidOp();
  return result;
}

double Divide(double left, double right) {
  // The zero divisor is sorted out before dividing, because IEEE division would quietly return
  // infinity or NaN. 0 / 0 is an invalid operation, 5 / 0 a division by zero; negative zero
  // compares equal to 0 and is caught too.
  if (right == 0) {
    if (left == 0 || std::isnan(left)) RaiseInvalidOp();
    throw EZeroDivide("Floating point division by zero");
  }
  // What can still go wrong here is infinity divided by infinity, which Checked reports.
  return Checked(left / right, left, right);
}

// The left text without every leading (trailing) repetition of the right.
UnicodeString StripLeading(const UnicodeString& left, const UnicodeString& right) {
  // An empty text matches everywhere without moving the position, so the loop below would never
  // end.
  if (right.empty()) return left;
  size_t at = 0;
  // The position never passes the end of the text, so the unsigned subtraction cannot wrap.
  // "ababc" without "ab" moves from 0 to 2 to 4 and leaves "c".
  while (left.size() - at >= right.size() && left.compare(at, right.size(), right) == 0) {
    at += right.size();
  }
  return left.substr(at);
}

UnicodeString StripTrailing(const UnicodeString& left, const UnicodeString& right) {
  if (right.empty()) return left;
  size_t end = left.size();
  // The size test comes first because end - right.size() is unsigned and would wrap to a huge
  // offset. "cabab" without "ab" goes from 5 to 3 to 1 and leaves "c".
  while (end >= right.size() && left.compare(end - right.size(), right.size(), right) == 0) {
    end -= right.size();
  }
  return left.substr(0, end);
}

// Only the sign of the order counts, not its size.
bool CompareResult(TZqEvalOpCode op, int order) {
  switch (op) {
    case zqeoNotEqual: return order != 0;
    case zqeoEqual: return order == 0;
    case zqeoLarger: return order > 0;
    case zqeoEqLarger: return order >= 0;
    case zqeoSmaller: return order < 0;
    case zqeoEqSmaller: return order <= 0;
    default: return false;
  }
}

// Floats are compared directly and not through a three-way order, because a NaN has no order: with
// one, "<>" is true and the other five are false.
bool CompareFloats(TZqEvalOpCode op, double left, double right) {
  switch (op) {
    case zqeoNotEqual: return left != right;
    case zqeoEqual: return left == right;
    case zqeoLarger: return left > right;
    case zqeoEqLarger: return left >= right;
    case zqeoSmaller: return left < right;
    case zqeoEqSmaller: return left <= right;
    default: return false;
  }
}

// Texts compare without regard to case.
int CompareTexts(const UnicodeString& left, const UnicodeString& right) {
  return CompareStr(WideUpperCase(left), WideUpperCase(right));
}

// Writes a value into the result and, for the assignments, into the
// assigned variable too.
void WriteFloat(TZqEvalType* result, TZqEvalType* left, bool both, double value) {
  result->SetFloatValue(value);
  if (both) left->SetFloatValue(value);
}

void WriteInt(TZqEvalType* result, TZqEvalType* left, bool both, int32_t value) {
  result->SetIntValue(value);
  if (both) left->SetIntValue(value);
}

void WriteString(TZqEvalType* result, TZqEvalType* left, bool both, const UnicodeString& value) {
  result->SetStringValue(value);
  if (both) left->SetStringValue(value);
}

// The operators that compute in integers whatever the result's type:
// "%" and the bitwise "&", "|" and xor.
void ModifyIntegerOnly(TZqEvalType* result, TZqEvalType* left, TZqEvalType* right,
                       TZqEvalOpCode op) {
  // Both operands are read before the switch, left first, since reading one may run a call with
  // side effects.
  const int32_t l = left->GetIntValue();
  const int32_t r = right->GetIntValue();
  switch (op) {
    case zqeoMod: result->SetIntValue(IntMod(l, r)); break;
    case zqeoAnd: result->SetIntValue(l & r); break;
    case zqeoOr: result->SetIntValue(l | r); break;
    case zqeoXor: result->SetIntValue(l ^ r); break;
    default: break;
  }
}

void ModifyFloat(TZqEvalType* result, TZqEvalType* left, TZqEvalType* right, TZqEvalOpCode op) {
  const bool both = IsAssignment(op);
  switch (op) {
    case zqeoAssign: WriteFloat(result, left, both, right->GetFloatValue()); break;
    case zqeoAssignAdd:
    case zqeoAdd: {
      const double l = left->GetFloatValue();
      const double r = right->GetFloatValue();
      WriteFloat(result, left, both, Checked(l + r, l, r));
      break;
    }
    case zqeoAssignSub:
    case zqeoSub: {
      const double l = left->GetFloatValue();
      const double r = right->GetFloatValue();
      WriteFloat(result, left, both, Checked(l - r, l, r));
      break;
    }
    case zqeoMul: {
      const double l = left->GetFloatValue();
      const double r = right->GetFloatValue();
      result->SetFloatValue(Checked(l * r, l, r));
      break;
    }
    case zqeoDiv: {
      // The left operand is read in a statement of its own, because C++ leaves the order in which
      // call arguments are evaluated open. The other helpers do the same.
      const double l = left->GetFloatValue();
      result->SetFloatValue(Divide(l, right->GetFloatValue()));
      break;
    }
    case zqeoMod:
    case zqeoAnd:
    case zqeoOr:
    case zqeoXor: ModifyIntegerOnly(result, left, right, op); break;
    default: break;
  }
}

void ModifyString(TZqEvalType* result, TZqEvalType* left, TZqEvalType* right, TZqEvalOpCode op) {
  const bool both = IsAssignment(op);
  switch (op) {
    case zqeoAssign: WriteString(result, left, both, right->GetStringValue()); break;
    case zqeoAssignAdd:
    case zqeoAdd: {
      // A copy that can grow, so the left operand itself changes only through WriteString, and
      // only for "+=".
      UnicodeString l = left->GetStringValue();
      const UnicodeString r = right->GetStringValue();
      // The length is checked before the joined text is built.
      EvalCheckTextLength(result, l.size() + r.size());
      l += r;
      WriteString(result, left, both, l);
      break;
    }
    // "-=" cuts repetitions from the front, while "-" below cuts them from the end: with "abcab"
    // and "ab" the first gives "cab" and the second "abc".
    case zqeoAssignSub: {
      const UnicodeString l = left->GetStringValue();
      WriteString(result, left, both, StripLeading(l, right->GetStringValue()));
      break;
    }
    case zqeoSub: {
      const UnicodeString l = left->GetStringValue();
      result->SetStringValue(StripTrailing(l, right->GetStringValue()));
      break;
    }
    case zqeoMod: ModifyIntegerOnly(result, left, right, op); break;
    case zqeoAnd:
    case zqeoOr:
    case zqeoXor: result->Error(3, 0);
    default: break;
  }
}

// "*" and "/" do not arrive here even for two integers, because Modify sends them to ModifyFloat:
// 7 / 2 gives 3.5.
void ModifyInt(TZqEvalType* result, TZqEvalType* left, TZqEvalType* right, TZqEvalOpCode op) {
  const bool both = IsAssignment(op);
  switch (op) {
    case zqeoAssign: WriteInt(result, left, both, right->GetIntValue()); break;
    case zqeoAssignAdd:
    case zqeoAdd: {
      const int32_t l = left->GetIntValue();
      WriteInt(result, left, both, WrapAdd(l, right->GetIntValue()));
      break;
    }
    case zqeoAssignSub:
    case zqeoSub: {
      const int32_t l = left->GetIntValue();
      WriteInt(result, left, both, WrapSub(l, right->GetIntValue()));
      break;
    }
    case zqeoMod:
    case zqeoAnd:
    case zqeoOr:
    case zqeoXor: ModifyIntegerOnly(result, left, right, op); break;
    default: break;
  }
}

// Comparisons end up here whatever their operands are, since the type of a comparison is boolean.
// The operand types matter again only inside that case.
void ModifyBool(TZqEvalType* result, TZqEvalType* left, TZqEvalType* right, TZqEvalOpCode op) {
  switch (op) {
    case zqeoAssign: {
      // Read once and written twice, so that a right side with side effects runs a single time.
      const bool r = right->GetBoolValue();
      result->SetBoolValue(r);
      left->SetBoolValue(r);
      break;
    }
    // "+" of booleans is "or"; the right operand is not read when the left
    // one decides.
    case zqeoAdd:
    case zqeoOr: {
      const bool l = left->GetBoolValue();
      result->SetBoolValue(l || right->GetBoolValue());
      break;
    }
    case zqeoAnd: {
      const bool l = left->GetBoolValue();
      result->SetBoolValue(l && right->GetBoolValue());
      break;
    }
    case zqeoXor: {
      const bool l = left->GetBoolValue();
      result->SetBoolValue(l != right->GetBoolValue());
      break;
    }
    case zqeoNotEqual:
    case zqeoEqual:
    case zqeoLarger:
    case zqeoEqLarger:
    case zqeoSmaller:
    case zqeoEqSmaller:
      // One string operand is enough to compare as text, and the outcome can differ: as texts "10"
      // is smaller than "9", as numbers 10 is larger. Modify has normalized both operands before
      // these types are asked.
      if (left->GetLastType() == zqevString || right->GetLastType() == zqevString) {
        const UnicodeString l = left->GetStringValue();
        result->SetBoolValue(CompareResult(op, CompareTexts(l, right->GetStringValue())));
      } else {
        // All other types are compared as doubles, which hold every 32-bit integer exactly.
        const double l = left->GetFloatValue();
        result->SetBoolValue(CompareFloats(op, l, right->GetFloatValue()));
      }
      break;
    case zqeoAssignAdd:
    case zqeoAssignSub:
    case zqeoMod:
    case zqeoSub: result->Error(3, 0);
    default: break;
  }
}

void ModifyDate(TZqEvalType* result, TZqEvalType* left, TZqEvalType* right, TZqEvalOpCode op) {
  switch (op) {
    case zqeoAssign: {
      const double r = right->GetDateValue();
      result->SetDateValue(r);
      left->SetFloatValue(r);
      break;
    }
    // Day arithmetic: the time of day is rounded away.
    case zqeoAdd: {
      // A date value of 100.75 becomes day 101, so adding 2 gives 103.
      const double day = EvalRoundHalfEven(left->GetDateValue());
      result->SetFloatValue(day + right->GetIntValue());
      break;
    }
    case zqeoSub: {
      const double day = EvalRoundHalfEven(left->GetDateValue());
      result->SetFloatValue(day - right->GetIntValue());
      break;
    }
    case zqeoAssignAdd:
    case zqeoAssignSub:
    case zqeoMod:
    case zqeoAnd:
    case zqeoOr:
    case zqeoXor: result->Error(3, 0);
    default: break;
  }
}

}  // namespace

namespace {

// Normalizing an operand that computes its value (an operation, a call, a
// group) reads it; the operation then takes the value read as stored
// instead of computing it again, until it is done. Otherwise every level of
// a chain of such operands would compute the one below twice, and a call
// (a dialog, a data-source command) would run twice.
class TReadOnceScope {
public:
  TReadOnceScope() = default;
  // A copy would hold the same nodes and clear their flags when it ended, while the first scope
  // still relied on them.
  TReadOnceScope(const TReadOnceScope&) = delete;
  TReadOnceScope& operator=(const TReadOnceScope&) = delete;
  // Runs also when an evaluation error leaves Modify as an exception. A flag left set would freeze
  // the node at its old value, for example in the next pass of a loop.
  ~TReadOnceScope() {
    for (TZqEvalType* node : FNodes) node->FSimplyReadOut = false;
  }

  void Normalize(TZqEvalType* node) {
    // Decided before NormalizeNumber, which may change the fields tested here. A node that is
    // already flagged is left out, because the scope that set the flag must be the one to clear
    // it.
    const bool computes = node->FLastType == zqevString && node->FStringValue.empty() &&
                          !node->FSimplyReadOut &&
                          (dynamic_cast<TZqEvalOperation*>(node) != nullptr ||
                           dynamic_cast<TZqEvalFunction*>(node) != nullptr);
    node->NormalizeNumber();
    if (!computes) return;
    node->UpdateAllValues();
    // From here on TZqEvalOperation::Evaluate returns at once for this node, and its getters
    // deliver the stored value.
    node->FSimplyReadOut = true;
    FNodes.push_back(node);
  }

private:
  // Not owned; the nodes must outlive the scope.
  std::vector<TZqEvalType*> FNodes;
};

}  // namespace

// Applies the operator with this node as the left operand and leaves the result in ResultVar. The
// type is settled first, in one of three ways, and then picks the helper that computes.
void TZqEvalType::Modify(TZqEvalType* ResultVar, TZqEvalType* Right, TZqEvalOpCode op) {
  if (ResultVar == nullptr || Right == nullptr) Error(4, 0);
  TZqEvalType* left = this;
  TZqEvalVarType type;
  TReadOnceScope readOnce;
  if (IsAssignment(op)) {
    // An untyped variable takes the type of what is assigned (the
    // operation's type rule).
    ResultVar->FLastType = left->FLastType;
    // Asked through GetLastType and not read from the field: if the left side is untyped, an
    // operation node derives the type from its right operand.
    type = ResultVar->GetLastType();
  } else if (op == zqeoMul || op == zqeoDiv) {
    // Set before computing, without normalizing the operands; ModifyFloat reads them as floats
    // directly.
    ResultVar->FLastType = zqevFloat;
    type = zqevFloat;
  } else {
    // Both operands are normalized before the result's type is asked, because an operation node
    // that has no type yet combines it from theirs.
    readOnce.Normalize(left);
    readOnce.Normalize(Right);
    type = ResultVar->GetLastType();
  }
  try {
    switch (type) {
      case zqevFloat: ModifyFloat(ResultVar, left, Right, op); break;
      case zqevString: ModifyString(ResultVar, left, Right, op); break;
      case zqevInteger: ModifyInt(ResultVar, left, Right, op); break;
      case zqevBool: ModifyBool(ResultVar, left, Right, op); break;
      case zqevDate: ModifyDate(ResultVar, left, Right, op); break;
      case zqevUndef: break;
    }
  } catch (const EZeroDivide& fault) {
    // The text is stored before Error is called, since Error leaves by an exception.
    EvalLastErrorText = fault.Message();
    ResultVar->Error(0, 0);
  } catch (const EInvalidOp& fault) {
    EvalLastErrorText = fault.Message();
    ResultVar->Error(0, 0);
  }
}

// ---------------------------------------------------------------------------
// Operation nodes

TZqEvalOperation::~TZqEvalOperation() { FreeChildren(); }

// Hands ownership of the existing children to the caller and leaves both pointers null, so a
// second call adds nothing.
void TZqEvalOperation::ReleaseChildren(std::vector<std::unique_ptr<TZqEvalType>>& out) {
  if (FLeft) out.push_back(std::move(FLeft));
  if (FRight) out.push_back(std::move(FRight));
}

void TZqEvalOperation::Evaluate() {
  // With an operand missing nothing is computed, and the getters fall back on whatever is stored.
  if (!FLeft || !FRight || FSimplyReadOut) return;
  // The previous evaluation may have changed the type field, so each one starts again from the
  // type derived at first.
  if (FComputedType != zqevUndef) FLastType = FComputedType;
  FLeft->Modify(this, FRight.get(), FOpCode);
}

// Every read computes the operation anew unless the node is flagged as read out. The result is
// written into this node, and the qualified base call then fetches it without coming back here.
// The other getters follow the same pattern.
double TZqEvalOperation::GetFloatValue() {
  Evaluate();
  return TZqEvalVar::GetFloatValue();
}

UnicodeString TZqEvalOperation::GetStringValue() {
  Evaluate();
  return TZqEvalVar::GetStringValue();
}

int32_t TZqEvalOperation::GetIntValue() {
  Evaluate();
  return TZqEvalVar::GetIntValue();
}

bool TZqEvalOperation::GetBoolValue() {
  Evaluate();
  return TZqEvalVar::GetBoolValue();
}

double TZqEvalOperation::GetDateValue() {
  Evaluate();
  return TZqEvalVar::GetDateValue();
}

TZqEvalVarType TZqEvalOperation::GetLastType() {
  // Computed once and kept; the type field then follows what the
  // evaluation writes.
  if (FLastType != zqevUndef) return FLastType;
  TZqEvalVarType type = zqevUndef;
  // An operation with one operand takes that operand's type; with none it stays undefined.
  if (!FLeft || !FRight) {
    if (FLeft) type = FLeft->GetLastType();
    if (FRight) type = FRight->GetLastType();
  } else if (IsAssignment(FOpCode)) {
    type = FRight->GetLastType();
  } else if (FOpCode == zqeoDiv) {
    type = zqevFloat;
  } else if (IsComparison(FOpCode)) {
    type = zqevBool;
  } else {
    const TZqEvalVarType left = FLeft->GetLastType();
    type = CombinedType(left, FRight->GetLastType());
  }
  FLastType = type;
  // The second copy survives evaluation and is what Evaluate restores. An undefined type is not
  // kept, so the next call tries again.
  FComputedType = type;
  return type;
}

// Deliberately without effect: the type follows from the operator and the operands, not from the
// caller.
void TZqEvalOperation::SetLastType(TZqEvalVarType) {}

void TZqEvalOperation::RunNode() {
  if (FOpCode == zqeoAssign && FLeft && FRight) {
    // Run as a statement, a complete ":=" gives the right node straight to the left side, without
    // going through Evaluate.
    FLeft->SetValue(FRight.get());
    return;
  }
  // Left runs before right, and a missing child is skipped.
  if (FLeft) FLeft->RunNode();
  if (FRight) FRight->RunNode();
}
