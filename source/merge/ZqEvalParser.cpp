// The formula parser: tokens, comments, statement and argument lists,
// operators with their levels, macros, data-source names, and the binding
// of calls to external, built-in and data-source functions.
//
// Depth: the parser recurses once per bracket, operand, sign and macro
// expansion, and the tree it builds is as deep as its operator chains. Both
// are capped at ZqEvalMaxDepth, so that a formula from a document can neither
// overflow the stack while it is read nor later while it is evaluated.
// Macro expansion is also capped in the text it reads in all, so that
// macros that use each other several times cannot blow up the tree.
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"

namespace {

// The command words after "<alias>." in formulas, codes 0-16.
constexpr const char16_t* kCommandWords[] = {
    u"",          u"Open", u"BOF",  u"EOF",         u"FindField",        u"Field",
    u"IsNullField", u"First", u"Prior", u"Next",     u"Last",             u"SetBookmark",
    u"GotoLastBookmark", u"FindValue", u"Refresh", u"Cancel", u"Close"};
constexpr int kLastFormulaCommand = 16;

// The longest name and string constant kept; the rest is read and dropped.
constexpr size_t kMaxTokenText = 4096;
// The part after "<alias>." compared with the command words.
constexpr size_t kMaxCommandWord = 50;

struct TOperator {
  const char16_t* Text;
  TZqEvalOpCode Code;
  int Level;
};
// Read in this order; the first whose text matches wins. The word entries
// never match, since a token that starts with a letter is a name.
constexpr TOperator kOperators[] = {
    {u"<>", zqeoNotEqual, 4}, {u"!=", zqeoNotEqual, 4}, {u"<=", zqeoEqSmaller, 4},
    {u">=", zqeoEqLarger, 4}, {u"and", zqeoAnd, 5},     {u"or", zqeoOr, 6},
    {u"xor", zqeoXor, 6},     {u":=", zqeoAssign, 7},   {u"+=", zqeoAssignAdd, 7},
    {u"-=", zqeoAssignSub, 7}, {u"+", zqeoAdd, 3},      {u"-", zqeoSub, 3},
    {u"/", zqeoDiv, 2},       {u"%", zqeoMod, 2},       {u"*", zqeoMul, 2},
    {u"=", zqeoEqual, 4},     {u">", zqeoLarger, 4},    {u"<", zqeoSmaller, 4},
    {u"&", zqeoAnd, 5},       {u"|", zqeoOr, 6}};
constexpr int kAssignLevel = 7;

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsNameChar(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'.' || c == u'_'; }
bool IsBlank(char16_t c) { return c >= 1 && c <= 32; }

// Whether the functions whose arguments are statements separated by ";".
bool TakesStatements(std::u16string_view name) {
  return SameText(name, u"if") || SameText(name, u"while") || SameText(name, u"for") ||
         SameText(name, u"break") || SameText(name, u"toggle");
}

// The name of a "name=text" or "name:=text" line: up to the first ":" or
// "=", without blanks.
UnicodeString LineName(const UnicodeString& line) {
  UnicodeString name;
  for (char16_t c : line) {
    if (c == u':' || c == u'=') break;
    if (c != u' ') name += c;
  }
  return name;
}

// What a token turned out to be.
enum class TTokenKind { None, Operand, Operator, Separator };

struct TToken {
  TTokenKind Kind = TTokenKind::None;
  std::unique_ptr<TZqEvalType> Operand;
  TZqEvalOpCode Code = zqeoNop;
  int Level = 0;
};

// One parse of one formula text. Macro texts are read by the same parser
// with the text swapped in.
class TZqEvalParser {
public:
  TZqEvalParser(TZqCustomEvalEngine* engine, std::u16string_view text)
      : FEngine(engine), FText(text) {}

