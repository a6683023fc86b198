// A text box: an embedded object whose rich text lives in a named text
// block of the same document (kind zqIsOwnerSelected, range zqraNamed,
// named after the object's objname). The object paints only the box's
// fill and outline; the engine lays out and paints the text.
#pragma once

#include <algorithm>
#include <cstdint>

#include "source/model/ZqObject.h"

// The parameters of an old drawing object ("\\dp..." words of RTF): position
// and size in twips, the fill's foreground and background colours and
// pattern, and the outline's width and colour.
struct TZqRTFDoProp {
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  int32_t fillfg_r = 0, fillfg_g = 0, fillfg_b = 0;
  int32_t fillbg_r = 0, fillbg_g = 0, fillbg_b = 0;
  int32_t fillpat = 0;
  int32_t dplinew = 0;
  int32_t line_r = 0, line_g = 0, line_b = 0;
};

class TZqORTFTextBox : public TZqObject {
public:
  static constexpr const char16_t* kClassName = u"TZqORTFTextBox";
  using TZqObject::TZqObject;
  UnicodeString ClassName() const override { return kClassName; }
  static bool UseForExtension(const UnicodeString& Ext);

  UnicodeString CurrentExt() override { return u"QVX"; }
  bool CanSaveAsRTF(TObject* Ref, bool AllowBinary) override {
    (void)Ref;
    (void)AllowBinary;
    return true;
  }
  int32_t GetMinHeight(int32_t def) override { return std::max(def, FMinHeight); }
  // The block by name; nil without document, name or block.
  TZqRTFDataBlock* GetRTFDataBlock() override;
  bool LoadFromStream(TStream& Source) override;
  bool SaveToStream(TStream& Dest) override;
  void Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
             const TZqTextObjectPaintModes& PaintMode) override;
  // Moves the cursor into the box's block (made when missing).
  bool Edit() override;
  void SetObjProp(int32_t id, int32_t Value) override;
  int32_t GetObjProp(int32_t id) override;
  void WriteRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                    const UnicodeString& LinkedToFile, bool AllowBinary) override;
  void WriteRTFDataEnd(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                       bool AllowBinary) override;

  // The first paragraph of the block, or nil.
  TParagraph* FirstPar();
  // The text as plain ANSI text; the contents as text in their format.
  AnsiString AsText();
  AnsiString AsString();
  void SetAsString(const AnsiString& Text);
  // Takes the line parameters of an old drawing object: a line width above
  // 0 turns the outline on unless a line parameter was read already. The
  // other parameters are not the box's.
  void ApplyDoParams(const TZqRTFDoProp& DoParams);
  int32_t MinHeight() const { return FMinHeight; }
  void SetMinHeight(int32_t value) { FMinHeight = value; }

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqORTFTextBox>(RTFData);
  }
  void GetPublishedProperties(TZqPropList& props) override;
  bool SetPublishedProperty(std::string_view name, const TZqPropValue& value) override;
  // The block of the object's name, made when missing.
  TZqRTFDataBlock* MakeBlock();

  int32_t FMinHeight = 0;
};

void ZqTextBoxUnitStartup();
void ZqTextBoxUnitShutdown();
