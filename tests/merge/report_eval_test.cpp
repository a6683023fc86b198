// The report merge and the evaluator: truth of formulas, Escape, field
// formulas and band variables in merged fields, band conditions, field
// values read by name and calculated text objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/input.h"
#include "platform/qt/messages.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportFunctions.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "tests/merge/merge_test_support.h"
#include "tests/merge/report_run_support.h"

namespace {

using merge_test::Shown;
using merge_test::U8;

// Exercises the merge and its evaluator at three depths: formulas handed to EvaluateFormula
// directly, fields merged within one block, and complete report runs. ReportEval ties an engine to
// a merge; its MergeReport lets MergeText find the fields and passes them to MergeFieldCallback,
// which either evaluates a name as a formula or asks OnMailMergeGetText. ReportCalcObject adds
// text objects that carry a source formula, and ReportEvalRun goes through Execute instead. The
// Escape state set by SetAsyncKeyState lives outside the fixtures, so a case that presses the key
// has to release it before the next one starts. Number formats are fixed here to a decimal point
// and a thousands comma.
TZqEvalFormatSettings EvalPointSettings() {
  TZqEvalFormatSettings s;
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  return s;
}

// Escape held down for the scope.
class EscapeHeld {
public:
  EscapeHeld() { SetAsyncKeyState(VK_ESCAPE, true); }
  // Runs on normal exit and when an exception leaves the scope, so a key left down cannot cancel
  // formulas in later tests.
  ~EscapeHeld() { SetAsyncKeyState(VK_ESCAPE, false); }
  // A copy would release the key at its own end while the original still counts on it being held.
  EscapeHeld(const EscapeHeld&) = delete;
  EscapeHeld& operator=(const EscapeHeld&) = delete;
};

// The message of what f raises; empty when it raises nothing.
template <class F>
std::string Raised(F&& f) {
  // Only Exception and types derived from it are caught; anything else passes on and fails the
  // test. An exception with an empty message would look the same as no exception.
  try {
    f();
  } catch (const Exception& e) {
    return U8(e.Message());
  }
  return {};
}

class ReportEval : public merge_test::MergeBlock {
protected:
  // Both members exist by the time this body runs, thanks to their default initializers. The merge
  // gets a plain pointer; the fixture stays the owner.
  ReportEval() {
    engine->SetFormatSettings(EvalPointSettings());
    merge.SetEvalEngine(engine.get());
  }

  bool Evaluate(const UnicodeString& formula, bool byDefault = false,
                TZqMMInsertTextContents* contents = nullptr) {
    // Starts as true so that the check below proves EvaluateFormula cleared it. If the formula
    // raises, the exception leaves before the check, which is why the failure tests can wrap this
    // helper in Raised.
    bool failed = true;
    const bool result = merge.EvaluateFormula(contents, formula, failed, byDefault);
    EXPECT_FALSE(failed);
    return result;
  }
  // Merges the fields of the body through the merge's field handler.
  bool MergeReport() {
    // The lambda forwards to the merge's own callback, so a test sees the choice between formula
    // and application handler without the work of a full Execute. The final arguments limit the
    // pass to merge field objects.
    return Block()->MergeText(
        &merge,
        [this](TObject* sender, const UnicodeString& name, TZqMMInsertTextContents* c) {
          merge.MergeFieldCallback(sender, name, c);
        },
        false, u"", u"", nullptr, nullptr, merge.GetContentsClass(), zqobjMergeField, {});
  }

