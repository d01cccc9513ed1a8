#pragma once
// Between reading codes in a picture (qr_image.h) and its module (libtarn_barcodes.so beside
// libApp): the module holds ZXing, loaded at the first picture read, so that a start that reads
// none never loads it.

#include <string>
#include <vector>

namespace tarn::auth::barcodes {

// A grey picture: one byte a pixel, rows `stride` bytes apart.
struct GreyPicture {
  const unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// The texts of the codes found, in the reader's order: QR codes only, or with `labels` also the
// barcodes a device label carries (Code 128, Code 39, Data Matrix).
using Read = std::vector<std::string> (*)(const GreyPicture& picture, bool labels);

inline constexpr const char* kModuleFile = "libtarn_barcodes.so";
inline constexpr const char* kRead = "tarn_barcodes_read";

}  // namespace tarn::auth::barcodes
