#include "app/chat/model/e2e_store.h"

#include "app/chat/model/chat_record_io.h"

#include <QtCore/QJsonDocument>

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(E2eInboxItem)
TARN_CHAT_RECORD_DEFINE(E2eInboxPage)
TARN_CHAT_RECORD_DEFINE(E2eInboxAck)

std::optional<QByteArray> E2eInboxItem::payload() const {
  const auto decoded =
      QByteArray::fromBase64Encoding(payloadBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

bool welcomeAdmissible(const E2eInboxItem& item, const QHash<QString, QString>& memberDevices,
                       const QSet<QString>& members, const QByteArray& welcomeGroup,
                       const std::optional<QByteArray>& roomGroup) {
  if (!item.isWelcome()) return false;
  const auto owner = memberDevices.constFind(item.senderDeviceId);
  if (owner == memberDevices.constEnd() || !members.contains(*owner)) return false;
  if (welcomeGroup.isEmpty()) return false;
  return !roomGroup || *roomGroup == welcomeGroup;
}

QStringList idsToAcknowledge(const QList<std::pair<QString, InboxOutcome>>& outcomes) {
  QStringList ids;
  for (const auto& [id, outcome] : outcomes) {
    if (outcome != InboxOutcome::failed) ids.append(id);
  }
  return ids;
}

QCoro::Task<std::optional<QJsonObject>> MemoryE2eStateStore::loadState() {
  if (!state_) co_return std::nullopt;
  co_return QJsonDocument::fromJson(*state_).object();
}

QCoro::Task<void> MemoryE2eStateStore::saveState(QJsonObject state) {
  if (wiped_) co_return;
  state_ = QJsonDocument(state).toJson(QJsonDocument::Compact);
  co_return;
}

QCoro::Task<QMap<QString, QString>> MemoryE2eStateStore::loadPlaintexts(QString roomId) {
  co_return texts_.value(roomId);
}

QCoro::Task<void> MemoryE2eStateStore::savePlaintexts(QString roomId, QMap<QString, QString> texts) {
  if (wiped_) co_return;
  texts_.insert(roomId, std::move(texts));
  co_return;
}

void MemoryE2eStateStore::wipe() {
  wiped_ = true;
  state_.reset();
  texts_.clear();
}

}  // namespace tarn::chat
