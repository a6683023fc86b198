/*
 * Ties an embedded object to a text block in its document and finds that block again by object
 * name on each access, so no block pointer is kept here. Loading, editing and setting text make
 * the block when it is missing, while saving and reading text only look it up and come back
 * empty-handed without one. Painting and RTF output take their look from the shape parameters, a
 * list of name=value lines. For RTF the shape is written in two calls: the first leaves two groups
 * open for the text and the second closes them, so they must come in that order with the text
 * between.
 */
#include "source/model/ZqOTextBox.h"

#include "platform/graphics/canvas.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFContents.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"

namespace {

constexpr int32_t kMinHeightProp = 102;

}  // namespace

// The class name is accepted beside the file extensions because CreateCopy passes ClassName() to
// the extension lookup. Case does not matter in any of the comparisons.
bool TZqORTFTextBox::UseForExtension(const UnicodeString& Ext) {
  return SameClassName(Ext, kClassName) || SameText(Ext, u"RTF") || SameText(Ext, u"QVX") ||
         SameText(Ext, u"HTM") || SameText(Ext, u"HTML");
}

// A name added here needs a branch of the same spelling in SetPublishedProperty, or its value is
// turned down when it is read back. A missing parameter list and an empty one both give empty
// text.
void TZqORTFTextBox::GetPublishedProperties(TZqPropList& props) {
  TZqObject::GetPublishedProperties(props);
  props.emplace_back("FileName", TZqPropValue::OfText(FFileName));
  props.emplace_back("url", TZqPropValue::OfText(FURL));
  props.emplace_back("MinHeight", TZqPropValue::OfInt(FMinHeight));
  props.emplace_back("ShapeParam",
                     TZqPropValue::OfText(FShapeParam ? FShapeParam->Text() : UnicodeString()));
}

// A text property that arrives with another kind of value matches no branch here and goes on to
// the base, which knows none of these names and returns false.
bool TZqORTFTextBox::SetPublishedProperty(std::string_view name, const TZqPropValue& value) {
  const bool text = value.kind == TZqPropValue::Text;
  if (name == "FileName" && text) {
    FFileName = value.s;
  } else if (name == "url" && text) {
    FURL = value.s;
  } else if (name == "MinHeight") {
    FMinHeight = static_cast<int32_t>(value.i);
  } else if (name == "ShapeParam" && text) {
    // Empty text drops the list instead of keeping an empty one, so lookups return their defaults
    // straight away.
    if (value.s.empty()) {
      FShapeParam.reset();
    } else {
      ShapeParam()->SetText(value.s);
    }
  } else {
    return TZqObject::SetPublishedProperty(name, value);
  }
  return true;
}

void TZqORTFTextBox::SetObjProp(int32_t id, int32_t Value) {
  if (id == kMinHeightProp) {
    FMinHeight = Value;
  } else {
    TZqObject::SetObjProp(id, Value);
  }
}

int32_t TZqORTFTextBox::GetObjProp(int32_t id) {
  return id == kMinHeightProp ? FMinHeight : TZqObject::GetObjProp(id);
}

TZqRTFDataBlock* TZqORTFTextBox::GetRTFDataBlock() {
  // The name is the only link to the block. Changing FObjName makes the object point to another
  // block, or to none.
  if (FDataCollection == nullptr || FObjName.empty()) return nullptr;
  return FDataCollection->Find(zqIsOwnerSelected, zqraNamed, 0, FObjName);
}

TZqRTFDataBlock* TZqORTFTextBox::MakeBlock() {
  if (FDataCollection == nullptr || FObjName.empty()) return nullptr;
  // Looking first keeps a second call from appending another block under the same name.
  TZqRTFDataBlock* block = GetRTFDataBlock();
  if (block == nullptr) block = FDataCollection->Append(zqIsOwnerSelected, zqraNamed, FObjName);
  return block;
}

TParagraph* TZqORTFTextBox::FirstPar() {
  TZqRTFDataBlock* block = GetRTFDataBlock();
  return block != nullptr ? block->_FFirstPar() : nullptr;
}

bool TZqORTFTextBox::LoadFromStream(TStream& Source) {
  // The check covers report mode too: an object without a name is refused even though a new name
  // would be given below.
  if (FDataCollection == nullptr || FObjName.empty()) return false;
  TZqRTFDataBlock* block = nullptr;
  if (FDataCollection->ReportDestination) {
    // Every copy written into a report gets a block of its own.
    FObjName = FDataCollection->UniqueName(zqIsOwnerSelected, u"TXTCPY");
    block = FDataCollection->Append(zqIsOwnerSelected, zqraNamed, FObjName);
    FDataCollection->ReportRTFDataList().push_back(block);
  } else {
    // Outside a report the existing block is filled again, so loading twice does not pile up
    // blocks.
    block = MakeBlock();
  }
  if (block == nullptr) return false;
  TZqRTFDataContents contents(block);
  return contents.LoadFromStream(Source);
}

