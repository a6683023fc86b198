// The effect of each tag on the document being read: paragraphs and
// levels, lists, character formatting, anchors, spans, fields, text boxes,
// page and section breaks and the texts of the document head. Tables,
// element styles and images are in ZqIOHTMLTables.cpp.
#include <algorithm>
#include <optional>
#include <atomic>
#include <cmath>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/formats/html/ZqIOHTML.h"
#include "source/formats/html/ZqIOHTMLParams.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

bool IsCell(const TParagraph* par) { return par != nullptr && par->prop.Contains(paprIsTable); }

// The process-wide counter of text box names.
std::atomic<int32_t> gTextBoxCounter{0};

TZqNumberStyle ListKind(const UnicodeString& type) {
  if (type == u"A") return zq_lg_a;
  if (type == u"a") return zq_a;
  if (type == u"I") return zq_lg_i;
  if (type == u"i") return zq_i;
  if (type == u"bullet" || type == u"disk" || type == u"square") return zq_bullet;
  if (type == u"circle") return zq_circle;
  return zq_1;
}

// Whether a paragraph holds nothing but the start marks of paired objects
// (links, bookmarks, spans), or nothing at all.
bool OnlyOpeningMarks(const TParagraph* par) {
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (!par->IsCharObject(i)) return false;
    const TZqTextObj* obj = par->GetObjectRef(i);
    if (obj == nullptr || !obj->Mode().Contains(zqobjIsOpening)) return false;
  }
  return true;
}

// A title as browsers show it: each run of blanks, tabs and line breaks of
// the source one blank, none at the ends.
UnicodeString ShownTitle(const UnicodeString& source) {
  UnicodeString out;
  bool blank = false;
  for (char16_t c : source) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += u' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace

// ================================================================ helpers

bool TZqHTMLReader::IsKept(const TZqCustomHTMLTag& tag) const {
  return !FOpenTags.empty() && FOpenTags.back().get() == &tag;
}

void TZqHTMLReader::SetCurrent(TParagraph* par) {
  if (par != FCurrentParagraph) DropTrailingFormatBlank();
  // A paragraph of another block (a table left open outside a text box)
  // brings its block back as the work block.
  if (par != nullptr && par->RTFDataBlock() != nullptr && par->RTFDataBlock() != FWorkRTFData) {
    SetWorkBlock(par->RTFDataBlock());
  }
  FCurrentParagraph = par;
  int32_t level = 0;
  for (TParagraph* p = par != nullptr ? par->ParentPar() : nullptr; p != nullptr;
       p = p->ParentPar()) {
    ++level;
  }
  FParLevel = level;
}

void TZqHTMLReader::SaveCurrent(TZqCustomHTMLTag& tag) {
  tag.SetSavedPar(FCurrentParagraph);
  tag.SetSavedLevel(FParLevel);
}

void TZqHTMLReader::RestoreSaved(const TZqCustomHTMLTag& tag) {
  SetCurrent(tag.SavedPar());
}

bool TZqHTMLReader::SpanEndActsAsFont() {
  if (FSpanActsAsFont.empty()) return SpanActsAsFont();
  const bool font = FSpanActsAsFont.back();
  FSpanActsAsFont.pop_back();
  return font;
}

bool TZqHTMLReader::SpanActsAsFont() const {
  const bool ignore = FOptIgnoreSpan || (LoadHTMLOptions() & loIgnoreSPANTag) != 0;
  return !ignore && (FOptNoSpanObjects || (LoadHTMLOptions() & loDoNotCreateSPANObjects) != 0);
}

// ============================================================= HandleTag

void TZqHTMLReader::HandleTag(TZqCustomHTMLTag& tag) {
  try {
    switch (tag.Typ()) {
      case zqXMLClosedTag: HandleClosedTag(tag); break;
      case zqXMLOpeningTag:
        if (tag.ParamCount() != 0 && (LoadHTMLOptions() & loIgnoreStyleParameter) == 0) {
          const UnicodeString style = zqhtml::ParamText(tag, u"style", u"");
          if (!style.empty()) {
            FTagStyle = StyleRule(style);
            const THTMLElement e = ZqHTMLElementOf(tag);
            FTagStyle->IsCharStyle =
                e == THTMLElement::A || e == THTMLElement::Span || e == THTMLElement::Font;
          }
        }
        HandleOpeningTag(tag);
        break;
      case zqXMLClosingTag: {
        HandleClosingTag(tag);
        // Most pages fill none of these: an empty one needs no look-up.
        const auto forget = [&tag](auto& container) {
          if (!container.empty()) container.erase(&tag);
        };
        forget(FInertTags);
        forget(FLevelTags);
        forget(FOpenBlocks);
        forget(FBlocksInLine);
        forget(FQuoteBlocks);
        forget(FListLevels);
        break;
      }
      default: break;
    }
  } catch (...) {
    FTagStyle = nullptr;
    throw;
  }
  FTagStyle = nullptr;
  FLastElement = ZqHTMLElementOf(tag);
}

// ----------------------------------------------------------- closed tags

void TZqHTMLReader::HandleClosedTag(TZqCustomHTMLTag& tag) {
  using E = THTMLElement;
  const E element = ZqHTMLElementOf(tag);
  if (element == E::Meta) {
    ReadMeta(tag);
  } else if (element == E::Input) {
    if (SameText(zqhtml::ParamText(tag, u"type", u""), u"image")) ReadImage(tag);
  } else if (element == E::Select) {
    // nothing
  } else if (element == E::Textobj) {
    NeedParagraph();
    FlushSpace();
    if (TZqTextObj* obj = AppendTextObject(zqobjTextObject, zqhtml::ParamText(tag, u"name", u""),
                                           false, false, zqhtml::ParamText(tag, u"source", u""))) {
      obj->SetIParam(zqhtml::ParamNumber(tag, u"iparam", 0));
    }
  } else if (element == E::Link) {
    LoadLinkedStyleSheet(tag);
  } else if (element == E::P) {
    // A table and its rows hold no paragraphs of their own; an empty one
    // shows nothing.
    if (!TextAllowed()) return;
    if (IsCell(FCurrentParagraph)) {
      NewChildParagraph();
    } else {
      NewParagraph();
    }
  } else if (element == E::Page || element == E::Section) {
    PageOrSection(tag, element == E::Section);
  } else if (element == E::Br) {
    if (!TextAllowed()) return;
    if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsTable) {
      NewParagraph();
    }
    NeedParagraph();
    DropTrailingFormatBlank();
    AppendWideChar(10);
    FHasSPC = false;
    FNLIsNotSPC = true;
    FAutoCreatedParagraph = nullptr;
  } else if (element == E::Img) {
    ReadImage(tag);
  } else if (element == E::Hr) {
    HorizontalLine(tag);
  } else if (element == E::Pagenr || element == E::Pagecount) {
    NeedParagraph();
    FlushSpace();
    AppendTextObject(zqobjTextObject, element == E::Pagenr ? u"PAGE" : u"NUMPAGES", false, false,
                     u"");
  } else if (element == E::Tab) {
    TabTag(tag);
  } else if (element == E::Pageref) {
    NeedParagraph();
    FlushSpace();
    AppendTextObject(zqobjReference, zqhtml::ParamText(tag, u"name", u""), false, false,
                     zqhtml::ParamText(tag, u"text", u""));
  } else if (element == E::Pagebreak) {
    // The empty paragraph made ahead is the next paragraph.
    TParagraph* cur = FCurrentParagraph;
    if (cur != nullptr && ParIsFresh && cur->CharCount == 0 && cur->ParagraphType() == zqIsSTDPar) {
      cur->prop.Include(paprNewPage);
    } else {
      FNextParNeedsPageBreak = true;
    }
  }
}

