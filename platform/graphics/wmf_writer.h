// Writes an enhanced metafile in the older Windows metafile form: a
// placeable header, the picture as one device-independent bitmap stretched
// over the picture's extent, and the end record. Vector drawing becomes
// pixels; readers of the older form show the same picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/emf_metafile.h"

// The picture is rendered at pixelsPerInch over its frame.
std::vector<uint8_t> WindowsMetafileFromEnhanced(HENHMETAFILE metafile, int32_t pixelsPerInch = 96);