  // Declared before merge and therefore destroyed after it. Held by pointer so that a test can
  // free the engine early while the merge still exists.
  std::unique_ptr<TZqCustomEvalEngine> engine = std::make_unique<TZqCustomEvalEngine>(nullptr);
  TZqSuperMerge merge{nullptr};
};

// ============================================================ formulas

TEST_F(ReportEval, TruthWordsIgnoreCaseAndEverythingElseIsFalse) {
  struct Case {
    const char16_t* formula;
    bool result;
  };
  // Numbers do not follow the nonzero rule: 1 is true but 2 is false. A comparison such as 1=1
  // counts by its outcome, and a quoted word has to match as a whole, so "truth" fails although it
  // starts like "true".
  const Case cases[] = {
      {u"\"true\"", true}, {u"\"TRUE\"", true}, {u"\"Yes\"", true},    {u"\"wahr\"", true},
      {u"\".T.\"", true},  {u"1", true},        {u"1=1", true},        {u"2", false},
      {u"0", false},       {u"\"no\"", false},  {u"\"truth\"", false}, {u"1=2", false},
  };
  for (const Case& c : cases) {
    // The default passed in is the opposite of the expected result. For the formula 2 it is true
    // while false is expected, so an answer taken from the default would show up.
    EXPECT_EQ(Evaluate(c.formula, !c.result), c.result) << U8(c.formula);
  }
}

TEST_F(ReportEval, AnEmptyFormulaAnswersTheDefaultWithoutTheEvaluator) {
  // A marker: had the empty formula been handed to the engine, this source would have been
  // replaced.
  engine->SetSource(u"7");
  EXPECT_TRUE(Evaluate(u"", true));
  EXPECT_FALSE(Evaluate(u"", false));
  EXPECT_EQ(engine->Source(), u"7");
  // Without evaluator too; a formula then fails.
  merge.SetEvalEngine(nullptr);
  EXPECT_TRUE(Evaluate(u"", true));
  bool failed = true;
  EXPECT_EQ(Raised([&] { merge.EvaluateFormula(nullptr, u"1", failed, false); }),
            "EVALANGINE was not assignbed to TZqSuperMerge");
}

TEST_F(ReportEval, AFreedEvaluatorIsLetGoAndALaterFormulaFailsCleanly) {
  // Destroys the engine while the merge still refers to it. The merge has to drop its pointer
  // then, so that the next formula ends in the message for a missing evaluator and not in a use of
  // freed memory.
  engine.reset();
  EXPECT_EQ(merge.EvalEngine(), nullptr);
  bool failed = false;
  EXPECT_EQ(Raised([&] { merge.EvaluateFormula(nullptr, u"1", failed, false); }),
            "EVALANGINE was not assignbed to TZqSuperMerge");
}

TEST_F(ReportEval, AFailingFormulaRaisesAndLeavesTheEvaluatorAsItWas) {
  // Stands for work the evaluator already holds. EvaluateFormula puts its own formula in place for
  // the call and must restore this one even when an exception passes through.
  engine->SetSource(u"40+2");
  bool failed = false;
  // The plus has no right operand, which makes the evaluator raise. Since failed begins as false,
  // the true checked next can only come from this call.
  EXPECT_THROW(merge.EvaluateFormula(nullptr, u"1+", failed, false), TZqEvalException);
  EXPECT_TRUE(failed);
  EXPECT_EQ(merge.MergeParagraph, nullptr);
  // The evaluator's own formula, destination and yield handler are back.
  EXPECT_EQ(engine->Source(), u"40+2");
  EXPECT_EQ(engine->FDestination, nullptr);
  EXPECT_FALSE(engine->FInternOnYield);
  // The engine must also remain usable: a valid formula evaluates normally after the failed one.
  EXPECT_TRUE(Evaluate(u"1"));
}

// ============================================================== Escape

TEST_F(ReportEval, EscapeRaisesTheCancelTextOrCallsOnUserBreak) {
  // Held through the whole test, so each evaluation below meets a pressed key, with and without a
  // handler.
  EscapeHeld escape;
  // Polled after every formula, the empty one included.
  EXPECT_EQ(Raised([&] { Evaluate(u"1"); }), "Do you want to abort operation?");
  EXPECT_EQ(Raised([&] { Evaluate(u""); }), "Do you want to abort operation?");
  // The localized text.
  const UnicodeString saved = GetVCLString(meUserCancel);
  SetVCLString(meUserCancel, u"Abbrechen?");
  EXPECT_EQ(Raised([&] { Evaluate(u"1"); }), "Abbrechen?");
  // The string table outlives this test, and other tests compare with the default text, so it has
  // to be put back.
  SetVCLString(meUserCancel, saved);

  int breaks = 0;
  merge.OnUserBreak = [&](TObject* sender) {
    EXPECT_EQ(sender, &merge);
    ++breaks;
  };
  // With a handler set nothing is raised and the formula's own result comes through: "yes" is true
  // and the empty formula gives its default, false. One poll for each of the two makes the count
  // 2.
  EXPECT_TRUE(Evaluate(u"\"yes\""));
  EXPECT_FALSE(Evaluate(u"", false));
  EXPECT_EQ(breaks, 2);
}

TEST_F(ReportEval, AnEndlessLoopStopsWhenEscapeIsPressed) {
  // The external function "press" holds Escape down from its 50th call;
  // past 100000 calls it gives up so that a fault cannot hang the test.
  int calls = 0;
  TStringList functions;
  // The formula calls the function by the part before the equals sign.
  functions.Add(u"press=holds Escape");
  engine->SetFunctions(&functions);
  // The counter doubles as the function's result. The key goes down only on the call where calls
  // is exactly 50, so a second round needs the counter reset.
  engine->OnFunction = [&](TZqCustomEvalEngine*, TZqEvalFunction* f) {
    if (++calls == 50) SetAsyncKeyState(VK_ESCAPE, true);
    if (calls > 100000) throw Exception("loop not stopped");
    f->SetFloatValue(calls);
  };
  // The key is pressed from inside the handler, at a point EscapeHeld cannot cover, so this guard
  // releases it however the test ends.
  struct Release {
    ~Release() { SetAsyncKeyState(VK_ESCAPE, false); }
  } release;
  // The loop condition is the constant 1, so the loop cannot end by itself; only the Escape poll
  // gets out of it.
  EXPECT_EQ(Raised([&] { Evaluate(u"i := 0; while(1; press(1))"); }),
            "Do you want to abort operation?");
  // The pass that Escape stopped may still end its body.
  EXPECT_GE(calls, 50);
  EXPECT_LE(calls, 51);

  // With OnUserBreak the loop still stops and the run goes on.
  SetAsyncKeyState(VK_ESCAPE, false);
  // Key and counter both have to start over. With Escape still down the loop would stop long
  // before 50 calls, and with the counter already past 50 the handler would not press the key
  // again.
  calls = 0;
  int breaks = 0;
  merge.OnUserBreak = [&](TObject*) { ++breaks; };
  // The default is true, yet false is expected: a formula that is not empty does not fall back to
  // the default, even when its loop was broken off.
  EXPECT_FALSE(Evaluate(u"i := 0; while(1; press(1)); \"done\"", true));
  EXPECT_GE(calls, 50);
  EXPECT_LE(calls, 51);
  // The key is still down when the formula ends, but the broken loop and the end of the formula
  // together report a single break.
  EXPECT_EQ(breaks, 1);
}

// ======================================================= field formulas

TEST_F(ReportEval, FieldNamesWithSignsAreFormulasAsTheSettingsSay) {
  struct Case {
    TZqSuperMergeAutoEval use;
    const char16_t* name;
    const char* shown;  // the field after the merge
    const char* asked;  // the name the application was asked for, if any
  };
  // A sign makes a formula only when its own setting is on; otherwise the application is asked for
  // the full name, sign included, as with "+1+2" under the AT setting. With zqeAllFields no sign
  // is needed, so "4-1" gives 3, and with an empty set even "@1+2" goes to the application.
  const Case cases[] = {
      {{zqeFieldsWith_AT_Sign}, u"@1+2", "<3>", ""},
      {{zqeFieldsWith_AT_Sign}, u"+1+2", "<app>", "+1+2"},
      {{zqeFieldsWith_PLUS_Sign}, u"+2*3", "<6>", ""},
      {{zqeFieldsWith_PLUS_Sign}, u"@2*3", "<app>", "@2*3"},
      {{zqeAllFields}, u"4-1", "<3>", ""},
      {{}, u"@1+2", "<app>", "@1+2"},
      {{zqeFieldsWith_AT_Sign}, u"@\"x\"+\"y\"", "<xy>", ""},
  };
  for (const Case& c : cases) {
    Show({"x"});
    // Removes the "x" from Show so that the paragraph holds nothing but the field. Shown then
    // gives just the tags, as < and >, with the merged text between them.
    Par(0)->ClearText(false);
    AddField(Par(0), u"", c.name, u"old");
    merge.UseEvalEngine = c.use;
    // Stays empty for the formula cases, which proves that the handler was not called for them.
    std::string asked;
    merge.OnMailMergeGetText = [&](TObject* sender, const UnicodeString& name,
                                   TZqMMInsertTextContents* contents) {
      EXPECT_EQ(sender, &merge);
      asked = U8(name);
      contents->SetWideStringValue(u"app");
    };
    MergeReport();
    EXPECT_EQ(Shown(Par(0)), c.shown) << U8(c.name);
    EXPECT_EQ(asked, c.asked) << U8(c.name);
  }
}

TEST_F(ReportEval, AFormulaTextOutsideEightBitsKeepsEveryCharacter) {
  Show({"x"});
  Par(0)->ClearText(false);
  AddField(Par(0), u"", u"@\"\u03A9mega \u20AC\"", u"old");
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  MergeReport();
  // Shown returns UTF-8: U+03A9 becomes CE A9 and U+20AC becomes E2 82 AC. A detour through an
  // eight-bit string would lose at least one of them.
  EXPECT_EQ(Shown(Par(0)), "<\xCE\xA9mega \xE2\x82\xAC>");
}

TEST_F(ReportEval, AResultObjectGoesIntoTheFieldInsteadOfText) {
  Show({"x"});
  Par(0)->ClearText(false);
  AddField(Par(0), u"", u"@NewField(\"CUSTOMER\")", u"old");
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  merge.SetDestination(editor.RTFData());
  MergeReport();
  // The # stands for an object. The opening tag takes position 0, so the inserted object is found
  // at position 1.
  EXPECT_EQ(Shown(Par(0)), "<#>");
  // The document keeps a field object as a text object of its name.
  TZqTextObj* inserted = Par(0)->GetObjectRef(1);
  // An assertion, not an expectation, because the next lines use the pointer.
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted->ObjType(), zqobjTextObject);
  EXPECT_EQ(inserted->Name(), u"CUSTOMER");
  // Without contents the object is not kept (the leak check sees to it).
  EXPECT_FALSE(Evaluate(u"NewField(\"X\")"));
  EXPECT_EQ(engine->FResultObject, nullptr);
}

