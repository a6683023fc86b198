// The DOCX writer: the inline objects of a paragraph. Pictures and text
// boxes become drawings, footnote objects footnote references, bookmarks
// bookmark ranges, symbols sym elements, horizontal lines VML rectangles and
// every other object a field; fields our reader would not understand by
// their instruction alone carry our own switch with the object's attribute
// string.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqWordCommands.h"

namespace {

// Text boxes inside text boxes deeper than this are written as their text.
constexpr int32_t kMaxTextBoxDepth = 8;

std::string Num(int64_t value) { return std::to_string(value); }

// DrawingML lengths: twips to EMU (635 per twip), negative as 0 where asked.
int64_t EMU(int32_t twips) { return static_cast<int64_t>(twips) * 635; }
// Used for drawing offsets: a position left of or above its reference is moved to the reference
// itself, so -200 twips gives 0 and 200 gives 127000.
int64_t PositiveEMU(int32_t twips) { return twips < 0 ? 0 : EMU(twips); }

bool Opening(const TZqTextObj* obj) { return obj->Mode().Contains(zqobjIsOpening); }
bool Closing(const TZqTextObj* obj) { return obj->Mode().Contains(zqobjIsClosing); }
// A pairwise object has an opening and a closing half in the text. One that is not pairwise stands
// alone, and WriteObject must then write both ends for it at one place.
bool Pairwise(const TZqTextObj* obj) { return obj->Mode().Contains(zqobjUsedPairwise); }

bool StartsWith(const UnicodeString& text, std::u16string_view prefix, bool ignoreCase) {
  // Text shorter than the prefix cannot match, and leaving here keeps the comparison below to
  // pieces of equal length.
  if (text.size() < prefix.size()) return false;
  const UnicodeString head = text.substr(0, prefix.size());
  return ignoreCase ? SameText(head, UnicodeString(prefix)) : head == prefix;
}

// The text of a block as plain Unicode text: the characters of every
// paragraph in tree order, a blank between paragraphs.
UnicodeString BlockPlainText(TZqRTFDataBlock* block) {
  UnicodeString text;
  if (block == nullptr) return text;
  // Paragraphs are taken in the order Next() gives. A null block has already returned the empty
  // text, so callers can pass a text box's block unchecked.
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    UnicodeString chars;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      // Positions that hold objects are skipped, so pictures, fields and nested boxes inside the
      // block add nothing to the plain text; zero characters are dropped as well.
      if (p->IsCharObject(i)) continue;
      const char16_t c = p->CharItem[static_cast<size_t>(i)];
      if (c != 0) chars.push_back(c);
    }
    // Testing the collected characters, not CharCount, means a paragraph holding just objects adds
    // no blank: paragraphs "ab", "" and "cd" give "ab cd".
    if (chars.empty()) continue;
    if (!text.empty()) text.push_back(u' ');
    text += chars;
  }
  return text;
}

// The number of text boxes being written around the current position.
int32_t TextBoxDepth(const TZqDOCXWriterOut& out) {
  // The depth is read from the stack of open elements, so no counter has to be kept in step when
  // an exception unwinds a nested box. WTagDepth is the index of the innermost open element and -1
  // when none is open, hence the inclusive bound.
  int32_t depth = 0;
  for (int32_t i = 0; i <= out.WTagDepth; ++i) {
    if (out.WTags[i] == zqdocx_txbxContent) ++depth;
  }
  return depth;
}

// The a:ln width of a text box's outline by its frame flags.
int32_t TextBoxLineWidth(const TZqTextObjFrames& frame) {
  const bool fine = frame.Contains(zqframeFine);
  const bool one = frame.Contains(zqframe1pt);
  const bool two = frame.Contains(zqframe2pt);
  int32_t width = 0;
  if (fine) width += 9525;
  if (one) width += 9525;
  if (one || two) width += 9525;
  if (one && two) width += 9525;
  return width;
}

}  // namespace

// ================================================================ names

