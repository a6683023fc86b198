// GIF data through the picture classes: chosen by content, then drawn.
#include "fuzz/fuzz_picture.h"
#include "fuzz/fuzz_target.h"

ZQ_FUZZ_TARGET(picture_gif) { return LoadAndDrawPicture(data, size); }