TEST_F(ReportEval, ASuspendedFieldShowsAnErrorMark) {
  Show({"x"});
  Par(0)->ClearText(false);
  TZqTextObj* field = AddField(Par(0), u"", u"@1+1", u"old");
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  // The test lists the field itself, in place of an earlier failure. The merge then writes the
  // mark although @1+1 could be evaluated to 2.
  merge.SuspendedFields().push_back(field);
  MergeReport();
  // The outer brackets are the field tags; the mark itself is <ERR>.
  EXPECT_EQ(Shown(Par(0)), "<<ERR>>");
}

TEST_F(ReportEval, DeletingFieldsInTheDestinationRemovesTheirTags) {
  Show({"x"});
  Par(0)->ClearText(false);
  AddField(Par(0), u"a", u"NAME", u"old");
  // Without this option the tags would remain and the result would read "a<Ann>". The "a" is the
  // text placed before the field.
  merge.Options = {zqDeleteFieldsInDestination};
  merge.OnMailMergeGetText = [](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
    c->SetWideStringValue(u"Ann");
  };
  MergeReport();
  EXPECT_EQ(Shown(Par(0)), "aAnn");
}

TEST_F(ReportEval, MergeAttributesLastOnlyWhileAFieldIsMerged) {
  Show({"x"});
  Par(0)->ClearText(false);
  AddField(Par(0), u"", u"F", u"old");
  TZqStoredCharAttrInterface* attributes = nullptr;
  TZqTextStyle* paragraph = nullptr;
  // Takes the pointers while the field is being merged. Afterwards they are only compared, not
  // followed, since the merge has let go of them by then.
  merge.OnMailMergeGetText = [&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
    attributes = merge.MergeAttributes;
    paragraph = merge.MergeParagraph;
    EXPECT_EQ(attributes, c->MergeAttr());
    c->SetWideStringValue(u"v");
  };
  MergeReport();
  // Both variables began as null, so this also proves that the handler ran.
  EXPECT_NE(attributes, nullptr);
  EXPECT_EQ(paragraph, Par(0));
  EXPECT_EQ(merge.MergeAttributes, nullptr);
  EXPECT_EQ(merge.MergeParagraph, nullptr);
}

