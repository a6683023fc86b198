// A document with a body block, paragraph builders and a full check of
// the tree invariants, shared by the paragraph and text-object tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace paragraph_test {

inline std::string MessageOf(const Exception& e) { return e.what(); }

// A table of rows x cols behind after, built the way readers build it;
// cell (r, c) holds the text "rc".
inline TParagraph* AddTable(TParagraph* after, int rows, int cols) {
  TParagraph* table = TParagraph::CreateTable(after);
  TParagraph* last = nullptr;
  for (int r = 0; r < rows; ++r) {
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    style->SetLastRow(last);
    for (int c = 0; c < cols; ++c) {
      const char16_t text[] = {static_cast<char16_t>(u'0' + r), static_cast<char16_t>(u'0' + c)};
      style->InputCell()->Insert(0, std::u16string_view(text, 2), 0);
    }
    last = table->EndRow(std::move(style));
  }
  return table;
}

class Document : public ::testing::Test {
protected:
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraOnAllPages, u"");

  // An unlinked paragraph of the body with a text; the caller links it.
  TParagraph* NewPar(std::u16string_view text = u"", uint32_t attr = 0) {
    auto* par = new TParagraph(body);
    par->Insert(0, text, attr);
    return par;
  }

  // Appends a top-level paragraph to the body.
  TParagraph* AddTop(std::u16string_view text = u"") {
    TParagraph* par = NewPar(text);
    if (body->_FFirstPar() == nullptr) {
      body->SetFirstPar(par);
    } else {
      body->LastPar()->SetNextPar(par);
    }
    return par;
  }

  // The cache index of a record with the given character codes, and the
  // record of an entry.
  uint32_t Attr(std::initializer_list<std::pair<int32_t, int32_t>> codes) {
    TZqCharAttr ca;
    for (const auto& [code, value] : codes) ca.Set(code, value);
    return static_cast<uint32_t>(props.Attributes()->GetIndex(ca));
  }
  TZqCharAttr Record(uint32_t entry) {
    TZqCharAttr ca;
    props.Attributes()->GetCharAttr(entry, ca);
    return ca;
  }

  // Appends an object character; answers the object.
  static TZqTextObj* AddObject(TParagraph* par, TZqTextObjType type, const UnicodeString& name,
                               TZqTextObjModes mode = {}, uint32_t attr = 0) {
    auto obj = std::make_unique<TZqTextObj>();
    obj->_SetObjType(type);
    obj->SetName(name);
    obj->SetMode(mode);
    TZqTextObj* raw = obj.get();
    par->Insert(par->CharCount, std::move(obj), u'\x01', attr);
    return raw;
  }
};

// Every link of a block's tree against the invariants: next/prev inverse,
// parents, block and properties shared, Next and prev inverse walks.
inline void ExpectTreeInvariants(TZqRTFDataBlock* block) {
  std::vector<TParagraph*> order;
  std::set<TParagraph*> seen;
  TParagraph* first = block->_FFirstPar();
  if (first == nullptr) return;
  ASSERT_EQ(first->PrevPar(), nullptr);
  ASSERT_EQ(first->ParentPar(), nullptr);
  for (TParagraph* p = first; p != nullptr; p = p->Next()) {
    ASSERT_TRUE(seen.insert(p).second) << "a paragraph is visited twice";
    order.push_back(p);
    ASSERT_EQ(p->RTFDataBlock(), block);
    ASSERT_EQ(p->RTFProps(), block->RTFProps());
    if (p->NextPar() != nullptr) {
      ASSERT_EQ(p->NextPar()->PrevPar(), p);
      ASSERT_EQ(p->NextPar()->ParentPar(), p->ParentPar());
    }
    if (p->PrevPar() != nullptr) {
      ASSERT_EQ(p->PrevPar()->NextPar(), p);
    }
    if (p->ChildPar() != nullptr) {
      ASSERT_EQ(p->ChildPar()->ParentPar(), p);
      ASSERT_EQ(p->ChildPar()->PrevPar(), nullptr);
    }
    if (p->ParentPar() == nullptr) {
      ASSERT_EQ(p->FirstSibling(), first);
    }
  }
  for (size_t i = order.size(); i-- > 1;) ASSERT_EQ(order[i]->prev(), order[i - 1]);
  ASSERT_EQ(first->prev(), nullptr);
}

}  // namespace paragraph_test
