// The DOCX reader's tables, sections, header and footer references,
// simple and complex fields, report bands, bookmarks, footnotes, pictures,
// text boxes and horizontal lines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/common/ZqFieldCodes.h"
#include "source/formats/common/ZqLinkedPictures.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/formats/docx/ZqIOReadDOCX.h"
#include "source/model/ZqDataSetAdapter.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFReportHooks.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Keeps a value within plus or minus 8388607, which is 2 to the power of 23 less one. It takes 64
// bits so that a caller can multiply or add first without overflow, as the percent widths do with
// their factor of 10 and the grid sum of a table does.
int32_t Clamp24(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -8388607, 8388607)); }

// Cuts every character up to and including the blank at both ends, so tabs and line breaks go too,
// while a non-breaking space stays. A text of blanks alone gives an empty result: the first loop
// runs to the end and the second then has nothing to cut.
UnicodeString Trimmed(const UnicodeString& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= u' ') ++a;
  while (b > a && s[b - 1] <= u' ') --b;
  return s.substr(a, b - a);
}

// The first word of a text and the rest after it, trimmed.
void SplitWord(const UnicodeString& text, UnicodeString& word, UnicodeString& rest) {
  const UnicodeString t = Trimmed(text);
  // Just a blank divides the words; a tab inside the text stays part of the word. "MERGEFIELD
  // City \* Upper" gives the word "MERGEFIELD" and the rest "City \* Upper", because the rest is
  // trimmed again and the second blank is lost.
  const size_t blank = t.find(u' ');
  if (blank == UnicodeString::npos) {
    word = t;
    rest.clear();
  } else {
    word = t.substr(0, blank);
    rest = Trimmed(t.substr(blank + 1));
  }
}

// Removes one pair of quotes and only when both are there. The size test matters for a text that
// is a single quote: its first and last character are the same one, and the length 1 - 2 would
// wrap around.
UnicodeString Unquoted(const UnicodeString& s) {
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') return s.substr(1, s.size() - 2);
  return s;
}

// The value a VML shape's style gives a property, trimmed; empty when
// it gives none.
UnicodeString VMLStyleValue(const UnicodeString& style, std::u16string_view property) {
  // Walks the declarations between semicolons and returns the first whose name matches, case
  // ignored. For "width" in "position:absolute;width:10pt" the first declaration ends at 17, the
  // search goes on at 18 and finds "10pt".
  size_t at = 0;
  while (at < style.size()) {
    size_t end = style.find(u';', at);
    if (end == UnicodeString::npos) end = style.size();
    const UnicodeString declaration = style.substr(at, end - at);
    // The position moves on before the tests below, so that a declaration without a colon, such as
    // the empty one after a doubled semicolon, is passed over and cannot hold the loop. After the
    // last declaration it lies beyond the end, which ends the loop.
    at = end + 1;
    const size_t colon = declaration.find(u':');
    if (colon == UnicodeString::npos) continue;
    if (SameText(Trimmed(declaration.substr(0, colon)), UnicodeString(property))) {
      return Trimmed(declaration.substr(colon + 1));
    }
  }
  return UnicodeString();
}

// The length (twips) a VML shape's style gives a property, as in
// "width:428.25pt;height:321pt"; -1 when it gives none or no length.
int32_t VMLStyleLength(const UnicodeString& style, std::u16string_view property) {
  // At 20 twips to the point "height:321pt" gives 6420. A length of zero or less is answered with
  // -1 just like a missing one, so callers need a single test for a usable size, and a value that
  // cannot be converted ends in the handler below with the same answer.
  const UnicodeString text = VMLStyleValue(style, property);
  if (text.empty()) return -1;
  TZqCSSParserAtom value;
  value.SetAsString(text);
  if (!value.IsLength()) return -1;
  try {
    const int32_t twips = value.AsTwips();
    return twips > 0 ? Clamp24(twips) : -1;
  } catch (const Exception&) {
    return -1;
  }
}

// The VML elements that draw a shape and may fill it with a picture or
// hold a text box.
bool IsVMLShapeName(std::u16string_view name) {
  for (const char16_t* shape : {u"shape", u"rect", u"roundrect", u"oval", u"image"}) {
    if (SameText(name, std::u16string_view(shape))) return true;
  }
  return false;
}

// Twips from EMU in 64-bit arithmetic, kept in the attribute range.
int32_t EMUToTwips(int64_t emu) { return Clamp24(emu / 635); }

// Reads an optional sign and the digits after it and stops at the first other character: "12.7"
// gives 12, and a text without leading digits gives 0. It raises no exception, so a damaged number
// in a drawing does not end the load.
int64_t ToInt64(const UnicodeString& s) {
  const UnicodeString t = Trimmed(s);
  int64_t v = 0;
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) neg = t[i++] == u'-';
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    // Once the value has reached 10 to the power of 15 further digits are dropped. The value thus
    // stays below 10 to the power of 16 and cannot overflow 64 bits, however long the digit string
    // is.
    if (v < 1000000000000000LL) v = v * 10 + (t[i] - u'0');
  }
  return neg ? -v : v;
}


}  // namespace

// =========================================================== pair modes

void TZqDOCXReader::SetPairMode(TZqTextObj* Obj, bool Paired, bool Closing) {
  if (Obj == nullptr) return;
  TZqTextObjModes m = Obj->Mode();
  // All three flags are cleared first, because an object may change from one half of a pair to a
  // single one or back, and a leftover opening or closing flag would contradict the new state.
  m.Exclude(zqobjUsedPairwise);
  m.Exclude(zqobjIsOpening);
  m.Exclude(zqobjIsClosing);
  if (Paired) {
    m.Include(zqobjUsedPairwise);
    m.Include(Closing ? zqobjIsClosing : zqobjIsOpening);
  }
  Obj->SetMode(m);
  // The paragraph holds one character for the object, and its item code tells the kind as well: 1
  // for a single object, 2 for an opening half, 3 for a closing half. It has to change together
  // with the mode, or text and object would disagree about the pair.
  if (TParagraph* host = Obj->ParentPar()) {
    const int32_t pos = Obj->ParentPosInPar();
    if (pos >= 0 && pos < host->CharCount) {
      host->CharItem[static_cast<size_t>(pos)] = Paired ? (Closing ? 3 : 2) : 1;
    }
  }
}

// ================================================================ fields

bool TZqDOCXReader::ReadReportBandField(TParagraph* Par, const UnicodeString& Instruction) {
  // Tests whether a field instruction is a report band command and, if so, turns the paragraph
  // itself into the band. The command words are compared exactly, upper case included. The result
  // tells the caller whether the instruction was taken, not whether a paragraph was changed.
  UnicodeString word, rest;
  SplitWord(Instruction, word, rest);
  TZqParagraphType type;
  TParOneProp flag = paprIsMergeCommandStart;
  bool withFlag = false;
  if (word == u"REPORT_GROUP_START") {
    type = zqIsReportGroup;
    withFlag = true;
  } else if (word == u"REPORT_DATABAND") {
    type = zqIsReportDataBand;
  } else if (word == u"REPORT_HEADERBAND") {
    type = zqIsReportHeaderBand;
  } else if (word == u"REPORT_FOOTERBAND") {
    type = zqIsReportFooterBand;
  } else if (word == u"REPORT_GROUP_END") {
    type = zqIsReportGroup;
    flag = paprIsMergeCommandEnd;
    withFlag = true;
    FHasReportGroups = true;
  } else {
    return false;
  }
  // Without a paragraph the command still counts as taken, so that the caller does not go on to
  // make an ordinary field of it.
  if (Par == nullptr) return true;
  Par->SetParagraphType(type);
  if (withFlag) Par->prop.Include(flag);
  // The marker is 11 characters long, so 12 skips it and the separator after it. When the marker
  // ends the instruction, the start would lie one beyond the end, and the settings are empty
  // instead of a failing substr.
  const size_t at = Instruction.find(u"\\* ZQREPORT");
  if (at != UnicodeString::npos) {
    const UnicodeString settings = at + 12 <= Instruction.size() ? Instruction.substr(at + 12)
                                                                 : UnicodeString();
    // The settings go straight to the band object when the paragraph has one; otherwise they are
    // kept as a string property of the paragraph, so they are not lost.
    if (TCustomParagraphObj* band = ZqGetParBand(Par)) {
      band->SetAsString(settings);
    } else {
      Par->ASetStringProp(ZqAT_BANDPAR_STR, settings);
    }
  }
  return true;
}

// Makes a single field object from a complete instruction, as w:fldSimple carries it. The answer
// is null when the instruction was a report band command, when it is empty or when no paragraph is
// open, so callers must expect null.
TZqTextObj* TZqDOCXReader::CreateFieldFromInstruction(const UnicodeString& Instruction) {
  const UnicodeString text = Trimmed(Instruction);
  if (ReadReportBandField(FCurrentParagraph, text)) return nullptr;
  if (FCurrentParagraph == nullptr || text.empty()) return nullptr;
  // The first word names the field and the rest is its code, as in a
  // complex field: "DATE \@ "d.M.yyyy"" is a date, whose switches the
  // painter reads, not a field of that whole name.
  const size_t blank = text.find(u' ');
  if (blank == UnicodeString::npos) {
    return AppendTextObject(zqobjTextObject, text, false, false, u"");
  }
  const UnicodeString name = text.substr(0, blank);
  UnicodeString params = text.substr(blank + 1);
  // The marker and whatever follows it are cut: the instruction DATE \@ "d.M.yyyy" \* MERGEFORMAT
  // gives the name DATE and the code \@ "d.M.yyyy".
  const size_t mf = params.find(u"\\* MERGEFORMAT");
  if (mf != UnicodeString::npos) params = params.substr(0, mf);
  return AppendTextObject(zqobjTextObject, name, false, false, Trimmed(params));
}

// Turns the code text gathered in FFieldText into the type, name and source of the object made at
// the field's begin. The flag zqobjLockEmbeddedText marks a field as interpreted: FieldChar calls
// this at the separator and, if the flag is still missing, at the end, so the code is read once.
void TZqDOCXReader::InterpretFieldCode(TZqTextObj* Obj) {
  if (Obj == nullptr || Obj->Mode().Contains(zqobjLockEmbeddedText)) return;
  {
    TZqTextObjModes m = Obj->Mode();
    m.Include(zqobjLockEmbeddedText);
    Obj->SetMode(m);
  }
  const UnicodeString text = Trimmed(FFieldText);
  // A band command has changed the paragraph, not the object. The rest of the element is skipped
  // here, and FieldChar clears the paragraph's text when it meets the field's end.
  if (ReadReportBandField(Obj->ParentPar(), text)) {
    FState->IgnoreLevel();
    FState->Skip();
    return;
  }
  // Fields with this marker carry the object's attributes as hexadecimal digits. The text before
  // the marker is the name, and the digits start right after its 10 characters.
  const size_t own = text.find(u"\\* QUORVEX");
  if (own != UnicodeString::npos) {
    Obj->SetName(Trimmed(text.substr(0, own)));
    AnsiString bytes;
    int hi = -1;
    // Two digits make one byte; characters that are no hexadecimal digits are passed over, and a
    // last digit without a partner is dropped. "41 4" therefore gives the single byte 0x41. The
    // variable hi is -1 while a first digit is awaited.
    for (size_t k = own + 10; k < text.size(); ++k) {
      const char16_t c = text[k];
      int v = -1;
      if (c >= u'0' && c <= u'9') v = c - u'0';
      else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
      if (v < 0) continue;
      if (hi < 0) {
        hi = v;
      } else {
        bytes.push_back(static_cast<char>(hi * 16 + v));
        hi = -1;
      }
    }
    SetPairMode(Obj, false, false);
    // The mode is emptied so that the attributes applied next start from nothing. This also drops
    // the flag that marks the field as interpreted, which is why it is set again afterwards;
    // without it the field's end would interpret the code a second time.
    Obj->SetMode(TZqTextObjModes{});
    Obj->ASetZqSS(bytes);
    TZqTextObjModes m = Obj->Mode();
    m.Include(zqobjLockEmbeddedText);
    Obj->SetMode(m);
    // The attributes may have made it a pair again; its character follows.
    SetPairMode(Obj, m.Contains(zqobjUsedPairwise), m.Contains(zqobjIsClosing));
    TZqTextObjModes after = Obj->Mode();
    after.Include(zqobjLockEmbeddedText);
    Obj->SetMode(after);
    return;
  }
  UnicodeString word, rest;
  SplitWord(text, word, rest);
  // Field names are compared in upper case, so "MergeField" is found as well. The name as it was
  // written is kept in word for the general case at the end.
  const UnicodeString upper = UpperCase(word);
  // Shared by the field types whose code is a name followed by switches. For MERGEFIELD "City" \*
  // Upper the object is named City and its source is \* Upper.
  auto nameAndSource = [&](TZqTextObjType type) {
    UnicodeString name, source;
    SplitWord(rest, name, source);
    Obj->_SetObjType(type);
    Obj->SetName(Unquoted(name));
    Obj->SetSource(source);
  };
  // The branches that give a type of their own leave the pairwise mode from the field's begin in
  // place, so the field's result stays normal text between an opening and a closing object. The
  // last branch makes the object a single one, and FieldChar then gathers the result into its
  // parameters.
  if (upper == u"ADDIN") {
    Obj->_SetObjType(zqobjCustom);
    Obj->SetName(u"ADDIN");
    Obj->SetSource(rest);
  } else if (upper == u"MERGEFIELD") {
    nameAndSource(zqobjMergeField);
  } else if (upper == u"BOOKMARK") {
    nameAndSource(zqobjBookmark);
  } else if (upper == u"TEXTPROTECTION") {
    nameAndSource(zqobjTextProtection);
  } else if (upper == u"TOC") {
    // A table of contents is the text between its two objects: its
    // entries, links, tabs and page numbers stay the document's text.
    Obj->_SetObjType(zqobjMergeField);
    Obj->SetName(u"__TOC__");
    Obj->SetSource(TOCSourceOf(rest));
  } else if (upper == u"HYPERLINK") {
    // The sign # before a bookmark name is removed, so "#chapter2" is stored as chapter2. This is
    // the form HyperlinkStart gives a link that has just an anchor.
    UnicodeString target = Unquoted(rest);
    if (!target.empty() && target.front() == u'"') target.erase(0, 1);
    if (!target.empty() && target.front() == u'#') target.erase(0, 1);
    Obj->_SetObjType(zqobjHyperlink);
    Obj->SetSource(target);
  } else {
    UnicodeString name = word;
    // A TIME field whose code holds "yy" or "mm" in either case is renamed: TIME \@ "dd.MM.yy"
    // becomes DATE, while TIME \@ "H:m" keeps its name.
    if (upper == u"TIME") {
      const UnicodeString lower = LowerCase(text);
      if (lower.find(u"yy") != UnicodeString::npos || lower.find(u"mm") != UnicodeString::npos) {
        name = u"DATE";
      }
    }
    Obj->_SetObjType(zqobjTextObject);
    Obj->SetName(name);
    Obj->SetSource(Unquoted(rest));
    // The object was appended as an opening half when the field began. As a single object it gets
    // no closing partner at the field's end, and its result goes into its parameters.
    SetPairMode(Obj, false, false);
  }
}