void TZqHTMLReader::ReadMeta(TZqCustomHTMLTag& tag) {
  if (SameText(zqhtml::ParamText(tag, u"name", u""), u"generator") &&
      SameText(zqhtml::ParamText(tag, u"content", u""), Utf8Decode(kZqHTMLGenerator))) {
    FOwnPage = true;
  }
  // A byte-order mark, the caller, an earlier declaration or the clipboard
  // settled the encoding before the first byte was read.
  if (FEncodingSettled) return;
  UnicodeString charset;
  if (zqhtml::HasParam(tag, u"charset") && !zqhtml::HasParam(tag, u"content")) {
    charset = Trim(zqhtml::ParamText(tag, u"charset", u""));
  } else {
    const UnicodeString content = LowerCase(zqhtml::ParamText(tag, u"content", u""));
    const size_t at = content.find(u"charset");
    if (at == UnicodeString::npos) return;
    size_t i = at + 7;
    while (i < content.size() && (content[i] == u' ' || content[i] == u'=')) ++i;
    charset = content.substr(i);
  }
  const int32_t codePage = ZqHTMLCharsetCodePage(Utf8Encode(charset));
  if (codePage == 0) return;
  FEncodingSettled = true;
  if (codePage == kZqHTMLUTF8) {
    FOptUTF8 = true;
    return;
  }
  FOptUTF8 = false;
  FOptCodePage = codePage;
  HasOptCodePage = true;
}

void TZqHTMLReader::PageOrSection(TZqCustomHTMLTag& tag, bool section) {
  if (TParagraph* par = FCurrentParagraph;
      par != nullptr && (par->PrevPar() != nullptr || par->CharCount > 0)) {
    // A cell's text goes on in a paragraph inside it: one beside it would
    // stand in the row outside its cells.
    if (par->CharCount > 0) {
      if (IsCell(par)) {
        NewChildParagraph();
      } else {
        NewParagraph();
      }
    }
    if (FCurrentParagraph != nullptr) FCurrentParagraph->prop.Include(paprNewPage);
  }
  TTextHeader& layout = FRTFDataCollection->Header();
  TZqRTFSectionProps* target = &layout;
  if (section) {
    if (FCurrentParagraph == nullptr) NewParagraph();
    TZqRTFSectionProps* props = FRTFDataCollection->AddSectionProps();
    if (props != nullptr) {
      FCurrentSectionProps = props;
      if (FCurrentParagraph != nullptr) FCurrentParagraph->SetSectionStart(props->SectionID());
      target = props;
    }
  }
  const UnicodeString style = zqhtml::ParamText(tag, u"style", u"");
  if (style.empty()) return;
  TZqCSSParserStyle rule(this);
  rule.SetAsString(style);
  // A group is the section's own before its value is written; else the
  // value would go to the default layout.
  auto mark = [target](TZqRTFSectionPropsSelectItem item) {
    TZqRTFSectionPropsSelect s = target->select();
    s.Include(item);
    target->Setselect(s);
  };
  constexpr int32_t kMax = TZqRTFSectionProps::kMaxPageSize;
  for (int32_t i = 0; i < rule.ElementCount(); ++i) {
    TZqCSSParserStyleElement* e = rule.Elements(i);
    if (e == nullptr || e->AtomCount() == 0) continue;
    const UnicodeString name = LowerCase(e->Name());
    auto twips = [e, kMax](int32_t def) {
      return std::clamp(SafeTwips(e, def, zq_inValue), 0, kMax);
    };
    if (name == u"margin-bottom") {
      mark(zqsec_Margins);
      target->SetBottomMargin(twips(layout.BottomMargin()));
    } else if (name == u"margin-left") {
      mark(zqsec_Margins);
      target->SetLeftMargin(twips(layout.LeftMargin()));
    } else if (name == u"margin-right") {
      mark(zqsec_Margins);
      target->SetRightMargin(twips(layout.RightMargin()));
    } else if (name == u"margin-top") {
      mark(zqsec_Margins);
      target->SetTopMargin(twips(layout.TopMargin()));
    } else if (name == u"height" || name == u"width") {
      mark(zqsec_PageSize);
      // Height and width both give the page's size.
      const int32_t value = std::max(twips(name == u"height" ? layout.PageHeight()
                                                              : layout.PageWidth()),
                                     1);
      if (name == u"height") {
        target->SetPageHeight(value);
      } else {
        target->SetPageWidth(value);
      }
    } else if (name == u"page-rotate") {
      mark(zqsec_PageSize);
      const UnicodeString v = e->GetStringValue(u"");
      if (SameText(v, u"yes") || SameText(v, u"true")) {
        target->SetLandscape(true);
      } else if (SameText(v, u"no") || SameText(v, u"false")) {
        target->SetLandscape(false);
      } else {
        target->SetLandscape(layout.Landscape());
      }
    }
  }
}

void TZqHTMLReader::HorizontalLine(TZqCustomHTMLTag& tag) {
  FHasSPC = false;
  TParagraph* cur = FCurrentParagraph;
  if (FCurrentTable != nullptr && cur != nullptr && cur == FCurrentTable->FTable) return;
  if (cur != nullptr && cur->ParagraphType() == zqIsTableRow) {
    cur->ASetAdd(ZqAT_BorderFlags, 2);
    return;
  }
  // A block that opened before the line and holds nothing yet holds the
  // line, and what follows it goes on in the same paragraph: a paragraph
  // made for the line alone left the block's paragraph still due, and the
  // text after the line went into a paragraph of its own.
  if (LevelParNeeded) {
    NeedParagraph();
    cur = FCurrentParagraph;
  }
  // An empty paragraph of its own (<p><hr></p>) holds the line, and so
  // does an open block of the DIV tree that holds nothing yet: the line
  // stays in it, where our file of it writes it (a paragraph after the
  // block took it out, and the block came back empty beside it). A list
  // keeps its place. The start marks of links, bookmarks and spans show
  // nothing: our file reopens a link that goes on from the paragraph
  // before ahead of the line, in the line's paragraph.
  const bool emptyParagraph =
      cur != nullptr && OnlyOpeningMarks(cur) &&
      (cur->ParagraphType() == zqIsSTDPar ||
       (cur->ParagraphType() == zqIsHTML_DIV && cur->ChildPar() == nullptr));
  if (!emptyParagraph) {
    if (IsCell(cur)) {
      NewChildParagraph();
    } else {
      NewParagraph();
    }
  }
  if (FCurrentParagraph == nullptr) return;
  FCurrentParagraph->ADel(ZqAT_Alignment);
  TZqTextObj* line = AppendTextObject(zqobjHorizontalLine, u"", false, false, u"");
  if (line == nullptr) return;
  const UnicodeString width = zqhtml::ParamText(tag, u"width", u"");
  const size_t pc = width.find(u'%');
  if (pc != UnicodeString::npos) {
    const int32_t percent = StrToIntDef(width.substr(0, pc), 0);
    if (percent > 0) {
      line->SetWidth(static_cast<int32_t>(
          std::min<int64_t>(int64_t{PageTextWidth()} * std::min(percent, 1000) / 100, 14400000)));
    }
  } else if (!width.empty()) {
    line->SetWidth(PixelsToTwips(zqhtml::ParamNumber(tag, u"width", 0)));
  }
  if (zqhtml::HasParam(tag, u"size")) {
    line->SetHeight(std::clamp(zqhtml::ParamNumber(tag, u"size", 0), 0, 10000) * 20);
  } else {
    line->SetHeight(PixelsToTwips(zqhtml::ParamNumber(tag, u"height", 0)));
  }
}

