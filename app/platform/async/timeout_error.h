#pragma once
// A wait whose time limit ran out (withTimeout, key store access and other bounded operations).

#include <stdexcept>
#include <string>

namespace tarn::platform {

struct TimeoutError : std::runtime_error {
  TimeoutError() : std::runtime_error("timed out") {}
  explicit TimeoutError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace tarn::platform
