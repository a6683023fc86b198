// The formula language of report bands and merge fields.
//
// A formula is executed as a tree of nodes, and every node is at the same
// time a typed value: reading a node's float, string, integer, boolean or
// date value evaluates the node and, through it, its subtree. There is no
// separate evaluation pass. The engine (TZqCustomEvalEngine) owns the text
// of a formula, the tree parsed from it, the global variables, macros,
// external functions and data-source aliases; the nodes know the engine
// that made them.
//
// Every failure of the evaluator raises TZqEvalException with an error
// number from 0 to 17 and an English message.
//
// Limits: texts that the evaluator builds (joins, fills, loop results) are
// capped at ZqEvalMaxTextLength characters; a longer result fails with error
// 12 instead of exhausting memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TZqCustomEvalEngine;
class TZqEvalType;
class TZqEvalVar;
class TZqEvalFunction;

// ---- values and nodes ------------------------------------------------------

// Value types. A date is a day count with fraction (days since 30 December
// 1899), held in the float field.
enum TZqEvalVarType : uint8_t { zqevUndef, zqevFloat, zqevString, zqevInteger, zqevBool, zqevDate };
using TZqPossibleEvalVarTypes = TSet<TZqEvalVarType, zqevDate>;

// Node kinds (0-4) and operation codes (5-21). Negation is a node's
// Negative flag, never an operation.
enum TZqEvalOpCode : uint8_t {
  zqeoEnd,
  zqeoNop,
  zqeoConst,
  zqeoFunct,
  zqeoNeg,
  zqeoAssign,
  zqeoAssignAdd,
  zqeoAssignSub,
  zqeoMul,
  zqeoDiv,
  zqeoMod,
  zqeoAdd,
  zqeoSub,
  zqeoNotEqual,
  zqeoEqual,
  zqeoLarger,
  zqeoEqLarger,
  zqeoSmaller,
  zqeoEqSmaller,
  zqeoAnd,
  zqeoOr,
  zqeoXor
};

// Data-source commands; the word after "<alias>." in a formula names codes
// 1-16, the others are asked by hosts.
enum TZqDatabaseCommand : uint8_t {
  zqdNone,
  zqdOpen,
  zqdBOF,
  zqdEOF,
  zqdFindField,
  zqdField,
  zqdIsNullField,
  zqdFirst,
  zqdPrior,
  zqdNext,
  zqdLast,
  zqdSetBookmark,
  zqdGotoLastBookmark,
  zqdFindValue,
  zqdRefresh,
  zqdCancel,
  zqdClose,
  zqdCanModify,
  zqdSetFilter,
  zqdRecordNo,
  zqdRecordCount,
  zqdIsLastRecord
};

enum TZqFunctOption : uint8_t { zqfoReserved };
using TZqFunctOptions = TSet<TZqFunctOption, zqfoReserved>;

// The body of a built-in function: reads the call's parameters through
// GetParams and sets the call node's own value through its setters.
using TZqEvalFunctEvaluate = void (*)(TZqEvalFunction* Sender, TZqEvalVarType AsType);

// How numbers and dates read and print in formulas: the run time's format
// settings, handed to the engine by its host (the system locale's by
// default). Nodes without an engine use the process-wide settings.
struct TZqEvalFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  // The currency symbol and its placement: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $";
  // negative amounts 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)",
  // 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-",
  // 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  UnicodeString CurrencyString = u"$";
  uint8_t CurrencyFormat = 0;
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
  // Dates print with the short date format and, when the time is not
  // midnight, the short time format.
  TDateTimeFormats DateTimeFormats;

  bool operator==(const TZqEvalFormatSettings&) const = default;
};

// The settings of the user's locale (LC_NUMERIC, LC_MONETARY, LC_TIME).
TZqEvalFormatSettings EvalSystemFormatSettings();
// The process-wide settings of nodes without an engine and of new engines;
// start-up sets them from the system locale.
const TZqEvalFormatSettings& EvalDefaultFormatSettings();
void SetEvalDefaultFormatSettings(const TZqEvalFormatSettings& settings);

// Number conversions of the evaluator with the given settings: the general
// format (15 significant digits) with the locale's decimal separator, and
// its inverse, which accepts the locale's separator only.
UnicodeString EvalFloatToStr(double value, const TZqEvalFormatSettings& settings);
bool EvalTryStrToFloat(std::u16string_view text, const TZqEvalFormatSettings& settings,
                       double& value);