void TZqHTMLReader::TabTag(TZqCustomHTMLTag& tag) {
  if (!TextAllowed()) return;
  NeedParagraph();
  const bool skip = FSkipWhiteSpace;
  FSkipWhiteSpace = false;
  AppendWideChar(9);
  FSkipWhiteSpace = skip;
  TParagraph* par = FCurrentParagraph;
  if (par == nullptr) return;
  if (zqhtml::HasParam(tag, u"clear")) par->TabstopClear();
  for (int32_t i = 0; i < tag.ParamCount(); ++i) {
    const UnicodeString name = tag.ParamName(i);
    TTabKind kind;
    if (name == u"left") {
      kind = tkLeft;
    } else if (name == u"right") {
      kind = tkRight;
    } else if (name == u"center") {
      kind = tkCenter;
    } else if (name == u"decimal") {
      kind = tkDecimal;
    } else {
      continue;
    }
    par->TabstopAdd(std::clamp(tag.ParamValue(i, 0), 0, 14400000), kind, tkNoFill, 0);
  }
}

// ---------------------------------------------------------- opening tags

void TZqHTMLReader::HandleOpeningTag(TZqCustomHTMLTag& tag) {
  using E = THTMLElement;
  const E element = ZqHTMLElementOf(tag);
  const uint32_t options = LoadHTMLOptions();
  if (element == E::Html) {
    IgnoringText = (options & loIgnoreTextOutsideOfBodyTag) != 0 || FOptOnlyInBodyTag;
  } else if (element == E::Head) {
    IgnoringText = true;
    FReadingHead = true;
  } else if (element == E::Select) {
    SkippingTags = true;
    SkipUntilTag = u"select";
  } else if (element == E::Textbox) {
    StartTextBox(tag);
  } else if (element == E::Textboxcode || element == E::Textcode) {
    // The table tags our writer puts around a text box's text (textcode)
    // show the box in other programs; read, they would put the text into
    // one more table at every save.
    SkippingTags = true;
    SkipUntilTag = tag.LowercaseName();
  } else if (element == E::Title) {
    if (FReadingHead) StartRawText(u"Title", u"title", "");
  } else if (element == E::Script) {
    StartRawText(u"Script_" + zqhtml::ParamText(tag, u"language", u"JavaScript"), u"script",
                 "</script");
  } else if (element == E::Style) {
    StartRawText(u"_STLYESHEET_", u"style", "</style");
  } else if (element == E::Link) {
    LoadLinkedStyleSheet(tag);
  } else if (element == E::Noframes) {
    IgnoringText = false;
    FHasSPC = false;
    InNoFrames = true;
  } else if (element == E::Textobj) {
    NeedParagraph();
    FlushSpace();
    FOpenTextObject = AppendTextObject(zqobjTextObject, zqhtml::ParamText(tag, u"name", u""), false,
                                       false, zqhtml::ParamText(tag, u"source", u""));
    if (FOpenTextObject != nullptr)
      FOpenTextObject->SetIParam(zqhtml::ParamNumber(tag, u"iparam", 0));
    CollectingText = true;
    CollectName.clear();
    CollectTag.clear();
    FTextBuffer.clear();
  } else if (element == E::Pageref) {
    // The reference's text stands inside for other programs; the object
    // holds it already.
    NeedParagraph();
    FlushSpace();
    AppendTextObject(zqobjReference, zqhtml::ParamText(tag, u"name", u""), false, false,
                     zqhtml::ParamText(tag, u"text", u""));
    FInPageRef = true;
    CollectingText = true;
    CollectName.clear();
    CollectTag.clear();
    FTextBuffer.clear();
  } else if (element == E::Body) {
    IgnoringText = false;
    FHasSPC = false;
    if (!FLoadBodyOnly && zqhtml::HasParam(tag, u"basefont")) {
      if (TZqOwnedCharAttrInterface* def = FRTFDataCollection->DefaultAttr()) {
        def->SetFontName(zqhtml::ParamText(tag, u"basefont", u""));
      }
    }
    ResetCharAttr();
  } else if (element == E::Ol || element == E::Ul) {
    StartList(tag);
  } else if (element == E::Div || element == E::Center) {
    if (TextAllowed()) StartLevel(tag);
  } else if (element == E::Code || element == E::Blockquote) {
    if (!TextAllowed() || (element == E::Blockquote && FInBlockQuote)) return;
    if (element == E::Blockquote) FInBlockQuote = true;
    StartQuoteOrCode(tag);
  } else if (element == E::P || element == E::Li || element == E::Heading) {
    if (TextAllowed()) StartParagraph(tag);
  } else if (element == E::Caption) {
    // A caption stands centred above its table.
    if (!TextAllowed() && FCurrentTable != nullptr) {
      SaveCurrent(tag);
      if (TParagraph* before = ParagraphBeforeTable()) {
        SetCurrent(before);
        if (before->CharCount > 0) AppendWideChar(10);
        before->ASet(ZqAT_Alignment, 1);
        FHasSPC = false;
        FNLIsNotSPC = true;
      }
    }
  } else if (HandleTableTag(tag)) {
    // done
  } else if (element == E::Pre) {
    TParagraph* cur = FCurrentParagraph;
    const bool tableLike = cur != nullptr && (cur->IsTable() || IsCell(cur)) && cur->ColCount() > 0;
    // The empty paragraph made ahead is used, not doubled.
    const bool fresh = cur != nullptr && ParIsFresh && cur->CharCount == 0 &&
                       cur->ParagraphType() == zqIsSTDPar && !IsCell(cur);
    // Nor does preformatted text in a table's markup outside a cell.
    if (!tableLike && !fresh && TextAllowed()) NewParagraph();
    InPre = true;
    PreLineEnds = 0;
    PreStart = true;
    PreAfterCR = false;
    ResetCharAttr();
    FAttrInterface->SetFontName(u"Courier New");
    FAttrInterface->SetFontSize(10);
  } else if (element == E::B || element == E::Strong) {
    FlushSpaceBeforeFormat();
    FAttrInterface->IncludeStyle(afsBold);
  } else if (element == E::Em || element == E::I) {
    FlushSpaceBeforeFormat();
    FAttrInterface->IncludeStyle(afsItalic);
  } else if (element == E::S || element == E::Strike) {
    FlushSpaceBeforeFormat();
    FAttrInterface->IncludeStyle(afsStrikeOut);
  } else if (element == E::Sub) {
    FlushSpaceBeforeFormat();
    FAttrInterface->IncludeStyle(afsSub);
    FAttrInterface->ExcludeStyle(afsSuper);
  } else if (element == E::Super || element == E::Sup) {
    FlushSpaceBeforeFormat();
    FAttrInterface->IncludeStyle(afsSuper);
    FAttrInterface->ExcludeStyle(afsSub);
  } else if (element == E::U) {
    FlushSpaceBeforeFormat();
    FAttrInterface->IncludeStyle(afsUnderline);
  } else if (element == E::Font) {
    StartCharAttr(tag);
  } else if (element == E::Span && (SpanActsAsFont() || OwnRunSpan(tag))) {
    FSpanActsAsFont.push_back(true);
    StartCharAttr(tag);
  } else if (element == E::Mergefield) {
    NeedParagraph();
    FlushSpace();
    const UnicodeString name = zqhtml::ParamText(tag, u"name", u"");
    const UnicodeString source = zqhtml::ParamText(tag, u"command", u"");
    if (TZqTextObj* obj = AppendTextObject(zqobjMergeField, name, false, true, source)) {
      FOpenMergeField = TOpenObject{zqobjMergeField, obj->Name(), source, obj->NewTag()};
    }
  } else if (element == E::A) {
    StartAnchor(tag);
  } else if (element == E::Span) {
    FSpanActsAsFont.push_back(false);
    StartSpan(tag);
  }
}