  std::unique_ptr<TZqEvalFunction> ParseMain();

private:
  // Keeps the parser's nesting within the cap while an expression or a
  // macro is read (lists nest only through expressions).
  class TDepthGuard {
  public:
    TDepthGuard(TZqEvalParser& parser, int32_t pos) : FParser(parser) {
      if (++FParser.FDepth > ZqEvalMaxDepth) FParser.Fail(14, pos);
    }
    ~TDepthGuard() { --FParser.FDepth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

  private:
    TZqEvalParser& FParser;
  };

  // Positions count in the formula's text: what is read from a macro's text
  // is placed where the macro is used.
  int32_t Where(int32_t pos) const { return FMacroUse >= 0 ? FMacroUse : pos; }

  bool AtEnd() const { return FPos >= static_cast<int32_t>(FText.size()); }
  char16_t Current() const { return AtEnd() ? u'\0' : FText[FPos]; }
  char16_t Peek(int32_t offset) const {
    const size_t at = static_cast<size_t>(FPos) + static_cast<size_t>(offset);
    return at < FText.size() ? FText[at] : u'\0';
  }

  void SkipBlanks();
  std::unique_ptr<TZqEvalFunction> ParseList(const UnicodeString& name, bool inBrackets,
                                             bool statements);
  std::unique_ptr<TZqEvalType> ParseExpression(int limit);
  TToken ReadToken();
  std::unique_ptr<TZqEvalType> ReadNumber();
  std::unique_ptr<TZqEvalType> ReadString();
  std::unique_ptr<TZqEvalType> ReadName();
  std::unique_ptr<TZqEvalType> ExpandMacro(const UnicodeString& text, int32_t pos);
  std::unique_ptr<TZqEvalType> NewOperation(std::unique_ptr<TZqEvalType> left, TZqEvalOpCode code,
                                            std::unique_ptr<TZqEvalType> right, int32_t pos);
  void BindFunction(TZqEvalFunction& node);

  std::unique_ptr<TZqEvalVar> NewConstant(int32_t pos);
  void CheckHeight(int32_t height, int32_t pos);
  int32_t Height(const TZqEvalType* node) const;
  void SetHeight(const TZqEvalType* node, int32_t height);

  [[noreturn]] void Fail(int32_t x, int32_t pos, const UnicodeString& name = UnicodeString());