// Raises EConvertError "'<text>' is not a valid floating point value".
double EvalStrToFloat(std::u16string_view text, const TZqEvalFormatSettings& settings);
// A date in the settings' short date format, followed by the short time
// when the time is not midnight.
UnicodeString EvalDateToStr(double value, const TZqEvalFormatSettings& settings);
// The nearest whole number; a half goes to the even neighbour.
double EvalRoundHalfEven(double value);
// The integer of a float: rounded, a half to the even neighbour; NaN,
// infinities and values outside the 32-bit range give 0.
int32_t EvalFloatToInt(double value);

// The longest text a formula may build (16 M characters). A join, fill or
// loop that would pass it fails with error 12 "Calculation Error".
constexpr size_t ZqEvalMaxTextLength = size_t{16} * 1024 * 1024;
// Raises error 12 on node when a text of `length` characters is too long.
void EvalCheckTextLength(TZqEvalType* node, size_t length);

// The message of the last arithmetic fault; the message of error 0.
extern UnicodeString EvalLastErrorText;
// The placeholder for a missing argument: locked, unnamed, untyped, without
// engine (made at start-up).
extern TZqEvalVar* EvalNoParam;

// Start-up and shut-down of the evaluator unit: the placeholder, the
// process-wide format settings, the function table and the two rates.
void ZqEvalStartup();
void ZqEvalShutdown();

class TZqEvalException : public Exception {
public:
  explicit TZqEvalException(const UnicodeString& message);

  int32_t PosInSource = 0;
  int32_t ErrorID = 0;
  // The message with " at pos " and the position appended.
  UnicodeString Msg;
  // The engine's formula text when the error was raised (nil without
  // engine); valid while that formula stays the engine's source.
  const UnicodeString* pSource = nullptr;
  // The source line that holds the position.
  UnicodeString Line;
};

// A node of a formula tree and its typed value. A node keeps one value per
// representation; FLastType says which one is authoritative.
//
// Reading evaluates, so the getters are not const. The node state is open
// to the parser, the engine and the built-in functions of this unit, which
// build and drive the nodes directly.
class TZqEvalType : public TObject {
public:
  explicit TZqEvalType(TZqEvalFunction* GrandParent);
  TZqEvalType(const TZqEvalType&) = delete;
  TZqEvalType& operator=(const TZqEvalType&) = delete;
  ~TZqEvalType() override;

  // Properties.
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& Value) { FName = Value; }
  double FloatValue() { return GetFloatValue(); }
  UnicodeString StringValue() { return GetStringValue(); }
  int32_t IntValue() { return GetIntValue(); }
  bool BoolValue() { return GetBoolValue(); }
  double DateValue() { return GetDateValue(); }
  bool Negative() const { return FNegative; }
  void SetNegative(bool Value) { FNegative = Value; }
  TZqEvalVarType LastType() { return GetLastType(); }
  // Reading answers the node itself; writing copies another node's type
  // and value.
  TZqEvalType* Value() { return GetValue(); }
  TObject* ParentObject() const;
  TZqCustomEvalEngine* Engine() const { return FEngine; }
  int32_t PosInSource() const { return FPosInSource; }
  bool Locked() const { return FLocked; }

  // Virtual methods in slot order.
  virtual void UpdateAllValues();
  virtual double GetFloatValue();
  virtual UnicodeString GetStringValue();
  virtual int32_t GetIntValue();
  virtual bool GetBoolValue();
  virtual double GetDateValue();
  virtual void SetFloatValue(double Value);
  virtual void SetStringValue(const UnicodeString& Value);
  virtual void SetIntValue(int32_t Value);
  virtual void SetBoolValue(bool Value);
  virtual void SetDateValue(double Value);
  virtual TZqEvalVarType GetLastType();
  virtual void SetLastType(TZqEvalVarType Value);
  virtual TZqEvalType* GetValue();
  virtual void SetValue(TZqEvalType* Value);
  virtual void RunNode();
  virtual void NormalizeNumber();
  virtual void Assign(TZqEvalType* Source);
  // The operator semantics, called on the left operand by an operation
  // node with itself as ResultVar.
  virtual void Modify(TZqEvalType* ResultVar, TZqEvalType* Right, TZqEvalOpCode op);

  // Raises TZqEvalException number x at pos (0: this node's position);
  // aName fills the message's "%s" (empty: this node's name).
  [[noreturn]] void Error(int32_t x, int32_t pos, const UnicodeString& aName = UnicodeString());

  // Node state, in declaration order.
  TZqCustomEvalEngine* FEngine = nullptr;
  UnicodeString FName;
  bool FNegative = false;
  TZqEvalVarType FLastType = zqevUndef;
  int32_t FPosInSource = 0;
  bool FLocked = false;
  int32_t FIntValue = 0;
  double FFloatValue = 0;
  UnicodeString FStringValue;
  bool FBoolValue = false;
  bool FSimplyReadOut = false;
  TZqEvalFunction* FGrandParent = nullptr;

  // The number formats of this node: its engine's, else the process's.
  const TZqEvalFormatSettings& FormatSettings() const;