bool TZqHTMLReader::OwnRunSpan(const TZqCustomHTMLTag& tag) const {
  if (!FOwnPage || FOptIgnoreSpan || (LoadHTMLOptions() & loIgnoreSPANTag) != 0) return false;
  return !zqhtml::HasParam(tag, u"class") && !zqhtml::HasParam(tag, u"id") &&
         !zqhtml::HasParam(tag, u"title") && !zqhtml::HasParam(tag, u"name");
}

void TZqHTMLReader::StartTextBox(TZqCustomHTMLTag& tag) {
  NeedParagraph();
  FlushSpace();
  const int32_t counter = ++gTextBoxCounter;
  UnicodeString name = zqhtml::ParamText(tag, u"name", u"");
  if (name.empty()) name = u"TOBJ" + IntToStr(counter);
  TZqTextObj* obj = AppendTextObject(zqobjImage, name, false, false, u"");
  if (obj == nullptr) return;
  constexpr int32_t kMax = TZqRTFSectionProps::kMaxPageSize;
  const int32_t w = std::clamp(zqhtml::ParamNumber(tag, u"w", 1440), 1, kMax);
  const int32_t h = std::clamp(zqhtml::ParamNumber(tag, u"h", 1440), 1, kMax);
  obj->SetWidth(w);
  obj->SetHeight(h);
  obj->SetRelX(std::clamp(zqhtml::ParamNumber(tag, u"x", 0), -kMax, kMax));
  obj->SetRelY(std::clamp(zqhtml::ParamNumber(tag, u"y", 0), -kMax, kMax));
  TZqTextObjModes mode = obj->Mode();
  mode.Include(zqobjRelativeToParagraph);
  obj->SetMode(mode);
  auto box = std::make_unique<TZqORTFTextBox>(FRTFDataCollection);
  box->Setobjname(name);
  box->SetWidthTW(w);
  box->SetHeightTW(h);
  obj->SetObjRef(box.release());
  ResetCharAttr();
  SelectBlockFromTag(tag, zqIsOwnerSelected, name, 1);
  ParIsFresh = false;
  LevelParNeeded = false;
}

bool TZqHTMLReader::PageListKind(TZqCustomHTMLTag& tag, TZqNumberStyle& kind) {
  if (FRTFProps == nullptr) return false;
  // The NumberMode values the style rules give for the words of
  // list-style-type.
  auto kindOf = [](int32_t mode) {
    switch (mode) {
      case 0: return zq_none;
      case 2: return zq_lg_i;
      case 3: return zq_i;
      case 4: return zq_lg_a;
      case 5: return zq_a;
      case 15:
      case 16:
      case 24: return zq_bullet;
      case 19: return zq_circle;
      default: return zq_1;
    }
  };
  int32_t mode = 0;
  if (FTagStyle) {
    TZqTextStyle own(FRTFProps);
    ApplyRule(FTagStyle, &own);
    if (own.AGet(ZqAT_NumberMode, mode)) {
      kind = kindOf(mode);
      return true;
    }
  }
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  if (styles == nullptr) return false;
  const UnicodeString& name = tag.LowercaseName();
  const UnicodeString cls = zqhtml::ParamText(tag, u"class", u"");
  const UnicodeString id = zqhtml::ParamText(tag, u"id", u"");
  // Lists of one name, class and id find the same rule: the answer is kept
  // while the styles stay as they are.
  UnicodeString& memoKey = FMemoKey;
  memoKey.assign(name);
  memoKey += u'\x1F';
  memoKey += cls;
  memoKey += u'\x1F';
  memoKey += id;
  auto& memo = StyleMemo(styles).ListMode;
  auto known = memo.find(memoKey);
  if (known == memo.end()) {
    std::vector<UnicodeString> rules;
    if (!cls.empty()) {
      rules.push_back(name + u"." + cls);
      rules.push_back(cls);
    }
    if (!id.empty()) {
      rules.push_back(name + u"#" + id);
      rules.push_back(u"#" + id);
      rules.push_back(id);
    }
    rules.push_back(name);
    std::optional<int32_t> found;
    for (const UnicodeString& rule : rules) {
      TZqRTFStyleElement* style = styles->FindStyle(rule, u"", ZqStyleUsedByAll);
      if (style != nullptr && style->GetTextStyle() != nullptr &&
          style->GetTextStyle()->AGet(ZqAT_NumberMode, mode)) {
        found = mode;
        break;
      }
    }
    known = memo.emplace(memoKey, found).first;
  }
  if (!known->second) return false;
  kind = kindOf(*known->second);
  return true;
}

int32_t TZqHTMLReader::ListEntry(TZqNumberStyle kind) {
  TZqRTFNumberStyleCollection* numbers =
      FRTFProps != nullptr ? FRTFProps->NumberStyles() : nullptr;
  if (numbers == nullptr || kind == zq_none) return 0;
  if (kind == zq_bullet) {
    return numbers->AddNumberStyle(zq_bullet, UnicodeString(1, ZqOutlineBulletDefault.BulletChar),
                                   u"", ZqOutlineBulletDefault.FontName, 360, 0, false, 0, 0);
  }
  if (kind == zq_circle) {
    return numbers->AddNumberStyle(zq_circle, u"o", u"", u"Courier New", 360, 0, false, 0, 0);
  }
  return -numbers->AddNumberStyle(kind, u"", u")", u"", 360, 0, false, 0, 0);
}

