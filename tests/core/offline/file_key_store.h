#pragma once
// A key store kept in one JSON file, so that a child process and its parent see the same keys
// across runs (the crash test). Replaced atomically like the stores it serves.
#include "app/core/accounts/key_store.h"
#include "app/core/offline/blob_store.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::test {

class FileKeyStore : public core::KeyStoreBackend {
 public:
  explicit FileKeyStore(QString path) : path_(std::move(path)) {}
  QCoro::Task<std::optional<QString>> readItem(core::VaultAttributes a, QString key) override {
    const QJsonValue v = items().value(a.slot() + u'|' + key);
    co_return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
  }
  QCoro::Task<void> writeItem(core::VaultAttributes a, QString key, QString value) override {
    QJsonObject all = items();
    all.insert(a.slot() + u'|' + key, value);
    if (!core::writeFileAtomically(path_, QJsonDocument(all).toJson())) throw core::KeyStoreError("not written");
    co_return;
  }
  QCoro::Task<void> removeItem(core::VaultAttributes a, QString key) override {
    QJsonObject all = items();
    all.remove(a.slot() + u'|' + key);
    core::writeFileAtomically(path_, QJsonDocument(all).toJson());
    co_return;
  }

 private:
  QJsonObject items() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  QString path_;
};

}  // namespace tarn::test
