#pragma once
// An account store that keeps its entries in memory, as the sealed store would (the sealing
// itself is the store's own business and tested there).
#include "app/core/offline/blob_store.h"
#include "app/core/offline/sealed.h"

#include <QtCore/QHash>

namespace tarn::test {

class MemoryBlobs : public core::BlobStore {
 public:
  QCoro::Task<std::optional<core::BlobEntry>> get(QString key) override {
    const auto it = entries.constFind(key);
    co_return it == entries.constEnd() ? std::nullopt : std::optional<core::BlobEntry>(*it);
  }
  QCoro::Task<void> put(QString key, core::BlobEntry entry) override {
    entries.insert(key, entry);
    co_return;
  }
  QCoro::Task<void> remove(QString key) override {
    entries.remove(key);
    co_return;
  }
  QCoro::Task<bool> usable() override { co_return true; }
  QHash<QString, core::BlobEntry> entries;
};

}  // namespace tarn::test
