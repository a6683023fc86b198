// The RTF writer: inline text objects (fields, hyperlinks, bookmarks, page
// references, footnotes, lines, the system's own object fields) and
// embedded objects with their standard pictures and binary form.
#include <memory>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqRTFWriter.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Whether a field written with this word and a result reads back as a text
// object of that name: the reader makes something else of the words below
// (a merge pair, a link, a page reference, an image, the system's own
// object) and nothing of a field without a word. A merge field's word is
// kept in that form too, as no form brings it back as a text object.
bool ReadsBackAsTextObject(const UnicodeString& name) {
  if (name.empty()) return false;
  static constexpr std::u16string_view kOwnMeaning[] = {
      u"TOC", u"HYPERLINK", u"PAGEREF", u"FORMTEXT", u"INCLUDEPICTURE", u"QUORVEXOBJ"};
  for (const std::u16string_view word : kOwnMeaning) {
    if (SameText(name, word)) return false;
  }
  return true;
}

}  // namespace

void TZqRTFWriter::WriteObjectPrefix(TZqTextObj* txtobj) {
  if (FOptNoQuorvexProps) return;
  if (txtobj->IParam() != 0) Wv("\\zqiparam", txtobj->IParam());
  const int32_t render = TZqTextObj::_RenderModeToInt(txtobj->RenderMode());
  if (render != 0) Wv("\\zqrender", render);
  const int32_t frame = TZqTextObj::_FrameToInt(txtobj->Frame()) & 15;
  if (frame != 0) Wv("\\zqframeparam", frame);
  const TZqTextObjModes& mode = txtobj->Mode();
  int32_t layout = 0;
  if (mode.Contains(zqobjObjectUnderText)) layout += 1;
  if (mode.Contains(zqobjPositionAtRight)) layout += 2;
  if (mode.Contains(zqobjPositionAtCenter)) layout += 4;
  if (mode.Contains(zqobjPositionInMargin)) layout += 8;
  if (mode.Contains(zqobjLockedPos)) layout += 16;
  if (mode.Contains(zqobjSizingDisabled)) layout += 32;
  if (mode.Contains(zqobjSizingAspectRatio)) layout += 64;
  if (mode.Contains(zqobjReadSourceFromEmbeddedText)) layout += 128;
  if (layout > 0) Wv("\\zqmodeparam", layout);
}

void TZqRTFWriter::RewriteParProps(TParagraph* par) {
  if (par != nullptr) WriteParProps(par, false, true, false);
}