TEST_F(ReportEval, CharacterFunctionsChangeTheMergedFieldText) {
  // Finds the font size of a letter in the merged text. If the letter is missing, ca keeps its
  // initial state; if it occurs more than once, the last one counts.
  auto sizeOf = [&](char16_t ch) {
    TZqCharAttr ca;
    for (int32_t i = 0; i < Par(0)->CharCount; ++i) {
      // Objects such as field tags take up character positions too and must not be mistaken for
      // the letter.
      if (Par(0)->CharItem[i] == ch && Par(0)->GetObjectRef(i) == nullptr)
        Par(0)->GetCharAttrAt(i, ca);
    }
    return ca.Value(ZqAT_CharFontSize);
  };
  Show({"x"});
  Par(0)->ClearText(false);
  // The first statement sets the attribute and the last one supplies the text, so only "B"
  // appears. The second field shows that the size does not carry over.
  AddField(Par(0), u"", u"@SetCharCSS(\"CharFontSize:2400;\"); \"B\"", u"old");
  AddField(Par(0), u"", u"@\"S\"", u"old");
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  MergeReport();
  EXPECT_EQ(Shown(Par(0)), "<B><S>");
  EXPECT_EQ(sizeOf(u'B'), 2400);
  EXPECT_NE(sizeOf(u'S'), 2400);
}