void TZqDOCXReader::FieldChar(TZqDOCXHTMLTag& Tag) {
  // Drives a complex field through its marks. "begin" appends an object and puts it on
  // FOpenFields, instrText elements then gather the code, "separate" interprets it, and "end"
  // closes the field. Nested fields stack up, and the later marks belong to the innermost one.
  const UnicodeString kind = Val(&Tag, u"fldCharType");
  if (kind == u"begin") {
    if (FCurrentParagraph == nullptr) return;
    TZqTextObj* obj = AppendTextObject(zqobjCustom, u"", false, true, u"");
    if (obj == nullptr) return;
    FOpenFields.push_back(obj);
    FFieldText.clear();
    FCollecting = false;
    return;
  }
  // A begin outside a paragraph puts nothing on the stack, so its separator and end arrive here
  // without a field and are ignored.
  if (FOpenFields.empty()) return;
  TZqTextObj* last = FOpenFields.back();
  if (kind == u"separate") {
    InterpretFieldCode(last);
    // The interpretation has decided where the result goes. For a pair the following runs stay
    // text of the paragraph; for a single object they are gathered in FFieldText, which must be
    // emptied first because it still holds the code.
    if (last->Mode().Contains(zqobjUsedPairwise)) {
      FCollecting = false;
    } else {
      FFieldText.clear();
      FCollecting = true;
    }
    return;
  }
  if (kind != u"end") return;
  // A field without a result is interpreted at its end.
  if (!last->Mode().Contains(zqobjLockEmbeddedText)) InterpretFieldCode(last);
  // The paragraph is the one that holds the field's object, which need not be the current one,
  // since a field's result can run over several paragraphs.
  TParagraph* host = last->ParentPar();
  FOpenFields.pop_back();
  // This range covers the types ReadReportBandField assigns. The paragraph now is the band, so the
  // field's object and result text have no place in it and are cleared. The return is needed, as
  // neither parameters nor a closing half apply any more.
  if (host != nullptr && host->ParagraphType() >= zqIsReportGroup &&
      host->ParagraphType() <= zqIsReportFooterBand) {
    FCollecting = false;
    FFieldText.clear();
    host->ClearText(false);
    return;
  }
  // A field without a separator comes here with FCollecting off, because the end of its instrText
  // switched it off, so its code is not taken for its result.
  if (FCollecting) {
    last->SetParams(Trimmed(FFieldText));
    FCollecting = false;
  }
  FFieldText.clear();
  if (last->Mode().Contains(zqobjUsedPairwise)) {
    // Both halves carry the same tag, which is how the pair is matched. The closing half goes to
    // the end of the current paragraph, behind the result text, and takes type and name from the
    // opening one after they were interpreted.
    const intptr_t tag = last->NewTag();
    TZqTextObj* closing = AppendTextObject(last->ObjType(), last->Name(), true, true, u"");
    if (closing != nullptr) closing->SetTag(tag);
  }
}

// ============================================================= bookmarks

void TZqDOCXReader::BookmarkStart(TZqDOCXHTMLTag& Tag) {
  if (FCurrentParagraph == nullptr || FOptNoBookmarks) return;
  const UnicodeString name = Val(&Tag, u"name");
  // Bookmarks named "zq$", a key, "=" and a value carry properties of the paragraph instead of a
  // position: "zq$par_name=Intro" gives the key par_name and the value Intro. The size test keeps
  // the prefix alone from counting.
  if (name.size() > 3 && name.compare(0, 3, u"zq$") == 0 && name.find(u'=') != UnicodeString::npos) {
    const size_t eq = name.find(u'=');
    const UnicodeString key = name.substr(3, eq - 3);
    const UnicodeString value = name.substr(eq + 1);
    if (key == u"par_basename") FCurrentParagraph->SetName(value);
    else if (key == u"par_name") FCurrentParagraph->ASetStringProp(ZqAT_PAR_NAME, value);
    else if (key == u"par_commmand") FCurrentParagraph->ASetStringProp(ZqAT_PAR_COMMAND, value);
    else if (key == u"par_caption") FCurrentParagraph->ASetStringProp(ZqAT_ParCaption, value);
    // Set for unknown keys too: no object was made, so the matching end tag has to be swallowed by
    // BookmarkEnd in either case.
    FPropBookmark = true;
    return;
  }
  TZqTextObj* obj = AppendTextObject(zqobjBookmark, name, false, false, u"");
  // The object starts as a single bookmark and is remembered by its id until the end tag comes. A
  // second start with the same id takes the place of the first, which then stays single.
  if (obj != nullptr) FBookmarks[Val(&Tag, u"id")] = obj;
}

void TZqDOCXReader::BookmarkEnd(TZqDOCXHTMLTag& Tag) {
  // The end of a property bookmark is dropped without looking up its id, since its start put
  // nothing into FBookmarks.
  if (FPropBookmark) {
    FPropBookmark = false;
    return;
  }
  auto it = FBookmarks.find(Val(&Tag, u"id"));
  if (it == FBookmarks.end()) return;
  TZqTextObj* start = it->second;
  FBookmarks.erase(it);
  if (FCurrentParagraph == nullptr) return;
  // The end of a bookmark between rows or after a table's last row: the
  // end of the table's last text.
  TParagraph* keep = FCurrentParagraph;
  // Text objects belong into text paragraphs, so from a table or row the search goes down through
  // the last child again and again: table, last row, last cell, last paragraph of that cell. A
  // cell without paragraphs ends the descent and takes the object itself.
  TParagraph* target = FCurrentParagraph;
  while (target->ParagraphType() == zqIsTable || target->ParagraphType() == zqIsTableRow ||
         (target->prop.Contains(paprIsTable) && target->ChildPar() != nullptr)) {
    TParagraph* last = target->ChildPar();
    if (last == nullptr) break;
    while (last->NextPar() != nullptr) last = last->NextPar();
    target = last;
  }
  // A table or row without children offers no place for the closing half. The start then stays the
  // single bookmark it was created as.
  if (target->ParagraphType() == zqIsTable || target->ParagraphType() == zqIsTableRow) return;
  // A bookmark that ends where it starts is a single one, as the writer
  // writes single bookmarks.
  if (start->ParentPar() == target && start->ParentPosInPar() == target->CharCount - 1) return;
  // Now that the place of the end is known, the start becomes an opening half. Doing this earlier
  // would leave half a pair behind on each of the returns above.
  SetPairMode(start, true, false);
  const intptr_t tag = start->NewTag();
  // AppendTextObject writes to the current paragraph, so the target takes its place for this one
  // call and the reader's position is restored right after.
  FCurrentParagraph = target;
  TZqTextObj* closing = AppendTextObject(zqobjBookmark, start->Name(), true, true, u"");
  FCurrentParagraph = keep;
  if (closing != nullptr) closing->SetTag(tag);
}

// ============================================================ hyperlinks

void TZqDOCXReader::HyperlinkStart(TZqDOCXHTMLTag& Tag) {
  // A link's runs lie between the two halves of a hyperlink object; the
  // target is an outside address by its relationship, or a bookmark.
  TZqTextObj* obj = nullptr;
  // While field text is being collected no link object is made, because the runs inside go into
  // the collected text and not into the paragraph.
  if (FCurrentParagraph != nullptr && FState->Inside(zqdocx_p) && FCollecting == false) {
    UnicodeString target;
    const UnicodeString id = Tag.ParamString(FState->FPrefix[zqdoc_prefix_r] + u"id", u"");
    auto it = id.empty() ? FHyperlinkTargets.end() : FHyperlinkTargets.find(id);
    if (it != FHyperlinkTargets.end()) target = it->second;
    const UnicodeString anchor = Val(&Tag, u"anchor");
    // An anchor alone is the target itself; together with an outside target it follows a # sign.
    // The target "report" with the anchor "sum" gives "report#sum".
    if (!anchor.empty()) target = target.empty() ? anchor : target + u"#" + anchor;
    if (!target.empty()) obj = AppendTextObject(zqobjHyperlink, u"", false, true, target);
  }
  // Pushed even when no object was made. HyperlinkEnd takes one entry for each end tag, so leaving
  // out the null would make an inner end close the link around it.
  FOpenLinks.push_back(obj);
}

void TZqDOCXReader::HyperlinkEnd() {
  if (FOpenLinks.empty()) return;
  TZqTextObj* start = FOpenLinks.back();
  FOpenLinks.pop_back();
  if (start == nullptr || FCurrentParagraph == nullptr) return;
  if (start->ParentPar() != FCurrentParagraph) {
    // The paragraph changed inside the link: no closing half there.
    SetPairMode(start, false, false);
    return;
  }
  // The closing half gets the tag of its opening half, which joins the two, and repeats its name;
  // the target stays with the opening half.
  const intptr_t tag = start->NewTag();
  TZqTextObj* closing = AppendTextObject(zqobjHyperlink, start->Name(), true, true, u"");
  if (closing != nullptr) closing->SetTag(tag);
}

// ============================================================= footnotes

void TZqDOCXReader::FootnoteReference(TZqDOCXHTMLTag& Tag, bool Endnote) {
  if (FCurrentParagraph == nullptr || FLoadBodyOnly) return;
  // The document keeps endnotes as notes whose block name says so; the
  // writer gives them back to the endnotes part.
  const UnicodeString name =
      FRTFDataCollection->UniqueName(zqIsFootnote, Endnote ? u"ENDNOTE_" : u"FOOT_");
  // The reference in the text and the block of the note's paragraphs share one name, which
  // connects them. The name is therefore made once, unique in the collection, and used for both.
  TZqTextObj* ref = AppendTextObject(zqobjFootnote, name, false, false, u"");
  // The next run's text is the note's own mark, shown in place of its
  // number.
  const UnicodeString follows = Val(&Tag, u"customMarkFollows");
  if (ref != nullptr && (follows == u"1" || follows == u"true" || follows == u"on")) {
    FOwnMarkRef = ref;
    FOwnMarkRun = 1;
    FOwnMark.clear();
  }
  // The block is appended before the note is looked up, so a reference whose id is not found still
  // has a block, with the empty text it starts with.
  TZqRTFDataBlock* block = FRTFDataCollection->Append(zqIsFootnote, zqraOnAllPages, name);
  TZqRTFDataBlock* notes = Endnote ? EndnoteRTFBlock : FootnoteRTFBlock;
  if (block == nullptr || notes == nullptr) return;
  const UnicodeString id = Val(&Tag, u"id");
  TParagraph* note = nullptr;
  // The notes were read beforehand into a block of their own, each as a paragraph of type
  // zqIsTextBoxPar named by its id (see ObjectStartTag). The name is compared as text, so ids need
  // not be numbers.
  for (TParagraph* p = notes->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->ParagraphType() == zqIsTextBoxPar && p->Name() == id) {
      note = p;
      break;
    }
  }
  if (note == nullptr || note->ChildPar() == nullptr) return;
  TParagraph* kids = note->ChildPar();
  // The note's paragraphs are moved, not copied: they leave the collecting block and become the
  // content of the block this reference names.
  kids->UnlinkParagraphList();
  // A new block starts with a paragraph of its own. The note's paragraphs are hung behind it
  // first, and it is then unlinked and deleted, so the block begins with the note's text and not
  // with an empty line.
  TParagraph* first = block->FirstPar();
  first->SetNextPar(kids);
  delete first->UnlinkParagraph();
}

