// The text of a whole document as a reader built it: every block, every
// paragraph in tree order with its depth and kind, its characters, and its
// text objects by type (a character object by its character). Two loads
// of the same content give the same text; formatting does not count.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"

namespace document_text {

inline std::string BlockText(const TZqRTFDataBlock* block);

// The characters of a paragraph, its objects by type.
inline std::string ParagraphChars(const TParagraph* p, int32_t from = 0) {
  std::u16string chars;
  for (int32_t i = from; i < p->CharCount; ++i) {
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
      // A footnote's text, whether the object holds it or a footnote block
      // of its own does (the form a note takes where no block can start):
      // a block of one plain paragraph reads as that paragraph's text.
      const TZqRTFDataBlock* note =
          obj->Name().empty() || p->RTFDataCollection() == nullptr
              ? nullptr
              : p->RTFDataCollection()->Find(zqIsFootnote, zqraOnAllPages, 0, obj->Name());
      const TParagraph* first = note != nullptr ? note->_FFirstPar() : nullptr;
      if (first == nullptr) {
        chars += u"<footnote " + obj->Source() + u">";
      } else if (first->Next() == nullptr && first->ParagraphType() == zqIsSTDPar) {
        // As the object would hold it: without the note's own number mark
        // and the blanks around the text.
        int32_t from = 0;
        while (from < first->CharCount && first->IsCharObject(from) &&
               first->GetObjectRef(from) != nullptr &&
               first->GetObjectRef(from)->ObjType() == zqobjTextObject &&
               first->GetObjectRef(from)->NameIs(u"SYMBOL") &&
               first->GetObjectRef(from)->Source() == u"FOOTNR") {
          ++from;
        }
        std::u16string text = Utf8Decode(ParagraphChars(first, from));
        while (!text.empty() && (text.back() == u' ' || text.back() == 10)) text.pop_back();
        while (!text.empty() && (text.front() == u' ' || text.front() == 10)) text.erase(0, 1);
        chars += u"<footnote " + text + u">";
      } else {
        chars += u"<footnote " + Utf8Decode(BlockText(note)) + u">";
      }
    } else {
      chars += u"<o" + Utf8Decode(std::to_string(obj->ObjType())) + u">";
    }
  }
  return Utf8Encode(chars);
}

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
    out += ParagraphChars(p) + "|\n";
  }
  return out;
}

// The blocks by kind, range and name: their order in the document is not
// part of its text.
inline std::string DocumentText(TZqRTFDataCollectionBase& doc) {
  std::vector<std::string> blocks;
  auto referenced = [&doc](const TZqRTFDataBlock* note) {
    for (int32_t i = 0; i < doc.Count(); ++i) {
      for (const TParagraph* p = doc.GetItem(i)->_FFirstPar(); p != nullptr; p = p->Next()) {
        for (int32_t c = 0; c < p->CharCount; ++c) {
          if (!p->IsCharObject(c)) continue;
          const TZqTextObj* obj = p->GetObjectRef(c);
          if (obj != nullptr && obj->ObjType() == zqobjFootnote && SameText(obj->Name(), note->Name())) {
            return true;
          }
        }
      }
    }
    return false;
  };
  for (int32_t i = 0; i < doc.Count(); ++i) {
    const TZqRTFDataBlock* block = doc.GetItem(i);
    // Blocks a reader set aside (headers of a page layout the document does
    // not have) are no text of it.
    if (block->_FFirstPar() == nullptr || block->Kind() == zqIsDeleted) continue;
    // Footnote blocks are text of the footnotes that name them.
    if (block->Kind() == zqIsFootnote && referenced(block)) continue;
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