protected:
  // Hands this node's owned children to `out`. The destructors of nodes
  // with children free them through it, so that trees of any depth are
  // freed without recursion, every node before its ancestors.
  virtual void ReleaseChildren(std::vector<std::unique_ptr<TZqEvalType>>& out);
  void FreeChildren();
};

// A constant (locked, unnamed), a variable reference (named, in the tree)
// or a stored variable (global or local).
class TZqEvalVar : public TZqEvalType {
public:
  using TZqEvalType::TZqEvalType;
  // A node that its grandparent keeps as a work variable leaves that list.
  ~TZqEvalVar() override;

  double GetFloatValue() override;
  UnicodeString GetStringValue() override;
  int32_t GetIntValue() override;
  bool GetBoolValue() override;
  double GetDateValue() override;
  void SetFloatValue(double Value) override;
  void SetStringValue(const UnicodeString& Value) override;
  void SetIntValue(int32_t Value) override;
  void SetBoolValue(bool Value) override;
  void SetDateValue(double Value) override;
  TZqEvalVarType GetLastType() override;
  void SetLastType(TZqEvalVarType Value) override;

  // Publishes the value after a write (globals, local work variables).
  virtual void StoreValue();
  // The node whose value this node reads: a global, a local work variable,
  // or the node itself.
  virtual TZqEvalType* ResolveVar();

  bool FIsGlobal = false;
  bool FLockUpdate = false;

protected:
  // Resolves the node and tells the engine that a named node is read;
  // answers the node whose stored value the read converts.
  TZqEvalType* ReadTarget();
};

// A two-operand operation; its operands are owned.
class TZqEvalOperation : public TZqEvalVar {
public:
  using TZqEvalVar::TZqEvalVar;
  ~TZqEvalOperation() override;

  double GetFloatValue() override;
  UnicodeString GetStringValue() override;
  int32_t GetIntValue() override;
  bool GetBoolValue() override;
  double GetDateValue() override;
  TZqEvalVarType GetLastType() override;
  void SetLastType(TZqEvalVarType Value) override;
  void RunNode() override;

  std::unique_ptr<TZqEvalType> FLeft;
  std::unique_ptr<TZqEvalType> FRight;
  TZqEvalOpCode FOpCode = zqeoNop;

protected:
  void ReleaseChildren(std::vector<std::unique_ptr<TZqEvalType>>& out) override;

private:
  // Runs Modify on the left operand unless the node is read out as stored.
  void Evaluate();
  // The type the operand types gave when first asked. Every evaluation
  // starts from it, so that an operation gives the same value each time it
  // runs, though its result may be stored in another type.
  TZqEvalVarType FComputedType = zqevUndef;
};

// A function call, a data-source command, a statement list, a bracketed
// group or the main program. Parameters are owned.
class TZqEvalFunction : public TZqEvalVar {
public:
  explicit TZqEvalFunction(TZqEvalFunction* GrandParent);
  ~TZqEvalFunction() override;

  double GetFloatValue() override;
  UnicodeString GetStringValue() override;
  int32_t GetIntValue() override;
  bool GetBoolValue() override;
  double GetDateValue() override;
  TZqEvalVarType GetLastType() override;
  void SetLastType(TZqEvalVarType Value) override;
  void RunNode() override;
  // Function nodes publish nothing.
  void StoreValue() override;
  TZqEvalType* ResolveVar() override;

  // Parameter Index counted from 1; outside 1..ParamCount the shared
  // placeholder EvalNoParam.
  TZqEvalType* GetParams(int32_t Index) const;
  int32_t ParamCount() const { return static_cast<int32_t>(FParams.size()); }
  // Appends a parameter; the node itself raises "Illegal Recursion".
  void AddParam(std::unique_ptr<TZqEvalType> Item);
  // Evaluates the function for the requested type.
  virtual void Calculate(TZqEvalVarType AsType);
  TZqEvalVarType ExpectedType() const { return FExpectedType; }