// ============================================================= comments

void TZqDOCXReader::CommentReference(TZqDOCXHTMLTag& Tag) {
  // Without comments read beforehand there is nothing to show, and the reference leaves no trace
  // in the text. Unlike a note, a comment is copied as plain text and its paragraphs stay where
  // they are.
  if (FCurrentParagraph == nullptr || CommentRTFBlock == nullptr) return;
  const UnicodeString id = Val(&Tag, u"id");
  TParagraph* comment = nullptr;
  for (TParagraph* p = CommentRTFBlock->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (p->ParagraphType() == zqIsTextBoxPar && p->Name() == id) {
      comment = p;
      break;
    }
  }
  if (comment == nullptr) return;
  // The comment's paragraphs, one line each.
  UnicodeString text;
  bool first = true;
  for (TParagraph* p = comment->ChildPar(); p != nullptr; p = p->NextPar()) {
    // The line break goes between paragraphs and not after the last: two paragraphs "a" and "b"
    // give "a", a break and "b".
    if (!first) text += u"\n";
    first = false;
    text += p->GetText(false, false, false);
    // Stops after the paragraph that takes the text past a million characters, which bounds the
    // caption of a very large comment.
    if (text.size() > 1000000) break;
  }
  const auto author = FCommentAuthors.find(id);
  TZqTextObj* obj = AppendTextObject(
      zqobjImage, author != FCommentAuthors.end() ? author->second : UnicodeString(), false, false,
      u"");
  if (obj == nullptr) return;
  // The annotation is owned here until the object takes it over by release. It is made after the
  // object is known to exist, so an early return has nothing to free.
  auto note = std::make_unique<TZqOAnnotation>(FRTFDataCollection);
  note->SetCaption(text);
  obj->SetObjRef(note.release());
}

// ============================================================ drawings

TZqTextObj* TZqDOCXReader::LoadRelatedImage(TZqDOCXReadState* State, const UnicodeString& RelID,
                                            TZqTextObj* Obj) {
  // Fills an image object from the picture part a relationship names; a null Obj means that one is
  // appended first. When pictures are not wanted, Obj comes back as it was, without a crossed-out
  // frame, so DropEmptyPicture can remove it later.
  if (FOptNoImages || (FLoadOptions & loIgnoreGraphics) != 0) return Obj;
  if (Obj == nullptr) {
    if (FCurrentParagraph == nullptr) return nullptr;
    Obj = AppendTextObject(zqobjImage, u"", false, false, u"");
    if (Obj == nullptr) return nullptr;
  }
  if (State == nullptr || State->XMLRelations == nullptr || RelID.empty()) return Obj;
  const int32_t index = State->XMLRelations->IndexOfName(RelID);
  // An unknown relationship also leaves the object without content and without the mark of a
  // failed load, unlike a part that exists in the list but cannot be read.
  if (index < 0) return Obj;
  const UnicodeString entry = State->XMLRelations->Strings(index);
  // The list keeps its entries as id, "=" and path. The entry "rId4=word/media/image1.png" gives
  // the path behind the first "=", and from it the extension PNG, which selects the class that
  // reads the data.
  const UnicodeString target = entry.substr(entry.find(u'=') + 1);
  bool loaded = false;
  try {
    TMemoryStream data;
    if (!target.empty() && FDocXContainer != nullptr &&
        FDocXContainer->ExtractToStream(target, data) && data.Size() > 0) {
      const size_t dot = target.rfind(u'.');
      const UnicodeString ext =
          dot == UnicodeString::npos ? UnicodeString() : UpperCase(target.substr(dot + 1));
      std::unique_ptr<TZqObject> obj = ZqObjectForExtension(FRTFDataCollection, ext);
      if (obj) {
        obj->SetFileExtension(ext);
        // Extraction has written the stream to its end; the object has to read it from the start.
        data.SetPosition(0);
        if (obj->LoadFromStream(data)) {
          // The size the drawing gave is read before the content is set. If either side is
          // missing, the size comes from the picture itself; if both are there, the picture is
          // shown at the drawing's size.
          const int32_t w = Obj->Width(), h = Obj->Height();
          Obj->SetObjRef(obj.release());
          if (w <= 0 || h <= 0) Obj->GetWHFromContents();
          loaded = true;
        }
      }
    }
  } catch (const Exception&) {
    loaded = false;
  }
  // The crossed-out frame marks a picture that was named but could not be read. DropEmptyPicture
  // keeps such an object as a placeholder instead of deleting it.
  if (!loaded) {
    TZqTextObjFrames f = Obj->Frame();
    f.Include(zqframeCrossedOut);
    Obj->SetFrame(f);
  }
  return Obj;
}

// Handles the opening tags of the drawing namespaces. FImage is the object of the drawing being
// read; an inline or anchor element sets it, the elements inside it add position, frame and
// picture, and DrawingEnd lets it go.
void TZqDOCXReader::DrawingStart(TZqDOCXHTMLTag& Tag) {
  TZqDOCXReadState* st = FState;
  const TZqDOCXPrefix px = Tag.FPrefix;
  if (px == zqdoc_prefix_mc) {
    if (Tag.Name() == u"AlternateContent") {
      FWpsChoices = 0;
    } else if (Tag.Name() == u"Choice") {
      // Just the first choice that requires "wps" is read. Other choices are ignored, and a
      // fallback is read only if no choice was taken; otherwise the same shape would appear twice.
      // FWpsChoices starts at 0 for each AlternateContent.
      if (FWpsChoices == 0 && Tag.ParamString(u"Requires", u"") == u"wps") {
        ++FWpsChoices;
      } else {
        st->IgnoreLevel();
      }
    } else if (Tag.Name() == u"Fallback") {
      if (FWpsChoices > 0) st->IgnoreLevel();
    }
    return;
  }
  if (px == zqdoc_prefix_wp && Tag.Name() == u"docPr") {
    DrawingEmpty(Tag);
    return;
  }
  if (px == zqdoc_prefix_wp && (Tag.Name() == u"inline" || Tag.Name() == u"anchor") &&
      st->Inside(zqdocx_drawing)) {
    // A drawing may stand inside another only as part of a text box's text. There txbxContent has
    // saved the outer object and set FImage to null, so a value still set with no open text box
    // means a malformed part.
    if (FImage != nullptr && FTextBoxes.empty()) throw Exception("Images cannot be nested");
    if (FCurrentParagraph == nullptr) return;
    FImage = AppendTextObject(zqobjImage, u"", false, false, u"");
    if (FImage == nullptr) return;
    // A floating drawing counts as relative to its paragraph until positionV or simplePos says
    // otherwise. An inline one gets no such mode, and FSimplePos is cleared so that it does not
    // inherit the flag of an earlier anchor.
    if (Tag.Name() == u"anchor") {
      TZqTextObjModes m = FImage->Mode();
      m.Include(zqobjRelativeToParagraph);
      const UnicodeString behind = Tag.ParamString(u"behindDoc", u"");
      if (behind == u"1" || SameText(behind, u"true")) m.Include(zqobjObjectUnderText);
      FImage->SetMode(m);
      const UnicodeString simple = Tag.ParamString(u"simplePos", u"");
      FSimplePos = simple == u"1" || SameText(simple, u"true");
    } else {
      FSimplePos = false;
    }
    return;
  }
  if (px == zqdoc_prefix_wp && FImage != nullptr) {
    const UnicodeString from = Tag.ParamString(u"relativeFrom", u"");
    TZqTextObjModes m = FImage->Mode();
    // Either mode is accepted here, so the result is the same whether this element comes before or
    // after positionV, which may switch the drawing from paragraph to page.
    if (Tag.Name() == u"positionH") {
      if ((from == u"column" || from == u"margin") &&
          (m.Contains(zqobjRelativeToParagraph) || m.Contains(zqobjRelativeToPage))) {
        m.Include(zqobjPosHRelativeToLeftMargin);
      }
    } else if (Tag.Name() == u"positionV") {
      // A position measured from the page or its margin replaces the relation to the paragraph.
      // With relativeFrom "margin" the object becomes page relative and is also marked as counted
      // from the top margin; with "paragraph" nothing changes.
      if (m.Contains(zqobjRelativeToParagraph) && (from == u"page" || from == u"margin")) {
        m.Exclude(zqobjRelativeToParagraph);
        m.Include(zqobjRelativeToPage);
        if (from == u"margin") m.Include(zqobjPosVRelativeToTopMargin);
      }
    } else if (Tag.Name() == u"posOffset" || Tag.Name() == u"align") {
      // The value is the element's text, which arrives after this tag. It is gathered in
      // FDrawingText, and DrawingEnd evaluates it when the element closes.
      FCollectDrawingText = true;
      FDrawingText.clear();
    }
    FImage->SetMode(m);
    return;
  }
  // The flag restricts blip elements to those inside the picture's own fill; blips elsewhere in a
  // drawing do not load anything.
  if (px == zqdoc_prefix_pic && Tag.Name() == u"blipFill") {
    FInBlipFill = true;
    return;
  }
  if (px == zqdoc_prefix_a && Tag.Name() == u"blip" && FInBlipFill && FImage != nullptr) {
    LoadRelatedImage(st, Tag.ParamString(st->FPrefix[zqdoc_prefix_r] + u"embed", u""), FImage);
    // The link is tried after the embedded picture and does nothing when that one was loaded,
    // because LoadLinkedImage returns as soon as the object has content.
    LoadLinkedImage(Tag.ParamString(st->FPrefix[zqdoc_prefix_r] + u"link", u""), FImage);
    return;
  }
  if (px == zqdoc_prefix_a && Tag.Name() == u"ln" && FImage != nullptr &&
      st->LastName() == st->FPrefix[zqdoc_prefix_wps] + u"spPr" &&
      !st->FPrefix[zqdoc_prefix_wps].empty()) {
    // The width of the line, in EMU, selects the nearest frame the object knows: 9525 gives the
    // fine frame, 19050 the 1pt one, 28575 the 2pt one, and 38100 sets both the 1pt and the 2pt
    // flag. Up to 5000 no frame is added.
    const int64_t w = ToInt64(Tag.ParamString(u"w", u"0"));
    TZqTextObjFrames f = FImage->Frame();
    if (w > 35000) {
      f.Include(zqframe1pt);
      f.Include(zqframe2pt);
    } else if (w > 27000) {
      f.Include(zqframe2pt);
    } else if (w > 18000) {
      f.Include(zqframe1pt);
    } else if (w > 5000) {
      f.Include(zqframeFine);
    }
    FImage->SetFrame(f);
    return;
  }
  if (px == zqdoc_prefix_v) VMLShape(Tag, false);
}

void TZqDOCXReader::VMLShape(TZqDOCXHTMLTag& Tag, bool Empty) {
  TZqDOCXReadState* st = FState;
  // Pictures of older documents stand in w:pict; an embedded object shows
  // the picture of its w:object.
  if (!st->Inside(zqdocx_pict) && !st->InsideNamed(W(u"object"))) return;
  // An empty element is not on the stack: its parent is the top level.
  const UnicodeString parent = Empty ? st->CurrentName() : st->LastName();
  // The parent must be a shape of the VML namespace: with the prefix "v:" the name "v:shape"
  // passes and "shape" without it does not. The size test comes first, so the cut behind the
  // prefix leaves at least one character.
  const UnicodeString v = st->FPrefix[zqdoc_prefix_v];
  const bool inShape = parent.size() > v.size() && parent.compare(0, v.size(), v) == 0 &&
                       IsVMLShapeName(std::u16string_view(parent).substr(v.size()));
  if (IsVMLShapeName(Tag.Name())) {
    // The style is kept for the elements inside the shape, which take their size from it. An empty
    // shape has no such elements, so it clears the style instead of leaving it to the next one.
    FVMLShapeStyle = Empty ? UnicodeString() : PlainVal(&Tag, u"style");
    FVMLShapeIsRule = false;
    if (Tag.Name() == u"rect" && FCurrentParagraph != nullptr &&
        Tag.ParamString(st->FPrefix[zqdoc_prefix_o] + u"hralign", u"") == u"center") {
      // A centred rectangle stands for a horizontal line. FVMLShapeIsRule then keeps image data
      // inside the same shape from adding a picture next to the line.
      AppendTextObject(zqobjHorizontalLine, u"", false, false, u"");
      FVMLShapeIsRule = true;
    }
  } else if (SameText(Tag.Name(), u"imagedata") && inShape && !FVMLShapeIsRule) {
    VMLPicture(st, Tag.ParamString(st->FPrefix[zqdoc_prefix_r] + u"id", u""));
  } else if (SameText(Tag.Name(), u"textbox") && !Empty && inShape && st->Inside(zqdocx_pict) &&
             st->Overflow() == 0) {
    // The box is stored with the stack level of its textbox element, by which its text and its end
    // are recognised. That is why elements beyond the recorded levels open no box: they have no
    // level that tells them apart.
    if (TZqTextObj* box = VMLTextBox()) FVMLTextBoxes.push_back({box, st->Depth()});
  }
}

