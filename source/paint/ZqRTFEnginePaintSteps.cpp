// The steps of a page painting whose drawing belongs to the neighbouring
// painters of the paint layer. The page painter calls each at its place;
// until its painter is present a step draws nothing, so a page shows its
// text, backgrounds, selection and decorations without them.
#include "source/paint/ZqPagePainter.h"

namespace ZqPaintSteps {

// Report band labels and the table structure records of the PDF export.
void PaintBandLabel(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
void WriteTableTags(TZqPagePainter& p, TParagraph* par) { (void)p, (void)par; }
// Dynamic objects of a line, and their output after the text.
void PrepareDynamicObjects(TZqPagePainter& p, int32_t LineIndex) { (void)p, (void)LineIndex; }
void PrintDynamicObjects(TZqPagePainter& p) { (void)p; }

}  // namespace ZqPaintSteps
