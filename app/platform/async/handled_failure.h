#pragma once
// Failures that code goes on without on purpose, and reading a failure as one type.

#include <exception>

namespace tarn::platform {

// One info line "[<area>] <outcome>: <what>", so that no failure passes unseen. Call it inside
// the catch block: it reads the exception in flight. Messages must not carry secrets.
void noteHandledFailure(const char* area, const char* outcome);
// The same for a failure kept as a value (an Outcome's).
void noteHandledFailure(const char* area, const char* outcome, const std::exception_ptr& failure);

// The error as an E, or null when there is none or it is of another type. The object lives as
// long as the exception_ptr does (libstdc++ rethrows the stored object, no copy).
template <typename E>
const E* errorAs(const std::exception_ptr& error) {
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const E& e) {
    return &e;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace tarn::platform
