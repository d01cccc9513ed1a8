#pragma once
// Between the Secret Service key store (secret_service_store.h) and its module
// (libtarn_keychain.so beside libApp): the module holds qtkeychain, loaded by the store's own
// thread at its warm-up or first job, so that the thread that starts the app never loads it.

#include <QtCore/QString>

#include <functional>

namespace tarn::core::keychain {

enum class JobKind { read, write, remove };

// What the store tells apart of qtkeychain's outcomes.
enum class JobError { none, entryNotFound, other };

struct JobOutcome {
  JobError error = JobError::none;
  int code = 0;  // qtkeychain's own
  QString errorText;
  QString text;  // a read's text
};

// Starts one job on the calling thread, whose event loop runs it; `done` hears its outcome there.
using StartJob = void (*)(JobKind kind, const QString& service, const QString& key, const QString& value,
                          std::function<void(JobOutcome)> done);

inline constexpr const char* kModuleFile = "libtarn_keychain.so";
inline constexpr const char* kStartJob = "tarn_keychain_start_job";

}  // namespace tarn::core::keychain
