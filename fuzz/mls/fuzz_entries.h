#pragma once
// Entry functions of the decoder fuzz targets; the seed-corpus test calls them too. Each aborts
// when an invariant breaks (a decoded value that does not encode back to its input).

#include <cstddef>
#include <cstdint>

namespace tarn::mls::fuzz {

int keyPackage(const uint8_t* data, size_t size);
int welcome(const uint8_t* data, size_t size);
int mlsMessage(const uint8_t* data, size_t size);
int deviceState(const uint8_t* data, size_t size);

}  // namespace tarn::mls::fuzz