bool TZqRTFWriter::WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) {
  if (txtobj == nullptr) return true;
  WriteObjectPrefix(txtobj);
  const bool opening = txtobj->Mode().Contains(zqobjIsOpening);
  const bool closing = txtobj->Mode().Contains(zqobjIsClosing);
  switch (txtobj->ObjType()) {
    case zqobjMergeField:
      if (opening) {
        WriteFieldStart(txtobj);
      } else if (closing) {
        WriteFieldEnd(txtobj, par, posinpar);
      }
      break;
    case zqobjHyperlink:
      if (opening) {
        WriteHyperlinkStart(txtobj);
      } else if (closing) {
        WriteHyperlinkEnd(par);
      }
      break;
    case zqobjBookmark: {
      // A closing object may leave the name to its opening partner.
      UnicodeString plain = txtobj->Name();
      if (plain.empty() && closing) {
        if (TZqTextObj* start = txtobj->StartTag()) plain = start->Name();
      }
      const std::string name = EscapeText(plain);
      if (opening) {
        W("{\\*\\bkmkstart ");
        W(name);
        W("}");
        PushState();
      } else if (closing) {
        W("{\\*\\bkmkend ");
        W(name);
        W("}");
        PopState();
        RewriteParProps(par);
      } else {
        W("{\\*\\bkmksingle ");
        W(name);
        W("}");
      }
      break;
    }
    case zqobjTextObject:
      if (txtobj->Name() == u"UNICODEC") {
        if (txtobj->CParam() == 0x2013) {
          Wd("\\endash");
        } else if (txtobj->CParam() == 0x2014) {
          Wd("\\emdash");
        } else if (txtobj->CParam() == 0x2022) {
          Wd("\\bullet");
        } else {
          WriteUnicode(static_cast<char16_t>(txtobj->CParam()));
        }
      } else if (!ReadsBackAsTextObject(txtobj->Name()) &&
                 !(SameText(txtobj->Name(), u"PAGEREF") && !txtobj->Params().empty())) {
        // Read from an instruction in the field's own group: a field with
        // a result would come back as what its word makes (a TOC as a
        // merge pair, no word as nothing), so it is written as it was read.
        W("{\\field\\fldinst");
        if (!txtobj->Name().empty()) {
          W(" ");
          W(EscapeText(txtobj->Name()));
        }
        if (!txtobj->Source().empty()) {
          W(" ");
          W(EscapeText(txtobj->Source()));
        }
        W("}");
      } else {
        // The instruction name is text like any other: a brace or a
        // backslash in it must not end the group. A page reference that
        // another format gave with its result keeps that result for every
        // reader (ours reads it back as a page reference).
        W("{\\field{\\*\\fldinst{");
        W(EscapeGroupText(txtobj->Name()));
        if (!txtobj->Source().empty()) {
          W(" ");
          W(EscapeText(txtobj->Source()));
        }
        W("}}{\\fldrslt{");
        W(EscapeGroupText(txtobj->Params()));
        W("}}}");
      }
      break;
    case zqobjReference: {
      const UnicodeString name = txtobj->Name_Spaces();
      W("{\\field{\\*\\fldinst{PAGEREF ");
      W(EscapeListText(name));
      if (name.find(u"\\h") == UnicodeString::npos) W(" \\\\h");
      W("}}{\\fldrslt{");
      W(EscapeGroupText(txtobj->Source()));
      W("}}}");
      break;
    }
    case zqobjFootnote: {
      // A real footnote group, which every reader takes: the mark is the
      // automatic number ("#"), a character of the footnote's own, or none.
      const UnicodeString params = txtobj->Params();
      if (params == u"#") {
        W("{\\super\\chftn}{\\footnote\\pard\\plain\\widctlpar{\\super\\chftn} ");
      } else if (params.empty()) {
        W("{\\footnote\\pard\\plain\\widctlpar ");
      } else {
        W("{\\super ");
        W(EscapeText(params.substr(0, 1)));
        W("}{\\footnote\\pard\\plain\\widctlpar ");
      }
      W(EscapeText(txtobj->Source()));
      W("}");
      break;
    }
    case zqobjImage:
      WriteEmbeddedObject(txtobj);
      break;
    case zqobjHorizontalLine:
      if (!FOptNoQuorvexProps) {
        if (txtobj->IParam() != 0) Wv("\\zqhzlinc", txtobj->IParam());
        if (txtobj->CParam() != 0) Wv("\\zqhzlino", txtobj->CParam());
        if (txtobj->Width() != 0) Wv("\\zqhzlinw", txtobj->Width());
        Wv("\\zqhzlinetw", txtobj->Height());
      }
      break;
    default:
      WriteOwnObjectField(txtobj, par, posinpar);
  }
  return true;
}

// ================================================================ fields

void TZqRTFWriter::WriteFieldStart(TZqTextObj* txtobj) {
  PushState();
  const bool editable = txtobj->Mode().Contains(zqobjWithinEditable);
  W(editable ? "{\\formfield" : "{\\field");
  const UnicodeString& name = txtobj->Name();
  if (name == u"__TOC__") {
    W("{\\*\\fldinst{TOC \\\\h");
  } else {
    W("{\\*\\fldinst{MERGEFIELD ");
    if (name.empty() || name.find(u' ') != UnicodeString::npos) {
      // Unquoted, a blank would end the name and no name at all would let
      // the source's first word stand for it. Inside the quotation marks a
      // quotation mark or backslash of the name is escaped by a backslash.
      UnicodeString quoted;
      for (const char16_t ch : name) {
        if (ch == u'"' || ch == u'\\') quoted += u'\\';
        quoted += ch;
      }
      W("\"" + EscapeText(quoted) + "\"");
    } else {
      W(EscapeText(name));
    }
  }
  const UnicodeString source = txtobj->Source();
  if (!source.empty()) {
    W(" ");
    W(EscapeText(source));
  }
  W("}}");
  if (!FOptNoQuorvexProps) {
    W("{\\*\\zqfldparam{");
    W(EscapeGroupText(txtobj->Params()));
    W("}}");
  }
  if (FFieldOpen == 0) FFieldIsFormField = editable;
  W("{\\fldrslt{");
  FResultGroupOpened = true;
  ++FFieldOpen;
}