// ===================================================== band conditions

TEST_F(ReportEval, BandConditionsAskTheApplicationAndAllMustHold) {
  struct Case {
    std::vector<const char16_t*> lines;
    bool result;
    std::vector<std::string> asked;
  };
  // Conditions are joined by "and", checked in line order, and the first that fails ends the
  // check: with AGE 40 the line ?AGE="41" fails, so CITY is not asked at all. The = compares
  // without regard to case or surrounding spaces, and # means unequal.
  const Case cases[] = {
      {{}, true, {}},
      {{u"?CITY=\"Rome\""}, true, {"CITY"}},
      {{u"?CITY = \"rome\" "}, true, {"CITY"}},
      // An unquoted value other than null, zero or defined never holds.
      {{u"?CITY=Rome"}, false, {"CITY"}},
      {{u"?CITY#\"Rome\""}, false, {"CITY"}},
      {{u"?CITY=\"Rome\"", u"?AGE=\"40\""}, true, {"CITY", "AGE"}},
      {{u"?AGE=\"41\"", u"?CITY=\"Rome\""}, false, {"AGE"}},
      // Nothing after the operator, no operator, no "?": no condition.
      {{u"?CITY=", u"?CITY#  ", u"?CITY", u"CITY=\"Paris\""}, true, {}},
      // A field nobody answers is unknown: "null" holds, a value does not.
      {{u"?NONE=null"}, true, {"NONE"}},
      {{u"?NONE=\"x\""}, false, {"NONE"}},
  };
  for (const Case& c : cases) {
    TZqBand band;
    TStringList lines;
    for (const char16_t* line : c.lines) lines.Add(line);
    band.SetBandOptions(&lines);
    std::vector<std::string> asked;
    merge.OnMailMergeGetText = [&](TObject*, const UnicodeString& name,
                                   TZqMMInsertTextContents* contents) {
      asked.push_back(U8(name));
      // NONE gets no value here, which is what makes it unknown in the last two cases.
      if (name == u"CITY") contents->SetWideStringValue(u"Rome");
      if (name == u"AGE") contents->SetWideStringValue(u"40");
    };
    EXPECT_EQ(merge.CheckBandConditions(&band, 1), c.result) << asked.size();
    EXPECT_EQ(asked, c.asked);
  }
  // No band means no conditions, so the answer is true.
  EXPECT_TRUE(merge.CheckBandConditions(nullptr, 1));
}