// Boxes are closed from the innermost outwards while their level is at least Depth, so one call
// handles both the box's own end tag and the end of an element around several boxes.
void TZqDOCXReader::CloseVMLTextBoxes(int32_t Depth) {
  while (!FVMLTextBoxes.empty() && FVMLTextBoxes.back().Depth >= Depth) {
    TZqTextObj* box = FVMLTextBoxes.back().Box;
    FVMLTextBoxes.pop_back();
    // A text whose end tag is missing ends with its box, and so do the
    // boxes opened inside that text.
    EndTextBoxesOf(box);
    // Ending the box's text has put the box back into FImage. A box is not a drawing being read,
    // and leaving it there would make VMLTextBox refuse the next one.
    if (FImage == box) FImage = nullptr;
    // A box without text leaves nothing behind.
    DropEmptyPicture(box);
  }
}

TZqTextObj* TZqDOCXReader::VMLTextBox() {
  if (FCurrentParagraph == nullptr || FImage != nullptr) return nullptr;
  TZqTextObj* box = AppendTextObject(zqobjImage, u"", false, false, u"");
  if (box == nullptr) return nullptr;
  const int32_t width = VMLStyleLength(FVMLShapeStyle, u"width");
  const int32_t height = VMLStyleLength(FVMLShapeStyle, u"height");
  // A shape without a usable size gets 1440 twips, one inch, on that side.
  box->SetWidth(width > 0 ? width : 1440);
  box->SetHeight(height > 0 ? height : 1440);
  // The box goes with its paragraph; a shape that is not positioned stands
  // in its line, so the text goes on below it.
  TZqTextObjModes m = box->Mode();
  m.Include(zqobjRelativeToParagraph);
  box->SetMode(m);
  if (!SameText(VMLStyleValue(FVMLShapeStyle, u"position"), u"absolute")) {
    box->SetWrap(zqwrUseWholeLine);
  }
  // Only a height the shape really gives is passed on as the least height of the text box; the
  // default of 1440 above is not, so EndTextBox then sets no minimum.
  FTextBoxExtent = height > 0 ? height : 0;
  return box;
}

// Handles drawing elements without content. Such an element is not on the stack, so its parent is
// CurrentName here, whereas the handlers for opening and closing tags ask for LastName.
void TZqDOCXReader::DrawingEmpty(TZqDOCXHTMLTag& Tag) {
  TZqDOCXReadState* st = FState;
  const TZqDOCXPrefix px = Tag.FPrefix;
  if (px == zqdoc_prefix_wp) {
    if (Tag.Name() == u"extent") {
      // Noted before the test for an image object, since the value is meant for the text box that
      // may follow. A height of 914400 EMU divided by 635 gives 1440 twips.
      FTextBoxExtent = EMUToTwips(ToInt64(Tag.ParamString(u"cy", u"0")));
      return;
    }
    if (FImage == nullptr) return;
    if (Tag.Name() == u"docPr") {
      // The picture's description is the image object's name, its text
      // for those who cannot see it.
      const UnicodeString descr = PlainVal(&Tag, u"descr");
      if (!descr.empty()) FImage->SetName(descr);
      return;
    }
    if (Tag.Name() == u"simplePos") {
      // The element's coordinates count just when the anchor asked for them with its simplePos
      // attribute. The object then lies at that point of the page, so the relation to the
      // paragraph is taken away.
      if (FSimplePos) {
        TZqTextObjModes m = FImage->Mode();
        m.Exclude(zqobjRelativeToParagraph);
        m.Include(zqobjRelativeToPage);
        FImage->SetMode(m);
        FImage->_SetRelXUntranslated(EMUToTwips(ToInt64(Tag.ParamString(u"x", u"0"))));
        FImage->_SetRelYUntranslated(EMUToTwips(ToInt64(Tag.ParamString(u"y", u"0"))));
      }
    } else if (Tag.Name() == u"wrapNone") {
      FImage->SetWrap(zqwrNone);
    } else if (Tag.Name() == u"wrapSquare" || Tag.Name() == u"wrapPolygon" ||
               Tag.Name() == u"wrapTight") {
      const UnicodeString w = Tag.ParamString(u"wrapText", u"");
      if (w == u"largest") FImage->SetWrap(zqwrAutomatic);
      else if (w == u"left") FImage->SetWrap(zqwrLeft);
      else if (w == u"right") FImage->SetWrap(zqwrRight);
      else if (w == u"bothSides") FImage->SetWrap(zqwrBoth);
    }
    return;
  }
  if (px == zqdoc_prefix_a) {
    if (Tag.Name() == u"blip" && FInBlipFill && FImage != nullptr) {
      LoadRelatedImage(st, Tag.ParamString(st->FPrefix[zqdoc_prefix_r] + u"embed", u""), FImage);
      LoadLinkedImage(Tag.ParamString(st->FPrefix[zqdoc_prefix_r] + u"link", u""), FImage);
    } else if (Tag.Name() == u"noFill" && FImage != nullptr &&
               st->CurrentName() == st->FPrefix[zqdoc_prefix_a] + u"ln") {
      // A line without fill is invisible, so the frame that DrawingStart chose from the line's
      // width is taken back.
      TZqTextObjFrames f = FImage->Frame();
      f.Exclude(zqframeFine);
      f.Exclude(zqframe1pt);
      f.Exclude(zqframe2pt);
      FImage->SetFrame(f);
    } else if (Tag.Name() == u"ext" && FImage != nullptr &&
               st->CurrentName() == st->FPrefix[zqdoc_prefix_a] + u"xfrm") {
      // The default of -1 tells a missing attribute from a true zero: the missing one leaves the
      // size alone. The test for the parent xfrm is needed because other DrawingML elements called
      // ext have nothing to do with a size.
      const int64_t cx = ToInt64(Tag.ParamString(u"cx", u"-1"));
      const int64_t cy = ToInt64(Tag.ParamString(u"cy", u"-1"));
      if (cx >= 0) FImage->SetWidth(EMUToTwips(cx));
      if (cy >= 0) FImage->SetHeight(EMUToTwips(cy));
    }
    return;
  }
  if (px == zqdoc_prefix_v) VMLShape(Tag, true);
}

void TZqDOCXReader::VMLPicture(TZqDOCXReadState* State, const UnicodeString& RelID) {
  if (FCurrentParagraph == nullptr) return;
  TZqTextObj* picture = AppendTextObject(zqobjImage, u"", false, false, u"");
  if (picture == nullptr) return;
  // The picture shows at the shape's size; without one, at its own.
  const int32_t width = VMLStyleLength(FVMLShapeStyle, u"width");
  const int32_t height = VMLStyleLength(FVMLShapeStyle, u"height");
  // Both sides are needed. If one is missing, none is set, and LoadRelatedImage takes the size
  // from the picture's content, which keeps its proportions.
  if (width > 0 && height > 0) {
    picture->SetWidth(width);
    picture->SetHeight(height);
  }
  LoadRelatedImage(State, RelID, picture);
  // When no relationship led to a picture, the object just appended is removed again, while a
  // failed load keeps its crossed-out placeholder.
  DropEmptyPicture(picture);
}

void TZqDOCXReader::LoadLinkedImage(const UnicodeString& RelID, TZqTextObj* Obj) {
  // An object that already has content keeps it: the embedded picture goes before the linked file.
  if (Obj == nullptr || RelID.empty() || Obj->ObjRefRaw() != nullptr) return;
  if (FOptNoImages || (FLoadOptions & loIgnoreGraphics) != 0) return;
  const auto target = FLinkedImageTargets.find(RelID);
  if (target == FLinkedImageTargets.end() || target->second.empty()) return;
  const UnicodeString name = target->second;
  // Not loaded, it keeps the name: the drawing's end makes it the
  // placeholder, at the size the drawing gives it.
  Obj->SetSource(name);
  // On failure the object keeps its source name and has no content, the state in which
  // DropEmptyPicture turns it into the placeholder of the missing file.
  if (!ZqLoadLinkedPicture(*this, Obj, name)) return;
  Obj->ObjRefRaw()->SetStreamName(name);
  if (Obj->Width() <= 0 || Obj->Height() <= 0) Obj->GetWHFromContents();
}

void TZqDOCXReader::EndTextBoxesOf(TZqTextObj* Obj) {
  // FTextBoxObjects counts the open texts per object. Texts are ended from the innermost until the
  // count for this object is gone, so texts of other objects opened inside it are ended on the
  // way.
  if (Obj == nullptr) return;
  while (!FTextBoxes.empty() && FTextBoxObjects.count(Obj) != 0) EndTextBox();
}

void TZqDOCXReader::DropEmptyPicture(TZqTextObj* Picture) {
  if (Picture == nullptr) return;
  // No open text may keep an object that may go: it ends first.
  EndTextBoxesOf(Picture);
  // A drawing that showed nothing goes; a picture that could not be
  // loaded stays as a crossed-out placeholder, a linked one that is
  // missing as the placeholder of its file.
  if (Picture->ObjRefRaw() != nullptr || Picture->Frame().Contains(zqframeCrossedOut)) return;
  if (!Picture->Source().empty()) {
    ZqKeepMissingPicture(Picture, UnicodeString());
    return;
  }
  // FImage must not go on pointing to the object whose character is removed from the paragraph
  // below.
  if (FImage == Picture) FImage = nullptr;
  if (TParagraph* host = Picture->ParentPar()) {
    const int32_t pos = Picture->ParentPosInPar();
    if (pos >= 0) host->DeleteChar(pos);
  }
}

// Handles closing tags of the drawing namespaces. The element being closed is still the top level
// of the stack, so LastName is the element around it, which tells a horizontal from a vertical
// position.
void TZqDOCXReader::DrawingEnd(TZqDOCXHTMLTag& Tag) {
  TZqDOCXReadState* st = FState;
  const TZqDOCXPrefix px = Tag.FPrefix;
  if (px == zqdoc_prefix_wp) {
    if (Tag.Name() == u"posOffset" && FCollectDrawingText) {
      FCollectDrawingText = false;
      if (FImage != nullptr) {
        // The offset is converted from EMU to twips and goes to X or Y by its parent: 457200
        // inside positionH moves the object to X = 720. A negative offset stays negative.
        const int32_t v = EMUToTwips(ToInt64(FDrawingText));
        if (st->LastName() == st->FPrefix[zqdoc_prefix_wp] + u"positionH") {
          FImage->_SetRelXUntranslated(v);
        } else if (st->LastName() == st->FPrefix[zqdoc_prefix_wp] + u"positionV") {
          FImage->_SetRelYUntranslated(v);
        }
      }
    } else if (Tag.Name() == u"align" && FCollectDrawingText) {
      FCollectDrawingText = false;
      if (FImage != nullptr && st->LastName() == st->FPrefix[zqdoc_prefix_wp] + u"positionH") {
        // The alignment is used for the horizontal position only. "left" and other values set no
        // mode, so the object keeps its normal place.
        const UnicodeString a = Trimmed(FDrawingText);
        TZqTextObjModes m = FImage->Mode();
        if (a == u"outsideMargin") m.Include(zqobjPositionInMargin);
        else if (a == u"right") m.Include(zqobjPositionAtRight);
        else if (a == u"center") m.Include(zqobjPositionAtCenter);
        FImage->SetMode(m);
      }
    } else if ((Tag.Name() == u"inline" || Tag.Name() == u"anchor") && st->Inside(zqdocx_drawing)) {
      // An object that got neither content nor a failure mark leaves the text here. FImage is
      // cleared afterwards, as ending open texts inside DropEmptyPicture may have set it again.
      DropEmptyPicture(FImage);
      FImage = nullptr;
    }
    return;
  }
  if (px == zqdoc_prefix_pic && Tag.Name() == u"blipFill") FInBlipFill = false;
}

