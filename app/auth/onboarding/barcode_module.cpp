// The barcode module: ZXing's reader behind barcode_module.h.
#include "app/auth/onboarding/barcode_module.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace tarn::auth::barcodes {

// The module's entry (kReadCodes).
extern "C" __attribute__((visibility("default"))) void tarn_read_barcodes(const Picture& picture, bool labels,
                                                                          std::vector<std::string>* texts) {
  const ZXing::ImageView view(picture.pixels, picture.width, picture.height, ZXing::ImageFormat::Lum,
                              picture.bytesPerLine);
  ZXing::DecodeHints hints;
  hints.setFormats(labels ? ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::Code128 |
                                ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::DataMatrix
                          : ZXing::BarcodeFormats(ZXing::BarcodeFormat::QRCode));
  hints.setTryHarder(true);
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    std::string text = result.text();
    if (!text.empty()) texts->push_back(std::move(text));
  }
}

}  // namespace tarn::auth::barcodes
