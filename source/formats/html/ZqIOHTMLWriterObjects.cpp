// The HTML writer's objects: images (linked, embedded as data or text
// boxes), links, bookmarks, spans, merge fields, footnotes and the pack's
// own text objects.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/formats/html/ZqIOHTML.h"
#include "source/formats/html/ZqIOHTMLWriter.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// One pair of surrounding double quotes removed.
UnicodeString Unquoted(const UnicodeString& text) {
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// Text boxes nest at most this deep; a box that holds itself ends there.
constexpr int32_t kMaxTextBoxDepth = 8;

// A bookmark's name as the page holds it: the control characters, which
// markup cannot carry, left out. Two names alike there are one name.
UnicodeString WrittenName(const UnicodeString& name) {
  UnicodeString out;
  out.reserve(name.size());
  for (const char16_t c : name) {
    if ((c < 0x20 && c != 9 && c != 10 && c != 13) || c == 0xFFFE || c == 0xFFFF) continue;
    out.push_back(c);
  }
  return out;
}

bool IsAnchorStart(const TZqTextObj* obj) {
  return obj != nullptr && obj->Mode().Contains(zqobjUsedPairwise) &&
         obj->Mode().Contains(zqobjIsOpening) &&
         (obj->ObjType() == zqobjHyperlink || obj->ObjType() == zqobjBookmark);
}

// The starts of links and bookmarks in the paragraph after a pair's start
// and before its end (or the paragraph's end).
std::vector<TZqTextObj*> AnchorsWithin(TParagraph* par, int32_t at, const TZqTextObj* open) {
  std::vector<TZqTextObj*> found;
  if (par == nullptr) return found;
  for (int32_t i = at + 1; i < par->CharCount; ++i) {
    if (!par->IsCharObject(i)) continue;
    TZqTextObj* obj = par->GetObjectRef(i);
    if (obj == nullptr) continue;
    if (obj->Mode().Contains(zqobjIsClosing) && obj->StartTag() == open) break;
    if (IsAnchorStart(obj)) found.push_back(obj);
  }
  return found;
}

}  // namespace

bool TZqHTMLWriter::CloseOpenElements() {
  bool ok = true;
  if (!FOpenElements.empty()) ok = CloseAllRunTags();
  for (auto it = FOpenElements.rbegin(); it != FOpenElements.rend(); ++it) {
    ok = WriteString(std::string_view("</")) && WriteString(std::string_view(it->Name)) &&
         WriteString('>') && ok;
    if (it->Name == "span") FOpenSPANStyle = nullptr;
  }
  FOpenElements.clear();
  return ok;
}

bool TZqHTMLWriter::CarryOpenElements() {
  if (FOpenElements.empty()) return true;
  bool ok = CloseAllRunTags();
  for (auto it = FOpenElements.rbegin(); it != FOpenElements.rend(); ++it) {
    ok = WriteString(std::string_view("</")) && WriteString(std::string_view(it->Name)) &&
         WriteString('>') && ok;
    if (it->Name == "span") FOpenSPANStyle = nullptr;
  }
  // A bookmark names one place: it does not open again.
  for (const TOpenElement& e : FOpenElements) {
    if (e.Object != nullptr && e.Object->ObjType() != zqobjBookmark) {
      FCarriedElements.push_back(e.Object);
    }
  }
  FOpenElements.clear();
  return ok;
}

bool TZqHTMLWriter::ReopenCarriedElements(TParagraph* par) {
  if (FCarriedElements.empty()) return true;
  std::vector<TZqTextObj*> carried;
  carried.swap(FCarriedElements);
  bool ok = true;
  for (TZqTextObj* obj : carried) {
    // A bookmark that begins inside a link going on here stands before it.
    if (obj != nullptr && obj->ObjType() == zqobjHyperlink) {
      for (TZqTextObj* inner : AnchorsWithin(par, -1, obj)) {
        if (inner->ObjType() == zqobjBookmark) ok = WriteEmptyBookmark(inner) && ok;
      }
    }
    ok = OpenObject(obj) && ok;
  }
  return ok;
}

