#include "app/core/accounts/read_ahead.h"

namespace tarn::core {

bool ReadAhead::take(keychain::JobKind kind, const QString& service, const QString& key, const Done& done) {
  if (taken_ || service != service_ || key != key_) return false;
  taken_ = true;
  if (kind != keychain::JobKind::read) {
    outcome_.reset();
    return false;
  }
  if (outcome_)
    done(*std::exchange(outcome_, std::nullopt));
  else
    waiting_ = done;
  return true;
}

void ReadAhead::answer(keychain::JobOutcome outcome, const std::function<void(Done)>& readAgain) {
  const bool answered = outcome.error != keychain::JobError::other;
  if (waiting_) {
    Done done = std::exchange(waiting_, {});
    if (answered)
      done(std::move(outcome));
    else
      readAgain(std::move(done));
  } else if (answered) {
    if (!taken_) outcome_ = std::move(outcome);
  } else {
    taken_ = true;  // nothing more comes: the first read asks the store itself
  }
}

}  // namespace tarn::core