void TZqRTFWriter::WriteFieldEnd(TZqTextObj*, TParagraph* par, int32_t posinpar) {
  // In a cell, only the fields the cell opened close: one from outside
  // closed before the table.
  if (FFieldOpen > (FCellFieldMarks.empty() ? 0 : FCellFieldMarks.back().first)) {
    W("}}}");
    --FFieldOpen;
  }
  if (par != nullptr && posinpar != par->CharCount - 1 && par->Next() == nullptr) {
    RewriteParProps(par);
  }
  PopState();
}

void TZqRTFWriter::WriteHyperlinkStart(TZqTextObj* txtobj) {
  PushState();
  W("{\\field{\\*\\fldinst{HYPERLINK ");
  const int32_t letter = txtobj->CParam();
  if (letter >= 1097 && letter <= 1122) {
    W("\\\\");
    W(std::string(1, static_cast<char>(letter - 1000)));
    W(" ");
  }
  const UnicodeString target = txtobj->Source();
  const std::string escaped = EscapeText(target);
  if (!target.empty() && target[0] == u'"') {
    W(escaped);
  } else {
    W("\"" + escaped + "\"");
  }
  W("}}");
  if (!target.empty()) {
    W("{\\*\\fldtitle{");
    W(escaped);
    W("}}");
  }
  if (!txtobj->Name().empty()) {
    W("{\\*\\ffname{");
    W(EscapeGroupText(txtobj->Name()));
    W("}}");
  }
  W("{\\fldrslt{");
  FResultGroupOpened = true;
  ++FHyperOpen;
}

void TZqRTFWriter::WriteHyperlinkEnd(TParagraph* par) {
  if (FHyperOpen <= (FCellFieldMarks.empty() ? 0 : FCellFieldMarks.back().second)) return;
  W("}}}");
  --FHyperOpen;
  PopState();
  RewriteParProps(par);
}

// ==================================================== embedded objects

void TZqRTFWriter::WriteEmbeddedObject(TZqTextObj* txtobj) {
  const TZqObjectWriteRTFModeGlobal docMode = FRTFDataCollection->FWriteObjectMode;
  const bool allowBinary =
      !FOptNoBinary && docMode != wobStandardNoBinary && docMode != wobRTFNoBinary;
  bool dontSave = FOptNoImages;
  UnicodeString location;
  SaveImageObject(txtobj, dontSave, location);
  if (dontSave) return;
  TZqObject* obj = txtobj->ObjRef();
  // A picture that was never loaded (a link to a file that is not there,
  // an address on the web) has no data of its own.
  const bool notLoaded = obj == nullptr && txtobj->ObjType() == zqobjImage;
  std::unique_ptr<TZqObject> stand;
  if (obj == nullptr) {
    stand = std::make_unique<TZqTempSaveTextObjHelper>(FRTFDataCollection);
    stand->SetExtra(ZqStyleStringToText(std::string_view(txtobj->AGetZqSS(false))));
    obj = stand.get();
  }
  const bool canRTF = obj->CanSaveAsRTF(txtobj, allowBinary);
  const TZqObjectWriteRTFMode objMode = obj->WriteRTFMode();
  auto nameAndSource = [&]() {
    if (!txtobj->Name().empty()) {
      W("{\\*\\zqpicname{");
      W(EscapeGroupText(txtobj->Name()));
      W("}}");
    }
    if (!txtobj->Source().empty()) {
      W("{\\*\\zqpicsource{");
      W(EscapeGroupText(txtobj->Source()));
      W("}}");
    }
  };
  bool ownForm = false;
  if (!FOptNoQuorvexProps &&
      (objMode == wobBoth || docMode == wobStandard || docMode == wobStandardAndRTF ||
       docMode == wobStandardNoBinary || (docMode != wobDontSaveImages && !canRTF))) {
    ownForm = true;
    W("{\\*\\quorvex");
    obj->SetWidthTW(txtobj->Width());
    obj->SetHeightTW(txtobj->Height());
    const TZqTextObjModes& mode = txtobj->Mode();
    if (mode.Contains(zqobjRelativeToParagraph) || mode.Contains(zqobjRelativeToPage)) {
      Wv("\\ppar\\zqrelx", txtobj->RelX());
      Wv("\\rely", txtobj->RelY());
      Wv("\\picwrap", static_cast<int32_t>(txtobj->Wrap()));
    }
    Wv("\\zqomode", TZqTextObj::_ModeToInt(mode));
    Wv("\\zqoframe", TZqTextObj::_FrameToInt(txtobj->Frame()));
    nameAndSource();
    W("{");
    TMemoryStream data;
    obj->SaveVCL(data, this);
    if (allowBinary) {
      Wv("\\bin", static_cast<int32_t>(data.Size()));
      W(" ");
      WriteStream(data, false, 0);
    } else {
      WriteHexEncoded(data, 0);
    }
    W("}}");
  }
  const bool ownFormOnly = !FOptNoQuorvexProps && objMode != wobBoth && docMode != wobRTF &&
                           docMode != wobStandardAndRTF && docMode != wobRTFNoBinary;
  if (notLoaded) {
    // It stays the link it came as, which every reader turns into a
    // picture again.
    if (!FOptNoQuorvexProps) nameAndSource();
    ZqWriteIncludePictureField(this, txtobj->Source(), txtobj->Width(), txtobj->Height(), txtobj);
    FNeedSpace = false;
  } else if (canRTF && !ownFormOnly) {
    if (!FOptNoQuorvexProps) nameAndSource();
    // The reader takes the object from its own form and passes over this
    // picture; the data that form holds is not repeated here.
    auto* container = ownForm ? dynamic_cast<TZqODataContainer*>(obj) : nullptr;
    if (container != nullptr) container->SetFilesWrittenBefore(true);
    try {
      obj->WriteRTFData(this, txtobj, location, allowBinary);
      obj->WriteRTFDataEnd(this, txtobj, allowBinary);
    } catch (...) {
      if (container != nullptr) container->SetFilesWrittenBefore(false);
      throw;
    }
    if (container != nullptr) container->SetFilesWrittenBefore(false);
    FNeedSpace = false;
  }
  // Whatever forms were written, the document hears that the image is
  // saved, as with the other writers.
  FRTFDataCollection->DoAfterImageSaving(this, txtobj);
}