bool TZqHTMLWriter::WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) {
  if (txtobj == nullptr) return true;
  bool ok = true;
  const TZqTextObjModes& mode = txtobj->Mode();
  if (mode.Contains(zqobjUsedPairwise)) {
    // The run's tags, style tags too, close around the object and open
    // again after it, so that the elements stay nested.
    CloseAllRunTags();
    if (mode.Contains(zqobjIsOpening)) {
      // Anchors do not nest: a bookmark that holds a link or bookmark
      // names the place where it begins (an empty anchor there), and so
      // does a bookmark inside a link, just before the link.
      const std::vector<TZqTextObj*> within = IsAnchorStart(txtobj)
                                                  ? AnchorsWithin(par, posinpar, txtobj)
                                                  : std::vector<TZqTextObj*>();
      if (txtobj->ObjType() == zqobjHyperlink) {
        for (TZqTextObj* inner : within) {
          if (inner->ObjType() == zqobjBookmark) ok = WriteEmptyBookmark(inner) && ok;
        }
        ok = OpenObject(txtobj) && ok;
      } else if (txtobj->ObjType() == zqobjBookmark && !within.empty()) {
        ok = WriteEmptyBookmark(txtobj);
      } else {
        ok = OpenObject(txtobj);
      }
    } else if (mode.Contains(zqobjIsClosing)) {
      ok = CloseObject(txtobj);
    }
    // The run opens again at the next character (nothing opens for the
    // paragraph's end).
    last_charattr_index = -1;
    LastChar = 0;
    return ok && !FError;
  }
  switch (txtobj->ObjType()) {
    case zqobjImage:
      if (!FOptNoImages) ok = WriteImage(txtobj, par);
      break;
    case zqobjHorizontalLine:
      ok = WriteString(std::string_view("<hr/>"));
      break;
    case zqobjFootnote: {
      ++FFootnoteCount;
      WriteString(std::string_view("<footnote><sup><a"));
      Param("name", u"#FNN_" + txtobj->Name());
      Param("href", u"#FNT_" + txtobj->Name());
      WriteString('>');
      WriteString(std::string_view(std::to_string(FFootnoteCount)));
      ok = WriteString(std::string_view("</a></sup></footnote>"));
      break;
    }
    default:
      if (txtobj->NameIs(u"SYMBOL") && txtobj->Source() == u"FOOTNR") {
        WriteString(std::string_view("<sup>"));
        WriteHTMLText(txtobj->Params());
        ok = WriteString(std::string_view("</sup>"));
      } else if (txtobj->NameIs(u"HTMLCODE")) {
        ok = WriteString(std::u16string_view(txtobj->Source()));
      } else if (txtobj->NameIs(u"UNICODEC")) {
        const auto code = static_cast<uint32_t>(txtobj->CParam());
        if (code == 0x2013 || code == 0x2014) {
          ok = WriteString('-');
        } else if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
                   (!FXHTMLMode || code >= 32 || code == 9 || code == 10 || code == 13)) {
          char buffer[16];
          const int n = std::snprintf(buffer, sizeof buffer, "&#x%04X;", code);
          ok = WriteString(std::string_view(buffer, static_cast<size_t>(n)));
        }
      } else if (txtobj->ObjType() == zqobjReference) {
        // A page reference: its last result stands inside, for programs
        // that do not compute it.
        WriteString(std::string_view("<pageref"));
        Param("name", txtobj->Name());
        Param("text", txtobj->Source());
        WriteString('>');
        WriteHTMLText(txtobj->Source());
        ok = WriteString(std::string_view("</pageref>"));
      } else {
        WriteString(std::string_view("<textobj"));
        Param("name", txtobj->Name());
        Param("source", txtobj->Source());
        if (txtobj->IParam() > 0) ParamInt("iparam", txtobj->IParam());
        if (!txtobj->Params().empty()) {
          WriteString('>');
          WriteHTMLText(txtobj->Params());
          ok = WriteString(std::string_view("</textobj>"));
        } else {
          ok = WriteString(std::string_view("/>"));
        }
      }
  }
  LastChar = 0;
  return ok && !FError;
}