UnicodeString TZqDOCXWriter::MakeBookmarkName(const UnicodeString& Name) {
  // Bookmark starts, PAGEREF instructions and hyperlink targets get their names from this one
  // conversion; a change here has to apply to the three alike or references stop meeting their
  // bookmarks. Example: "_sec-1#a" becomes "_secx1xa" and then "secx1xa".
  UnicodeString out = Name;
  for (char16_t& c : out) {
    if (c == u'|' || c == u'-' || c == u'#') c = u'x';
  }
  // Leading underscores are dropped after the replacement, so "_-a" ends as "xa". A name made of
  // nothing but underscores comes out empty, which the hyperlink code checks for.
  size_t i = 0;
  while (i < out.size() && out[i] == u'_') ++i;
  return out.substr(i);
}

void TZqDOCXWriter::CollectBookmarkName(TZqTextObj* Obj) {
  // Closing halves are passed over, so a bookmark pair enters its name once, from the opening
  // half.
  if (Obj == nullptr || Obj->ObjType() != zqobjBookmark || !Opening(Obj)) return;
  FBookmarkNames.push_back(MakeBookmarkName(Obj->Name()));
}

void TZqDOCXWriter::CollectBookmarkNames() {
  // Starting from an empty list keeps names of an earlier save from turning into link targets. The
  // collection has to be complete before the text is written, since a hyperlink may point to a
  // bookmark that comes later in the document.
  FBookmarkNames.clear();
  if (FRTFDataCollection == nullptr) return;
  FRTFDataCollection->LoopAllObj(
      nullptr, [this](TZqRTFDataCollectionBase*, TZqRTFDataBlock*, TObject*, TZqTextObj* obj,
                      TParagraph*) { CollectBookmarkName(obj); });
}

// ================================================================ fields

void TZqDOCXWriter::WriteField(const UnicodeString& Name, const UnicodeString& Params,
                               int32_t StyleFlags, int32_t, TZqDOCXWriterOut& Out,
                               const UnicodeString& DisplayText) {
  // Name and parameters are escaped once here, and the same string serves as element text in the
  // complex form and as attribute value in the simple one; DOCXEscape covers quotes too, which the
  // attribute needs.
  std::string instr = DOCXEscape(Name);
  if (!Params.empty()) instr += " " + DOCXEscape(Params);
  if (StyleFlags == 0) {
    // The complex form is begin, instruction, separate, result and end, written as children of the
    // run the caller has opened. It opens no run itself, so calling it outside a run would put
    // fldChar directly into the paragraph.
    Out.WriteString(FOptLockFields ? "<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"true\"/>"
                                   : "<w:fldChar w:fldCharType=\"begin\"/>");
    Out.WriteString("<w:instrText xml:space=\"preserve\">" + instr +
                    "</w:instrText><w:fldChar w:fldCharType=\"separate\"/>");
    // An empty result leaves out the text element but keeps the separate mark, so the field still
    // has its three marks in order.
    if (!DisplayText.empty()) {
      Out.WriteString("<w:t xml:space=\"preserve\">" + DOCXEscape(DisplayText) + "</w:t>");
    }
    Out.WriteString("<w:fldChar w:fldCharType=\"end\"/>");
    return;
  }
  // Simple fields are always locked: their result is the text we give.
  Out.WriteString("<w:fldSimple w:instr=\"" + instr + "\" w:fldLock=\"true\"");
  // Without a result the element closes itself; the start tag was left open above so that either
  // ending can follow.
  if (DisplayText.empty()) {
    Out.WriteString("/>");
    return;
  }
  // WriteCharStyleFlags writes bare property elements, so their rPr wrapper has to be opened and
  // closed here.
  Out.WriteString("><w:r><w:rPr>");
  WriteCharStyleFlags(StyleFlags, Out);
  Out.WriteString("</w:rPr><w:t xml:space=\"preserve\">" + DOCXEscape(DisplayText) +
                  "</w:t></w:r></w:fldSimple>");
}

// ======================================================== the object hook