void TZqHTMLReader::StartList(TZqCustomHTMLTag& tag) {
  // Lists deeper than the tags kept have no end tag to undo them: they
  // act at the deepest level.
  if (!IsKept(tag)) return;
  const bool ordered = tag.LowercaseName() != u"ul";
  if (ordered) {
    ++OLDepth;
  } else {
    ++ULDepth;
  }
  // The page's list-style-type says what the items show, over the type
  // attribute of an ordered list.
  TZqNumberStyle kind = zq_bullet;
  int32_t entry = 0;
  if (PageListKind(tag, kind)) {
    entry = ListEntry(kind);
  } else if (!ordered) {
    entry = ListEntry(zq_bullet);
  } else if (FRTFProps != nullptr && FRTFProps->NumberStyles() != nullptr) {
    entry = -FRTFProps->NumberStyles()->AddNumberStyle(
        ListKind(zqhtml::ParamText(tag, u"type", u"")), u"", u")", u"", 360, 0, false, 0, 0);
  }
  ListStack.push_back(entry);
  // Every ordered list counts from its own start (1 without one), as other
  // programs show it; a list of the same kind before it does not go on.
  FListStarts.push_back(entry < 0 || (ordered && entry == 0)
                            ? std::clamp(zqhtml::ParamNumber(tag, u"start", 1), 0, 999999)
                            : kListGoesOn);
  // A table and its rows hold no paragraphs of their own: a list in their
  // markup outside a cell makes none (its text goes before the table).
  if (!TextAllowed()) return;
  if (FLoadDIVTree) {
    // The list takes the place of the paragraph due after a table nested
    // in the cell.
    FNeedAutoPar = false;
    // The list's paragraph marks where the list starts; its items follow
    // it. Like a block, it takes over the empty paragraph made ahead, nests
    // in the cell or block it opens in, and else stands beside the
    // paragraph before it (so that the first item does not take it over).
    TParagraph* cur = FCurrentParagraph;
    if (IsUnusedFreshParagraph(cur)) {
      FAutoCreatedParagraph = nullptr;
    } else if (cur != nullptr && (IsCell(cur) || IsOpenBlock(cur)) &&
               FParLevel < kMaxBlockLevels) {
      NewChildParagraph();
    } else {
      NewParagraph();
    }
    ParIsFresh = false;
    SaveCurrent(tag);
    // A list past the open-tag limit is not kept: no end tag comes back to
    // it, and its tag serves for the next one once handled.
    if (IsKept(tag)) {
      FListLevels[&tag] = FCurrentParagraph != nullptr ? FCurrentParagraph->ParentPar() : nullptr;
    }
    ApplyStdParams(tag, nullptr, 0);
    if (FCurrentParagraph != nullptr) {
      FCurrentParagraph->SetAClass(tag.LowercaseName());
      FCurrentParagraph->SetParagraphType(zqIsHTML_UOL);
    }
    return;
  }
  if (FCurrentParagraph != nullptr && FCurrentParagraph->CharCount > 0) {
    if (IsCell(FCurrentParagraph)) {
      NewChildParagraph();
    } else {
      NewParagraph();
    }
    ParIsFresh = true;
  }
}

void TZqHTMLReader::StartLevel(TZqCustomHTMLTag& tag) {
  const UnicodeString& name = tag.LowercaseName();
  const std::u16string_view n = name;
  const UnicodeString cls = zqhtml::ParamText(tag, u"class", u"");
  const UnicodeString id = zqhtml::ParamText(tag, u"id", u"");
  if (FLoadDIVTree) {
    // The block takes the place of the paragraph due after a table nested
    // in the cell: text in it is its own, no paragraph of its own inside.
    FNeedAutoPar = false;
    // A block nests in the block or cell it opens in. After a paragraph
    // it stands beside it: the empty paragraph made ahead (at the start,
    // after a block or a table) becomes the block's own, or a new one
    // follows. Nested in such a paragraph, a block would come back one
    // level deeper at every save.
    TParagraph* cur = FCurrentParagraph;
    bool inLine = true;
    if (IsUnusedFreshParagraph(cur)) {
      ParIsFresh = false;
      FAutoCreatedParagraph = nullptr;
    } else if (cur != nullptr && (IsCell(cur) || IsOpenBlock(cur)) &&
               FParLevel < kMaxBlockLevels) {
      SaveCurrent(tag);
      NewChildParagraph();
      inLine = false;
    } else {
      NewParagraph();
    }
    if (inLine) SaveCurrent(tag);
    if (IsKept(tag) && FCurrentParagraph != nullptr) {
      FOpenBlocks[&tag] = FCurrentParagraph;
      if (inLine) FBlocksInLine.insert(&tag);
    }
    if (FCurrentParagraph != nullptr) {
      FCurrentParagraph->SetAClass(name);
      ApplyTagStyle(FCurrentParagraph, name, cls, 0, id);
    }
    ApplyStdParams(tag, nullptr, 0);
  } else if (IsKept(tag) && static_cast<int32_t>(LevelStyles.size()) < kMaxBlockLevels) {
    auto level = std::make_unique<TZqTextStyle>(FRTFProps);
    TZqTextStyle* style = level.get();
    LevelStyles.push_back(std::move(level));
    FLevelTags.insert(&tag);
    // A level that opens right in another one, before any text, goes on
    // in the empty paragraph the outer level took: "<div><div>a" is one
    // line, as a browser shows it, with no empty paragraph before it.
    TParagraph* cur = FCurrentParagraph;
    const bool keep = cur != nullptr && cur->CharCount == 0 && !cur->IsTable() &&
                      (IsCell(cur) || ParIsFresh ||
                       (cur == FLevelParagraph && cur->ChildPar() == nullptr &&
                        cur->ParagraphType() == zqIsSTDPar));
    if (!keep) LevelParNeeded = true;
    ParIsFresh = false;
    ApplyTagStyle(style, name, cls, 0, id);
    if (cur != nullptr && cur->PrevPar() == nullptr && cur->CharCount == 0 && !cur->IsTable() &&
        cur->BaseStyleNr() == 0) {
      cur->ASetBaseStyle(style->BaseStyleNr());
      cur->ACopy(style, 0, 255);
    }
    ApplyStdParams(tag, style, 0);
    // The empty paragraph the level's text goes into takes the level's
    // attributes too, not only a paragraph made for the level.
    if (keep && !IsCell(cur) && cur->ChildPar() == nullptr) {
      if (cur->BaseStyleNr() == 0 && style->BaseStyleNr() != 0) cur->ASetBaseStyle(style->BaseStyleNr());
      cur->ACopy(style, 0, 255);
      FLevelParagraph = cur;
    }
  }
  if (FCurrentParagraph == nullptr) return;
  if (n == u"center") {
    FCurrentParagraph->ASet(ZqAT_Alignment, 1);
  } else if (IsCell(FCurrentParagraph)) {
    const UnicodeString align = zqhtml::ParamText(tag, u"align", u"");
    static constexpr const char16_t* kAlign[] = {u"left", u"center", u"right", u"justify"};
    for (int32_t i = 0; i < 4; ++i) {
      if (SameText(align, kAlign[i])) FCurrentParagraph->ASet(ZqAT_Alignment, i);
    }
  }
}

