// Linked pictures a loaded document could not show, told once after the
// load rather than one by one while it is read.
#pragma once

#include <vector>

#include "platform/rtl/types.h"

class TZqCustomRtfEdit;

// The names of the linked pictures that did not load, in text order and
// each once: image objects that name a file or address and hold no
// picture (the page shows each as an empty frame).
std::vector<UnicodeString> ZqMissingPictures(TZqCustomRtfEdit& Editor);

// What the user reads about them: how many could not be found and the
// first few names, a long one shortened in its middle; empty when there
// are none.
UnicodeString ZqMissingPicturesText(const std::vector<UnicodeString>& Names);