// ============================================================ reading

TEST_F(ReportEval, ReadingAFieldBeforeAnyRunGivesNothing) {
  merge.OnMailMergeGetText = [](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
    c->SetWideStringValue(u"value");
  };
  // The handler would deliver "value", but before the first Execute it does not get that far.
  EXPECT_EQ(merge.ReadVariable(u"NAME"), u"");
}

// ================================================== calculated objects

class ReportCalcObject : public ReportEval {
protected:
  // A calculated text object in the first paragraph.
  TZqTextObj* CalcObject(const UnicodeString& name, const UnicodeString& source) {
    Show({"x"});
    TZqTextObj* obj = Par(0)->AppendTextObject(name, 0, u"", {});
    obj->SetSource(source);
    // The text shown so far, two characters long. The length decides later whether the paragraph
    // needs new measuring.
    obj->SetParams(u"12");
    return obj;
  }
  TZqExTextObjectPaintCalcEventParams Params(TZqTextObj* obj) {
    TZqExTextObjectPaintCalcEventParams p;
    p.pobj = obj;
    p.Par = obj->ParentPar();
    // Starts as true so that a test can see the merge switch it off for objects it does not
    // handle; tests that expect a true result set it to false first.
    p.UseIt = true;
    return p;
  }
};

TEST_F(ReportCalcObject, APaintCalcObjectShowsItsValueOrAnErrorMark) {
  TZqTextObj* obj = CalcObject(u"paint_calc", u"6*7");
  TZqExTextObjectPaintCalcEventParams p = Params(obj);
  // Cleared beforehand so that the flag, if found set later, must come from the paint event. "42"
  // is as long as "12" and leaves it clear; "[ERR]" has five characters and sets it.
  Par(0)->prop.Exclude(paprMustInit);
  p.UseIt = false;
  merge.DoCALCObjectPaintEvent(&p);
  EXPECT_TRUE(p.UseIt);
  EXPECT_EQ(p.ResultText, u"42");
  // Same length as the object's text: no new measuring.
  EXPECT_FALSE(Par(0)->prop.Contains(paprMustInit));
  EXPECT_EQ(engine->FDestination, nullptr);
  EXPECT_EQ(engine->FDestinationObj, nullptr);

  obj->SetSource(u"1+");
  // The evaluator's exception does not leave the paint event; it is turned into the mark, and the
  // object still counts as handled.
  merge.DoCALCObjectPaintEvent(&p);
  EXPECT_TRUE(p.UseIt);
  EXPECT_EQ(p.ResultText, u"[ERR]");
  EXPECT_TRUE(Par(0)->prop.Contains(paprMustInit));
  // After a failure neither destination stays behind.
  EXPECT_EQ(engine->FDestination, nullptr);
  EXPECT_EQ(engine->FDestinationObj, nullptr);
}

TEST_F(ReportCalcObject, OtherObjectsAreNotUsedAndNothingRunsWithoutSourceOrEvaluator) {
  TZqTextObj* other = CalcObject(u"OTHER", u"6*7");
  TZqExTextObjectPaintCalcEventParams p = Params(other);
  merge.DoCALCObjectPaintEvent(&p);
  EXPECT_FALSE(p.UseIt);
  EXPECT_EQ(p.ResultText, u"");

  TZqTextObj* empty = CalcObject(u"PAINT_CALC", u"");
  p = Params(empty);
  p.UseIt = false;
  merge.DoCALCObjectPaintEvent(&p);
  EXPECT_FALSE(p.UseIt);

  TZqTextObj* calc = CalcObject(u"PAINT_CALC", u"1");
  p = Params(calc);
  p.UseIt = false;
  // Source and name are valid here, so the missing evaluator is the only reason why nothing is
  // computed.
  merge.SetEvalEngine(nullptr);
  merge.DoCALCObjectPaintEvent(&p);
  EXPECT_FALSE(p.UseIt);
  EXPECT_EQ(p.ResultText, u"");
}