void TZqHTMLReader::EndListLevel(TZqCustomHTMLTag& tag) {
  const auto it = FListLevels.find(&tag);
  if (it == FListLevels.end()) return;
  TParagraph* const parent = it->second;
  FListLevels.erase(it);
  // What follows the list goes into a paragraph of its own after its last
  // item, made ahead, at the level the list stands at.
  DropUnusedFreshParagraph();
  TParagraph* at = FCurrentParagraph;
  while (at != nullptr && at->ParentPar() != parent) at = at->ParentPar();
  if (at == nullptr) return;
  SetCurrent(at);
  if (NewParagraph() != nullptr) {
    ParIsFresh = true;
    FAutoCreatedParagraph = FCurrentParagraph;
  }
}

void TZqHTMLReader::StartQuoteOrCode(TZqCustomHTMLTag& tag) {
  // The element's paragraph nests in the cell it opens in (with the DIV
  // tree also in an open block); after a paragraph it stands beside it,
  // taking over the empty paragraph made ahead. Nested in a paragraph of
  // text, it would take in everything after it, one level deeper for
  // every such element.
  FNeedAutoPar = false;
  TParagraph* cur = FCurrentParagraph;
  bool inLine = true;
  if (IsUnusedFreshParagraph(cur)) {
    FAutoCreatedParagraph = nullptr;
  } else if (cur != nullptr && (IsCell(cur) || (FLoadDIVTree && IsOpenBlock(cur))) &&
             FParLevel < kMaxBlockLevels) {
    SaveCurrent(tag);
    NewChildParagraph();
    inLine = false;
  } else {
    NewParagraph();
  }
  if (inLine) SaveCurrent(tag);
  ParIsFresh = false;
  TParagraph* par = FCurrentParagraph;
  if (par == nullptr) return;
  par->SetAClass(tag.LowercaseName());
  if (!IsKept(tag)) return;
  FQuoteBlocks[&tag] = inLine;
  // With the DIV tree the element holds the paragraphs in it; without,
  // paragraphs stand beside each other and the first one of a quote is
  // the quote's own.
  if (FLoadDIVTree) {
    FOpenBlocks[&tag] = par;
  } else if (tag.LowercaseName() == u"blockquote") {
    ParIsFresh = true;
  }
}

void TZqHTMLReader::EndQuoteOrCode(TZqCustomHTMLTag& tag) {
  const auto it = FQuoteBlocks.find(&tag);
  if (it == FQuoteBlocks.end()) return;
  const bool inLine = it->second;
  FQuoteBlocks.erase(it);
  FOpenBlocks.erase(&tag);
  DropUnusedFreshParagraph();
  // What follows goes into a paragraph of its own after the element, made
  // ahead: beside it, or in the cell or block it opened in.
  TParagraph* const saved = tag.SavedPar();
  if (inLine) {
    TParagraph* at = FCurrentParagraph;
    while (at != nullptr && saved != nullptr && at->ParentPar() != saved->ParentPar()) {
      at = at->ParentPar();
    }
    SetCurrent(at != nullptr ? at : saved);
    NewParagraph();
  } else {
    SetCurrent(saved);
    NewChildParagraph();
  }
  if (FCurrentParagraph != nullptr) {
    ParIsFresh = true;
    FAutoCreatedParagraph = FCurrentParagraph;
  }
}

void TZqHTMLReader::StartParagraph(TZqCustomHTMLTag& tag) {
  const UnicodeString& name = tag.LowercaseName();
  const std::u16string_view n = name;
  // A paragraph in a list item: the first one is the item's own paragraph,
  // with its number; later ones stand at the item's indent.
  const bool inItem = n != u"li" && IsKept(tag) && FOpenTags.size() >= 2 &&
                      FOpenTags[FOpenTags.size() - 2]->LowercaseName() == u"li";
  if (inItem && FCurrentParagraph != nullptr && FCurrentParagraph->CharCount == 0 &&
      FCurrentParagraph->ChildPar() == nullptr && !FCurrentParagraph->IsTable()) {
    int32_t number = 0;
    if (FCurrentParagraph->AGet(ZqAT_NumberStyle, number)) {
      LevelParNeeded = false;
      ParIsFresh = false;
      FHasSPC = false;
      FNLIsNotSPC = true;
      return;
    }
  }
  ResetCharAttr();
  LevelParNeeded = false;
  // The paragraph takes the place of the one due after a table nested in
  // the cell.
  FNeedAutoPar = false;
  TParagraph* cur = FCurrentParagraph;
  if (IsCell(cur)) {
    if (!(CellJustOpened && cur->CharCount == 0)) {
      if (TParagraph* par = NewChildParagraph()) par->ClearProps();
    }
  } else if (FLoadDIVTree && IsOpenBlock(cur) && FParLevel < kMaxBlockLevels) {
    // A paragraph in a block of the DIV tree is the block's child.
    if (TParagraph* par = NewChildParagraph()) par->ClearProps();
  } else if (cur != nullptr && cur == FLevelParagraph && cur->CharCount == 0 &&
             cur->ChildPar() == nullptr && cur->ParagraphType() == zqIsSTDPar) {
    // The empty paragraph a level took for its text is the paragraph's:
    // a block that begins with a paragraph leaves no empty line before it.
    cur->ClearProps();
  } else if (cur == nullptr || cur->ParagraphType() == zqIsTable || !ParIsFresh) {
    if (TParagraph* par = NewParagraph()) par->ClearProps();
  }
  FLevelParagraph = nullptr;
  CellJustOpened = false;
  TParagraph* par = FCurrentParagraph;
  if (par == nullptr) return;
  // The first paragraph of a cell is the cell itself: the paragraph's
  // style comes on top of what the cell's element gave it (width,
  // borders, padding, shading), it does not replace it.
  std::optional<TZqTextStyle> cellOwn;
  if (par == cur && IsCell(par)) {
    cellOwn.emplace(FRTFProps);
    cellOwn->Assign(par);
  }
  // A cell stays a cell of its kind: its element is written as td, so a
  // paragraph element's name would be lost at the next save.
  if (!cellOwn) par->SetAClass(name);
  ResetCharAttr();
  ApplyTagStyle(par, name, zqhtml::ParamText(tag, u"class", u""), 0,
                zqhtml::ParamText(tag, u"id", u""));
  ApplyStdParams(tag, nullptr, 0);
  if (cellOwn) par->AMerge(&*cellOwn, false);
  if (IsCell(par) && FCurrentTable != nullptr && FCurrentTable->FTableHasBorder) {
    par->ASet(ZqAT_BorderFlags, 15);
  }
  if (inItem) {
    int32_t indent = 0;
    const int32_t itemIndent = (OLDepth + ULDepth) * 360;
    if (!par->AGet(ZqAT_IndentLeft, indent) || indent < itemIndent) {
      par->ASet(ZqAT_IndentLeft, itemIndent);
    }
  }
  if (n == u"li") {
    int32_t indent = 0;
    if (!par->AGet(ZqAT_IndentLeft, indent)) {
      par->ASet(ZqAT_IndentLeft, (OLDepth + ULDepth) * 360);
    }
    par->ASet(ZqAT_IndentFirst, -360);
    if (!ListStack.empty()) {
      int32_t entry = ListStack.back();
      // An item's own list-style-type picks the kind of its mark.
      TZqNumberStyle kind = zq_1;
      if (PageListKind(tag, kind)) entry = ListEntry(kind);
      par->ASet(ZqAT_NumberStyle, std::abs(entry));
      if (entry < 0) par->ASet(ZqAT_NumberLevel, std::max(OLDepth, 1));
      // The first item shows its list's start, an item with a value that
      // number; the items after them count on.
      int32_t& start = FListStarts.back();
      const int32_t value = zqhtml::ParamNumber(tag, u"value", -1);
      if (entry < 0 && value >= 0) start = std::min(value, 999999);
      if (start != kListGoesOn) par->ASet(ZqAT_NumberStart, start);
      start = kListGoesOn;
    }
  }
  ParIsFresh = false;
  FHasSPC = false;
  FNLIsNotSPC = true;
}