bool TZqDOCXWriter::WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) {
  if (txtobj == nullptr) return true;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  // Without a paragraph the index is 0, for which WriteCharAttrProperties writes nothing, so the
  // run carries no properties.
  const int32_t charAttr = par != nullptr ? CharAttrAt(par, posinpar) : 0;
  // A run holding the object's character attributes and some content.
  auto openRun = [&]() {
    // OpenWTag and CloseWTag keep a stack and raise on a mismatch. A branch that calls openRun
    // must therefore reach closeRun, with the elements opened in between closed first; early
    // returns belong before openRun.
    out.OpenWTag(zqdocx_r);
    WriteCharAttrProperties(zqdocx_rPr, charAttr, out);
  };
  auto closeRun = [&]() { out.CloseWTag(zqdocx_r); };
  // Two blocks matter: the one whose part is being written and the one being walked, which can
  // differ while a text box is written. Their kinds are read once, before any nested block is
  // entered, and the wrapping and relationship choices below look at both.
  TZqRTFDataBlock* const framed = FFramedBlock != nullptr ? FFramedBlock : FRTFData;
  const TZqPagePropertyKind framedKind = framed != nullptr ? framed->Kind() : zqIsBody;
  const TZqPagePropertyKind blockKind = FRTFData != nullptr ? FRTFData->Kind() : framedKind;
  TZqObject* embedded = txtobj->ObjRef();
  // A cast of a null embedded object gives null as well, so objects without one pass the
  // annotation and drawing branches and reach the switch on their type.
  auto* textBox = dynamic_cast<TZqORTFTextBox*>(embedded);
  auto* picture = dynamic_cast<TZqOCustomImage*>(embedded);

  // --------------------------------------------------------- annotations
  if (auto* note = dynamic_cast<TZqOAnnotation*>(embedded)) {
    // A comment whose mark stands where the annotation does.
    const int64_t id = static_cast<int64_t>(FComments.size());
    // The id is the list size before the entry is added, so comment ids start at 0 and equal the
    // entry's index in FComments; the comments part depends on that.
    FComments.emplace_back(txtobj->Name(), note->Caption());
    openRun();
    out.WriteProperty(zqdocx_commentReference, "id", id);
    closeRun();
    return true;
  }

  // ------------------------------------------------------------ drawings
  if (txtobj->IsImage(true) && (textBox != nullptr || picture != nullptr)) {
    // The check comes before any markup of the box is written. With eight boxes open the ninth is
    // put out as a plain run, which also ends the recursion through WriteBlockText.
    if (textBox != nullptr && TextBoxDepth(out) >= kMaxTextBoxDepth) {
      // Too deep to nest once more: the box's text stands in its place.
      const UnicodeString text = BlockPlainText(textBox->GetRTFDataBlock());
      if (text.empty()) return true;
      openRun();
      out.WriteString("<w:t xml:space=\"preserve\">" + DOCXEscape(text) + "</w:t>");
      closeRun();
      return true;
    }
    std::string relationId;
    int32_t entry = -1;
    if (textBox != nullptr) {
      // The alternate content wraps whole runs: the choice holds the run with the drawing, the
      // fallback a run with the box's plain text for readers without wps support. It therefore
      // opens before openRun and closes after closeRun.
      out.WriteString("<mc:AlternateContent><mc:Choice Requires=\"wps\">");
      // The empty entry takes up a number in the list from which picture ids are made: after one
      // text box the first picture becomes "id1", not "id0". Its null object cannot match in the
      // search for a known picture.
      FImageIDList.push_back({std::string(), nullptr});
    } else {
      // Pictures are recognised by the embedded object's address. Placing the same object again
      // reuses its relationship id, so its data is stored in the package once.
      for (size_t i = 0; i < FImageIDList.size(); ++i) {
        if (FImageIDList[i].Object == embedded) {
          entry = static_cast<int32_t>(i);
          break;
        }
      }
      if (entry < 0) {
        TMemoryStream data;
        // The data is saved to memory first, so that an object with nine bytes or fewer can be
        // dropped before it has taken an id, a package member, a relationship or a run.
        embedded->SaveToStream(data);
        // An object without data worth a file is left out.
        if (data.Size() <= 9) return true;
        // The id is made from the list size before the entry is added, so it is unique among the
        // entries of FImageIDList.
        relationId = "id" + Num(static_cast<int64_t>(FImageIDList.size()));
        FImageIDList.push_back({relationId, embedded});
        std::string extension = Utf8Encode(LowerCase(embedded->FileExtension()));
        // The extension names a package member: letters and digits only.
        extension.erase(std::remove_if(extension.begin(), extension.end(),
                                       [](char c) {
                                         // The extension was made lower case before, so these two
                                         // ranges are enough; any other byte, such as a dot, a
                                         // slash or part of a UTF-8 sequence, is removed. If
                                         // nothing is left, "bin" stands in.
                                         return !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
                                       }),
                        extension.end());
        if (extension.empty()) extension = "bin";
        const std::string member = "img/img_" + relationId + "." + extension;
        // The member is stored under the document folder, but the relationship names it relative
        // to that folder: with "word/" the package gets "word/img/img_id0.png" and the target
        // reads "img/img_id0.png".
        StoreMember(FDocumentPath + member, data);
        // The line keeps the object beside its text, because the code for headers, footers and
        // notes finds it again by that object.
        FDocumentRelations.push_back({"<Relationship Id=\"" + relationId + "\" Type=\"" +
                                          DOCXImageRelationType + "\" Target=\"" + member + "\"/>",
                                      embedded});
      } else {
        relationId = FImageIDList[static_cast<size_t>(entry)].Id;
      }
      // Headers, footers and footnotes share one relationships part: the
      // picture's line goes there once.
      if (framedKind != zqIsBody || blockKind != zqIsBody) {
        const bool listed = std::any_of(
            FHeaderFooterRelations.begin(), FHeaderFooterRelations.end(),
            [embedded](const TZqDOCXRelationLine& line) { return line.Object == embedded; });
        if (!listed) {
          for (const TZqDOCXRelationLine& line : FDocumentRelations) {
            if (line.Object == embedded) {
              // The line is copied unchanged, so the picture has the same relationship id in both
              // relationship parts and r:embed can use it wherever the picture stands.
              FHeaderFooterRelations.push_back(line);
              break;
            }
          }
        }
      }
    }
    // Every drawing has an id of its own, also a picture placed again.
    const int64_t drawingId = static_cast<int64_t>(FImageID) + 1;
    openRun();
    out.OpenWTag(zqdocx_drawing);
    const TZqTextObjModes mode = txtobj->Mode();
    const bool anchored =
        mode.Contains(zqobjRelativeToParagraph) || mode.Contains(zqobjRelativeToPage);
    // Lengths go in as EMU: 2880 by 1440 twips become cx 1828800 and cy 914400. The same two
    // values are repeated in the shape's own transform, and the two have to agree.
    const std::string extent = "<wp:extent cx=\"" + Num(EMU(txtobj->Width())) + "\" cy=\"" +
                               Num(EMU(txtobj->Height())) + "\" />";
    // Objects placed relative to the paragraph or the page float as an anchor; the others flow
    // with the text as an inline, which takes no position or wrapping. The closing tag below is
    // chosen by the same flag.
    if (anchored) {
      out.WriteString(std::string("<wp:anchor allowOverlap=\"1\" behindDoc=\"") +
                      (mode.Contains(zqobjObjectUnderText) ? "1" : "0") +
                      "\" distL=\"0\" distR=\"0\" distT=\"0\" distB=\"0\" layoutInCell=\"0\" "
                      "locked=\"0\" relativeHeight=\"251659264\" simplePos=\"0\" >"
                      "<wp:simplePos x=\"0\" y=\"0\"/>");
      // The horizontal choices are tried in order: margin, right, centre, then the object's own
      // offset. A right-aligned object thus ignores RelX.
      if (mode.Contains(zqobjPositionInMargin)) {
        out.WriteString(
            "<wp:positionH relativeFrom=\"outsideMargin\"><wp:posOffset>4000</wp:posOffset>");
      } else {
        out.WriteString("<wp:positionH relativeFrom=\"page\">");
        if (mode.Contains(zqobjPositionAtRight)) {
          out.WriteString("<wp:align>right</wp:align>");
        } else if (mode.Contains(zqobjPositionAtCenter)) {
          out.WriteString("<wp:align>center</wp:align>");
        } else {
          out.WriteString("<wp:posOffset>" + Num(PositiveEMU(txtobj->RelX())) + "</wp:posOffset>");
        }
      }
      out.WriteString("</wp:positionH>");
      // Just the vertical reference follows the paragraph mode; the horizontal one above stays
      // with the page or margin. When both modes are set, the paragraph wins.
      out.WriteString(mode.Contains(zqobjRelativeToParagraph)
                          ? "<wp:positionV relativeFrom=\"paragraph\">"
                          : "<wp:positionV relativeFrom=\"page\">");
      out.WriteString("<wp:posOffset>" + Num(PositiveEMU(txtobj->RelY())) +
                      "</wp:posOffset></wp:positionV>");
      out.WriteString(extent);
      out.WriteString("<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>");
      // In headers and footers the object's wrap setting is not used: the drawing is written
      // without wrapping and text there does not flow around it.
      if (framedKind == zqIsHeader || framedKind == zqIsFooter || blockKind == zqIsHeader ||
          blockKind == zqIsFooter) {
        out.WriteString("<wp:wrapNone/>");
      } else {
        switch (txtobj->Wrap()) {
          case zqwrAutomatic:
            out.WriteString("<wp:wrapSquare wrapText=\"largest\"/>");
            break;
          case zqwrLeft:
          case zqwrUseWholeLine:
            out.WriteString("<wp:wrapSquare wrapText=\"left\"/>");
            break;
          case zqwrRight:
            out.WriteString("<wp:wrapSquare wrapText=\"right\"/>");
            break;
          case zqwrNone:
            out.WriteString("<wp:wrapNone/>");
            break;
          case zqwrBoth:
            out.WriteString("<wp:wrapSquare wrapText=\"bothSides\"/>");
            break;
          default:
            break;
        }
      }
    } else {
      out.WriteString("<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">");
      out.WriteString(extent);
    }
    // The first non-empty name is taken: the object name, then the file name, then the stream
    // name.
    UnicodeString name = embedded->objname();
    if (name.empty()) name = embedded->FileName();
    if (name.empty()) name = embedded->StreamName();
    // A picture's description: the text of the image object.
    std::string descr;
    if (textBox == nullptr && !txtobj->Name().empty()) {
      descr = " descr=\"" + DOCXEscape(txtobj->Name()) + "\"";
    }
    out.WriteString("<wp:docPr id=\"" + Num(drawingId) + "\" name=\"" + DOCXEscape(name) + "\"" +
                    descr + " />");
    const std::string size = "<a:ext cx=\"" + Num(EMU(txtobj->Width())) + "\" cy=\"" +
                             Num(EMU(txtobj->Height())) + "\" />";
    if (textBox == nullptr) {
      out.WriteString(std::string("<a:graphic xmlns:a=\"") + DOCXNamespace[zqdoc_prefix_a] +
                      "\"><a:graphicData uri=\"" + DOCXNamespace[zqdoc_prefix_pic] +
                      "\"><pic:pic xmlns:pic=\"" + DOCXNamespace[zqdoc_prefix_pic] + "\">");
      out.WriteString("<pic:nvPicPr><pic:cNvPr id=\"" + Num(FImageID) + "\" name=\"Picture " +
                      DOCXEscape(embedded->StreamName()) + "\"/><pic:cNvPicPr/></pic:nvPicPr>");
      // The embed id ties the drawing to the relationship written above. For a picture placed
      // again it was read back from the list, so no new line is needed.
      out.WriteString("<pic:blipFill><a:blip r:embed=\"" + relationId +
                      "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>");
      out.WriteString("<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\" />" + size +
                      "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst /></a:prstGeom></pic:spPr>");
      out.WriteString("</pic:pic></a:graphicData></a:graphic>");
    } else {
      const TZqTextObjFrames frame = txtobj->Frame();
      const bool framedBox = frame.Contains(zqframeFine) || frame.Contains(zqframe1pt) ||
                             frame.Contains(zqframe2pt) || frame.Contains(zqframeShadow) ||
                             frame.Contains(zqframeCrossedOut);
      out.WriteString(std::string("<a:graphic xmlns:a=\"") + DOCXNamespace[zqdoc_prefix_a] +
                      "\"><a:graphicData uri=\"" + DOCXNamespace[zqdoc_prefix_wps] + "\">");
      out.WriteString(
          "<wps:wsp><wps:cNvSpPr txBox=\"1\"><a:spLocks noChangeArrowheads=\"1\"/></wps:cNvSpPr>"
          "<wps:spPr bwMode=\"auto\"><a:xfrm><a:off x=\"0\" y=\"0\"/>" +
          size + "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:ln w=\"" +
          Num(TextBoxLineWidth(frame)) + "\">");
      // The outline element is written for unframed boxes too; its noFill is what makes the line
      // invisible.
      out.WriteString(framedBox ? "<a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
                                : "<a:noFill/>");
      out.WriteString("<a:miter lim=\"800000\"/><a:headEnd/><a:tailEnd/></a:ln></wps:spPr>");
      out.WriteString("<wps:txbx>");
      // This element on the stack is what TextBoxDepth counts, so it has to be open while the
      // inner block is written; objects in that block come back through WriteObject and see the
      // raised depth.
      out.OpenWTag(zqdocx_txbxContent);
      WriteBlockText(textBox->GetRTFDataBlock());
      out.CloseWTag(zqdocx_txbxContent);
      out.WriteString("</wps:txbx>");
      const std::string inset = Num(20000);
      out.WriteString("<wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"" + inset +
                      "\" tIns=\"" + inset + "\" rIns=\"" + inset + "\" bIns=\"" + inset +
                      "\" anchor=\"t\" anchorCtr=\"0\" upright=\"1\"><a:noAutofit/></wps:bodyPr>");
      out.WriteString("</wps:wsp></a:graphicData></a:graphic>");
    }
    out.WriteString(anchored ? "</wp:anchor>" : "</wp:inline>");
    // The wp and a elements are plain strings outside the element stack. Closing the drawing and
    // then the run is checked against it, so the inner block must have closed what it opened.
    out.CloseWTag(zqdocx_drawing);
    closeRun();
    if (textBox != nullptr) {
      out.WriteString("</mc:Choice><mc:Fallback><w:r><w:t xml:space=\"preserve\">" +
                      DOCXEscape(BlockPlainText(textBox->GetRTFDataBlock())) +
                      "</w:t></w:r></mc:Fallback></mc:AlternateContent>");
    }
    ++FImageID;
    return true;
  }

  switch (txtobj->ObjType()) {
    // ------------------------------------------------------- footnotes
    case zqobjFootnote: {
      TZqRTFDataBlock* note =
          FRTFDataCollection != nullptr
              ? FRTFDataCollection->Find(zqIsFootnote, zqraOnAllPages, 0, txtobj->Name())
              : nullptr;
      // A reference whose note block is not found, or that has no name, is left out before a run
      // is opened, so no empty run or dangling id results.
      if (note == nullptr || txtobj->Name().empty()) return true;
      openRun();
      TZqDOCXItemType item = zqdocx_footnoteReference;
      // The note's kind is told by its name, with case respected. The order in these two lists is
      // the order of the references in the text.
      if (StartsWith(txtobj->Name(), u"ENDNOTE_", false)) {
        FEndnotes.push_back(note);
        item = zqdocx_endnoteReference;
      } else {
        FFootnotes.push_back(note);
      }
      // The size is taken after the note was added, so ids start at 1 and footnotes and endnotes
      // count separately: the third footnote gets 3, an endnote following it gets 1. A note
      // referred to twice is listed twice, under two ids.
      const size_t id = item == zqdocx_endnoteReference ? FEndnotes.size() : FFootnotes.size();
      // A mark of the note's own follows its reference, in a run of its
      // own.
      const UnicodeString mark = txtobj->GetExtraProp(ZqFootnoteMarkProp);
      if (mark.empty()) {
        out.WriteProperty(item, "id", static_cast<int64_t>(id));
      } else {
        // The attribute tells the reader to show no number of its own, because the mark in the
        // next run takes its place.
        out.WriteEmpty(item, "w:customMarkFollows=\"1\" w:id=\"" + std::to_string(id) + "\"");
        closeRun();
        openRun();
        out.WriteString("<w:t xml:space=\"preserve\">" + DOCXEscape(mark) + "</w:t>");
      }
      closeRun();
      return true;
    }
    // ------------------------------------------------------- bookmarks
    case zqobjBookmark: {
      // The start and end are matched by this id, so both halves of a pair have to carry the same
      // Tag.
      const std::string id = Num(static_cast<int64_t>(txtobj->Tag()));
      // An opening half writes the start, a closing half the end, and a bookmark that is not
      // pairwise writes both, giving an empty range at this position.
      if (Opening(txtobj) || !Pairwise(txtobj)) {
        out.WriteString("<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" +
                        DOCXEscape(MakeBookmarkName(txtobj->Name())) + "\"/>");
      }
      if (Closing(txtobj) || !Pairwise(txtobj)) {
        out.WriteString("<w:bookmarkEnd w:id=\"" + id + "\"/>");
      }
      return true;
    }
    // ------------------------------------------------ horizontal lines
    case zqobjHorizontalLine: {
      openRun();
      // Twips to whole points, rounded down, plus one, so that a thin line does not get height 0:
      // 15 twips give 1, 40 give 3.
      const int32_t height = txtobj->Height() / 20 + 1;
      out.WriteString("<w:pict><v:rect style=\"width:0;height:" + Num(height) +
                      "pt\" o:hralign=\"center\" o:hrstd=\"t\" o:hrnoshade=\"t\" o:hr=\"t\" "
                      "fillcolor=\"" +
                      DOCXEscape(ColorToCSS(static_cast<TColor>(txtobj->CParam()))) +
                      "\" stroked=\"f\"/></w:pict>");
      closeRun();
      return true;
    }
    default:
      break;
  }

  // ------------------------------------------- symbols and single objects
  if (txtobj->ObjType() == zqobjTextObject && !Opening(txtobj) && !Closing(txtobj)) {
    openRun();
    const UnicodeString& name = txtobj->Name();
    if (name == u"SYMBOL") {
      if (txtobj->Source() == u"FOOTNR") {
        // Inside a note this symbol stands for the note's own number, and the element must match
        // the part being written, hence the flag for the endnotes part.
        out.WriteEmpty(FWritingEndnotes ? zqdocx_endnoteRef : zqdocx_footnoteRef);
      } else {
        TZqWordCommands command(txtobj->Source());
        int64_t code = 0;
        // The character code is the first positive number among the entries. Entries with "=" are
        // skipped, and text that is not a number reads as 0 and is passed over.
        for (int32_t i = 0; i < command.Count() && code == 0; ++i) {
          const UnicodeString entry = command.Strings(i);
          if (entry.empty() || entry.find(u'=') != UnicodeString::npos) continue;
          const int64_t value = StrToIntDef(entry, 0);
          if (value > 0) code = value;
        }
        if (code > 0) {
          char hex[24];
          // The char attribute takes hexadecimal digits: code 183 is written as "B7". The buffer
          // has room for the 16 digits of a 64-bit value and the end mark.
          std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(code));
          out.WriteString("<w:sym w:font=\"" + DOCXEscape(command.GetValue(u"f")) + "\" w:char=\"" +
                          hex + "\"/>");
        }
      }
    } else if (name == u"UNICODEC") {
      // One UTF-16 unit is taken from the low 16 bits. A lone surrogate half is left out by
      // DOCXEscape, which leaves the text element empty.
      const char16_t c = static_cast<char16_t>(txtobj->CParam() & 0xFFFF);
      out.WriteString("<w:t xml:space=\"preserve\">" + DOCXEscape(std::u16string_view(&c, 1)) +
                      "</w:t>");
    } else {
      // Flags of 0 select the complex form, which fits here because the run is already open.
      WriteField(name, txtobj->Source(), 0, charAttr, out, txtobj->Params());
    }
    closeRun();
    return true;
  }

  // ------------------------------------------------------------- fields
  UnicodeString display = txtobj->Params();
  // An opening half writes the field from begin to separate, a closing half just the end mark, and
  // a single object both. The paragraph text between two halves thus becomes the field's result.
  if (!Closing(txtobj)) {
    openRun();
    out.WriteString(FOptLockFields ? "<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"true\"/>"
                                   : "<w:fldChar w:fldCharType=\"begin\"/>");
    closeRun();
    std::string instr;
    switch (txtobj->ObjType()) {
      case zqobjReference:
        instr = "PAGEREF " + DOCXEscape(MakeBookmarkName(txtobj->Name())) + " \\h";
        // The shown text is the object's source, or "#" as a placeholder when there is none.
        display = txtobj->Source().empty() ? UnicodeString(u"#") : txtobj->Source();
        break;
      case zqobjMergeField:
        if (txtobj->Name() == u"__TOC__") {
          // A table of contents with its switches, its entries linked to
          // the headings; the entries are the text up to the closing half.
          instr = "TOC \\h";
          if (!txtobj->Source().empty()) instr += " " + DOCXEscape(txtobj->Source());
        } else {
          instr = "MERGEFIELD " + DOCXEscape(txtobj->Name());
        }
        break;
      case zqobjTextProtection:
        instr = "TEXTPROTECTION " + DOCXEscape(txtobj->Name());
        break;
      case zqobjHyperlink: {
        const UnicodeString source = txtobj->Source();
        // A bookmark of the document by its DOCX name, in any case: the
        // link points to it as the bookmark is written.
        const UnicodeString mark = MakeBookmarkName(source);
        const auto known =
            mark.empty()
                ? FBookmarkNames.end()
                : std::find_if(FBookmarkNames.begin(), FBookmarkNames.end(),
                               [&mark](const UnicodeString& name) { return SameText(name, mark); });
        UnicodeString target;
        if (known != FBookmarkNames.end()) {
          // The spelling from the list is used, not the link's, because the comparison ignores
          // case. A link to "Sec-1" with the bookmark "sec-1" gives "#secx1".
          target = u"#" + *known;
        } else if (StartsWith(source, u"www.", false)) {
          target = u"http://" + source;
        } else if (StartsWith(source, u"launch:", true)) {
          // The seven characters of "launch:" are replaced and the rest kept: "Launch:notes.txt"
          // becomes "file:notes.txt".
          target = u"file:" + source.substr(7);
        } else {
          target = source;
        }
        UnicodeString doubled;
        for (const char16_t c : target) {
          doubled.push_back(c);
          // A backslash is the escape character in field instructions, so C:\docs has to be
          // written as C:\\docs. Doubling comes last, after the target is chosen, so it covers
          // each kind of target.
          if (c == u'\\') doubled.push_back(u'\\');
        }
        instr = "HYPERLINK \"" + DOCXEscape(doubled) + "\"";
        break;
      }
      default: {
        instr = DOCXEscape(txtobj->Name());
        if (!txtobj->Source().empty()) instr += " " + DOCXEscape(txtobj->Source());
        instr += " \\* QUORVEX ";
        static const char* const kHex = "0123456789abcdef";
        for (const char ch : txtobj->AGetZqSS(false)) {
          // The unsigned step matters: a char above 127 may be negative, and shifting it would
          // index outside the digit table. The byte 0xC3 gives "c3".
          const auto byte = static_cast<uint8_t>(ch);
          instr += kHex[byte >> 4];
          instr += kHex[byte & 15];
        }
        break;
      }
    }
    out.WriteString("<w:r><w:instrText xml:space=\"preserve\">" + instr +
                    "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>");
    // An opening half writes no result here, since the text up to its closing half is the result;
    // adding the display text would show it twice.
    if (!Opening(txtobj) && !display.empty()) {
      out.WriteString("<w:r><w:t xml:space=\"preserve\">" + DOCXEscape(display) + "</w:t></w:r>");
    }
  }
  if (!Opening(txtobj)) {
    openRun();
    out.WriteString("<w:fldChar w:fldCharType=\"end\"/>");
    closeRun();
  }
  return true;
}

// ========================================================= nested blocks

void TZqDOCXWriter::WriteBlockText(TZqRTFDataBlock* Block) {
  if (Block == nullptr) return;
  // EnterBlock switches the walk to the other block and returns what LeaveBlock needs to go back.
  // The output stays the same stream, so the paragraphs land inside the element the caller has
  // open.
  const TWalkState state = EnterBlock(Block);
  try {
    WriteParagraphs();
  } catch (...) {
    // The outer block is restored on an exception too before it goes on, so the writer is not left
    // pointing at the inner block.
    LeaveBlock(state);
    throw;
  }
  LeaveBlock(state);
}