bool TZqHTMLWriter::OpenObject(TZqTextObj* txtobj) {
  std::string element;
  // Anchors do not nest (a parser ends the outer one at the inner one's
  // start): a bookmark open right around a new anchor ends where the new
  // one starts; it names the place where it begins.
  const TZqTextObjType type = txtobj->ObjType();
  if ((type == zqobjHyperlink || type == zqobjBookmark) && !FOpenElements.empty() &&
      FOpenElements.back().Name == "a" && FOpenElements.back().Object != nullptr &&
      FOpenElements.back().Object->ObjType() == zqobjBookmark) {
    WriteString(std::string_view("</a>"));
    FOpenElements.pop_back();
  }
  // Any other anchor still open (with spans inside it) ends here too: a
  // new link takes its place, with the spans open again inside the new
  // one; a bookmark stands empty between the two parts of a link.
  if (type == zqobjHyperlink || type == zqobjBookmark) {
    auto anchor = std::find_if(FOpenElements.begin(), FOpenElements.end(),
                               [](const TOpenElement& e) { return e.Name == "a"; });
    if (anchor != FOpenElements.end()) {
      if (type == zqobjBookmark && FBookmarkNames.count(WrittenName(txtobj->Name())) != 0) {
        return true;
      }
      const size_t at = static_cast<size_t>(std::distance(FOpenElements.begin(), anchor));
      std::vector<TZqTextObj*> reopen;
      for (size_t i = FOpenElements.size(); i-- > at;) {
        WriteString(std::string_view("</"));
        WriteString(std::string_view(FOpenElements[i].Name));
        WriteString('>');
        if (FOpenElements[i].Name == "span") FOpenSPANStyle = nullptr;
        TZqTextObj* obj = FOpenElements[i].Object;
        const bool keep = obj != nullptr && obj->ObjType() != zqobjBookmark &&
                          (type == zqobjBookmark || i != at);
        if (keep) reopen.insert(reopen.begin(), obj);
      }
      FOpenElements.resize(at);
      bool ok = true;
      if (type == zqobjBookmark) {
        ok = WriteEmptyBookmark(txtobj);
        for (TZqTextObj* obj : reopen) ok = OpenObject(obj) && ok;
      } else {
        ok = OpenObject(txtobj);
        for (TZqTextObj* obj : reopen) ok = OpenObject(obj) && ok;
      }
      return ok && !FError;
    }
  }
  switch (type) {
    case zqobjMergeField:
      element = "mergefield";
      WriteString(std::string_view("<mergefield"));
      Param("name", txtobj->Name());
      if (!txtobj->Source().empty()) Param("command", txtobj->Source());
      break;
    case zqobjHyperlink: {
      element = "a";
      UnicodeString target = txtobj->Source();
      if (target.size() >= 2 && target[0] == u'\\' && target[1] == u'l') {
        target.erase(0, 2);
        if (!target.empty() && target[0] == u' ') target.erase(0, 1);
      }
      target = Unquoted(target);
      WriteString(std::string_view("<a"));
      Param("href", target);
      if (!txtobj->Name().empty()) Param("title", Unquoted(txtobj->Name()));
      const UnicodeString rel = txtobj->GetExtraProp(u"rel");
      if (!rel.empty()) Param("rel", Unquoted(rel));
      const UnicodeString frame = txtobj->GetExtraProp(u"target");
      if (!frame.empty()) Param("target", Unquoted(frame));
      if (!txtobj->StyleName().empty()) Param("class", Unquoted(txtobj->StyleName()));
      if (!FOptDontWriteStyleParam && txtobj->Style() != nullptr) {
        StyleParam(txtobj->Style()->AGet_CSS(true, false, false, true, false, false, 0));
      }
      break;
    }
    case zqobjBookmark:
      // A name marks one place of a page: a second bookmark of the same
      // name is left out.
      if (!FBookmarkNames.insert(WrittenName(txtobj->Name())).second) return true;
      element = "a";
      WriteString(std::string_view("<a"));
      Param("name", txtobj->Name());
      if (!txtobj->Source().empty()) Param("title", txtobj->Source());
      WriteClassOrID(txtobj->StyleName());
      if (txtobj->Style() != nullptr) {
        StyleParam(txtobj->Style()->AGet_CSS(true, false, false, true, false, false, 0));
      }
      break;
    case zqobjSPANStyle:
      element = "span";
      WriteString(std::string_view("<span"));
      WriteClassOrID(txtobj->StyleName());
      if (!txtobj->Name().empty()) Param("title", txtobj->Name());
      if (FOptDontWriteStyleParam || txtobj->Style() == nullptr) {
        if (!txtobj->Source().empty()) Param("style", txtobj->Source());
      } else {
        const UnicodeString css =
            txtobj->Style()->AGet_CSS(true, false, false, true, false, false, 0);
        if (!css.empty()) Param("style", css);
        FOpenSPANStyle = txtobj->Style();
      }
      break;
    default:
      return true;
  }
  WriteString('>');
  FOpenElements.push_back({element, txtobj});
  return !FError;
}

