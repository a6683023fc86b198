// The HTML store options a document gives its HTML writer (the bits of
// the writer's FHTMLStoreOptions), in the form of the writers' store
// options.
#pragma once

#include <cstdint>

// Store options of the HTML writer (the document's HTMLStoreOptions).
enum THTMLStoreOptions : uint32_t {
  soStrictXHTML = 1u << 0,
  spDontWriteNBSP = 1u << 1,
  soOnlyHTMLBody = 1u << 2,
  soDontWriteStyleSheet = 1u << 3,
  soWriteBasefontTag = 1u << 4,
  soSPANInsteadOfFontTag = 1u << 5,
};