  // Local variables by upper-cased name (not owned: the assigning nodes of
  // the tree); only the main program has the list.
  std::unique_ptr<TStringList> FLocalWorkVariables;
  // Stop flags of the running loops, innermost last; only the main program
  // has the stack.
  std::unique_ptr<TList<bool>> FLocalLoopStack;
  TObject* FObject = nullptr;
  std::vector<std::unique_ptr<TZqEvalType>> FParams;
  TZqEvalFunctEvaluate FEvaluate = nullptr;
  TZqDatabaseCommand FDataBaseCommand = zqdNone;
  bool FIsMainProgram = false;
  bool FExternFunct = false;
  TZqFunctOptions FOptions;
  TZqEvalVarType FExpectedType = zqevUndef;

protected:
  void ReleaseChildren(std::vector<std::unique_ptr<TZqEvalType>>& out) override;
};

// ---- engine and parser -----------------------------------------------------

// Limits of the parser. A formula nests brackets, operands, signs and macro
// expansions at most ZqEvalMaxDepth deep, and its tree is at most that high,
// so that reading and evaluating it stay far from the end of the stack;
// past it the parser fails with error 14. Macro texts read for one formula
// add up to at most ZqEvalMaxMacroText characters, so that macros using
// each other several times cannot make a tree of unbounded size.
constexpr int32_t ZqEvalMaxDepth = 1000;
constexpr size_t ZqEvalMaxMacroText = size_t{1} << 18;

// The dialogs of showmessage (the joined text) and of input and
// RememberBox (caption, prompt, default; the answer). Start-up points them
// at the window layer's message box and input box; with a hook empty,
// showmessage shows nothing and input and RememberBox answer the default.
using TZqEvalShowMessageHook = std::function<void(const UnicodeString& Text)>;
using TZqEvalInputBoxHook = std::function<UnicodeString(
    const UnicodeString& Caption, const UnicodeString& Prompt, const UnicodeString& Default)>;
extern TZqEvalShowMessageHook ZqEvalShowMessage;
extern TZqEvalInputBoxHook ZqEvalInputBox;

// Lets the application work between two passes of a loop: the engine's
// OnProcessMessages, else its yield handler, else the application's message
// processing (also without an engine).
void EvalYield(TZqCustomEvalEngine* engine);

// An amount in the settings' currency format, rounded to `precision`
// significant digits (1-15) with `digits` decimals (0-18).
UnicodeString EvalFloatToCurrency(double value, int32_t precision, int32_t digits,
                                  const TZqEvalFormatSettings& settings);

// One entry of the built-in function table.
class TZqFunctionDef : public TObject {
public:
  int32_t MinParCount = 0;
  int32_t MaxParCount = 0;
  TZqEvalFunctEvaluate FktPtr = nullptr;
  TZqPossibleEvalVarTypes typ;
  TZqFunctOptions options;
};

// The built-in function table: upper-cased name to owned TZqFunctionDef,
// sorted, case-insensitive.
extern TStringList* EvalFunctionList;
void RegisterEvalFunction(const UnicodeString& name, int32_t MinParCount, int32_t MaxParCount,
                          TZqFunctOptions options, TZqPossibleEvalVarTypes typ,
                          TZqEvalFunctEvaluate body);
void ClearEvalFunctions();
// Start-up part of the function table: makes it, registers the built-ins
// and sets the rates; shut-down frees it.
void ZqEvalFunctionsStartup();
void ZqEvalFunctionsShutdown();

// The process-wide rates of the currency functions.
extern double ZqEvalEuroRate;
extern double ZqEvalVATRate;

// One remembered answer of RememberBox.
class TRemberString : public TObject {
public:
  UnicodeString value;
};

using TZqExecuteDatabaseCommand =
    std::function<void(TZqCustomEvalEngine* Engine, const UnicodeString& DBAlias,
                       TZqDatabaseCommand Command, TZqEvalFunction* aFunction)>;
using TZqReadVariableValue =
    std::function<void(TZqCustomEvalEngine* Engine, TZqEvalType* aVariable)>;
using TZqWriteVariableValue =
    std::function<void(TZqCustomEvalEngine* Engine, TZqEvalType* aVariable)>;
using TZqReadFunctionResult =
    std::function<void(TZqCustomEvalEngine* Engine, TZqEvalFunction* aFunction)>;
