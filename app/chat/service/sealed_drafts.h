#pragma once
// The drafts' persistence over the account's sealed blob store: the drafts under "msg-drafts",
// their reply contexts under "msg-drafts-ctx", both as JSON inside sealed entries, so that
// decrypted text is never written in the clear. The store is asked for at every save and load,
// so a store made again for a new account epoch is the one used.

#include "app/chat/model/draft_store.h"

#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::core {
class BlobStore;
}

namespace tarn::platform {
class Clock;
}

namespace tarn::chat {

inline constexpr const char* kDraftsBlobKey = "msg-drafts";
inline constexpr const char* kDraftContextsBlobKey = "msg-drafts-ctx";

using BlobStoreSource = std::function<std::shared_ptr<core::BlobStore>()>;

// The store `current` gives at the first call, kept for every later one (by then the offline
// layer has made the account's store).
BlobStoreSource boundOnFirstUse(BlobStoreSource current);
// A list of texts as one sealed JSON entry under `key`; without a store nothing is kept or read,
// and a damaged entry reads as empty (entries that are not text, or empty, are skipped).
QCoro::Task<void> saveSealedTexts(BlobStoreSource source, const platform::Clock* clock, QString key, QStringList texts);
QCoro::Task<QStringList> loadSealedTexts(BlobStoreSource source, QString key);

// `store` may give null (no account): nothing is kept and nothing is read.
DraftPersistence sealedDraftPersistence(BlobStoreSource store, const platform::Clock& clock);

// The run's draftPersistenceProvider: made again for every account epoch and account switch,
// each time over the store that `current` gives when its first save or load runs (by then the
// offline layer has made the new account's store).
platform::Override sealedDraftsOverride(BlobStoreSource current, const platform::Clock& clock);

}  // namespace tarn::chat
