// How a paragraph takes part in the store's base-style and numbering
// changes: style names in the context of the paragraph's kind, and
// re-initialisation once the base style or the numbering level changed.
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

int32_t TParagraph::FindBaseStyleNumber(const UnicodeString& name) {
  TZqRTFStyleCollection* styles = RTFProps()->ParStyles();
  auto find = [&](const char16_t* context) {
    TZqRTFStyleElement* element = styles->FindStyle(name, context, ZqStyleUsedByAll);
    return element != nullptr ? element->StyleID() : 0;
  };
  // Tables and rows prefer a style of exactly that name; other paragraphs
  // look for their context first ("td.Quote" inside a cell, "p.Intro"
  // elsewhere), and the style search falls back to the plain name.
  if (FParagraphType == zqIsTable || FParagraphType == zqIsTableRow) {
    if (const int32_t plain = find(u"")) return plain;
    return find(FParagraphType == zqIsTable ? u"table" : u"tr");
  }
  return find(Cell() != nullptr ? u"td" : u"p");
}

void TParagraph::BaseStyleChanged() { prop.Include(paprMustInit); }

void TParagraph::NumberingLevelChanged(TZqRTFNumberingStyle* numberStyle) {
  // The style chosen for a new outline level, else the one now in effect;
  // without any the indents stay as they are.
  if (numberStyle == nullptr) numberStyle = GetNumberStyleEle();
  if (numberStyle != nullptr) numberStyle->ApplyIndents(this);
  prop.Include(paprMustInit);
}

bool TParagraph::NumberIndentsDisabled() {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  IZqRTFEngine* engine = data != nullptr ? data->RTFEngine() : nullptr;
  return engine != nullptr && engine->EditOptionsEx().Contains(zqDontUseNumberIndents);
}
