// The text of a whole document as a reader built it: every block, every
// paragraph in tree order with its depth and kind, its characters, and its
// text objects by type (a character object by its character). Two loads
// of the same content give the same text; formatting does not count.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"

namespace document_text {

// One line per paragraph: "<depth>.<kind>|text|". Objects read as
// "<o<type>>", the dash and bullet objects as their character, footnotes
// with their text.
inline std::string BlockText(const TZqRTFDataBlock* block) {
  std::string out;
  if (block == nullptr) return out;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    int depth = 0;
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    out += std::to_string(depth) + "." + std::to_string(p->ParagraphType()) + "|";
    std::u16string chars;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (!p->IsCharObject(i)) {
        chars.push_back(p->CharItem[static_cast<size_t>(i)]);
        continue;
      }
      const TZqTextObj* obj = p->GetObjectRef(i);
      if (obj == nullptr) {
        chars += u"<o?>";
      } else if (obj->ObjType() == zqobjTextObject && obj->NameIs(u"UNICODEC")) {
        chars.push_back(static_cast<char16_t>(obj->CParam()));
      } else if (obj->ObjType() == zqobjFootnote) {
        chars += u"<footnote " + obj->Source() + u">";
      } else {
        chars += u"<o" + Utf8Decode(std::to_string(obj->ObjType())) + u">";
      }
    }
    out += Utf8Encode(chars) + "|\n";
  }
  return out;
}

// The blocks by kind, range and name: their order in the document is not
// part of its text.
inline std::string DocumentText(TZqRTFDataCollectionBase& doc) {
  std::vector<std::string> blocks;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    const TZqRTFDataBlock* block = doc.GetItem(i);
    // Blocks a reader set aside (headers of a page layout the document does
    // not have) are no text of it.
    if (block->_FFirstPar() == nullptr || block->Kind() == zqIsDeleted) continue;
    // Footnote and text-box blocks are named by a number in the order a
    // reader met them (headers are written before the body): the name is
    // not part of the text.
    const bool numbered = block->Kind() == zqIsFootnote || block->Kind() == zqIsOwnerSelected;
    blocks.push_back("block " + std::to_string(block->Kind()) + " " +
                     std::to_string(block->Range()) + " " +
                     (numbered ? std::string("#") : Utf8Encode(block->Name())) + "\n" +
                     BlockText(block));
  }
  std::sort(blocks.begin(), blocks.end());
  std::string out;
  for (const std::string& text : blocks) out += text;
  return out;
}

}  // namespace document_text
