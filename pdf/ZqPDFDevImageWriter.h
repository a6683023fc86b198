// Pieces the image writers of the PDF device share (ZqPDFDevImages.cpp and
// ZqPDFDevBitmaps.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "pdf/ZqPDFDev.h"

// The stream kind of images.
constexpr uint16_t kZqStreamImage = 73;
// The largest picture the device writes: 2^28 pixels.
constexpr uint64_t kZqMaxImagePixels = uint64_t{1} << 28;

namespace zq_pdf_images {

// SHA-256 over the parts in order.
std::array<uint8_t, 32> Fingerprint(std::initializer_list<std::span<const uint8_t>> Parts);
std::span<const uint8_t> Bytes32(const uint32_t& v);
std::span<const uint8_t> BytesOf(const std::string& s);
// Width and height as one value for the duplicate search.
int64_t PackWH(int64_t w, int64_t h);
// The first lines of an image dictionary: type, name, width and height.
std::string ImageHead(const std::string& Name, int64_t w, int64_t h);
// An empty binary image stream, started.
std::unique_ptr<TZqPDFStream> NewImageStream(TZqPDFDevice* Owner);
// "/Mask [r r g g b b]" and a line feed for a colour key.
std::string ColorKeyMask(TColor c);

}  // namespace zq_pdf_images
