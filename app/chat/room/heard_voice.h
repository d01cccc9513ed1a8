#pragma once
// Which voice messages this account has listened to: message ids kept in the account's sealed
// store under "voice-heard" (at most the 2,000 latest), so another account on this computer,
// or the next run, keeps its own. Without an account store (or before the shell installs the
// override) nothing is kept across runs.
// Threading: event loop.

#include "app/chat/service/sealed_drafts.h"
#include "app/platform/state/provider.h"

#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::chat {

inline constexpr const char* kHeardVoiceBlobKey = "voice-heard";
inline constexpr int kHeardVoiceLimit = 2000;

struct HeardVoicePersistence {
  std::function<QCoro::Task<void>(QStringList ids)> save;
  std::function<QCoro::Task<QStringList>()> load;
};

extern const platform::Provider<HeardVoicePersistence> heardVoicePersistenceProvider;

HeardVoicePersistence sealedHeardVoice(BlobStoreSource store, const platform::Clock& clock);
// The run's heardVoicePersistenceProvider, made again for every account epoch and switch.
platform::Override sealedHeardVoiceOverride(BlobStoreSource current, const platform::Clock& clock);

// `ids` with `id` added last (once), cut to the newest kHeardVoiceLimit.
QStringList withHeard(QStringList ids, const QString& id);

}  // namespace tarn::chat
