#pragma once
// Warning lines of the bridge go to standard error; they never carry request or reply bytes.

#include <string_view>

namespace tarn::mls::ffi {

void warn(std::string_view line) noexcept;

}  // namespace tarn::mls::ffi
