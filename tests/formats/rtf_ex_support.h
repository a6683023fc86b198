// Documents for the tests of the extended RTF pair: footnotes in blocks of
// their own, text boxes, columns; saving through the registered writer and
// loading again through the registered reader.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/formats/rtf/ZqIORTFPremium.h"
#include "source/model/ZqOTextBox.h"
#include "tests/formats/document_text.h"
#include "tests/formats/rtf_roundtrip_support.h"

namespace rtf_ex {

// The objects of a paragraph in order.
inline std::vector<TZqTextObj*> ObjectsOf(const TParagraph* par) {
  std::vector<TZqTextObj*> out;
  for (int32_t i = 0; par != nullptr && i < par->CharCount; ++i) {
    if (par->IsCharObject(i)) out.push_back(par->GetObjectRef(i));
  }
  return out;
}

// The characters of a paragraph without its objects.
inline std::string TextOf(const TParagraph* par) {
  std::u16string out;
  for (int32_t i = 0; par != nullptr && i < par->CharCount; ++i) {
    if (!par->IsCharObject(i)) out.push_back(par->CharItem[static_cast<size_t>(i)]);
  }
  return Utf8Encode(out);
}

class ExDocument : public rtf_roundtrip::RtfDocument {
protected:
  // The document as the registered RTF writer saves it.
  std::string SaveEx(const UnicodeString& format = u"RTF") { return Save(format); }

  // A footnote at the end of par whose block holds the number object and
  // the given runs (text, attribute index).
  TZqTextObj* AddFootnote(TParagraph* par,
                          const std::vector<std::pair<std::u16string, uint32_t>>& runs) {
    const UnicodeString name = doc.UniqueName(zqIsFootnote, u"FOOT_");
    TZqRTFDataBlock* block = doc.Append(zqIsFootnote, zqraOnAllPages, name);
    TParagraph* note = block->AppendNewPar(true);
    auto number = std::make_unique<TZqTextObj>();
    number->SetName(u"SYMBOL");
    number->SetSource(u"FOOTNR");
    number->_SetObjType(zqobjTextObject);
    note->Insert(0, std::move(number), 1, Attr({{ZqAT_CharStyleMask, ZqStyleBit(afsSuper)},
                                                 {ZqAT_CharStyleON, ZqStyleBit(afsSuper)}}));
    for (const auto& [text, attr] : runs) note->Insert(note->CharCount, text, attr);
    auto obj = std::make_unique<TZqTextObj>();
    obj->SetName(name);
    obj->_SetObjType(zqobjFootnote);
    TZqTextObj* made = obj.get();
    par->Insert(par->CharCount, std::move(obj), 1, 0);
    return made;
  }

  // A text box at the end of par, with its block holding text.
  TZqTextObj* AddTextBox(TParagraph* par, std::u16string_view text, bool withBlock = true) {
    const UnicodeString name = doc.UniqueName(zqIsOwnerSelected, u"TXTBOX_");
    if (withBlock) {
      TZqRTFDataBlock* block = doc.Append(zqIsOwnerSelected, zqraNamed, name);
      block->AppendNewPar(true)->Insert(0, text, 0);
    }
    auto box = std::make_unique<TZqORTFTextBox>(&doc);
    box->Setobjname(name);
    box->SetShapeParamValue(u"fLine", u"1");
    box->SetShapeParamValue(u"shapeType", u"2");
    box->SetShapeParamValue(u"fillColor", u"65280");
    auto obj = std::make_unique<TZqTextObj>();
    obj->SetName(name);
    obj->_SetObjType(zqobjImage);
    TZqTextObjModes mode;
    mode.Include(zqobjRelativeToParagraph);
    obj->SetMode(mode);
    obj->SetRelX(300);
    obj->SetRelY(200);
    obj->SetWidth(2400);
    obj->SetHeight(1200);
    TZqTextObj* made = obj.get();
    par->Insert(par->CharCount, std::move(obj), 1, 0);
    made->SetObjRef(box.release());
    return made;
  }
};

// A second document that reads RTF bytes through the registered reader.
struct Reloaded {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};

  explicit Reloaded(const std::string& rtf) {
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    stream.SetPosition(0);
    EXPECT_TRUE(doc.LoadFromStream(stream, u"RTF", false));
  }
  TZqRTFDataBlock* Body() { return doc.Get(zqIsBody, zqraOnAllPages, u""); }
  TParagraph* Par(int32_t n) {
    TParagraph* p = Body()->_FFirstPar();
    while (p != nullptr && n-- > 0) p = p->NextPar();
    return p;
  }
  std::vector<TZqRTFDataBlock*> Blocks(TZqPagePropertyKind kind) {
    std::vector<TZqRTFDataBlock*> out;
    for (int32_t i = 0; i < doc.Count(); ++i) {
      if (doc.GetItem(i)->Kind() == kind) out.push_back(doc.GetItem(i));
    }
    return out;
  }
  bool StyleOn(const TParagraph* par, int32_t index, TOneWrtStyle bit) {
    TZqCharAttr ca;
    props.Attributes()->GetCharAttr(par->CharAttr[static_cast<size_t>(index)] & 0xFFFFFF, ca);
    return ca.Has(ZqAT_CharStyleON) && (ca.Value(ZqAT_CharStyleON) & ZqStyleBit(bit)) != 0;
  }
};

inline int32_t ParValue(TParagraph* par, int32_t code) {
  int32_t v = 0;
  return par != nullptr && par->AGet(code, v) ? v : -1;
}

}  // namespace rtf_ex
