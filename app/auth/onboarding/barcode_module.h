#pragma once
// Between the code reader (qr_image.h) and its module (libtarn_barcodes.so beside libApp): the
// module holds ZXing, loaded on the first picture read, so that a start that reads none never
// loads it.

#include <string>
#include <vector>

namespace tarn::auth::barcodes {

// An 8-bit grey picture.
struct Picture {
  const unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bytesPerLine = 0;
};

// Appends the text of each code found, in the reader's order: QR codes only, or with `labels` the
// barcodes device labels carry too (Code 128, Code 39, Data Matrix).
using ReadCodes = void (*)(const Picture& picture, bool labels, std::vector<std::string>* texts);

inline constexpr const char* kModuleFile = "libtarn_barcodes.so";
inline constexpr const char* kReadCodes = "tarn_read_barcodes";

}  // namespace tarn::auth::barcodes
