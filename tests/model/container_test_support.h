// A document over its own properties, an engine that records what the
// document tells it, and builders for blocks of paragraphs; shared by the
// document, block and notification tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/rtl/object.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFProps.h"

namespace container_test {

// Records every notification; a reaction may run on each.
class RecordingEngine : public IZqRTFEngine {
public:
  struct Message {
    int32_t code;
    TObject* param;
  };

  void BroadcastMsg(int32_t Code, TObject* Param) override {
    messages.push_back({Code, Param});
    if (onMessage) onMessage(Code, Param);
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const Message& m : messages) codes.push_back(m.code);
    return codes;
  }
  void Reset() { messages.clear(); }

  std::vector<Message> messages;
  std::function<void(int32_t, TObject*)> onMessage;
};

// A block with one top-level paragraph per text, and the texts of a block
// in tree order.
inline void Fill(TZqRTFDataBlock* block, std::initializer_list<std::u16string_view> texts) {
  for (std::u16string_view text : texts) {
    TParagraph* par = block->AppendNewPar(true);
    par->Insert(par->CharCount, text, 0);
  }
}
inline std::vector<UnicodeString> Texts(const TZqRTFDataBlock* block) {
  std::vector<UnicodeString> texts;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    texts.push_back(p->WideText());
  }
  return texts;
}

class Document : public ::testing::Test {
protected:
  Document() { doc.SetRTFEngine(&engine, true); }
  ~Document() override { doc.SetRTFEngine(&engine, false); }

  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  RecordingEngine engine;
};

}  // namespace container_test