void TZqDOCXReader::EndTextBox() {
  if (FTextBoxes.empty()) return;
  // A copy is taken because the entry is removed from the vector in the next step, while its
  // values are needed to the end of the method.
  const TTextBoxLevel level = FTextBoxes.back();
  FTextBoxes.pop_back();
  if (auto held = FTextBoxObjects.find(level.Image);
      held != FTextBoxObjects.end() && --held->second == 0) {
    FTextBoxObjects.erase(held);
  }
  TParagraph* anchor = level.Anchor;
  // Restores what was in force around the text: the object of the outer drawing and the count of
  // choices taken. With the count restored, the fallback after a text box stays ignored even if
  // the box held alternate content of its own.
  FImage = level.Image;
  FWpsChoices = level.WpsChoices;
  if (anchor == nullptr) return;
  // The paragraphs of the text were appended behind the anchor, the paragraph that was current
  // when the text began. Whatever follows the anchor now is therefore the content of the box; if
  // nothing follows or there is no object, no box is made.
  if (anchor->NextPar() != nullptr && level.Image != nullptr) {
    auto box = std::make_unique<TZqORTFTextBox>(FRTFDataCollection);
    // The height of the box's own drawing, not of a picture in its text.
    if (level.Extent > 0) box->SetMinHeight(level.Extent);
    // The name has to exist before the block is asked for, because the block that holds the text
    // is found by the name of its box object.
    box->MakeUniqueName();
    const UnicodeString name = box->objname();
    TZqTextObj* image = level.Image;
    image->SetObjRef(box.release());
    TZqTextObjModes m = image->Mode();
    m.Include(zqobjCreateAutoName);
    if (!m.Contains(zqobjRelativeToPage)) m.Include(zqobjRelativeToParagraph);
    image->SetMode(m);
    TZqRTFDataBlock* block = FRTFDataCollection->Get(zqIsOwnerSelected, zqraNamed, name);
    if (block != nullptr) {
      // Takes the chain behind the anchor out of the body and gives it to the block. The paragraph
      // the block starts with is then replaced by the chain, in the same way as for a note.
      TParagraph* chain = anchor->DetatchNextPar(block);
      if (chain != nullptr) {
        TParagraph* first = block->FirstPar();
        first->SetNextPar(chain);
        delete first->UnlinkParagraph();
      }
    }
  }
  // Reading goes on in the paragraph that holds the box, so the rest of its runs are added there
  // and not to the last paragraph of the box.
  FCurrentParagraph = anchor;
}

// ========================================================== tables, rows

void TZqDOCXReader::EndRow() {
  // The caller has checked that the top of the stack is a row, and calls this before removing it.
  TParagraph* row = FTableStack.back();
  if (auto use = FTableUses.find(row->ParentPar());
      use != FTableUses.end() && use->second.RightToLeft) {
    row->prop.Include(paprRightToLeft);
  }
  int64_t sum = 0;
  for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
    int32_t v = 0;
    if (c->AGet(ZqAT_COLWIDTH_PC, v)) sum += v;
  }
  // Percent widths are scaled so that the row adds up to 10000, whatever unit they came in: 25000
  // and 75000 become 2500 and 7500. Cells without a percent width are left out, and a sum below 1
  // changes nothing, which also rules out a division by zero.
  if (sum >= 1) {
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      int32_t v = 0;
      if (c->AGet(ZqAT_COLWIDTH_PC, v)) {
        c->ASet(ZqAT_COLWIDTH_PC, static_cast<int32_t>(std::llround(v * 10000.0 / sum)));
      }
    }
  }
}

// ========================================================= table styles

TZqDOCXReader::TTableCond& TZqDOCXReader::TableCond(const UnicodeString& Name) {
  // Needs an open table style. The format is created at its first use and found again later.
  // Entries of a std::map do not move when others are added, so FCurTableCond can keep a pointer
  // to the result.
  TTableCond& cond = FCurTableStyle->Conds[Name];
  if (!cond.Cell) cond.Cell = std::make_unique<TZqTextStyle>(FRTFProps);
  return cond;
}

// Searches the stack from the innermost entry and stops at the first table, passing over rows and
// cells. A nested table without a style thus gets empty run properties and not those of the table
// around it.
TZqCharAttr TZqDOCXReader::TableRun() const {
  for (auto t = FTableStack.rbegin(); t != FTableStack.rend(); ++t) {
    if ((*t)->ParagraphType() != zqIsTable) continue;
    auto use = FTableUses.find(*t);
    if (use == FTableUses.end()) return TZqCharAttr{};
    auto it = FStyleRuns.find(use->second.StyleID);
    if (it == FStyleRuns.end() || it->second.Kind != 3) return TZqCharAttr{};
    return StyleRun(it->first);
  }
  return TZqCharAttr{};
}

// Writes the lines, shading and run properties of the table style into the cells. It runs at the
// end of the table, since the last row and column are not known earlier, and fills gaps only:
// lines and shading a cell has of its own are kept.
void TZqDOCXReader::ApplyTableStyle(TParagraph* Table) {
  TTableUse how;
  if (auto use = FTableUses.find(Table); use != FTableUses.end()) {
    how = use->second;
    FTableUses.erase(use);
  }
  // The style and its bases, the style first.
  std::vector<const TTableStyle*> chain;
  // Follows the base styles by id. The limit of 50 ends the walk when styles are based on each
  // other in a circle, and an unknown id ends it too.
  for (UnicodeString id = FOptNoStyles ? UnicodeString() : how.StyleID;
       !id.empty() && chain.size() < 50;) {
    auto it = FTableStyles.find(id);
    if (it == FTableStyles.end()) break;
    chain.push_back(&it->second);
    id = it->second.BasedOn;
  }
  // The table's own lines (tblBorders) stand where its style's would.
  const bool ownBorders = Table->AGetDef(ZqAT_BorderFlags, 0) != 0;
  if (chain.empty() && !ownBorders) return;
  // The borders come from the nearest style that has any, as a whole; they are not mixed side by
  // side from several styles. The conditional formats below are looked up by the same rule.
  const TZqTextStyle* borders = nullptr;
  for (const TTableStyle* t : chain) {
    if (t->Borders) {
      borders = t->Borders.get();
      break;
    }
  }
  auto cond = [&chain](const char16_t* name) -> const TTableCond* {
    for (const TTableStyle* t : chain) {
      auto it = t->Conds.find(name);
      if (it != t->Conds.end()) return &it->second;
    }
    return nullptr;
  };
  const int32_t rowBand = chain.empty() ? 1 : chain.front()->RowBand;
  const int32_t colBand = chain.empty() ? 1 : chain.front()->ColBand;
  // The look bits switch formats on for first and last rows and columns but switch bands off,
  // hence the reversed test. The default 0x04A0 is 0x400 + 0x80 + 0x20: first row and first column
  // are on, column bands are off and row bands are on.
  const bool firstRow = (how.Look & 0x20) != 0, lastRow = (how.Look & 0x40) != 0;
  const bool firstCol = (how.Look & 0x80) != 0, lastCol = (how.Look & 0x100) != 0;
  const bool hBand = (how.Look & 0x200) == 0, vBand = (how.Look & 0x400) == 0;

  std::vector<TParagraph*> rows;
  for (TParagraph* r = Table->ChildPar(); r != nullptr; r = r->NextPar()) {
    if (r->ParagraphType() == zqIsTableRow) rows.push_back(r);
  }
  const int32_t rowCount = static_cast<int32_t>(rows.size());
  struct TSide {
    int32_t Type = -1, Width = 0, Color = 0;
    bool Set = false;
  };
  // Reads one border side of a style. Set tells a side that is defined from one that is not, even
  // if its type or width is missing. The cast is needed because AGet is not a const method.
  auto sideOf = [](const TZqTextStyle* from, int32_t side) {
    TSide s;
    if (from == nullptr) return s;
    TZqTextStyle* f = const_cast<TZqTextStyle*>(from);
    int32_t flags = 0;
    if (!f->AGet(ZqAT_BorderFlags, flags) || (flags & DOCXBorderSides[side].Flag) == 0) return s;
    s.Set = true;
    f->AGet(DOCXBorderSides[side].TypeCode, s.Type);
    f->AGet(DOCXBorderSides[side].WidthCode, s.Width);
    f->AGet(DOCXBorderSides[side].ColorCode, s.Color);
    return s;
  };
  for (int32_t r = 0; r < rowCount; ++r) {
    std::vector<TParagraph*> cells;
    for (TParagraph* c = rows[r]->ChildPar(); c != nullptr; c = c->NextPar()) {
      if (c->prop.Contains(paprIsTable)) cells.push_back(c);
    }
    const int32_t colCount = static_cast<int32_t>(cells.size());
    // The first cell of a right-to-left row stands at the right edge.
    const bool rtl = rows[r]->prop.Contains(paprRightToLeft);
    for (int32_t c = 0; c < colCount; ++c) {
      TParagraph* cell = cells[static_cast<size_t>(c)];
      const bool isFirstRow = firstRow && r == 0;
      // A table of one row counts as its first row and not as its last as well; the same holds for
      // a single column.
      const bool isLastRow = lastRow && r == rowCount - 1 && rowCount > 1;
      const bool isFirstCol = firstCol && c == 0;
      const bool isLastCol = lastCol && c == colCount - 1 && colCount > 1;
      // The formats that apply, in the order later ones win.
      std::vector<const TTableCond*> conds;
      auto add = [&](const char16_t* name) {
        if (const TTableCond* k = cond(name)) conds.push_back(k);
      };
      // The order of these calls is the order of precedence: whole table, bands, first and last
      // column, first and last row, corners. Borders, shading and run properties are laid over
      // each other in this order, so moving a call changes which format wins.
      add(u"wholeTable");
      if (vBand && !isFirstCol && !isLastCol) {
        const int32_t band = ((c - (firstCol ? 1 : 0)) / colBand) % 2;
        add(band == 0 ? u"band1Vert" : u"band2Vert");
      }
      if (hBand && !isFirstRow && !isLastRow) {
        // The first row does not count for the bands if it has a format of its own. With a first
        // row and a band size of 2, rows 1 and 2 get band1Horz, rows 3 and 4 band2Horz. The band
        // size is at least 1, so the division is defined.
        const int32_t band = ((r - (firstRow ? 1 : 0)) / rowBand) % 2;
        add(band == 0 ? u"band1Horz" : u"band2Horz");
      }
      if (isFirstCol) add(u"firstCol");
      if (isLastCol) add(u"lastCol");
      if (isFirstRow) add(u"firstRow");
      if (isLastRow) add(u"lastRow");
      if (isFirstRow && isFirstCol) add(u"nwCell");
      if (isFirstRow && isLastCol) add(u"neCell");
      if (isLastRow && isFirstCol) add(u"swCell");
      if (isLastRow && isLastCol) add(u"seCell");

      // Borders: the table's outer sides at the edges, its inner lines
      // between cells, then the conditional formats' own.
      // A side the table itself sets to none shows no line of its style.
      auto styleSide = [&](int32_t side) {
        // Three steps decide a side: the table's own line wins, a side the table set to none gives
        // no line, and only then does the style's line count.
        const TSide own = sideOf(Table, side);
        if (own.Set) return own;
        return (how.NilSides & (1u << side)) != 0 ? TSide{} : sideOf(borders, side);
      };
      // Edges are meant as seen on the page. In a right-to-left row of three cells the cell with
      // index 2 is at the left edge and index 0 at the right.
      const bool atLeft = c == (rtl ? colCount - 1 : 0);
      const bool atRight = c == (rtl ? 0 : colCount - 1);
      TSide sides[4];
      sides[0] = styleSide(atLeft ? 0 : 4);
      sides[1] = styleSide(r == 0 ? 1 : 5);
      sides[2] = styleSide(atRight ? 2 : 4);
      sides[3] = styleSide(r == rowCount - 1 ? 3 : 5);
      for (const TTableCond* k : conds) {
        for (int32_t side = 0; side < 4; ++side) {
          // A format first clears the sides it sets to none and then puts in its own lines, so a
          // later format can remove a line of an earlier one.
          if ((k->NilSides & (1u << side)) != 0) sides[side] = TSide{};
          const TSide own = sideOf(k->Cell.get(), side);
          if (own.Set) sides[side] = own;
        }
      }
      int32_t cellFlags = 0;
      cell->AGet(ZqAT_BorderFlags, cellFlags);
      // Sides the cell's own tcBorders set to none stay without a line.
      uint32_t cellNil = 0;
      if (auto nil = FCellNilSides.find(cell); nil != FCellNilSides.end()) {
        cellNil = nil->second;
        FCellNilSides.erase(nil);
      }
      for (int32_t side = 0; side < 4; ++side) {
        const TZqDOCXBorderSide& code = DOCXBorderSides[side];
        // A line the cell has itself, or has expressly set to none, goes before whatever the table
        // and its style offer.
        if (!sides[side].Set || (cellFlags & code.Flag) != 0 || (cellNil & (1u << side)) != 0) {
          continue;
        }
        if (sides[side].Type >= 0) cell->ASet(code.TypeCode, sides[side].Type);
        if (sides[side].Width > 0) cell->ASet(code.WidthCode, sides[side].Width);
        if (sides[side].Color != 0) cell->ASet(code.ColorCode, sides[side].Color);
        cell->ASetAdd(ZqAT_BorderFlags, code.Flag);
      }
      // Shading, unless the cell has its own.
      int32_t own = 0;
      // The cell's own shading type or background shuts out the style's shading completely, so
      // that the two are not mixed.
      if (!cell->AGet(ZqAT_ShadingType, own) && !cell->AGet(ZqAT_BGColor, own)) {
        for (const TTableCond* k : conds) {
          TZqTextStyle* shd = k->Cell.get();
          int32_t v = 0;
          if (!shd->AGet(ZqAT_ShadingType, v)) continue;
          // A later format replaces the shading as a whole: values it does not have are deleted,
          // otherwise the colour of an earlier format would remain beside the new type.
          for (int32_t code : {ZqAT_ShadingType, ZqAT_ShadingValue, ZqAT_FGColor, ZqAT_BGColor}) {
            if (shd->AGet(code, v)) cell->ASet(code, v);
            else cell->ADel(code);
          }
        }
      }
      // Run properties of the conditional formats over the text's (those
      // of the whole table went in as the runs were read).
      TZqCharAttr run{};
      for (const TTableCond* k : conds) {
        // The whole-table format is left out because TableRun supplies its properties while the
        // runs are read. Laid over the text here, it would win over formatting the runs have
        // themselves.
        if (k != cond(u"wholeTable")) OverlayRun(run, k->Run);
      }
      if (run.Mask() != 0) OverlayCellText(cell, run);
    }
  }
}

