// Paragraph and object kinds the cursor's moving, selecting and walking
// code asks about; shared by those sources only.
#pragma once

#include <cstdint>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqTextObj.h"

namespace zq_cursor {

inline bool IsTablePar(const TParagraph* p) {
  return p != nullptr && p->ParagraphType() == zqIsTable;
}
inline bool IsRowPar(const TParagraph* p) {
  return p != nullptr && p->ParagraphType() == zqIsTableRow;
}
inline bool IsTextBox(const TParagraph* p) {
  return p != nullptr && p->ParagraphType() == zqIsTextBoxPar;
}
inline bool IsReportBand(const TParagraph* p) {
  return p != nullptr && p->ParagraphType() >= zqIsReportGroup &&
         p->ParagraphType() <= zqIsReportFooterBand;
}
// A cell itself, not a paragraph inside one.
inline bool IsCellPar(const TParagraph* p) {
  return p != nullptr && p->prop.Contains(paprIsTable) && IsRowPar(p->ParentPar());
}
inline bool IsMergeField(const TZqTextObj* obj) {
  return obj != nullptr && obj->ObjType() == zqobjMergeField;
}
// The offset of an object in its paragraph; -1 when it stands in none.
inline int32_t OffsetOf(const TZqTextObj* obj) {
  return obj != nullptr && obj->ParentPar() != nullptr ? obj->ParentPar()->PositionOfObject(obj)
                                                       : -1;
}

}  // namespace zq_cursor
