// The direction of table rows. The cells of a right-to-left row stand
// from the row's right edge on: its first cell at the right, the next one
// to the left of it. Layout, painting, cursor moves and the writers ask
// here which cell stands beside which.
#pragma once

class TParagraph;

// The cell's row runs from right to left.
bool ZqInRightToLeftRow(const TParagraph* cell);

// The cell that stands to the right of this one on the page; nullptr at
// the row's edge and for a paragraph that is no cell.
TParagraph* ZqCellRightOnPage(const TParagraph* cell);

// A table runs from right to left when its first row does.
bool ZqTableRunsRightToLeft(const TParagraph* table);