bool TZqHTMLWriter::WriteEmptyBookmark(TZqTextObj* bookmark) {
  const bool ok = OpenObject(bookmark);
  if (!FOpenElements.empty() && FOpenElements.back().Object == bookmark) {
    FOpenElements.pop_back();
    return WriteString(std::string_view("</a>")) && ok;
  }
  return ok;
}

bool TZqHTMLWriter::CloseObject(TZqTextObj* txtobj) {
  const char* element = nullptr;
  switch (txtobj->ObjType()) {
    case zqobjMergeField: element = "mergefield"; break;
    case zqobjHyperlink:
    case zqobjBookmark: element = "a"; break;
    case zqobjSPANStyle: element = "span"; break;
    default: return true;
  }
  // Only an element that is open closes: in XHTML a paragraph's end
  // closed what was left open in it.
  const TZqTextObj* start = txtobj->StartTag();
  auto it = std::find_if(FOpenElements.rbegin(), FOpenElements.rend(), [&](const TOpenElement& e) {
    return (start != nullptr && e.Object == start) ||
           (start == nullptr && e.Name == element);
  });
  if (it == FOpenElements.rend()) {
    // Closed at an earlier paragraph's end and not opened since, or never
    // open: no end tag without its start tag.
    auto carried = std::find_if(FCarriedElements.begin(), FCarriedElements.end(),
                                [&](const TZqTextObj* obj) {
                                  return (start != nullptr && obj == start) ||
                                         (start == nullptr && obj != nullptr &&
                                          obj->ObjType() == txtobj->ObjType());
                                });
    if (carried != FCarriedElements.end()) FCarriedElements.erase(carried);
    return !FError;
  } else {
    // Elements opened inside it close with it.
    const size_t keep = static_cast<size_t>(std::distance(it, FOpenElements.rend())) - 1;
    for (size_t i = FOpenElements.size(); i-- > keep + 1;) {
      WriteString(std::string_view("</"));
      WriteString(std::string_view(FOpenElements[i].Name));
      WriteString('>');
    }
    FOpenElements.resize(keep);
  }
  if (txtobj->ObjType() == zqobjSPANStyle) FOpenSPANStyle = nullptr;
  WriteString(std::string_view("</"));
  WriteString(std::string_view(element));
  return WriteString('>') && !FError;
}

// ================================================================ images

bool TZqHTMLWriter::WriteImageSize(TZqTextObj* txtobj, UnicodeString& style) {
  Param("border", std::string_view("0"));
  const int32_t w = txtobj->Width();
  const int32_t h = txtobj->Height();
  if (FOptDontWriteStyleParam || FOptUseSTDWidthHeight) {
    ParamInt("width", MulDiv(w, ZqHTMLPixelDensity, 1440));
    ParamInt("height", MulDiv(h, ZqHTMLPixelDensity, 1440));
  } else {
    style += Utf8Decode("width:" + Inches(w) + ";height:" + Inches(h) + ";");
  }
  return !FError;
}

bool TZqHTMLWriter::WriteImageAlign(TZqTextObj* txtobj, TParagraph*) {
  const TZqTextObjModes& mode = txtobj->Mode();
  if (!mode.Contains(zqobjRelativeToParagraph) && !mode.Contains(zqobjRelativeToPage)) return true;
  if (mode.Contains(zqobjPositionAtRight)) return Param("align", std::string_view("right"));
  if (mode.Contains(zqobjPositionAtCenter)) return Param("align", std::string_view("center"));
  const TTextHeader& page = FRTFDataCollection->Header();
  const int32_t room = page.PageWidth() - page.LeftMargin() - page.RightMargin() - txtobj->Width();
  return Param("align", std::string_view(txtobj->RelX() > room / 2 ? "right" : "left"));
}

