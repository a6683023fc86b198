/*
 * Checks in which order TZqCustomTextWriter::WriteText() walks a document and calls the writer's
 * hooks. RecordingWriter turns the hook calls into short marks, and the tests compare the joined
 * marks with one expected string. The Walker fixture builds a document with a table nested in a
 * cell; the flags and selection set before the walk decide what is visited and through which
 * hooks. PositionRecordingWriter notes character positions instead, for the loop over a single
 * paragraph.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqReaderWriter.h"
#include "tests/formats/formats_test_support.h"

namespace {

// Writes nothing; records every hook the walk calls, characters merged
// into quoted runs.
class RecordingWriter : public TZqCustomTextWriter {
public:
  using TZqCustomTextWriter::TZqCustomTextWriter;

  bool WriteTable(TParagraph*, TZqTextStyle*, bool start) override {
    return Log(start ? "T+" : "T-");
  }
  bool WriteRow(TParagraph*, TZqTextStyle*, bool start, bool onlySelected) override {
    return Log(std::string(start ? "R+" : "R-") + (onlySelected ? "s" : ""));
  }
  bool WriteCell(TParagraph* par, TZqTextStyle*, bool start) override {
    return Log((start ? "C+" : "C-") + Name(par));
  }
  bool WriteParagraphStart(TParagraph* par, TZqParagraphType type, TZqTextStyle*) override {
    return Log((type == zqIsTableTemplateList ? "L+" : "P+") + Name(par));
  }
  bool WriteParagraphEnd(TParagraph* par, TZqParagraphType type, bool NeedNL) override {
    // A "~" would mark an end without a line break. The expected strings hold none, so they check
    // NeedNL as well.
    return Log((type == zqIsTableTemplateList ? "L-" : "P-") + Name(par) + (NeedNL ? "" : "~"));
  }
  bool WriteChar(char16_t ch) override {
    // Runs before the character is logged, so that a test can look at the document in the middle
    // of the walk, or throw from there.
    if (onChar) onChar(ch);
    const std::string text = ch == 10 ? "\\n" : Utf8Encode(std::u16string(1, ch));
    // Just the character runs begin with a quote, so such an entry is still open for more: the new
    // text goes in before its closing quote. An entry from another hook in between starts a new
    // run.
    if (!log.empty() && log.back().front() == '"') {
      log.back().insert(log.back().size() - 1, text);
    } else {
      log.push_back("\"" + text + "\"");
    }
    return true;
  }
  bool WriteObject(TZqTextObj* obj, TParagraph*, int32_t pos) override {
    SkipToClosingObj = skipPairs && obj->IsStartTag();
    return Log("O" + std::to_string(pos));
  }

  std::string Joined() const {
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : " ") + entry;
    return out;
  }

  std::vector<std::string> log;
  std::function<void(char16_t)> onChar;
  bool skipPairs = false;

private:
  // Tables and rows have no text of their own and show as "()".
  static std::string Name(TParagraph* par) { return "(" + Utf8Encode(par->WideText()) + ")"; }
  // Returns true so that the walk goes on after each hook.
  bool Log(const std::string& entry) {
    log.push_back(entry);
    return true;
  }
};

class Walker : public formats_test::FormatDocument {
protected:
  // "before", a 2x2 table whose cell "b" holds a nested 1x1 table "n",
  // "after".
  void Build() {
    // The cells are stored row by row: cells[0] to cells[3] are a, b, c and d, and cells[1] holds
    // the nested table.
    body = Body();
    container_test::Fill(body, {u"before"});
    table = TParagraph::CreateTable(body->LastPar());
    const char16_t* texts[2][2] = {{u"a", u"b"}, {u"c", u"d"}};
    for (auto& rowTexts : texts) {
      TParagraph* row = table->AppendNewRow(true);
      for (const char16_t* text : rowTexts) {
        TParagraph* cell = row->AppendNewCell(true);
        cell->Insert(0, text, 0);
        cells.push_back(cell);
      }
    }
    TParagraph* nested = cells[1]->AppendNewTable(true);
    TParagraph* cell = nested->AppendNewRow(true)->AppendNewCell(true);
    cell->Insert(0, u"n", 0);
    // Called on the table, this adds a paragraph behind it, not inside: the walk reaches "after"
    // once the table has ended.
    TParagraph* after = table->AppendNewPar(true);
    after->SetParagraphType(zqIsSTDPar);
    after->Insert(0, u"after", 0);
  }
  std::string Write(RecordingWriter& writer, TParagraph* spar = nullptr, TParagraph* epar = nullptr,
                    int32_t spos = 0, int32_t epos = 0) {
    TMemoryStream out;
    // WriteText() takes the end of the selection before its start, the reverse of this helper's
    // order. Null paragraphs and zero positions stand for the whole document.
    EXPECT_TRUE(writer.WriteText(out, body, epos, spos, epar, spar));
    return writer.Joined();
  }

  TZqRTFDataBlock* body = nullptr;
  TParagraph* table = nullptr;
  std::vector<TParagraph*> cells;
};

TEST_F(Walker, WholeDocumentWithNestedTable) {
  Build();
  RecordingWriter writer(&doc);
  // Cell a logs its text directly between C+ and C-. Cell b also has a nested table, so its own
  // text gets a P+ first.
  EXPECT_EQ(
      Write(writer),
      "P+(before) \"before\" T+ R+ C+(a) \"a\" C-(a) C+(b) P+(b) \"b\" T+ R+ C+(n) \"n\" C-(n) "
      "R- T- C-(b) R- R+ C+(c) \"c\" C-(c) C+(d) \"d\" C-(d) R- T- P+(after) \"after\"");
  // Paragraph ends: once the writer asks for them.
  RecordingWriter withEnds(&doc);
  withEnds.FNeedEndPar = true;
  // The selection ends at 3, inside the paragraph, so no P- follows even though ends are asked
  // for.
  EXPECT_EQ(Write(withEnds, body->_FFirstPar(), body->_FFirstPar(), 0, 3), "P+(before) \"bef\"");
}

TEST_F(Walker, QvxStyleWalkNestsParagraphs) {
  Build();
  RecordingWriter writer(&doc);
  // Tables, rows and cells now go through the paragraph hooks: the first two P+() are the table
  // and its row. Ends are written without FNeedEndPar, and the P- of b comes after its nested
  // table.
  writer.FDontSeparateTables = true;
  EXPECT_EQ(Write(writer),
            "P+(before) \"before\" P-(before) P+() P+() P+(a) \"a\" P-(a) P+(b) \"b\" P+() P+() "
            "P+(n) \"n\" P-(n) P-() P-() P-(b) P-() P+() P+(c) \"c\" P-(c) P+(d) \"d\" P-(d) P-() "
            "P-() P+(after) \"after\" P-(after)");
}

TEST_F(Walker, CellToCellSelectionWritesWholeRows) {
  Build();
  RecordingWriter writer(&doc);
  writer.WriteOnlySelection = true;
  // The selection runs from b to c, in two different rows, and grows to both rows in full, a and d
  // included. The paragraphs around the table are left out.
  EXPECT_EQ(Write(writer, cells[1], cells[2], 0, 1),
            "T+ R+ C+(a) \"a\" C-(a) C+(b) P+(b) \"b\" T+ R+ C+(n) \"n\" C-(n) R- T- C-(b) R- "
            "R+ C+(c) \"c\" C-(c) C+(d) \"d\" C-(d) R- T-");
}

TEST_F(Walker, SelectedCellsOnly) {
  Build();
  cells[1]->prop.Include(paprCellIsSelected);
  cells[3]->prop.Include(paprCellIsSelected);
  RecordingWriter writer(&doc);
  writer.WriteOnlySelection = true;
  // Makes the marks on the cells count: a and c are left out, and R+s shows that the row hook is
  // told so. The nested row has no "s", since everything inside the selected cell b is written.
  writer.WriteCellSelection = true;
  EXPECT_EQ(Write(writer, cells[1], cells[3], 0, 1),
            "T+ R+s C+(b) P+(b) \"b\" T+ R+ C+(n) \"n\" C-(n) R- T- C-(b) R- R+s C+(d) \"d\" "
            "C-(d) R- T-");
}

TEST_F(Walker, SelectionInsideACellLiftsItsMarks) {
  Build();
  cells[0]->ASetBorderFlags(3);
  RecordingWriter writer(&doc);
  // Starts as true so that the test fails if the hook is never called.
  bool markedDuringWalk = true;
  writer.onChar = [&](char16_t) {
    int32_t flags = 0;
    markedDuringWalk =
        cells[0]->prop.Contains(paprIsTable) || cells[0]->AGet(ZqAT_BorderFlags, flags);
  };
  // Start and end lie in the same cell, so its text is written as a plain paragraph. For this the
  // walk takes the table mark and the border off the cell and puts both back afterwards.
  EXPECT_EQ(Write(writer, cells[0], cells[0], 0, 1), "P+(a) \"a\" P-(a)");
  EXPECT_FALSE(markedDuringWalk);
  int32_t flags = 0;
  EXPECT_TRUE(cells[0]->prop.Contains(paprIsTable));
  EXPECT_TRUE(cells[0]->AGet(ZqAT_BorderFlags, flags));
  EXPECT_EQ(flags, 3);

  RecordingWriter failing(&doc);
  // The marks have to come back even when a hook throws out of the walk.
  failing.onChar = [](char16_t) { throw Exception("hook failed"); };
  TMemoryStream out;
  EXPECT_THROW(failing.WriteText(out, body, 1, 0, cells[0], cells[0]), Exception);
  EXPECT_TRUE(cells[0]->prop.Contains(paprIsTable));
  EXPECT_TRUE(cells[0]->AGet(ZqAT_BorderFlags, flags));
  EXPECT_EQ(flags, 3);
}

TEST_F(Walker, TemplateListsAreWalkedWhenSupported) {
  Build();
  auto* tmpl = new TParagraph(&props, body);
  tmpl->Insert(0, u"t", 0);
  body->_FFirstPar()->SetTemplatePar(tmpl);
  RecordingWriter writer(&doc);
  writer.FSupportTableTemplate = true;
  const std::string log = Write(writer);
  // 47 is the length of the expected beginning. The template list is written after the P+ of the
  // paragraph that owns it and before that paragraph's characters.
  EXPECT_EQ(log.substr(0, 47), "P+(before) L+(t) P+(t) \"t\" L-(t) \"before\" T+ R+");
  RecordingWriter plain(&doc);
  EXPECT_EQ(Write(plain).find("L+"), std::string::npos);
}

// Records attribute changes, hyphens and characters with the position the
// walk reports for each; overrides WriteChar only, as the text writers do.
class PositionRecordingWriter : public RecordingWriter {
public:
  using RecordingWriter::RecordingWriter;
  bool UpdateCharAttr(int32_t index) override {
    return Note("U" + std::to_string(index) + "@" + std::to_string(WritingPosInPar));
  }
  bool WriteHyphen() override { return Note("H@" + std::to_string(WritingPosInPar)); }
  bool WriteChar(char16_t ch) override {
    // Refuses the character before it is noted. The default of -1 matches no position.
    if (failAt == WritingPosInPar) return false;
    return Note(Utf8Encode(std::u16string(1, ch)) + "@" + std::to_string(WritingPosInPar));
  }
  bool WriteObject(TZqTextObj*, TParagraph*, int32_t pos) override {
    return Note("O@" + std::to_string(pos));
  }
  bool Note(const std::string& entry) {
    notes += (notes.empty() ? "" : " ") + entry;
    return true;
  }
  std::string notes;
  int32_t failAt = -1;
};

TEST_F(Walker, EveryCharacterReachesWriteCharWithItsPosition) {
  body = Body();
  TParagraph* par = body->AppendNewPar(true);
  par->Insert(0, u"ab", 0);
  par->Insert(par->CharCount, u"cdef", 7);
  par->CharAttr.Set(4, par->CharAttr[4] | (ZqCharFlagHyphen));  // "e"
  par->AppendNewObjectPair(zqobjMergeField, u"gh", 7);
  par->Insert(par->CharCount, u"ijk", 7);
  // The paragraph holds 13 items by now, so 13 - 2 = 11 is the position of "j".
  par->CharItem[static_cast<size_t>(par->CharCount - 2)] = 0;  // "j" is no character
  PositionRecordingWriter writer(&doc);
  EXPECT_EQ(Write(writer), "P+(abcdefghik)");
  // An object takes a position too: the pair stands at 6 and 9, around g and h. The zeroed item at
  // 11 is skipped but still counted, so k stays at 12. The hyphen flag on "e" gives H before the
  // character and no second U.
  EXPECT_EQ(writer.notes, "U0@0 a@0 b@1 U7@2 c@2 d@3 H@4 e@4 f@5 O@6 g@7 h@8 O@9 i@10 k@12");
  // A failing character ends the paragraph's characters there.
  PositionRecordingWriter failing(&doc);
  failing.failAt = 3;
  // Write() also expects WriteText() to return true, so the refused character does not make the
  // whole walk fail.
  Write(failing);
  EXPECT_EQ(failing.notes, "U0@0 a@0 b@1 U7@2 c@2");
}

TEST_F(Walker, SoftLineBreaksAtLaidOutLines) {
  container_test::Fill(Body(), {u"abcdefghi"});
  body = Body();
  TParagraph* par = body->_FFirstPar();
  // The lines are filled in by hand and start at 0, 3 and 6. Breaks come before the second and
  // third line, none before the first.
  par->Lines.resize(3);
  par->Lines[0].CharStart = 0;
  par->Lines[1].CharStart = 3;
  par->Lines[2].CharStart = 6;
  RecordingWriter writer(&doc);
  writer.SetOptions(u"x-softlinebreaks");
  EXPECT_EQ(Write(writer), "P+(abcdefghi) \"abc\\ndef\\nghi\"");
}

}  // namespace