// ============================================================= sections

void TZqDOCXReader::SectionChild(TZqDOCXHTMLTag& Tag) {
  TZqRTFSectionProps* sec = FCurSection;
  TTextHeader& layout = FRTFDataCollection->Header();
  // Adds one group to those the section has of its own and keeps the groups chosen before.
  auto select = [sec](TZqRTFSectionPropsSelectItem item) {
    TZqRTFSectionPropsSelect s = sec->select();
    s.Include(item);
    sec->Setselect(s);
  };
  switch (Tag.FWTag) {
    case zqdocx_cols: {
      // Columns are stored at the paragraph that starts the section. The first section has no such
      // paragraph noted, so the first paragraph of the block being read stands in for it.
      TParagraph* target = FSectionStartPar;
      if (target == nullptr && FWorkRTFData != nullptr) target = FWorkRTFData->_FFirstPar();
      if (target == nullptr) return;
      const int32_t num = std::clamp(IntVal(&Tag, u"num", 1), 1, 99);
      target->ASet(ZqAT_COLUMNS, num);
      if (num > 1) target->ASet(ZqAT_COLUMN_X, Clamp24(IntVal(&Tag, u"space", 720)));
      return;
    }
    case zqdocx_type: {
      const UnicodeString v = Val(&Tag, u"val");
      // The kind is only noted here. EndSectPr passes it to the paragraph that started this
      // section. A name that is not in the table leaves 0, which StartSectionAs treats as a new
      // page.
      FBreakKind = 0;
      for (int32_t k = 4; k >= 1; --k) {
        if (v == Utf8Decode(DOCXSectionBreakName[k])) {
          FBreakKind = k;
          break;
        }
      }
      return;
    }
    case zqdocx_pgSz: {
      if (sec == nullptr || FOptNoPageInfo || (FLoadOptions & loIgnorePageSize) != 0) return;
      const int32_t maxSize = TZqRTFSectionProps::kMaxPageSize;
      const int32_t w = std::clamp(IntVal(&Tag, u"w", layout.LogPageWidth()), 1, maxSize);
      const int32_t h = std::clamp(IntVal(&Tag, u"h", layout.LogPageHeight()), 1, maxSize);
      // The page is stored with its short side as width and a flag for landscape: w 16838 and h
      // 11906 give landscape with the width 11906 and the height 16838.
      const bool landscape = h < w;
      // The group is the section's own before its values are written;
      // else they would go to the default layout, the first section's.
      select(zqsec_PageSize);
      sec->SetLandscape(landscape);
      sec->SetLogPageWidth(landscape ? h : w);
      sec->SetLogPageHeight(landscape ? w : h);
      return;
    }
    case zqdocx_pgMar: {
      if (sec == nullptr || FOptNoPageInfo) return;
      auto margin = [&](const char16_t* name, int32_t def) {
        // Margins that are missing take the value of the default layout, and negative ones become
        // 0.
        return std::clamp(IntVal(&Tag, name, def), 0, TZqRTFSectionProps::kMaxPageSize);
      };
      select(zqsec_Margins);
      sec->SetTopMargin(margin(u"top", layout.TopMargin()));
      sec->SetRightMargin(margin(u"right", layout.RightMargin()));
      sec->SetLeftMargin(margin(u"left", layout.LeftMargin()));
      sec->SetBottomMargin(margin(u"bottom", layout.BottomMargin()));
      sec->SetMarginHeader(margin(u"header", layout.MarginHeader()));
      sec->SetMarginFooter(margin(u"footer", layout.MarginFooter()));
      return;
    }
    case zqdocx_headerReference:
    case zqdocx_footerReference:
      HeaderFooterReference(Tag, Tag.FWTag == zqdocx_headerReference ? zqIsHeader : zqIsFooter,
                            W(u"type"));
      return;
    default:
      return;
  }
}

void TZqDOCXReader::HeaderFooterReference(TZqDOCXHTMLTag& Tag, TZqPagePropertyKind Kind,
                                          const UnicodeString& TypeName) {
  TZqRTFSectionProps* sec = FCurSection;
  if (sec == nullptr) return;
  TStringList* rels = FState->XMLRelations;
  const UnicodeString id = Tag.ParamString(FState->FPrefix[zqdoc_prefix_r] + u"id", u"");
  const int32_t index = rels != nullptr && !id.empty() ? rels->IndexOfName(id) : -1;
  // The part has to be in the relationship list, and headers and footers must be wanted by the
  // load options; otherwise the reference links nothing.
  if (index >= 0 && !rels->Strings(index).empty() && !FLoadBodyOnly &&
      (FLoadOptions & loIgnoreHeaderFooter) == 0) {
    std::vector<UnicodeString> names;
    // The position of a name in the table is the number of the page range, so the index found can
    // be cast. An unknown name raises an exception, as the third argument asks for.
    for (const char* n : DOCXRangeName) names.push_back(Utf8Decode(n));
    const auto range =
        static_cast<TZqPagePropertyRange>(Tag.ParamStringInArray(TypeName, names, true, -1));
    if (range == zqraOnFirstPage) {
      // Used only when the section asks for a title page, which it says
      // after its references.
      FFirstPageReferences.push_back({Kind, index, id});
    } else {
      // Noted for a reference to even pages as well, even if the settings do not ask for such
      // pages and the part is not linked.
      FOtherPageReferences[Kind == zqIsHeader ? 0 : 1] = true;
      if (range == zqraOnAllPages) FDefaultReferences[Kind == zqIsHeader ? 0 : 1] = id;
      if (range != zqraOnEvenPages || FEvenAndOddHeaders) LinkHeaderFooterPart(Kind, range, index);
    }
  }
  // Done even when the reference could not be followed: the section named a header or footer of
  // its own, so it is marked as having its own selection.
  TZqRTFSectionPropsSelect s = sec->select();
  s.Include(zqsec_SelectHeaderFooter);
  sec->Setselect(s);
}

TZqRTFDataBlock* TZqDOCXReader::SectionHeaderFooterBlock(TZqPagePropertyKind Kind,
                                                         TZqPagePropertyRange Range) {
  const int32_t section = FCurSection->SectionID();
  // A reference into the map, so the block found or made below is stored by the assignment. A
  // second request for the same kind, range and section in this parse gets the same block.
  // FCurSection must be set.
  TZqRTFDataBlock*& block = FHeaderBlocks[{static_cast<int32_t>(Kind) * 256 + Range, section}];
  if (block == nullptr) {
    block = FRTFDataCollection->Get(Kind, Range, section);
    if (FRTFDataCollection->InTransaction() &&
        block->TransactionID() != FRTFDataCollection->TransactionID()) {
      // A header or footer of an earlier load: this load fills one of its
      // own, which replaces the old one when the load stands, while a
      // failed load leaves the old one as it was.
      block = FRTFDataCollection->Append(Kind, Range, UnicodeString());
      block->SetUsedForSectionID(section);
    }
  }
  return block;
}

void TZqDOCXReader::LinkHeaderFooterPart(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                                         int32_t Index) {
  TStringList* rels = FState->XMLRelations;
  TZqRTFDataBlock* block = SectionHeaderFooterBlock(Kind, Range);
  int32_t at = Index;
  // An entry of the list holds one block. When the same part serves a second section or range, a
  // copy of the entry is added for the new block, so that the first assignment is not overwritten.
  if (rels->Objects(Index) != nullptr) at = rels->Add(rels->Strings(Index));
  rels->SetObjects(at, block);
}

void TZqDOCXReader::StartSectionAs(int32_t Kind) {
  // The pending flag makes this work once per section start. The call at the end of the body
  // therefore has no effect when the section's properties have already given the kind.
  if (!FSectionKindPending || FSectionStartPar == nullptr) return;
  FSectionKindPending = false;
  if (Kind == 3) {
    FSectionStartPar->prop.Include(paprNewColumn);
  } else if (Kind != 1) {
    FSectionStartPar->prop.Include(paprNewPage);
  }
}

void TZqDOCXReader::BeginSection(TParagraph* Par) {
  // Starts the section's bookkeeping at this paragraph. If the paragraph yields no new properties,
  // the current ones stay in use; the kind of break remains pending until the properties at the
  // section's end name it.
  FSectionPending = false;
  if (Par == nullptr || FCurSection == nullptr) return;
  if (TZqRTFSectionProps* next = Par->StartNewSection(false)) FCurSection = next;
  FSectionStartPar = Par;
  FSectionKindPending = true;
}

void TZqDOCXReader::EndSectPr() {
  // First-page headers and footers count only in a section with a title
  // page; a peer writes them, empty, for every section. A title page
  // without a first-page header (footer) of its own shows none: it gets an
  // empty one, not the one of the section's other pages.
  if (FTitlePage && FCurSection != nullptr && FState->XMLRelations != nullptr) {
    bool first[2] = {false, false};
    for (const TFirstPageReference& ref : FFirstPageReferences) {
      const int k = ref.Kind == zqIsHeader ? 0 : 1;
      first[k] = true;
      // The first page showing the other pages' part needs no block of
      // its own: it shows theirs.
      if (ref.Id != FDefaultReferences[k]) {
        // Linked only now because the element that asks for a title page comes after the
        // references. HeaderFooterReference has put them aside for this moment.
        LinkHeaderFooterPart(ref.Kind, zqraOnFirstPage, ref.Index);
      }
    }
    for (const TZqPagePropertyKind kind : {zqIsHeader, zqIsFooter}) {
      const int k = kind == zqIsHeader ? 0 : 1;
      // Asking for the block is enough: it is created and stays empty, and an empty first-page
      // block hides the one for the other pages.
      if (FOtherPageReferences[k] && !first[k]) SectionHeaderFooterBlock(kind, zqraOnFirstPage);
    }
  }
  // Cleared whether or not the section had a title page, since these notes belong to one section
  // and would otherwise count for the next.
  FFirstPageReferences.clear();
  FOtherPageReferences[0] = FOtherPageReferences[1] = false;
  FDefaultReferences[0].clear();
  FDefaultReferences[1].clear();
  FTitlePage = false;
  // A section's properties, its kind of start among them, come at its end:
  // the kind goes to the paragraph that started the section (the first
  // section starts the document and takes none). A column break starts a
  // new column, every other kind but a continuous one a new page.
  StartSectionAs(FBreakKind);
  TParagraph* par = FCurrentParagraph;
  if (par != nullptr && FCurSection != nullptr && FState->Inside(zqdocx_p)) {
    // The paragraph ends its section; the next paragraph starts the new
    // one. A paragraph that holds nothing but the section's properties
    // joins the next (see StartParagraph).
    FSectionPending = true;
    // Tells the paragraph handling that this paragraph carries a section break, while
    // FSectionPending makes the next body paragraph or outer table begin the new section.
    FSectionBreak = true;
  } else if (par == nullptr) {
    FSectionStartPar = nullptr;
  }
  FBreakKind = 0;
}