bool TZqHTMLWriter::WriteTextBox(TZqTextObj* txtobj, TZqRTFDataBlock* block, TParagraph*) {
  // The box holds paragraphs: the run around it ends before it and opens
  // again after it, so that the elements stay nested.
  CloseAllRunTags();
  last_charattr_index = -1;
  WriteString(std::string_view("<textbox"));
  Param("name", txtobj->Name());
  ParamInt("w", txtobj->Width());
  ParamInt("h", txtobj->Height());
  ParamInt("x", txtobj->RelX());
  ParamInt("y", txtobj->RelY());
  WriteString('>');
  // No table frames the text: one whose tags stood in two separate
  // elements of their own would be no nested markup.
  // The box's paragraphs are walked in place; the walk of the paragraph
  // that holds it goes on where it was.
  TZqHTNumberRef* const savedLists = FNumStack;
  const int32_t savedTablePos = FTableStackPos;
  const char16_t savedLast = LastChar;
  std::vector<TOpenElement> savedElements;
  savedElements.swap(FOpenElements);
  std::vector<TZqTextObj*> savedCarried;
  savedCarried.swap(FCarriedElements);
  ++FTextBoxDepth;
  const TWalkState walk = EnterBlock(block);
  auto restore = [&]() {
    CloseAllRunTags();
    CloseOpenElements();
    CloseLists(savedLists);
    FOpenElements.swap(savedElements);
    FCarriedElements.swap(savedCarried);
    FTableStackPos = savedTablePos;
    LeaveBlock(walk);
    LastChar = savedLast;
    --FTextBoxDepth;
  };
  try {
    WriteParagraphs();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  last_charattr_index = -1;
  return WriteString(std::string_view("</textbox>")) && !FError;
}

bool TZqHTMLWriter::WriteImage(TZqTextObj* txtobj, TParagraph* par) {
  bool dontSave = false;
  UnicodeString saved;
  SaveImageObject(txtobj, dontSave, saved);
  AddProcessedImage(txtobj);
  if (dontSave) return true;
  TZqObject* obj = txtobj->ObjRef();
  bool ok = true;
  TZqRTFDataBlock* box = obj != nullptr ? obj->GetRTFDataBlock() : nullptr;
  if (box != nullptr) {
    if (FTextBoxDepth < kMaxTextBoxDepth) ok = WriteTextBox(txtobj, box, par);
    FRTFDataCollection->DoAfterImageSaving(this, txtobj);
    return ok;
  }
  UnicodeString source = saved;
  if (source.empty()) source = txtobj->Source();
  if (source.empty() && obj != nullptr) source = obj->FileName();
  if (source.empty() && obj != nullptr) source = obj->StreamName();
  UnicodeString style;
  if (!source.empty()) {
    if (FOptPrependCID && source.compare(0, 4, u"cid:") != 0) source = u"cid:" + source;
    WriteString(std::string_view("<img"));
    Param("src", source);
    WriteImageSize(txtobj, style);
    WriteImageAlign(txtobj, par);
    StyleParam(style);
    ok = WriteString(std::string_view("/>"));
  } else if (!FOptDontEmbedImages && obj != nullptr) {
    const char* kind = nullptr;
    if (obj->DataIs(u"JPG") || obj->DataIs(u"JPEG")) {
      kind = "data:image/jpeg;base64";
    } else if (obj->DataIs(u"PNG")) {
      kind = "data:image/png;base64";
    } else if (obj->DataIs(u"GIF")) {
      kind = "data:image/gif;base64";
    }
    // The picture's bytes as they came, else as the picture saves them
    // (a JPEG read from a package keeps no copy of its file).
    TMemoryStream data;
    if (kind != nullptr && obj->DataPtr() != nullptr && obj->DataLen() > 0) {
      data.WriteBuffer(obj->DataPtr(), obj->DataLen());
    } else if (kind != nullptr) {
      try {
        if (!obj->SaveToStream(data)) data.Clear();
      } catch (const Exception&) {
        data.Clear();
      }
    }
    if (kind != nullptr && data.Size() > 0) {
      WriteString(std::string_view("<img"));
      WriteImageAlign(txtobj, par);
      WriteImageSize(txtobj, style);
      StyleParam(style);
      WriteString(std::string_view(" src=\""));
      WriteString(std::string_view(kind));
      WriteString(std::string_view(",\r\n"));
      data.SetPosition(0);
      WriteBase64Encoded(data);
      ok = WriteString(std::string_view("\"/>"));
    }
  }
  FRTFDataCollection->DoAfterImageSaving(this, txtobj);
  return ok && !FError;
}