bool TZqORTFTextBox::SaveToStream(TStream& Dest) {
  TZqRTFDataBlock* block = GetRTFDataBlock();
  // In TZqObject::Assign this false means that only the properties are copied and no load follows.
  if (block == nullptr) return false;
  TZqRTFDataContents contents(block);
  // A binary save uses the fixed format string; any other save keeps the format the contents
  // object starts with.
  return contents.SaveToStream(
      Dest, FSavingBinary ? UnicodeString(u"QUORVEX-NoPageInfo,-NoVariables,") : contents.FFormat);
}

void TZqORTFTextBox::Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                           const TZqTextObjectPaintModes& PaintMode) {
  (void)ParentTxtObj;
  (void)PaintMode;
  if (toCanvas == nullptr) return;
  const UnicodeString fill = GetShapeParamValue(u"fillColor", u"");
  // Missing, empty and "0" all mean no fill. Text that is not a number turns into 0 below and is
  // not painted either.
  if (!fill.empty() && fill != u"0") {
    const int32_t colour = StrToIntDef(fill, 0);
    if (colour > 0) {
      toCanvas->Brush().SetStyle(bsSolid);
      toCanvas->Brush().SetColor(colour);
      toCanvas->FillRect(BoundCanvas);
    }
  }
  const UnicodeString line = GetShapeParamValue(u"fLine", u"");
  // The fill is already on the canvas here, so a box without an outline still shows its colour.
  if (line.empty() || line == u"0" || !FShapeParam) return;
  const int32_t shape = StrToIntDef(GetShapeParamValue(u"shapeType", u""), 0);
  // Only 1 (rectangle) and 2 (rounded rectangle) have an outline; a missing or unreadable
  // shapeType becomes 0 and draws none.
  if (shape != 1 && shape != 2) return;
  toCanvas->Pen().SetStyle(psSolid);
  toCanvas->Pen().SetColor(0);
  // In GDI a pen of width 0 is one pixel wide whatever the scaling.
  toCanvas->Pen().SetWidth(0);
  // Rectangle and RoundRect also fill their inside with the current brush, so without a clear
  // brush the outline would paint over the fill.
  toCanvas->Brush().SetStyle(bsClear);
  if (shape == 1) {
    toCanvas->Rectangle(BoundCanvas);
  } else {
    // A tenth of an inch in device pixels, so the corners look alike on screen and printer: 96 dpi
    // gives 9, 600 dpi gives 60.
    const int32_t corner = GetDeviceCaps(toCanvas->Handle(), LOGPIXELSX) / 10;
    toCanvas->RoundRect(BoundCanvas.left, BoundCanvas.top, BoundCanvas.right, BoundCanvas.bottom,
                        corner, corner);
  }
}

bool TZqORTFTextBox::Edit() {
  TZqRTFDataBlock* block = MakeBlock();
  if (block == nullptr) return false;
  // Read before the cursor enters the block, so that the broadcast below depends on the state the
  // block was in before editing.
  const bool wasEmpty = block->Empty();
  TZqRTFDataCursor* cursor = FDataCollection->Cursor();
  // The cursor must be switched to this block before it can move to one of the block's paragraphs.
  cursor->SetRTFData(block);
  if (TParagraph* first = block->FirstPar()) cursor->MoveTo(first, 0);
  if (wasEmpty) FDataCollection->BroadcastToEngines(zqnPageSizeChanged);
  return true;
}

AnsiString TZqORTFTextBox::AsText() {
  TZqRTFDataBlock* block = GetRTFDataBlock();
  if (block == nullptr) return AnsiString();
  TZqRTFDataContents contents(block);
  return contents.AsANSIString(u"ANSI");
}

AnsiString TZqORTFTextBox::AsString() {
  TZqRTFDataBlock* block = GetRTFDataBlock();
  if (block == nullptr) return AnsiString();
  TZqRTFDataContents contents(block);
  return contents.AsString();
}

void TZqORTFTextBox::SetAsString(const AnsiString& Text) {
  TZqRTFDataBlock* block = MakeBlock();
  if (block == nullptr) return;
  TZqRTFDataContents contents(block);
  contents.SetAsString(Text);
}

