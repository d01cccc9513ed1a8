// libFuzzer target for the device state decoder.
#include "fuzz/mls/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tarn::mls::fuzz::deviceState(data, size);
}
