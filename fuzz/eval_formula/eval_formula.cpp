// Formulas as documents bring them: the input is the formula, then after a
// line "%%" macro lines ("name=text"), then after another "%%" the lines of
// the engine's Variables. Each input runs on a fresh engine whose dialogs
// answer at once and whose loops get a budget of passes, after which the
// message handler aborts them. Any text must parse and run without a crash,
// a hang or exhausted memory; failing with an evaluator error is fine.
#include "fuzz/fuzz_target.h"

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/merge/ZqEval.h"

namespace {

// Passes of all loops of one input together.
constexpr int kLoopPasses = 64;

std::vector<UnicodeString> SplitSections(const UnicodeString& text) {
  std::vector<UnicodeString> sections(1);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == UnicodeString::npos) end = text.size();
    const UnicodeString line = text.substr(start, end - start);
    if (line == u"%%" && sections.size() < 3)
      sections.emplace_back();
    else
      sections.back() += (sections.back().empty() ? u"" : u"\n") + line;
    start = end + 1;
  }
  sections.resize(3);
  return sections;
}

// Reads the result in every type; each may fail on its own.
template <typename F>
void Try(F&& f) {
  try {
    f();
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
  }
}

}  // namespace

ZQ_FUZZ_TARGET(eval_formula) {
  ZqEvalShowMessage = nullptr;
  ZqEvalInputBox = nullptr;
  ZqEvalEuroRate = 1.95583;
  ZqEvalVATRate = 16;

  const std::vector<UnicodeString> sections =
      SplitSections(Utf8Decode(std::string_view(reinterpret_cast<const char*>(data), size)));

  TZqCustomEvalEngine engine(nullptr);
  if (!sections[0].empty() && sections[0][0] == u'\x01') {
    TZqEvalFormatSettings comma;
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    engine.SetFormatSettings(comma);
  }
  int passes = 0;
  engine.OnProcessMessages = [&](TObject*) {
    if (++passes >= kLoopPasses) engine.Abort();
  };
  engine.DBAliases()->Add(u"DB");
  engine.Functions()->Add(u"ext=an external function");
  engine.OnFunction = [](TZqCustomEvalEngine*, TZqEvalFunction* f) {
    f->SetIntValue(f->ParamCount());
  };
  engine.OnDBCommand = [](TZqCustomEvalEngine*, const UnicodeString&, TZqDatabaseCommand command,
                          TZqEvalFunction* f) {
    if (command == zqdField)
      f->SetStringValue(f->ParamCount() > 0 ? f->GetParams(1)->StringValue() : UnicodeString());
    else
      f->SetBoolValue(command != zqdEOF);
  };
  engine.Macros()->SetText(sections[1]);
  Try([&] {
    TStringList variables;
    variables.SetText(sections[2]);
    engine.SetVariables(&variables);
  });

  Try([&] {
    TZqEvalVar* result = engine.Execute(sections[0]);
    Try([&] { result->FloatValue(); });
    Try([&] { result->IntValue(); });
    Try([&] { result->StringValue(); });
  });
  // Read again, this time the tree itself in each type.
  for (int type = 0; type < 3; ++type) {
    Try([&] {
      TZqEvalFunction* tree = engine.FFormulaStart.get();
      if (tree == nullptr) return;
      passes = 0;
      engine.FBreakBool = false;
      if (type == 0) tree->FloatValue();
      if (type == 1) tree->BoolValue();
      if (type == 2) tree->LastType();
    });
  }
  return 0;
}