using TZqEvalErrorEvent =
    std::function<void(TObject* Sender, int32_t PosInSource, int32_t ErrorID,
                       const UnicodeString& Msg, const UnicodeString& Line)>;
using TZqEvalGetErrorMessage =
    std::function<void(TObject* Sender, int32_t ErrorID, UnicodeString& ErrorStr)>;

// A saved formula of the formula stack.
struct TZqEvalFormulaState {
  UnicodeString Source;
  std::unique_ptr<TZqEvalFunction> Tree;
};

class TZqCustomEvalEngine : public TComponent {
public:
  explicit TZqCustomEvalEngine(TComponent* AOwner);
  ~TZqCustomEvalEngine() override;

  // Properties.
  const UnicodeString& Source() const { return FSource; }
  void SetSource(const UnicodeString& Value);
  TObject* ControlledObject() const { return FObject; }
  void SetControlledObject(TObject* Value) { FObject = Value; }
  TStrings* Variables() const { return FVariables.get(); }
  void SetVariables(const TStrings* Value);
  TStrings* Functions() const { return FFunctions.get(); }
  void SetFunctions(const TStrings* Value);
  TStrings* DBAliases() const { return FDBAliases.get(); }
  void SetDBAliases(const TStrings* Value);
  TStrings* Macros() const { return FMacros.get(); }
  void SetMacros(const TStrings* Value);
  const TZqEvalFormatSettings& FormatSettings() const { return FFormatSettings; }
  void SetFormatSettings(const TZqEvalFormatSettings& Value) { FFormatSettings = Value; }

  void Loaded() override;
  void Clear();
  void Abort();
  std::unique_ptr<TZqEvalFunction> Parse(const UnicodeString& Buffer);
  double EvaluateAsFloat(const UnicodeString& formula);
  UnicodeString EvaluateAsString(const UnicodeString& formula);
  bool EvaluateAsBool(const UnicodeString& formula, bool Default);
  TZqEvalVar* Execute(const UnicodeString& formula);
  void Push();
  void Pop();
  bool IsReservedWord(const UnicodeString& com);

  // Virtual methods in slot order.
  virtual void DoDBCommand(const UnicodeString& alias, TZqDatabaseCommand command,
                           TZqEvalFunction* aFunction);
  virtual void DoReadVariable(TZqEvalType* variable);
  virtual void DoWriteVariable(TZqEvalType* variable);
  virtual void DoFunction(TZqEvalFunction* aFunction);
  virtual void Init();

  // Events.
  TZqExecuteDatabaseCommand OnDBCommand;
  TZqReadVariableValue OnReadVariable;
  TZqWriteVariableValue OnWriteVariable;
  TZqReadFunctionResult OnFunction;
  TZqEvalErrorEvent OnError;
  TNotifyEvent OnProcessMessages;
  TZqEvalGetErrorMessage OnGetErrorMessage;

  // Engine state, in declaration order; the nodes and built-ins of this
  // unit use it directly.
  UnicodeString FSource;
  TNotifyEvent FInternOnYield;
  TObject* FResultObject = nullptr;
  TObject* FDestination = nullptr;
  TObject* FDestinationObj = nullptr;
  TZqReadVariableValue _InternOnReadVariable;
  int32_t _FSetCount = 0;
  std::unique_ptr<TStringList> FDBAliases;
  std::vector<TZqEvalFormulaState> FDataStack;
  // Upper-cased name to owned TZqEvalVar, sorted.
  std::unique_ptr<TStringList> FGlobalVariables;
  bool FAddGlobalVariables = false;
  bool FFirstEqualIsAssign = false;
  bool FBreakBool = false;
  std::unique_ptr<TZqEvalFunction> FFormulaStart;
  std::unique_ptr<TZqEvalVar> FResultVar;
  std::unique_ptr<TStringList> FVariables;
  std::unique_ptr<TStringList> FMacros;
  std::unique_ptr<TStringList> FFunctions;
  // Key to owned TRemberString, sorted.
  std::unique_ptr<TStringList> FRememberListNames;
  TObject* FObject = nullptr;
  UnicodeString FDefaultDBAlias;
  TObject* aResultObject = nullptr;
  TObject* aRTFEngineObject = nullptr;
  std::unique_ptr<TObject> aAutoFreeObject;
  TZqEvalFormatSettings FFormatSettings;

private:
  void FreeGlobals();
  void FreeRemembered();
};