// ============================================== the system's own objects

void TZqRTFWriter::WriteOwnObjectField(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) {
  if (FOptNoQuorvexProps) return;
  const bool span = txtobj->ObjType() == zqobjSPANStyle;
  const auto tag = static_cast<int32_t>(txtobj->Tag());
  if (txtobj->Mode().Contains(zqobjIsClosing)) {
    if (span) {
      FNeedPlain = true;
      if (last_charattr_index < 0 && par != nullptr && par->HasAttr() && posinpar >= 0 &&
          posinpar < par->CharCount) {
        const auto index =
            static_cast<int32_t>(par->CharAttr[static_cast<size_t>(posinpar)] & 0xFFFFFF);
        UpdateCharAttr(index);
      }
      // The text after the span is written with its own attributes again.
      last_charattr_index = -1;
      if (FNeedSpace) W(" ");
      if (FOptNoSpanStyles) return;
    }
    Wv("{\\field{\\zqfclose", tag);
    W("\\*\\zqfldinst{QUORVEXOBJ}}}");
    return;
  }
  if (!(span && FOptNoSpanStyles)) {
    W("{\\field{");
    if (txtobj->Mode().Contains(zqobjIsOpening)) Wv("\\zqfopen", tag);
    W("\\*\\zqfldinst{QUORVEXOBJ ");
    const AnsiString form = txtobj->AGetZqSS(false);
    WriteTranslatedString(std::string_view(form));
    W("}}}");
  }
  if (span) {
    TZqTextStyle* store = txtobj->Style();
    if (store == nullptr && !txtobj->StyleName().empty() && FRTFProps->ParStyles() != nullptr) {
      if (TZqRTFStyleElement* named = FRTFProps->ParStyles()->GetStyle(txtobj->StyleName())) {
        store = named->GetTextStyle();
      }
    }
    if (store != nullptr) {
      TZqCharAttr rec;
      store->AGetCharProps(rec, false, true);
      WriteCharAttrFull(store, rec);
      // The span's attributes are now in effect on top of the run's.
      TZqCharAttr& inEffect = FCurrCharAttr[FCurrCharId ^ 1];
      for (int32_t code = 1; code <= 16; ++code) {
        if (rec.Has(code)) inEffect.Set(code, rec.Value(code));
      }
    }
    if (FNeedSpace) W(" ");
  }
}
