// Linked pictures as every reader keeps them: a picture the document names
// rather than holds loads from beside the file read, and one that cannot be
// loaded stays in the text as its placeholder.
#pragma once

#include <cstdint>

#include "platform/rtl/types.h"

class TZqCustomTextReader;
class TZqTextObj;

// The side in twips of a placeholder whose document gives it no size.
inline constexpr int32_t kZqMissingPictureSize = 180;

// Asks the document for the picture of a linked image: only for a plain
// name below the folder of the file read, never for pasted or dragged
// text. True when the picture loaded.
bool ZqLoadLinkedPicture(TZqCustomTextReader& Reader, TZqTextObj* Obj, const UnicodeString& Name);

// A linked picture that did not load stays: the image object names its
// file and holds no picture (the painter frames it as missing, and the
// program tells after the load what could not be found), at the size the
// document gave it, else as a small square.
void ZqKeepMissingPicture(TZqTextObj* Obj, const UnicodeString& Name);