void TZqORTFTextBox::ApplyDoParams(const TZqRTFDoProp& DoParams) {
  // Parameter names are compared without case, so "fline" finds "fLine". A stored "fLine=0" is not
  // empty and therefore keeps the outline off.
  if (DoParams.dplinew > 0 && GetShapeParamValue(u"fline", u"").empty()) {
    SetShapeParamValue(u"fLine", u"1");
    SetShapeParamValue(u"shapeType", u"1");
  }
}

// Leaves \shp and \shptxt open for the box's text; WriteRTFDataEnd supplies the two closing
// braces.
void TZqORTFTextBox::WriteRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                  const UnicodeString& LinkedToFile, bool AllowBinary) {
  (void)LinkedToFile;
  (void)AllowBinary;
  if (Writer == nullptr || AliasTextObj == nullptr) return;
  const int32_t x = AliasTextObj->RelX(), y = AliasTextObj->RelY();
  const int32_t w = AliasTextObj->Width(), h = AliasTextObj->Height();
  // RTF wants edges, not sizes: x 1440 with a width of 2880 gives \shpleft1440 and \shpright4320.
  std::string s = "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(x) + "\\shptop" +
                  std::to_string(y) + "\\shpright" + std::to_string(x + w) + "\\shpbottom" +
                  std::to_string(y + h);
  s += AliasTextObj->PositionMode() == zqotPage ? "\\shpbxpage\\shpbypage"
                                                : "\\shpbypara\\shpbxpage";
  // \shpwr picks the kind of wrapping and \shpwrk the side the text may use. A wrap value not
  // listed writes neither word.
  switch (AliasTextObj->Wrap()) {
    case zqwrAutomatic:
      s += "\\shpwr2\\shpwrk3";
      break;
    case zqwrLeft:
      s += "\\shpwr2\\shpwrk1";
      break;
    case zqwrRight:
      s += "\\shpwr2\\shpwrk2";
      break;
    case zqwrNone:
      s += "\\shpwr3";
      break;
    case zqwrBoth:
      s += "\\shpwr2\\shpwrk0";
      break;
    case zqwrUseWholeLine:
      s += "\\shpwr1";
      break;
    default:
      break;
  }
  const TZqTextObjModes& m = AliasTextObj->Mode();
  s += m.Contains(zqobjObjectUnderText) ? "\\shpfblwtxt1" : "\\shpfblwtxt0";
  // The first matching mode wins, so at most one position word is written even when several modes
  // are set.
  if (m.Contains(zqobjPositionInMargin)) {
    s += "\\zqshppos1";
  } else if (m.Contains(zqobjPositionAtCenter)) {
    s += "\\zqshppos2";
  } else if (m.Contains(zqobjPositionAtRight)) {
    s += "\\zqshppos3";
  }
  if (m.Contains(zqobjDisableAutoSize)) s += "\\zqshpflg1";
  s += "\\zqframeparam" + std::to_string(TZqTextObj::_FrameToInt(AliasTextObj->Frame()));
  Writer->WriteString(std::string_view(s));
  const UnicodeString source = AliasTextObj->Source();
  if (!source.empty()) {
    Writer->WriteString(std::string_view("{\\*\\zqpicsource{"));
    Writer->WriteTranslatedString(std::u16string_view(source));
    Writer->WriteString(std::string_view("}}"));
  }
  std::string sp =
      "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
      "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dxTextBottom}{\\sv 0}}";
  auto param = [this](const char16_t* name, const char16_t* def) {
    return Utf8Encode(GetShapeParamValue(name, def));
  };
  sp += "{\\sp{\\sn fLine}{\\sv " + param(u"fline", u"0") + "}}";
  sp += "{\\sp{\\sn shapeType}{\\sv " + param(u"shapeType", u"1") + "}}";
  // The \x01 default tells a missing parameter from a stored one, so fillColor is written only
  // when the list has it.
  const UnicodeString fill = GetShapeParamValue(u"fillColor", u"\x01");
  if (fill != u"\x01") sp += "{\\sp{\\sn fillColor}{\\sv " + Utf8Encode(fill) + "}}";
  // The first brace closes \shpinst, then \shptxt opens; two groups stay open after this.
  sp += "}{\\shptxt ";
  Writer->WriteString(std::string_view(sp));
}

void TZqORTFTextBox::WriteRTFDataEnd(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                     bool AllowBinary) {
  (void)AliasTextObj;
  (void)AllowBinary;
  if (Writer != nullptr) Writer->WriteString(std::string_view("}}"));
}

void ZqTextBoxUnitStartup() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterZqObject({ZqObjectClassOf<TZqORTFTextBox>()});
  }
}

void ZqTextBoxUnitShutdown() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterZqObject({ZqObjectClassOf<TZqORTFTextBox>()});
  }
}