// ========================================================= tag handling

bool TZqDOCXReader::ObjectStartTag(TZqDOCXHTMLTag& Tag) {
  // The result tells whether the tag was dealt with here. Parts read without a block to fill leave
  // FWorkRTFData null; table elements then count as handled but build nothing, and the matching
  // end tags return just as early, so the stack stays balanced.
  TZqDOCXReadState* st = FState;
  switch (Tag.FWTag) {
    case zqdocx_tbl: {
      if (FWorkRTFData == nullptr) return true;
      TParagraph* cur = FCurrentParagraph;
      // A table becomes the first child of a note paragraph or of a cell that has no paragraph
      // yet. In the other cases it follows the current paragraph at the same level.
      if (cur != nullptr && cur->ParagraphType() == zqIsTextBoxPar) {
        AppendChildParagraph(100);
      } else if (!FTableStack.empty() && FTableStack.back() == cur && cur != nullptr &&
                 cur->prop.Contains(paprIsTable)) {
        // A table in a cell before any other paragraph of it: the cell's
        // first child.
        AppendChildParagraph(100);
      } else {
        AppendParagraph(100);
      }
      FFirstCellPar = false;
      if (FCurrentParagraph == nullptr) return true;
      // Only an outer table can begin a section, so the test comes before the table is put on the
      // stack.
      if (FSectionPending && FTableStack.empty()) BeginSection(FCurrentParagraph);
      FCurrentParagraph->SetParagraphType(zqIsTable);
      FTableStack.push_back(FCurrentParagraph);
      return true;
    }
    case zqdocx_tr: {
      if (FWorkRTFData == nullptr) return true;
      // The stack holds table, row and cell in turn, and each start tag checks the kind below it.
      // A file that breaks this order ends in an exception instead of a damaged paragraph tree.
      if (FTableStack.empty() || FTableStack.back()->ParagraphType() != zqIsTable) {
        throw Exception("w:tr not in table");
      }
      FCurrentParagraph = FTableStack.back();
      AppendChildParagraph(100);
      FCurrentParagraph->SetParagraphType(zqIsTableRow);
      FTableStack.push_back(FCurrentParagraph);
      return true;
    }
    case zqdocx_tc: {
      if (FWorkRTFData == nullptr) return true;
      if (FTableStack.empty() || FTableStack.back()->ParagraphType() != zqIsTableRow) {
        throw Exception("w:tc not in table row");
      }
      FCurrentParagraph = FTableStack.back();
      AppendChildParagraph(100);
      FCurrentParagraph->prop.Include(paprIsTable);
      FTableStack.push_back(FCurrentParagraph);
      FFirstCellPar = true;
      // Set back for each cell, because a cell without a gridSpan element has to count as one
      // column.
      FGridSpan = 1;
      return true;
    }
    case zqdocx_fldSimple:
      // The field is complete with its instruction, so the runs inside are its result. They are
      // gathered and become its parameters at the end tag. For a band command there is no object,
      // and the gathered text is dropped.
      FSimpleField = CreateFieldFromInstruction(Val(&Tag, u"instr"));
      FFieldText.clear();
      FCollecting = true;
      st->IgnoreLevel();
      return true;
    case zqdocx_instrText:
      // Instruction text outside an open field is not gathered, as there is no object that could
      // use it.
      if (!FOpenFields.empty()) FCollecting = true;
      return true;
    case zqdocx_hyperlink:
      HyperlinkStart(Tag);
      return true;
    case zqdocx_tblStylePr:
      if (FCurTableStyle != nullptr) FCurTableCond = &TableCond(Val(&Tag, u"type"));
      return true;
    case zqdocx_delInstrText:
      st->Skip();
      return true;
    case zqdocx_footnote:
    case zqdocx_endnote:
    case zqdocx_comment:
      // Notes and comments are read only into the block meant for their own kind; anywhere else
      // the element is skipped with its content.
      if (FWorkRTFData == nullptr || FWorkRTFData != NotesBlockOf(Tag.FWTag)) {
        st->Skip();
        return true;
      }
      // One paragraph at the top carries all entries of the part. Each note or comment becomes a
      // child of it, named by its id, and its own paragraphs become children in turn. The
      // reference handlers rely on this shape when they search by name.
      if (FCurrentParagraph == nullptr) AppendParagraph(100);
      // A comment inside a note or another comment is no comment of the
      // part.
      if (Tag.FWTag == zqdocx_comment &&
          (FCurrentParagraph->ParagraphType() == zqIsTextBoxPar ||
           (FCurrentParagraph->ParentPar() != nullptr &&
            FCurrentParagraph->ParentPar()->ParagraphType() == zqIsTextBoxPar))) {
        st->Skip();
        return true;
      }
      AppendChildParagraph(100);
      FCurrentParagraph->SetParagraphType(zqIsTextBoxPar);
      FCurrentParagraph->SetName(Val(&Tag, u"id"));
      if (Tag.FWTag == zqdocx_comment && FCommentAuthors.size() < 100000) {
        FCommentAuthors[Val(&Tag, u"id")] = Val(&Tag, u"author");
      }
      return true;
    case zqdocx_endnotes:
      if (FWorkRTFData == nullptr || FWorkRTFData != EndnoteRTFBlock) st->Skip();
      return true;
    case zqdocx_comments:
      if (FWorkRTFData == nullptr || FWorkRTFData != CommentRTFBlock) st->Skip();
      return true;
    case zqdocx_txbxContent: {
      // The text of a VML shape's text box belongs to the box's object.
      TZqTextObj* image = FImage;
      // The textbox element must be the direct parent: its level is one less than that of the
      // element just opened. A text nested elsewhere in the shape does not get the box.
      if (image == nullptr && !FVMLTextBoxes.empty() &&
          FVMLTextBoxes.back().Depth == st->Depth() - 1) {
        image = FVMLTextBoxes.back().Box;
      }
      // Keeps the state around the text for EndTextBox: the paragraph to return to, the drawing's
      // object, the choices taken and the height. FImage is then cleared so that drawings inside
      // the text get objects of their own.
      FTextBoxes.push_back({FCurrentParagraph, image, FWpsChoices, FTextBoxExtent});
      if (image != nullptr) ++FTextBoxObjects[image];
      FImage = nullptr;
      return true;
    }
    case zqdocx_sectPr:
      // The last section's properties after a paragraph that ended the
      // section before: the new section gets a paragraph of its own.
      if (FSectionPending && !st->Inside(zqdocx_p) && FWorkRTFData != nullptr) {
        AppendParagraph(100);
        BeginSection(FCurrentParagraph);
      }
      return true;
    // These elements only hold others; their children do the work, so nothing happens at the start
    // tag.
    case zqdocx_tblPr:
    case zqdocx_trPr:
    case zqdocx_tcPr:
    case zqdocx_tcMar:
    case zqdocx_tblBorders:
    case zqdocx_tcBorders:
    case zqdocx_tblGrid:
    case zqdocx_drawing:
    case zqdocx_pict:
    case zqdocx_body:
    case zqdocx_document:
    case zqdocx_hdr:
    case zqdocx_ftr:
      return true;
    default:
      break;
  }
  if (Tag.FWTag == zqdocx_UNDEFINED && Tag.FPrefix != zqdoc_prefix_w &&
      Tag.FPrefix != zqdoc_prefix_undefined) {
    DrawingStart(Tag);
    return true;
  }
  // Any other element inside a run starts from the run's defaults.
  if (st->Last() == zqdocx_r) ResetRunAttributes();
  return false;
}

bool TZqDOCXReader::ObjectEndTag(TZqDOCXHTMLTag& Tag) {
  switch (Tag.FWTag) {
    case zqdocx_tc: {
      if (FWorkRTFData == nullptr) return true;
      TParagraph* cell = FTableStack.empty() ? nullptr : FTableStack.back();
      if (cell == nullptr || !cell->prop.Contains(paprIsTable) || cell->ParentPar() == nullptr ||
          cell->ParentPar()->ParagraphType() != zqIsTableRow) {
        throw Exception("w:tc nesting error");
      }
      FTableStack.pop_back();
      // A cell spanning grid columns is followed by merged cells; each
      // takes the width of its grid column, so that what the writer makes
      // of them reads back as the same cells.
      TParagraph* row = cell->ParentPar();
      // The map gives 0 for a row met for the first time. The value is the grid column where this
      // cell begins, and it moves on by the cell's span, not by one per cell.
      int32_t& column = FRowColumns[row];
      const std::vector<int32_t>* grid = nullptr;
      if (auto g = FTableGrids.find(row->ParentPar()); g != FTableGrids.end()) grid = &g->second;
      // Widths are spread only if the grid is known, reaches far enough and the cell has a width
      // itself. With the grid 1000, 2000, 3000, a cell at column 1 that spans 2 gets 2000, its
      // merged follower 3000, and the row stands at column 3.
      const bool spread = FGridSpan > 1 && grid != nullptr &&
                          column + FGridSpan <= static_cast<int32_t>(grid->size()) &&
                          cell->AGetDef(ZqAT_COLWIDTH, 0) > 0;
      if (spread) {
        cell->ASet(ZqAT_COLWIDTH, (*grid)[static_cast<size_t>(column)]);
        cell->prop.Include(paprColMergeFirst);
      }
      TParagraph* after = cell;
      for (int32_t k = 1; k < FGridSpan; ++k) {
        TParagraph* merged = FWorkRTFData->InsertParEx(after, false);
        merged->prop.Include(paprIsTable);
        merged->prop.Include(paprColMerge);
        if (spread) merged->ASet(ZqAT_COLWIDTH, (*grid)[static_cast<size_t>(column + k)]);
        after = merged;
      }
      column += FGridSpan;
      FGridSpan = 1;
      // The row becomes current again, so that the last paragraph of this cell takes nothing that
      // follows the cell.
      FCurrentParagraph = cell->ParentPar();
      FFirstCellPar = false;
      return true;
    }
    case zqdocx_tr: {
      if (FWorkRTFData == nullptr) return true;
      TParagraph* row = FTableStack.empty() ? nullptr : FTableStack.back();
      if (row == nullptr || row->ParagraphType() != zqIsTableRow || row->ParentPar() == nullptr) {
        throw Exception("w:tr nesting error");
      }
      // Has to run before the row leaves the stack, because EndRow takes it from there.
      EndRow();
      FTableStack.pop_back();
      FCurrentParagraph = row->ParentPar();
      return true;
    }
    case zqdocx_tbl: {
      if (FWorkRTFData == nullptr) return true;
      TParagraph* table = FTableStack.empty() ? nullptr : FTableStack.back();
      if (table == nullptr || table->ParagraphType() != zqIsTable) {
        throw Exception("w:tbl nesting error");
      }
      FTableStack.pop_back();
      FCurrentParagraph = table;
      // A table of fixed columns and no width of its own (tblW "auto") is
      // as wide as its grid; else its last cell would take all the room
      // left.
      if (auto use = FTableUses.find(table); use != FTableUses.end() && use->second.FixedLayout &&
                                             table->AGetDef(ZqAT_BoxWidth, 0) <= 0 &&
                                             table->AGetDef(ZqAT_BoxWidth_PC, 0) <= 0) {
        // Summed in 64 bits and limited when stored: 1000 grid columns of up to 31680 twips each
        // can exceed the attribute range.
        int64_t width = 0;
        if (auto g = FTableGrids.find(table); g != FTableGrids.end()) {
          for (const int32_t w : g->second) width += w;
        }
        if (width > 0) table->ASet(ZqAT_BoxWidth, Clamp24(width));
      }
      // The style needs the noted use, the row directions and the sides set to none, so the notes
      // of this table are removed afterwards.
      ApplyTableStyle(table);
      FTableGrids.erase(table);
      // The notes are keyed by paragraph pointers and are removed with the table, also when
      // ApplyTableStyle returned early. Otherwise they would pile up and could be found again for
      // a paragraph at the same address.
      for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
        FRowColumns.erase(r);
        for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) FCellNilSides.erase(c);
      }
      return true;
    }
    case zqdocx_fldSimple:
      if (FCollecting) {
        if (FSimpleField != nullptr) FSimpleField->SetParams(Trimmed(FFieldText));
        FCollecting = false;
      }
      FFieldText.clear();
      FSimpleField = nullptr;
      return true;
    case zqdocx_instrText:
      FCollecting = false;
      return true;
    case zqdocx_hyperlink:
      HyperlinkEnd();
      return true;
    case zqdocx_tblStylePr:
      FCurTableCond = nullptr;
      return true;
    case zqdocx_footnote:
    case zqdocx_endnote:
    case zqdocx_comment:
      if (FWorkRTFData == nullptr || FWorkRTFData != NotesBlockOf(Tag.FWTag)) return true;
      if (FCurrentParagraph == nullptr || FCurrentParagraph->ParagraphType() != zqIsTextBoxPar) {
        throw Exception("w:footnote nesting error");
      }
      // Goes back from the note to the paragraph that carries all entries, so the next note
      // becomes its sibling and not its child.
      if (FCurrentParagraph->ParentPar() != nullptr) LeaveChildLevel();
      return true;
    case zqdocx_txbxContent:
      EndTextBox();
      // Pictures may follow a VML shape's text box in the shape.
      if (!FVMLTextBoxes.empty() && FImage == FVMLTextBoxes.back().Box) FImage = nullptr;
      return true;
    case zqdocx_sectPr:
      EndSectPr();
      return true;
    case zqdocx_body:
      // A section whose properties never came starts on a new page.
      StartSectionAs(0);
      return true;
    default:
      break;
  }
  if (Tag.FWTag == zqdocx_UNDEFINED) DrawingEnd(Tag);
  return false;
}

