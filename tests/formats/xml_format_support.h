// Documents for the XML document format tests: loading and saving through
// the container, the plain text of paragraphs and the objects they hold.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/formats/xml/ZqIoXML1.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "tests/formats/formats_test_support.h"

namespace xml_format_test {

// The characters of a paragraph without its object characters, UTF-8.
inline std::string PlainText(const TParagraph* par) {
  std::u16string text;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (!par->IsCharObject(i)) text.push_back(par->CharItem[static_cast<size_t>(i)]);
  }
  return Utf8Encode(text);
}

// Every paragraph of a block in tree order as its plain text.
inline std::vector<std::string> PlainTexts(const TZqRTFDataBlock* block) {
  std::vector<std::string> out;
  for (const TParagraph* p = block != nullptr ? block->_FFirstPar() : nullptr; p != nullptr;
       p = p->Next()) {
    out.push_back(PlainText(p));
  }
  return out;
}

// The words of a text: runs of characters between white space.
inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The objects of a paragraph as "type:name:source" with o/c for the
// opening and closing halves of pairs.
inline std::string Objects(const TParagraph* par) {
  std::string out;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (!par->IsCharObject(i)) continue;
    const TZqTextObj* obj = par->GetObjectRef(i);
    if (obj == nullptr) continue;
    out += "[" + std::to_string(obj->ObjType());
    if (obj->IsStartTag()) out += "o";
    if (obj->IsEndTag()) out += "c";
    out += ":" + Utf8Encode(obj->Name()) + ":" + Utf8Encode(obj->Source()) + "]";
  }
  return out;
}

class XmlDocument : public formats_test::FormatDocument {
protected:
  // Loads bytes; the message of an exception, or "" when none came.
  std::string TryLoad(const std::string& bytes, const UnicodeString& format = u"XML") {
    try {
      Load(bytes, format);
    } catch (const Exception& e) {
      return e.what();
    }
    return "";
  }
  TParagraph* First() { return Body()->_FFirstPar(); }
  // A character attribute index of a font, size (1/100 points) and style
  // bits.
  uint32_t Attr(const UnicodeString& font, int32_t size, int32_t styles = 0) {
    TZqCharAttr record;
    if (!font.empty()) record.Set(ZqAT_CharFont, props.AddFontName(font));
    if (size > 0) record.Set(ZqAT_CharFontSize, size);
    if (styles != 0) {
      record.Set(ZqAT_CharStyleMask, styles);
      record.Set(ZqAT_CharStyleON, styles);
    }
    return static_cast<uint32_t>(props.Attributes()->GetIndex(record));
  }
  // The body's own empty paragraph first, then new ones.
  TParagraph* AddPar(const std::u16string& text, uint32_t attr = 0) {
    TParagraph* par = nullptr;
    if (!usedFirst && Body()->_FFirstPar() != nullptr && Body()->_FFirstPar()->CharCount == 0) {
      par = Body()->_FFirstPar();
    } else {
      par = Body()->AppendNewPar(true);
    }
    usedFirst = true;
    par->Insert(0, text, attr);
    return par;
  }
  void SetStyle(TParagraph* par, const UnicodeString& name) {
    TZqRTFStyleCollection* styles = props.ParStyles();
    styles->AddStyle(name, ZqStyleUsedByAll);
    par->ASetBaseStyle(styles->GetID(name));
  }
  // The body part of a default-option file: between "<body>" and
  // "</body>".
  bool usedFirst = false;
  // The page formats that open the body are left out.
  static std::string Inner(const std::string& xml) {
    size_t a = xml.find("<body>");
    const size_t b = xml.rfind("</body>");
    if (a == std::string::npos || b == std::string::npos || b < a) return xml;
    a += 6;
    for (const char* head : {"<pageformat ", "<section "}) {
      while (xml.compare(a, std::strlen(head), head) == 0) {
        const size_t end = xml.find("/>", a);
        if (end == std::string::npos || end > b) break;
        a = end + 2;
      }
    }
    return xml.substr(a, b - a);
  }
};

}  // namespace xml_format_test
