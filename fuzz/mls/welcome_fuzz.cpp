// libFuzzer target for the welcome decoder.
#include "fuzz/mls/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return tarn::mls::fuzz::welcome(data, size); }
