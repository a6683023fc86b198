// Shared by the report evaluation and function tests: a template document
// built by hand (text, groups, band marks, merge fields), a destination,
// a merge with an evaluator, and the destination's text.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace report_run {

// A piece of a template line: text, or a merge field when field is set.
struct Piece {
  std::u16string text;
  bool field = false;
};
inline Piece Text(std::u16string text) { return {std::move(text), false}; }
inline Piece Field(std::u16string name) { return {std::move(name), true}; }

class ReportRun : public ::testing::Test {
protected:
  ReportRun() {
    TZqEvalFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    engine.SetFormatSettings(s);
    merge.SetEvalEngine(&engine);
    merge.SetSourceDest(&source, &dest);
    // The template's body starts with one empty paragraph.
    Body()->FirstPar()->Insert(0, u"Report", 0);
  }
  ~ReportRun() override { merge.SetSourceDest(nullptr, nullptr); }

  TZqRTFDataBlock* Body() { return source.Get(zqIsBody, zqraOnAllPages, u""); }

  // A template paragraph at the end of the body or of a group.
  TParagraph* Line(TParagraph* group, std::initializer_list<Piece> pieces) {
    TParagraph* par = group != nullptr ? group->AppendChild(nullptr) : Body()->AppendNewPar(true);
    for (const Piece& piece : pieces) {
      if (!piece.field) {
        par->Insert(par->CharCount, piece.text, 0);
        continue;
      }
      TZqTextObj* opening = par->AppendNewObjectPair(zqobjMergeField, u"?", 0);
      opening->SetName(piece.text);
      opening->EndTag()->SetName(piece.text);
    }
    return par;
  }
  // A group paragraph at the end of the body or of a group.
  TParagraph* Group(TParagraph* parent) {
    TParagraph* group = parent != nullptr ? parent->AppendChild(nullptr)
                                          : Body()->AppendNewPar(true, zqIsReportGroup);
    group->SetParagraphType(zqIsReportGroup);
    return group;
  }
  TParagraph* Mark(TParagraph* group, TZqParagraphType type) {
    TParagraph* mark = group->AppendChild(nullptr);
    mark->SetParagraphType(type);
    return mark;
  }
  // Every group runs as often as runs[group band] says (once when absent).
  void RunsByName(std::vector<std::pair<std::u16string, int>> runs) {
    merge.BeforeProcessGroup = [runs](TObject*, TZqBand* band, int32_t count, TObject*&, bool&,
                                      bool& isLastRun) {
      for (const auto& [name, n] : runs) {
        if (band->Name == name) isLastRun = count >= n;
      }
    };
  }

  // The destination body's paragraphs, "|" between them, objects left out.
  std::string Result() {
    std::string out;
    TZqRTFDataBlock* body = dest.Get(zqIsBody, zqraOnAllPages, u"");
    for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
      if (p->ParagraphType() != zqIsSTDPar) continue;
      if (!out.empty()) out += "|";
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (p->GetObjectRef(i) == nullptr) out += Utf8Encode(UnicodeString(1, p->CharItem[i]));
      }
    }
    return out;
  }
  std::vector<TParagraph*> ResultPars() {
    std::vector<TParagraph*> pars;
    TZqRTFDataBlock* body = dest.Get(zqIsBody, zqraOnAllPages, u"");
    for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
      if (p->ParagraphType() == zqIsSTDPar) pars.push_back(p);
    }
    return pars;
  }

  TZqRTFProps sourceProps;
  TZqRTFDataCollection source{nullptr, &sourceProps};
  TZqRTFProps destProps;
  TZqRTFDataCollection dest{nullptr, &destProps};
  TZqCustomEvalEngine engine{nullptr};
  TZqSuperMerge merge{nullptr};
};

}  // namespace report_run
