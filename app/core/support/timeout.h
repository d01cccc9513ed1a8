#pragma once
// A wait whose time limit ran out (key store access and other bounded operations).

#include <stdexcept>

namespace tarn::core {

struct TimeoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tarn::core
