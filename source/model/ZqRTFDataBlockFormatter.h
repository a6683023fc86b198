// The formatter a text block is laid out by. The page formatter of the
// layout engine descends from this class and installs a process-wide
// default instance at start-up; a document may hold its own (FFormatter)
// and a caller may pass one explicitly. Without any, blocks are not laid
// out and the document's NoReformatterFound is set.
#pragma once

#include <cstdint>

#include "platform/rtl/object.h"

class TParagraph;
class TZqRTFDataBlock;
// The row parameters the formatter passes to nested layouts of table rows.
class TZqReformatOneParProps;

class TZqAbstractRTFDataBlockFormatter : public TObject {
public:
  // Lays out the pages FromPage..ToPage of the block (-1: all).
  virtual void Format(TZqRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
                      TZqReformatOneParProps* rowparams) {
    (void)block;
    (void)FromPage;
    (void)ToPage;
    (void)rowparams;
  }
  // The minimum width of a paragraph in pixels; maximum is raised to its
  // full width.
  virtual int32_t CalcMinimumWidth(TParagraph* par, int32_t& maximum) {
    (void)par;
    (void)maximum;
    return 0;
  }
};

// Installed by the layout engine's start-up; not owned here.
extern TZqAbstractRTFDataBlockFormatter* ZqDefaultBlockFormatter;
// The formatter of documents laid out as web pages; nothing installs one
// unless a host does.
extern TZqAbstractRTFDataBlockFormatter* WebPageFormatter;