TEST_F(ReportCalcObject, ThePaintEventHandlerMakesTheRecordFromItsParameters) {
  TZqTextObj* obj = CalcObject(u"PAINT_CALC", u"\"to\" + \"tal\"");
  TZqTextObjectPaintCalcEvent handler = ZqReportPaintCalcEvent(&merge);
  UnicodeString text = u"old";
  bool useIt = false;
  // The last three parameters of interest are text, which is replaced, and useIt, which is
  // switched on; both are passed in with the opposite of what is expected.
  handler(nullptr, obj, Par(0), nullptr, 1, Block(), text, nullptr, useIt);
  EXPECT_TRUE(useIt);
  EXPECT_EQ(text, u"total");
}

// ================================================== in a running report

using report_run::Field;
using report_run::Text;

class ReportEvalRun : public report_run::ReportRun {
protected:
  // An external function "press" that holds Escape down from its 50th call
  // (and gives up past 100000 calls, so that a fault cannot hang a test).
  void PressAfterFifty() {
    TStringList functions;
    functions.Add(u"press=holds Escape");
    engine.SetFunctions(&functions);
    // Captures the fixture, so the count can be read after the run.
    engine.OnFunction = [this](TZqCustomEvalEngine*, TZqEvalFunction* f) {
      if (++calls == 50) SetAsyncKeyState(VK_ESCAPE, true);
      if (calls > 100000) throw Exception("loop not stopped");
      f->SetFloatValue(calls);
    };
  }
  // Releases the key even when an ASSERT ends the test early.
  ~ReportEvalRun() override { SetAsyncKeyState(VK_ESCAPE, false); }
  int calls = 0;
};

TEST_F(ReportEvalRun, ReadingAFieldAfterARunAsksTheFieldHandlers) {
  Line(nullptr, {Text(u"x")});
  EXPECT_EQ(merge.ReadVariable(u"NAME"), u"");
  ASSERT_TRUE(merge.Execute(true));
  // No handler is set yet. After a run, a field that nobody answers comes back as its name in
  // brackets, whereas before the run the result was empty.
  EXPECT_EQ(merge.ReadVariable(u"NOBODY"), u"[NOBODY]");
  merge.OnMailMergeGetText = [](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    if (name == u"NAME") c->SetWideStringValue(u"\u00C5sa");
    if (name == u"FAIL") throw Exception("no such field");
  };
  EXPECT_EQ(merge.ReadVariable(u"NAME"), u"\u00C5sa");
  // A failure inside gives nothing.
  EXPECT_EQ(merge.ReadVariable(u"FAIL"), u"");
  // A formula field is evaluated.
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  EXPECT_EQ(merge.ReadVariable(u"@20+22"), u"42");
}

TEST_F(ReportEvalRun, BandVariablesOfEnclosingGroupsAnswerBeforeTheApplication) {
  TParagraph* outer = Group(nullptr);
  TZqBandVar* var = ZqReportBand(outer)->VarAdd();
  var->SetName(u"Total");
  // The leading equals sign assigns the result to the variable.
  var->StartFormula = u"=5";
  TParagraph* inner = Group(outer);
  // The fields sit in the inner group while the variable belongs to the outer one, and TOTAL finds
  // Total regardless of case.
  Line(inner, {Field(u"TOTAL"), Text(u" "), Field(u"OTHER")});
  std::vector<std::string> asked;
  merge.OnMailMergeGetText = [&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    asked.push_back(U8(name));
    c->SetWideStringValue(u"app");
  };
  ASSERT_TRUE(merge.Execute(true));
  EXPECT_EQ(Result(), "Report|5 app");
  // TOTAL was answered by the band variable, so only OTHER reached the handler.
  EXPECT_EQ(asked, std::vector<std::string>{"OTHER"});
  // Outside the run no group is open: the application answers.
  EXPECT_EQ(merge.ReadVariable(u"TOTAL"), u"app");
}