void TZqHTMLReader::StartCharAttr(TZqCustomHTMLTag& tag) {
  FFontStack.push_back(FAttrInterface->CA());
  FFontStackCount = static_cast<int32_t>(FFontStack.size());
  FlushSpaceBeforeFormat();
  const UnicodeString cls = zqhtml::ParamText(tag, u"class", u"");
  if (!cls.empty() && FRTFProps != nullptr && FRTFProps->ParStyles() != nullptr) {
    if (TZqTextStyle* style = FRTFProps->ParStyles()->FindTextStyle(cls, u"", ZqStyleUsedByAll)) {
      FAttrInterface->Assign(style);
    }
  }
  if (FTagStyle) {
    TZqCharAttr ca = FAttrInterface->CA();
    ApplyRuleToAttr(FTagStyle, ca);
    FAttrInterface->SetCA(ca);
  }
  if (zqhtml::HasParam(tag, u"size")) {
    const UnicodeString size = Trim(zqhtml::ParamText(tag, u"size", u""));
    const size_t pt = LowerCase(size).find(u"pt");
    if (pt != UnicodeString::npos) {
      const double points = StrToFloatDef(Trim(size.substr(0, pt)), 0);
      if (points != 0 && std::isfinite(points)) {
        FAttrInterface->SetFontSize(static_cast<float>(std::clamp(points, 1.0, 1600.0)));
      }
    } else {
      static constexpr int32_t kSizes[] = {8, 10, 12, 14, 18, 24, 36};
      const int32_t index = StrToIntDef(size, 0);
      if (index >= 1 && index <= 7) FAttrInterface->SetFontSize(static_cast<float>(kSizes[index - 1]));
    }
  }
  if (zqhtml::HasParam(tag, u"color"))
    FAttrInterface->SetColorString(zqhtml::ParamText(tag, u"color", u""));
  if (zqhtml::HasParam(tag, u"bgcolor"))
    FAttrInterface->SetBGColorString(zqhtml::ParamText(tag, u"bgcolor", u""));
  if (zqhtml::HasParam(tag, u"face"))
    FAttrInterface->SetFontName(zqhtml::ParamText(tag, u"face", u""));
}

void TZqHTMLReader::StartAnchor(TZqCustomHTMLTag& tag) {
  TOpenObject open;
  if (zqhtml::HasParam(tag, u"name")) {
    open.Type = zqobjBookmark;
    open.Name = zqhtml::ParamText(tag, u"name", u"");
    open.Source = zqhtml::ParamText(tag, u"title", u"");
  } else {
    open.Type = zqobjHyperlink;
    open.Source = Utf8Decode(tag.NormalizedParamString(u"href", u"", false));
    open.Name = zqhtml::ParamText(tag, u"title", u"");
  }
  NeedParagraph();
  FlushSpace();
  TZqTextObj* obj = AppendTextObject(open.Type, open.Name, false, true, open.Source);
  if (obj == nullptr) return;
  open.Tag = obj->NewTag();
  OpenAnchors.push_back(open);
  if (FTagStyle) {
    obj->MakeStyle(true);
    ApplyRule(FTagStyle, obj->Style());
  }
  const UnicodeString cls = zqhtml::ParamText(tag, u"class", u"");
  const UnicodeString id = zqhtml::ParamText(tag, u"id", u"");
  if (!cls.empty()) {
    obj->SetStyleName(cls);
  } else if (!id.empty()) {
    obj->SetStyleName(tag.Name() + u"#" + id);
  }
  if (zqhtml::HasParam(tag, u"rel")) obj->SetExtraProp(u"rel", zqhtml::ParamText(tag, u"rel", u""));
  if (zqhtml::HasParam(tag, u"target"))
    obj->SetExtraProp(u"target", zqhtml::ParamText(tag, u"target", u""));
}

void TZqHTMLReader::StartSpan(TZqCustomHTMLTag& tag) {
  if (FOptIgnoreSpan || (LoadHTMLOptions() & loIgnoreSPANTag) != 0) return;
  const UnicodeString cls = zqhtml::ParamText(tag, u"class", u"");
  const UnicodeString id = zqhtml::ParamText(tag, u"id", u"");
  const UnicodeString style = zqhtml::ParamText(tag, u"style", u"");
  if (FOptIgnoreEmptySpan && cls.empty() && id.empty() && style.empty()) return;
  NeedParagraph();
  FlushSpace();
  // Our files write the span's name as its title, a name parameter being
  // no parameter of a span element: a title names the span too.
  UnicodeString name = zqhtml::ParamText(tag, u"name", u"");
  if (name.empty()) name = zqhtml::ParamText(tag, u"title", u"");
  TZqTextObj* obj = AppendTextObject(zqobjSPANStyle, name, false, true, style);
  if (obj == nullptr) return;
  const intptr_t pair = obj->NewTag();
  if (FTagStyle) {
    obj->MakeStyle(true);
    ApplyRule(FTagStyle, obj->Style());
  }
  if (!cls.empty()) {
    obj->SetStyleName(cls);
  } else if (!id.empty()) {
    obj->SetStyleName(tag.Name() + u"#" + id);
  }
  OpenSpans.push_back(TOpenObject{zqobjSPANStyle, obj->Name(), style, pair});
}

// ------------------------------------------------------------- end tags