  TZqCustomEvalEngine* FEngine;
  std::u16string_view FText;
  int32_t FPos = 0;
  // The main program: the grandparent of every node read inside it.
  TZqEvalFunction* FGrandParent = nullptr;
  int32_t FDepth = 0;
  size_t FMacroText = 0;
  // Where the outermost macro being read is used; -1 outside macros.
  int32_t FMacroUse = -1;
  // The height of each subtree built so far, by node (a node's height is one
  // more than its highest child's).
  std::unordered_map<const TZqEvalType*, int32_t> FHeights;
};

// Parser errors are raised through a node, as every evaluator error is: the
// message, the position and the source line come out the same way.
void TZqEvalParser::Fail(int32_t x, int32_t pos, const UnicodeString& name) {
  pos = Where(pos);
  TZqEvalVar reporter(FGrandParent);
  reporter.FEngine = FEngine;
  reporter.FPosInSource = pos;
  // A position of 0 would fall back to the node's own, which is the same.
  reporter.Error(x, pos, name);
}

int32_t TZqEvalParser::Height(const TZqEvalType* node) const {
  if (node == nullptr) return 0;
  const auto it = FHeights.find(node);
  return it == FHeights.end() ? 1 : it->second;
}

void TZqEvalParser::SetHeight(const TZqEvalType* node, int32_t height) {
  // Every node that is made records its height, so that a record left by a
  // node freed earlier at the same address is replaced.
  FHeights[node] = height;
}

void TZqEvalParser::CheckHeight(int32_t height, int32_t pos) {
  if (height > ZqEvalMaxDepth) Fail(14, pos);
}

void TZqEvalParser::SkipBlanks() {
  for (;;) {
    if (Current() == u'/' && Peek(1) == u'/') {
      while (!AtEnd() && Current() != u'\r' && Current() != u'\n') ++FPos;
    }
    if (Current() == u'{') {
      while (!AtEnd() && Current() != u'}') ++FPos;
      if (!AtEnd()) ++FPos;
    }
    if (!IsBlank(Current())) return;
    while (IsBlank(Current())) ++FPos;
  }
}

std::unique_ptr<TZqEvalFunction> TZqEvalParser::ParseMain() {
  std::unique_ptr<TZqEvalFunction> tree = ParseList(u"MAIN", false, true);
  SkipBlanks();
  if (!AtEnd()) {
    if (Current() == u')') Fail(17, FPos);
    // Text that no token starts with would otherwise be dropped unread.
    Fail(14, FPos);
  }
  return tree;
}

std::unique_ptr<TZqEvalFunction> TZqEvalParser::ParseList(const UnicodeString& name,
                                                          bool inBrackets, bool statements) {
  auto node = std::make_unique<TZqEvalFunction>(FGrandParent);
  node->FEngine = FEngine;
  node->FName = name;
  node->FPosInSource = Where(FPos);
  // The first list is the main program, the grandparent of all the rest.
  if (FGrandParent == nullptr) FGrandParent = node.get();
  int32_t height = 1;

  for (;;) {
    SkipBlanks();
    if (AtEnd()) {
      if (inBrackets) Fail(16, static_cast<int32_t>(FText.size()) - 1);
      break;
    }
    const int32_t start = FPos;
    if (Current() == u';') {
      if (inBrackets && !statements) Fail(14, FPos);
      ++FPos;
      if (!statements) break;
      continue;
    }
    if (Current() == u')') {
      // A list in brackets ends with its bracket, also when it is empty or
      // its last statement ended with ";".
      if (inBrackets) ++FPos;
      break;
    }

    std::unique_ptr<TZqEvalType> item;
    if (statements) {
      std::unique_ptr<TZqEvalFunction> statement = ParseList(UnicodeString(), false, false);
      if (statement->ParamCount() > 0 || FPos != start) item = std::move(statement);
    } else {
      item = ParseExpression(kAssignLevel);
    }
    if (!item) {
      // Inside brackets the list must still reach its ")".
      if (inBrackets) Fail(14, FPos);
      break;
    }
    height = std::max(height, Height(item.get()) + 1);
    CheckHeight(height, start);
    node->AddParam(std::move(item));
    for (SkipBlanks(); Current() == u','; SkipBlanks()) ++FPos;

    if (inBrackets && Current() == u')') {
      ++FPos;
      break;
    }
    if (inBrackets && AtEnd()) Fail(16, static_cast<int32_t>(FText.size()) - 1);
    if (FPos == start) Fail(14, FPos > 0 ? FPos - 1 : 0);
  }
  SetHeight(node.get(), height);
  return node;
}

std::unique_ptr<TZqEvalType> TZqEvalParser::ParseExpression(int limit) {
  TDepthGuard guard(*this, FPos);
  std::unique_ptr<TZqEvalType> result;
  bool pendingMinus = false;
  bool first = true;
  while (!AtEnd()) {
    SkipBlanks();
    if (AtEnd()) break;
    const char16_t c = Current();
    if (c == u'(') {
      ++FPos;
      std::unique_ptr<TZqEvalType> group = ParseList(UnicodeString(), true, false);
      if (pendingMinus) group->SetNegative(true);
      pendingMinus = false;
      if (result) result.reset();
      result = std::move(group);
      first = false;
      continue;
    }
    if (c == u';' || c == u')') break;
    if (first && (c == u'+' || c == u'-') && Peek(1) != u'=') {
      if (c == u'-') pendingMinus = !pendingMinus;
      ++FPos;
      first = false;
      continue;
    }
    first = false;
    const int32_t tokenStart = FPos;
    TToken token = ReadToken();
    if (token.Kind == TTokenKind::Operand) {
      if (result) {
        token.Operand.reset();
        Fail(8, tokenStart);
      }
      result = std::move(token.Operand);
      if (pendingMinus) result->SetNegative(true);
      pendingMinus = false;
      continue;
    }
    if (token.Kind == TTokenKind::Operator) {
      if (token.Level < limit || limit == kAssignLevel) {
        std::unique_ptr<TZqEvalType> right = ParseExpression(token.Level);
        result = NewOperation(std::move(result), token.Code, std::move(right), tokenStart);
        continue;
      }
      FPos = tokenStart;
      break;
    }
    break;
  }
  return result;
}

TToken TZqEvalParser::ReadToken() {
  TToken token;
  const char16_t c = Current();
  if (IsLetter(c)) {
    token.Operand = ReadName();
    token.Kind = TTokenKind::Operand;
    return token;
  }
  if (IsDigit(c) || c == u'.') {
    token.Operand = ReadNumber();
    token.Kind = TTokenKind::Operand;
    return token;
  }
  if (c == u'"' || c == u'\'') {
    token.Operand = ReadString();
    token.Kind = TTokenKind::Operand;
    return token;
  }
  if (c == u',' || c == u';') {
    token.Kind = TTokenKind::Separator;
    return token;
  }
  SkipBlanks();
  const std::u16string_view rest = FText.substr(static_cast<size_t>(FPos));
  for (const TOperator& op : kOperators) {
    const std::u16string_view text(op.Text);
    if (rest.size() >= text.size() && SameText(rest.substr(0, text.size()), text)) {
      FPos += static_cast<int32_t>(text.size());
      token.Kind = TTokenKind::Operator;
      token.Code = op.Code;
      token.Level = op.Level;
      return token;
    }
  }
  return token;
}

std::unique_ptr<TZqEvalVar> TZqEvalParser::NewConstant(int32_t pos) {
  auto node = std::make_unique<TZqEvalVar>(FGrandParent);
  node->FEngine = FEngine;
  node->FPosInSource = Where(pos);
  SetHeight(node.get(), 1);
  return node;
}

std::unique_ptr<TZqEvalType> TZqEvalParser::ReadNumber() {
  const int32_t start = FPos;
  std::string digits;
  bool period = false;
  int64_t whole = 0;
  bool tooLarge = false;
  while (IsDigit(Current()) || Current() == u'.') {
    const char16_t c = Current();
    ++FPos;
    if (c == u'.') {
      // A second period is ignored.
      if (!period) digits += '.';
      period = true;
      continue;
    }
    digits += static_cast<char>(c);
    if (!period && !tooLarge) {
      whole = whole * 10 + (c - u'0');
      if (whole > INT32_MAX) tooLarge = true;
    }
  }
  std::unique_ptr<TZqEvalVar> node = NewConstant(start);
  if (!period) {
    if (tooLarge) throw ERangeError("Range check error");
    node->FIntValue = static_cast<int32_t>(whole);
    node->FLastType = zqevInteger;
  } else {
    // All digits form the mantissa; each one after the first period divides
    // by ten. Read as a decimal text, that is the exactly rounded value.
    double value = 0;
    const std::string text = "0" + digits;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec ==
        std::errc::result_out_of_range) {
      // Too many digits before the period overflow; after it they vanish.
      const bool large = text.find_first_of("123456789") < text.find('.');
      value = large ? HUGE_VAL : 0.0;
    }
    node->FFloatValue = value;
    node->FLastType = zqevFloat;
  }
  node->UpdateAllValues();
  node->FLocked = true;
  return node;
}

std::unique_ptr<TZqEvalType> TZqEvalParser::ReadString() {
  const int32_t start = FPos;
  const char16_t quote = Current();
  ++FPos;
  const size_t from = static_cast<size_t>(FPos);
  while (!AtEnd() && Current() != quote) ++FPos;
  const size_t length = static_cast<size_t>(FPos) - from;
  if (!AtEnd()) ++FPos;
  std::unique_ptr<TZqEvalVar> node = NewConstant(start);
  node->FStringValue = UnicodeString(FText.substr(from, std::min(length, kMaxTokenText)));
  node->FLastType = zqevString;
  node->FLocked = true;
  return node;
}

std::unique_ptr<TZqEvalType> TZqEvalParser::ExpandMacro(const UnicodeString& text, int32_t pos) {
  TDepthGuard guard(*this, pos);
  FMacroText += text.size() + 1;
  if (FMacroText > ZqEvalMaxMacroText) Fail(14, pos);
  const std::u16string_view savedText = FText;
  const int32_t savedPos = FPos;
  const int32_t savedUse = FMacroUse;
  FMacroUse = Where(pos);
  FText = text;
  FPos = 0;
  std::unique_ptr<TZqEvalFunction> list = ParseList(UnicodeString(), false, false);
  SkipBlanks();
  const bool leftOver = !AtEnd();
  FText = savedText;
  FPos = savedPos;
  FMacroUse = savedUse;
  // A macro stands for one statement: what is left of its text is an error
  // at the place of its use.
  if (leftOver) Fail(14, pos);
  list->FPosInSource = Where(pos);
  return list;
}

std::unique_ptr<TZqEvalType> TZqEvalParser::ReadName() {
  const int32_t start = FPos;
  const size_t from = static_cast<size_t>(FPos);
  while (IsNameChar(Current())) ++FPos;
  const UnicodeString name(
      FText.substr(from, std::min(static_cast<size_t>(FPos) - from, kMaxTokenText)));
  SkipBlanks();
  const bool call = Current() == u'(';

  // 1. Macros.
  if (!call) {
    TStrings* macros = FEngine->FMacros.get();
    for (int32_t i = 0; i < macros->Count(); ++i) {
      const UnicodeString line = macros->Strings(i);
      if (!SameText(LineName(line), name)) continue;
      const size_t equal = line.find(u'=');
      const UnicodeString text = equal == UnicodeString::npos ? UnicodeString() : line.substr(equal + 1);
      return ExpandMacro(text, start);
    }
  }

  // 2. Data-source names.
  TZqDatabaseCommand command = zqdNone;
  UnicodeString fieldName;
  bool field = false;
  const size_t period = name.find(u'.');
  if (period != UnicodeString::npos) {
    const UnicodeString alias = UpperCase(std::u16string_view(name).substr(0, period));
    bool known = !FEngine->FDefaultDBAlias.empty() && SameText(alias, FEngine->FDefaultDBAlias);
    TStrings* aliases = FEngine->FDBAliases.get();
    for (int32_t i = 0; !known && i < aliases->Count(); ++i)
      known = SameText(alias, aliases->Strings(i));
    if (known) {
      const std::u16string_view after = std::u16string_view(name).substr(period + 1);
      const std::u16string_view word = after.substr(0, std::min(after.size(), kMaxCommandWord));
      for (int code = kLastFormulaCommand; code >= 1; --code) {
        if (SameText(word, kCommandWords[code])) {
          command = static_cast<TZqDatabaseCommand>(code);
          break;
        }
      }
      if (command == zqdNone && !call) {
        command = zqdField;
        field = true;
        fieldName = UnicodeString(after);
      }
    }
  }

  // 3. Functions.
  if (call || command != zqdNone) {
    std::unique_ptr<TZqEvalFunction> node;
    if (call) {
      ++FPos;
      const int32_t afterBracket = FPos;
      SkipBlanks();
      if (Current() == u')') {
        ++FPos;
        node = std::make_unique<TZqEvalFunction>(FGrandParent);
        SetHeight(node.get(), 1);
      } else {
        FPos = afterBracket;
        node = ParseList(UnicodeString(), true, TakesStatements(name));
      }
      node->FPosInSource = Where(afterBracket);
    } else {
      node = std::make_unique<TZqEvalFunction>(FGrandParent);
      node->FPosInSource = Where(start);
      SetHeight(node.get(), field ? 2 : 1);
    }
    node->FEngine = FEngine;
    node->FName = name;
    node->FDataBaseCommand = command;
    if (field) {
      std::unique_ptr<TZqEvalVar> constant = NewConstant(start);
      constant->FStringValue = fieldName;
      constant->FLastType = zqevString;
      constant->FLocked = true;
      node->AddParam(std::move(constant));
    }
    if (command == zqdNone) BindFunction(*node);
    return node;
  }

  // 5. Variables and the two boolean constants.
  if (SameText(name, u"TRUE") || SameText(name, u"FALSE")) {
    std::unique_ptr<TZqEvalVar> constant = NewConstant(start);
    constant->FBoolValue = SameText(name, u"TRUE");
    constant->FLastType = zqevBool;
    constant->UpdateAllValues();
    constant->FLocked = true;
    return constant;
  }
  auto variable = std::make_unique<TZqEvalVar>(FGrandParent);
  variable->FEngine = FEngine;
  variable->FName = name;
  variable->FPosInSource = Where(start);
  SetHeight(variable.get(), 1);
  return variable;
}

void TZqEvalParser::BindFunction(TZqEvalFunction& node) {
  // 4. External functions answer themselves; built-ins come from the table.
  if (FEngine->OnFunction) {
    TStrings* functions = FEngine->FFunctions.get();
    for (int32_t i = 0; i < functions->Count(); ++i) {
      const UnicodeString line = functions->Strings(i);
      const size_t equal = line.find(u'=');
      if (equal != UnicodeString::npos && SameText(std::u16string_view(line).substr(0, equal), node.FName)) {
        node.FExternFunct = true;
        return;
      }
    }
  }
  int32_t index = -1;
  if (EvalFunctionList != nullptr && EvalFunctionList->Find(UpperCase(node.FName), index)) {
    const auto* def = static_cast<const TZqFunctionDef*>(EvalFunctionList->Objects(index));
    node.FEvaluate = def->FktPtr;
    node.FOptions = def->options;
    node.FLastType = zqevUndef;
    for (TZqEvalVarType type : {zqevString, zqevFloat, zqevInteger, zqevBool, zqevDate}) {
      if (def->typ.Contains(type)) {
        node.FLastType = type;
        break;
      }
    }
    if (node.ParamCount() < def->MinParCount || node.ParamCount() > def->MaxParCount)
      Fail(10, node.FPosInSource, node.FName);
    return;
  }
  Fail(5, node.FPosInSource, node.FName);
}

std::unique_ptr<TZqEvalType> TZqEvalParser::NewOperation(std::unique_ptr<TZqEvalType> left,
                                                         TZqEvalOpCode code,
                                                         std::unique_ptr<TZqEvalType> right,
                                                         int32_t pos) {
  const int32_t height = std::max(Height(left.get()), Height(right.get())) + 1;
  if (FEngine->FFirstEqualIsAssign && code == zqeoEqual) code = zqeoAssign;
  auto node = std::make_unique<TZqEvalOperation>(FGrandParent);
  node->FEngine = FEngine;
  node->FPosInSource = Where(pos);
  node->FOpCode = code;
  node->FLeft = std::move(left);
  node->FRight = std::move(right);
  FEngine->FFirstEqualIsAssign = false;
  CheckHeight(height, pos);
  SetHeight(node.get(), height);
  return node;
}

}  // namespace

std::unique_ptr<TZqEvalFunction> TZqCustomEvalEngine::Parse(const UnicodeString& Buffer) {
  FBreakBool = false;
  TZqEvalParser parser(this, Buffer);
  std::unique_ptr<TZqEvalFunction> tree = parser.ParseMain();
  tree->FName = u"RESULT";
  tree->FIsMainProgram = true;
  tree->FLocalWorkVariables = std::make_unique<TStringList>();
  tree->FLocalLoopStack = std::make_unique<TList<bool>>();
  return tree;
}
