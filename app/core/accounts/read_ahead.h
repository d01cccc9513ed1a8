#pragma once
// One key store item read ahead of its first reader: the store's thread reads the vault item
// while the application object and the window's set-up are still being made, and the start's own
// first read of it takes that answer. A failure is not kept (the store's daemon may not have been
// up yet): that read asks again. A write or removal of the item before the first read drops the
// answer, which would be stale.
// Threading: one thread (the key store's); nothing here locks.

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::core {

namespace keychain {

enum class JobKind { read, write, remove };

// What the store tells apart of qtkeychain's outcomes.
enum class JobError { none, entryNotFound, other };

struct JobOutcome {
  JobError error = JobError::none;
  int code = 0;  // qtkeychain's own
  QString errorText;
  QString text;  // a read's text
};

}  // namespace keychain

class ReadAhead {
 public:
  using Done = std::function<void(keychain::JobOutcome)>;

  ReadAhead(QString service, QString key) : service_(std::move(service)), key_(std::move(key)) {}
  const QString& service() const { return service_; }
  const QString& key() const { return key_; }

  // A job about to start: true when the read ahead answers it (the item's first read, now or
  // when the answer comes); false when the job runs itself.
  bool take(keychain::JobKind kind, const QString& service, const QString& key, const Done& done);
  // The read ahead's outcome. A reader that waits for a failed one is handed to `readAgain`.
  void answer(keychain::JobOutcome outcome, const std::function<void(Done)>& readAgain);

 private:
  QString service_;
  QString key_;
  bool taken_ = false;  // by the first read, or spent by a change of the item before it
  std::optional<keychain::JobOutcome> outcome_;
  Done waiting_;
};

}  // namespace tarn::core
