// The extended RTF reader and writer: section columns, footnotes kept in
// text blocks of their own ("FOOT_n"), text boxes whose text lives in a
// named block ("TXTBOX_n"), horizontal rules drawn as shapes and the
// parameters of old drawing objects. The unit's start-up adds the control
// words these need to the keyword table and makes the pair the registered
// RTF reader and writer in place of the plain pair.
//
//   ZqIORTFPremium.cpp        keywords, start-up, the writer
//   ZqIORTFPremiumReader.cpp  the reader
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "source/formats/rtf/ZqRTFReader.h"
#include "source/formats/rtf/ZqRTFWriter.h"
#include "source/model/ZqOTextBox.h"

class TZqRTFWriterEx : public TZqRTFWriter {
public:
  explicit TZqRTFWriterEx(TZqRTFDataCollectionBase* Owner) : TZqRTFWriter(Owner) {}

  static const char16_t* ClassNameOfClass() { return u"TZqRTFWriterEx"; }
  // "RTF", "DOC" and the class names of both RTF writers, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  bool WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                           TZqTextStyle* Style) override;
  bool WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) override;
  void PrepareWriting() override;
  void SaveRange() override;
  void RestoreRange() override;

  // The table depth saved while a sub-text (footnote, text box) is written;
  // sub-texts nest (a footnote in a footnote), so each level keeps its own.
  int32_t old_WritingTable = 0;
  std::vector<int32_t> FSavedWritingTables;
  // The column count in effect.
  int32_t FLastColCount = 1;

protected:
  // The column words of a paragraph that sets a column count other than
  // the one in effect; withSection starts a section of its own for them.
  void WriteColumns(TParagraph* par, bool withSection);
  // Writes the paragraphs of another block in the middle of the current
  // paragraph, and comes back to where the walk was.
  void WriteSubText(TZqRTFDataBlock* block);
};

class TZqRTFReaderEx : public TZqRTFReader {
public:
  explicit TZqRTFReaderEx(TZqRTFDataCollectionBase* Owner) : TZqRTFReader(Owner) {}

  static const char16_t* ClassNameOfClass() { return u"TZqRTFReaderEx"; }
  // "RTF", "DOC" and the class names of both RTF readers, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  TZqRTFDataBlock* Parse(TStream& Stream) override;

  void FirstParagraphCreated(TParagraph* par) override;
  // No text of the body has been read yet.
  bool BeforeBodyText() const;
  void WorkBlockFinished() override;
  void ApplyShapePosition(TZqTextObj* obj) override;
  void AssignSectionToParagraph(TParagraph* par) override;
  void ApplySectionBreak(TParagraph* par) override;
  void ShapeGroupEnd() override;
  void DestinationEnd(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer) override;
  void ReadDestination(int32_t ActionID, int32_t Value) override;
  void NewParagraph() override;
  void ReadProperty(int32_t ActionID, int32_t Value, bool SectionDefault) override;
  void ShapePropertyEnd() override;

  // --------------------------------------------------- column state
  // Values read for the next paragraph that applies a section break
  // (0: none read).
  int32_t FPendingColCount = 0;
  int32_t FPendingColX = 0;
  int32_t FPendingColY = 0;
  int32_t FPendingColFlags = 0;
  // The column count in effect (0: one column).
  int32_t FCurrentColCount = 0;
  // ------------------------------------------------ objects state
  TZqRTFDoProp FDoProp;
  bool FHasDoProp = false;
  TZqORTFTextBox* FLastTextBox = nullptr;
  // The footnote and text-box blocks of this load, in the order they were
  // made, each with the block that holds its object.
  std::vector<std::pair<TZqRTFDataBlock*, TZqRTFDataBlock*>> FReadObjectBlocks;
  // A horizontal rule that the next picture stands for, and its height.
  bool FCreateObjectHere = false;
  TZqTextObjType FTextObjType = zqobjImage;
  int32_t FShapeHeight = 0;

protected:
  // Reads a footnote into a block of its own; false when it cannot (the
  // footnote is then read as the plain reader reads it).
  bool StartFootnoteBlock();
  // The text box of a shape; false when no shape is being read.
  bool StartTextBox();
  // The group that follows is read into block.
  void ReadIntoBlock(TZqRTFDataBlock* block);
  bool InShapeGroup() const;
  // The pending column values go to the paragraph.
  void ApplyPendingColumns(TParagraph* par);
  // Removes the footnote mark before a footnote: the placeholder of
  // \chftn, or raised digits. Answers the first digit removed (0 when none
  // or the placeholder).
  char16_t RemoveFootnoteMark(TParagraph* par);
  // True when the character at i is raised (superscript or a raised level).
  bool IsRaisedChar(TParagraph* par, int32_t i) const;
  UnicodeString OwnMarkBefore(TParagraph* par);
  void TakeOwnMarks();
  // Footnotes after raised characters that may be their own mark.
  struct TOwnMark {
    TZqTextObj* Ref = nullptr;
    TZqRTFDataBlock* Block = nullptr;
    UnicodeString Mark;
  };
  std::vector<TOwnMark> FOwnMarks;
  // A footnote read into its object (where no block can start) takes the
  // mark a footnote block would take, so that the footnote group written
  // for it reads back with the same text before it.
  UnicodeString TakeFootnoteMark(TParagraph* par) override;
  // A footnote or text box whose object lies in a text set aside is set
  // aside too: no page shows it and no save writes it.
  void SetAsideUnshownTextBlocks() override;
  void ReadDrawingWord(int32_t ActionID, int32_t Value);

  // The properties group of the picture being read: its shape properties
  // tell a horizontal rule, and are no shape's.
  TZqRTFReaderStack* FPicPropGroup = nullptr;
  // Where the "?" of the last \chftn outside a footnote went.
  TParagraph* FMarkPar = nullptr;
  int32_t FMarkPos = -1;
};

void ZqIORTFPremiumStartup();
void ZqIORTFPremiumShutdown();