void TZqHTMLReader::HandleClosingTag(TZqCustomHTMLTag& tag) {
  using E = THTMLElement;
  const E element = ZqHTMLElementOf(tag);
  const UnicodeString& name = tag.LowercaseName();
  const uint32_t options = LoadHTMLOptions();
  if (CollectingText && !CollectTag.empty() && name == CollectTag) {
    if (CollectName == u"_STLYESHEET_") {
      if ((options & (loIgnoreEmbeddedScript | loIgnoreEmbeddedCSSStyleSheet)) == 0) {
        FCSSParser->SetAsString(FTextBuffer);
        ApplyStyleSheet();
      }
    } else if (FRTFDataCollection->RTFVariables() != nullptr) {
      FRTFDataCollection->RTFVariables()->SetString(
          CollectName, CollectName == u"Title" ? ShownTitle(FTextBuffer) : FTextBuffer);
    }
    FTextBuffer.clear();
    CollectingText = false;
    RawText = false;
    return;
  }
  if (element == E::Html) {
    IgnoringText = (options & loIgnoreTextOutsideOfHTMLTag) != 0;
    FHasSPC = false;
  } else if (element == E::Textbox) {
    // White space at the end of the box's text ends it; it is no blank of
    // the paragraph that holds the box.
    FHasSPC = false;
    SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
    TParagraph* par = FWorkRTFData != nullptr ? FWorkRTFData->LastPar() : nullptr;
    while (par != nullptr && par->LastChild() != nullptr) par = par->LastChild();
    SetCurrent(par);
  } else if (element == E::Noframes) {
    if (InNoFrames) {
      IgnoringText = (options & loIgnoreTextOutsideOfBodyTag) != 0;
      InNoFrames = false;
    }
  } else if (element == E::Textobj) {
    if (FOpenTextObject != nullptr) FOpenTextObject->SetParams(FTextBuffer);
    FTextBuffer.clear();
    CollectingText = false;
    FOpenTextObject = nullptr;
  } else if (element == E::Pageref) {
    if (FInPageRef) {
      FTextBuffer.clear();
      CollectingText = false;
      FInPageRef = false;
    }
  } else if (element == E::Body) {
    IgnoringText = (options & loIgnoreTextOutsideOfBodyTag) != 0;
  } else if (element == E::Ol || element == E::Ul) {
    // Only lists that were counted open are closed.
    if (ListStack.empty()) return;
    if (element == E::Ol) {
      OLDepth = std::max(OLDepth - 1, 0);
    } else {
      ULDepth = std::max(ULDepth - 1, 0);
    }
    ListStack.pop_back();
    if (!FListStarts.empty()) FListStarts.pop_back();
    EndListLevel(tag);
  } else if (element == E::Head) {
    FReadingHead = false;
  } else if (element == E::Div || element == E::Center) {
    EndLevel(tag);
  } else if (element == E::Code || element == E::Blockquote) {
    if (element == E::Blockquote) FInBlockQuote = false;
    EndQuoteOrCode(tag);
  } else if (element == E::P || element == E::Li || element == E::Heading) {
    DropTrailingFormatBlank();
    TParagraph* cur = FCurrentParagraph;
    if (cur != nullptr && cur->IsTable()) return;
    if (!FLoadDIVTree && !ParIsFresh) {
      if (FCurrentTable != nullptr && IsCell(cur)) {
        NewChildParagraph();
      } else {
        NewParagraph();
      }
      FAutoCreatedParagraph = FCurrentParagraph;
      ParIsFresh = true;
    }
    FHasSPC = false;
    FNLIsNotSPC = true;
  } else if (element == E::Caption) {
    if (FCurrentTable != nullptr && FCurrentParagraph == FCurrentTable->FBeforeTable &&
        tag.SavedPar() != nullptr) {
      RestoreSaved(tag);
      FHasSPC = false;
    }
  } else if (element == E::Pre) {
    // The line end before the end tag ends no line.
    if (PreLineEnds > 0) FlushPreLineEnds(1);
    PreStart = false;
    InPre = false;
    ResetCharAttr();
  } else if (element == E::B || element == E::Strong) {
    FAttrInterface->ExcludeStyle(afsBold);
  } else if (element == E::Em || element == E::I) {
    FAttrInterface->ExcludeStyle(afsItalic);
  } else if (element == E::S || element == E::Strike) {
    FAttrInterface->ExcludeStyle(afsStrikeOut);
  } else if (element == E::Sub) {
    FAttrInterface->ExcludeStyle(afsSub);
  } else if (element == E::Super || element == E::Sup) {
    FAttrInterface->ExcludeStyle(afsSuper);
  } else if (element == E::U) {
    FAttrInterface->ExcludeStyle(afsUnderline);
  } else if (HandleTableTag(tag)) {
    // done
  } else if (element == E::Mergefield) {
    if (FOpenMergeField.Tag == 0) return;
    NeedParagraph();
    FlushSpace();
    if (TZqTextObj* obj = AppendTextObject(zqobjMergeField, FOpenMergeField.Name, true, true,
                                           FOpenMergeField.Source)) {
      obj->SetTag(FOpenMergeField.Tag);
    }
    FOpenMergeField = TOpenObject{};
  } else if (element == E::A) {
    if (OpenAnchors.empty()) return;
    const TOpenObject open = OpenAnchors.back();
    OpenAnchors.pop_back();
    NeedParagraph();
    FlushSpace();
    if (TZqTextObj* obj = AppendTextObject(open.Type, open.Name, true, true, open.Source)) {
      obj->SetTag(open.Tag);
    }
  } else if (element == E::Font || (element == E::Span && SpanEndActsAsFont())) {
    // A stray end tag with nothing open changes nothing.
    if (FFontStack.empty()) return;
    FAttrInterface->SetCA(FFontStack.back());
    FFontStack.pop_back();
    FFontStackCount = static_cast<int32_t>(FFontStack.size());
  } else if (element == E::Span) {
    if (OpenSpans.empty() || FOptIgnoreSpan || (options & loIgnoreSPANTag) != 0) return;
    const TOpenObject open = OpenSpans.back();
    OpenSpans.pop_back();
    NeedParagraph();
    FlushSpace();
    if (TZqTextObj* obj = AppendTextObject(zqobjSPANStyle, open.Name, true, true, open.Source)) {
      obj->SetTag(open.Tag);
    }
  }
}

void TZqHTMLReader::EndLevel(TZqCustomHTMLTag& tag) {
  if (FLoadDIVTree && FBlocksInLine.count(&tag) != 0) {
    // What follows the block goes into a paragraph of its own after it,
    // made ahead like the first one.
    DropUnusedFreshParagraph();
    FBlocksInLine.erase(&tag);
    FOpenBlocks.erase(&tag);
    // After the block and whatever was read at its level since (the
    // paragraph after a table in it).
    TParagraph* const block = tag.SavedPar();
    TParagraph* at = FCurrentParagraph;
    while (at != nullptr && block != nullptr && at->ParentPar() != block->ParentPar()) {
      at = at->ParentPar();
    }
    SetCurrent(at != nullptr ? at : block);
    if (NewParagraph() != nullptr) {
      ParIsFresh = true;
      FAutoCreatedParagraph = FCurrentParagraph;
    }
    return;
  }
  if (FLoadDIVTree) {
    DropUnusedFreshParagraph();
    FOpenBlocks.erase(&tag);
    TParagraph* cur = FCurrentParagraph;
    if (cur != nullptr && cur->ParentPar() != nullptr && cur->ParentPar() == tag.SavedPar()) {
      SetCurrent(cur->ParentPar());
    } else {
      RestoreSaved(tag);
    }
    ParIsFresh = false;
    return;
  }
  // A blank before the end tag stays pending: text that goes on in the same
  // paragraph takes it ("a <div></div>b" keeps its blank), the end of the
  // paragraph or cell drops it, as a browser shows no blank at the end of a
  // line.
  LevelParNeeded = false;
  if (FLevelTags.erase(&tag) != 0 && !LevelStyles.empty()) LevelStyles.pop_back();
  // A paragraph made ahead that the level took and left empty is made
  // ahead again: the next paragraph reuses it, the end of a cell drops it,
  // as the same page without the empty level would.
  TParagraph* cur = FCurrentParagraph;
  if (cur != nullptr && cur == FAutoCreatedParagraph && cur->CharCount == 0 &&
      cur->ChildPar() == nullptr && !cur->IsTable()) {
    ParIsFresh = true;
  }
}