bool TZqDOCXReader::ObjectEmptyTag(TZqDOCXHTMLTag& Tag) {
  TZqDOCXReadState* st = FState;
  // An empty element is not put on the stack, so its parent is the current level. Most cases below
  // check it, because the same element names occur in other places with another meaning.
  const TZqDOCXItemType parent = st->Current();
  switch (Tag.FWTag) {
    case zqdocx_tblStyle:
      // Table properties also occur inside styles. The current paragraph must therefore be the
      // innermost open table before anything is noted for it.
      if (parent == zqdocx_tblPr && !FTableStack.empty() && FCurrentParagraph == FTableStack.back() &&
          FCurrentParagraph->ParagraphType() == zqIsTable) {
        FTableUses[FCurrentParagraph].StyleID = Val(&Tag, u"val");
      }
      return true;
    case zqdocx_tblLook:
      if (parent == zqdocx_tblPr && !FTableStack.empty() && FCurrentParagraph == FTableStack.back() &&
          FCurrentParagraph->ParagraphType() == zqIsTable) {
        // The look as flags, or as the hexadecimal value of older files.
        uint32_t look = 0;
        const UnicodeString hex = Val(&Tag, u"val");
        // At most eight digits are read, as many as fit into 32 bits, and reading stops at the
        // first other character. "04A0" gives 0x04A0.
        for (char16_t c : hex.substr(0, 8)) {
          const int v = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
          if (v < 0) break;
          look = look * 16 + static_cast<uint32_t>(v);
        }
        const struct {
          const char16_t* name;
          uint32_t bit;
        } flags[] = {{u"firstRow", 0x20},    {u"lastRow", 0x40}, {u"firstColumn", 0x80},
                     {u"lastColumn", 0x100}, {u"noHBand", 0x200}, {u"noVBand", 0x400}};
        // The named attributes go over the hexadecimal value bit by bit: 04A0 together with
        // firstRow "0" gives 0x0480. An attribute that is missing leaves its bit as the number had
        // it.
        for (const auto& f : flags) {
          if (!HasVal(&Tag, f.name)) continue;
          const UnicodeString v = Val(&Tag, f.name);
          if (v == u"1" || v == u"true" || v == u"on") look |= f.bit;
          else look &= ~f.bit;
        }
        FTableUses[FCurrentParagraph].Look = look;
      }
      return true;
    case zqdocx_bidiVisual:
      // A right-to-left table: its rows are right-to-left rows.
      if (parent == zqdocx_tblPr && !FTableStack.empty() && FCurrentParagraph == FTableStack.back() &&
          FCurrentParagraph->ParagraphType() == zqIsTable) {
        const UnicodeString v = Val(&Tag, u"val");
        FTableUses[FCurrentParagraph].RightToLeft =
            !HasVal(&Tag, u"val") || v == u"1" || v == u"true" || v == u"on";
      }
      return true;
    case zqdocx_tblLayout:
      if (parent == zqdocx_tblPr && !FTableStack.empty() && FCurrentParagraph == FTableStack.back() &&
          FCurrentParagraph->ParagraphType() == zqIsTable) {
        FTableUses[FCurrentParagraph].FixedLayout = Val(&Tag, u"type") == u"fixed";
      }
      return true;
    case zqdocx_tblStyleRowBandSize:
    case zqdocx_tblStyleColBandSize:
      if (FCurTableStyle != nullptr) {
        // The lower limit of 1 matters, because ApplyTableStyle divides by these sizes.
        const int32_t n = std::clamp(IntVal(&Tag, u"val", 1), 1, 100);
        (Tag.FWTag == zqdocx_tblStyleRowBandSize ? FCurTableStyle->RowBand : FCurTableStyle->ColBand) = n;
      }
      return true;
    case zqdocx_gridCol:
      if (parent == zqdocx_tblGrid && !FTableStack.empty() &&
          FTableStack.back()->ParagraphType() == zqIsTable) {
        std::vector<int32_t>& grid = FTableGrids[FTableStack.back()];
        // Columns after the thousandth are left out. A cell that reaches beyond the known grid
        // keeps its own width, as the end of the cell checks the size of the grid.
        if (grid.size() < 1000) grid.push_back(std::clamp(IntVal(&Tag, u"w", 0), 0, 31680));
      }
      return true;
    case zqdocx_tblInd:
      if (parent == zqdocx_tblPr && FCurrentParagraph != nullptr && Val(&Tag, u"type") == u"dxa") {
        FCurrentParagraph->ASet(ZqAT_BoxMarginLeft, Clamp24(IntVal(&Tag, u"w", 0)));
      }
      return true;
    case zqdocx_tblW:
      if (parent == zqdocx_tblPr && FCurrentParagraph != nullptr) {
        const UnicodeString t = Val(&Tag, u"type");
        if (t == u"dxa") {
          FCurrentParagraph->ASet(ZqAT_BoxWidth, Clamp24(IntVal(&Tag, u"w", 0)));
        } else if (t == u"pct") {
          FCurrentParagraph->ASet(ZqAT_BoxWidth_PC,
                                  Clamp24(static_cast<int64_t>(IntVal(&Tag, u"w", 0)) * 10));
        }
      }
      return true;
    case zqdocx_trHeight:
      if (parent == zqdocx_trPr && FCurrentParagraph != nullptr) {
        // Without a rule the height is the least the row takes.
        const UnicodeString rule = Val(&Tag, u"hRule", u"atLeast");
        const int32_t v = Clamp24(IntVal(&Tag, u"val", 0));
        // A least height and an exact height go to different attributes, the exact one as the
        // greatest height. Any other rule sets neither.
        if (rule == u"atLeast") FCurrentParagraph->ASet(ZqAT_BoxMinHeight, v);
        else if (rule == u"exact") FCurrentParagraph->ASet(ZqAT_BoxMaxHeight, v);
      }
      return true;
    case zqdocx_tcW:
      if (parent == zqdocx_tcPr && FCurrentParagraph != nullptr) {
        const UnicodeString t = Val(&Tag, u"type");
        if (t == u"dxa") {
          FCurrentParagraph->ASet(ZqAT_COLWIDTH, Clamp24(IntVal(&Tag, u"w", 0)));
        } else if (t == u"pct") {
          FCurrentParagraph->ASet(ZqAT_COLWIDTH_PC,
                                  Clamp24(static_cast<int64_t>(IntVal(&Tag, u"w", 0)) * 10));
        }
      }
      return true;
    case zqdocx_vMerge:
      if (parent == zqdocx_tcPr && FCurrentParagraph != nullptr) {
        const UnicodeString v = Val(&Tag, u"val");
        // A vMerge without a value continues the merge from the cell above, whereas hMerge below
        // needs the word "continue".
        if (v == u"restart") FCurrentParagraph->prop.Include(paprRowMergeFirst);
        else if (v == u"continue" || !HasVal(&Tag, u"val")) FCurrentParagraph->prop.Include(paprRowMerge);
      }
      return true;
    case zqdocx_hMerge:
      if (parent == zqdocx_tcPr && FCurrentParagraph != nullptr) {
        const UnicodeString v = Val(&Tag, u"val");
        if (v == u"restart") FCurrentParagraph->prop.Include(paprColMergeFirst);
        else if (v == u"continue") FCurrentParagraph->prop.Include(paprColMerge);
      }
      return true;
    case zqdocx_gridSpan:
      // The span is only noted here; the merged cells are inserted when the cell ends.
      if (parent == zqdocx_tcPr) FGridSpan = std::clamp(IntVal(&Tag, u"val", 1), 1, 1000);
      return true;
    case zqdocx_start:
    case zqdocx_end:
    case zqdocx_top:
    case zqdocx_bottom:
      if (parent == zqdocx_tcMar && FCurrentParagraph != nullptr) {
        const int32_t code = Tag.FWTag == zqdocx_start ? ZqAT_PaddingLeft
                             : Tag.FWTag == zqdocx_end ? ZqAT_PaddingRight
                             : Tag.FWTag == zqdocx_top ? ZqAT_PaddingTop
                                                       : ZqAT_PaddingBottom;
        FCurrentParagraph->ASet(code, Clamp24(IntVal(&Tag, u"w", 0)));
      }
      return true;
    case zqdocx_cols:
    case zqdocx_type:
    case zqdocx_pgSz:
    case zqdocx_pgMar:
    case zqdocx_headerReference:
    case zqdocx_footerReference:
      if (parent == zqdocx_sectPr) SectionChild(Tag);
      return true;
    case zqdocx_titlePg:
      if (parent == zqdocx_sectPr) FTitlePage = IsOn(Tag);
      return true;
    case zqdocx_evenAndOddHeaders:
      FEvenAndOddHeaders = IsOn(Tag);
      return true;
    case zqdocx_defaultTabStop:
      if ((FLoadOptions & loIgnoreDefaultTabstop) == 0) {
        TTextHeader& layout = FRTFDataCollection->Header();
        const int32_t v = IntVal(&Tag, u"val", layout.DefaultTabstop());
        // Zero, negative values and values from 32767 on are ignored, so the layout keeps the tab
        // stop it had.
        if (v > 0 && v < 32767) layout.SetDefaultTabstop(v);
      }
      return true;
    case zqdocx_fldSimple:
      // An empty element has no result text, so nothing is collected and the object is not
      // remembered.
      CreateFieldFromInstruction(Val(&Tag, u"instr"));
      return true;
    case zqdocx_fldChar:
      FieldChar(Tag);
      return true;
    case zqdocx_bookmarkStart:
      BookmarkStart(Tag);
      return true;
    case zqdocx_bookmarkEnd:
      BookmarkEnd(Tag);
      return true;
    case zqdocx_footnoteReference:
      // A reference inside the footnotes part itself makes no note. The null test keeps references
      // in the body working when no footnotes were read, as they then still get an object and an
      // empty block.
      if (FWorkRTFData != FootnoteRTFBlock || FootnoteRTFBlock == nullptr) FootnoteReference(Tag, false);
      return true;
    case zqdocx_endnoteReference:
      if (FWorkRTFData != EndnoteRTFBlock || EndnoteRTFBlock == nullptr) FootnoteReference(Tag, true);
      return true;
    case zqdocx_commentReference:
      if (FWorkRTFData != CommentRTFBlock || CommentRTFBlock == nullptr) CommentReference(Tag);
      return true;
    case zqdocx_annotationRef:
      return true;
    case zqdocx_endnoteRef:
    case zqdocx_footnoteRef:
      if (FCurrentParagraph != nullptr) {
        // The mark inside the note's own text becomes a symbol field, which stands for the number
        // instead of a fixed text.
        AppendTextObject(zqobjTextObject, u"SYMBOL", false, false, u"FOOTNR");
      }
      return true;
    default:
      break;
  }
  // The system's own references of the page ranges WordprocessingML has
  // no type for.
  if (Tag.FWTag == zqdocx_UNDEFINED && parent == zqdocx_sectPr && !st->FOwnPrefix.empty()) {
    // Names from the system's own namespace keep their prefix, so they are compared with it, and
    // the type attribute is looked up under the same prefix. From there on the reference is
    // treated like any other.
    const UnicodeString name = Tag.Name();
    const UnicodeString& own = st->FOwnPrefix;
    if (name == own + u"headerReference" || name == own + u"footerReference") {
      HeaderFooterReference(Tag, name == own + u"headerReference" ? zqIsHeader : zqIsFooter,
                            own + u"type");
      return true;
    }
  }
  // Elements inside table properties go to the paragraph properties.
  if ((parent == zqdocx_trPr || parent == zqdocx_tcPr) && FCurrentParagraph != nullptr) {
    // What is not handled above, such as further cell settings, is read as a property of the row
    // or cell, since both are paragraphs here.
    return ReadParagraphProperty(st, FCurrentParagraph, &Tag);
  }
  if (Tag.FWTag == zqdocx_UNDEFINED && Tag.FPrefix != zqdoc_prefix_undefined) {
    DrawingEmpty(Tag);
    return true;
  }
  return false;
}