TEST_F(ReportEvalRun, AFormulaFieldReadInsideAnotherFormulaKeepsTheOuterOneRunning) {
  TParagraph* group = Group(nullptr);
  TZqBandVar* var = ZqReportBand(group)->VarAdd();
  var->SetName(u"V");
  var->LoopFormula = u"x := 1; =Field(\"@6*7\") + x";
  // Field reads a name that is itself a formula, so a second evaluation runs inside the first. It
  // gives 42, and the outer formula must still be intact to add 1, which makes 43.
  var->StartFormula = u"=Field(\"@6*7\") + 1";
  Line(group, {Field(u"V")});
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  ASSERT_TRUE(merge.Execute(true));
  // The start formula's 43; the loop formula, no assignment, leaves it.
  EXPECT_EQ(Result(), "Report|43");
  EXPECT_EQ(engine.FDestination, nullptr);
}

TEST_F(ReportEvalRun, EscapeEndsTheRunUnlessOnUserBreakIsSet) {
  TParagraph* group = Group(nullptr);
  // Gives the run something to evaluate; Escape is polled after a formula.
  ZqReportBand(group)->PrepareCode = u"1";
  Line(group, {Text(u"line")});
  merge.UseEvalEngine = {zqeBandCode};
  SetAsyncKeyState(VK_ESCAPE, true);
  EXPECT_EQ(Raised([&] { merge.Execute(true); }), "Do you want to abort operation?");
  EXPECT_FALSE(dest.ReportDestination);

  int breaks = 0;
  merge.OnUserBreak = [&](TObject*) { ++breaks; };
  // Escape is still down from above; the handler alone makes the difference between an aborted run
  // and a finished one.
  ASSERT_TRUE(merge.Execute(true));
  EXPECT_EQ(Result(), "Report|line");
  EXPECT_GE(breaks, 1);
}

TEST_F(ReportEvalRun, AnEndlessLoopInBandCodeStopsWithEscape) {
  TParagraph* group = Group(nullptr);
  ZqReportBand(group)->PrepareCode = u"while(1; press(1))";
  Line(group, {Text(u"line")});
  merge.UseEvalEngine = {zqeBandCode};
  PressAfterFifty();
  EXPECT_EQ(Raised([&] { merge.Execute(true); }), "Do you want to abort operation?");
  EXPECT_GE(calls, 50);
  EXPECT_LE(calls, 51);
  EXPECT_FALSE(dest.ReportDestination);
}

TEST_F(ReportEvalRun, AnEndlessLoopInABandVariableStopsWithEscape) {
  TParagraph* group = Group(nullptr);
  TZqBandVar* var = ZqReportBand(group)->VarAdd();
  var->SetName(u"V");
  var->StartFormula = u"while(1; press(1))";
  Line(group, {Text(u"line")});
  PressAfterFifty();
  // The loop stops; a band variable's formula ends quietly and the run
  // goes on.
  ASSERT_TRUE(merge.Execute(true));
  // The bounds also prove that the start formula ran, which the unchanged report text alone would
  // not show.
  EXPECT_GE(calls, 50);
  EXPECT_LE(calls, 51);
  EXPECT_EQ(Result(), "Report|line");
  EXPECT_EQ(engine.FDestination, nullptr);
  EXPECT_EQ(engine.FDestinationObj, nullptr);
}

TEST_F(ReportEvalRun, AFailingFieldFormulaEndsTheRun) {
  // The formula lacks its right operand. Unlike a calculated object, which shows a mark, a field
  // lets the exception out of Execute.
  Line(nullptr, {Text(u"a "), Field(u"@1+")});
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  EXPECT_THROW(merge.Execute(true), TZqEvalException);
  // The failure marks stay unused: the run ended instead.
  EXPECT_TRUE(merge.SuspendedFields().empty());
  // The attributes and the paragraph must be reset on the way out of the exception too, or they
  // would refer to a field whose merge is over.
  EXPECT_EQ(merge.MergeAttributes, nullptr);
  EXPECT_EQ(merge.MergeParagraph, nullptr);
  EXPECT_FALSE(dest.ReportDestination);
}

}  // namespace
