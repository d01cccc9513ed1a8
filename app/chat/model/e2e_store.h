#pragma once
// The device's end-to-end pieces below the engine: the records of its relay inbox, the room
// status the conversation shows, the state store interface with its in-memory form, and the
// rule for which inbox items are acknowledged.
//
// A welcome is joined only when its sender device belongs to a member of the room and the
// group it creates is the one the room names; otherwise it is refused (and logged by the
// engine). An item that failed is kept for a retry: only processed, refused and unknown-kind
// items are acknowledged. Threading: event loop only.

#include "app/chat/model/chat_time.h"
#include "app/core/records/record.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace tarn::chat {

#define TARN_E2E_INBOX_ITEM(F)                \
  F(ChatTime, createdAt, "created_at")        \
  F(QString, id, "id")                        \
  F(QString, kind, "kind")                    \
  F(QString, payloadBase64, "payload_base64") \
  F(QString, roomId, "room_id")               \
  F(QString, senderDeviceId, "sender_device_id")
struct E2eInboxItem {
  TARN_RECORD(E2eInboxItem, TARN_E2E_INBOX_ITEM)
  TARN_RECORD_JSON(E2eInboxItem)
  bool isWelcome() const { return kind == u"welcome"; }
  bool isCommit() const { return kind == u"commit"; }
  // The payload's bytes; none when it is not standard base64.
  std::optional<QByteArray> payload() const;
};

#define TARN_E2E_INBOX_PAGE(F) F(QList<E2eInboxItem>, items, "items")
struct E2eInboxPage {
  TARN_RECORD(E2eInboxPage, TARN_E2E_INBOX_PAGE)
  TARN_RECORD_JSON(E2eInboxPage)
};

#define TARN_E2E_INBOX_ACK(F) F(QList<QString>, ids, "ids")
struct E2eInboxAck {
  TARN_RECORD(E2eInboxAck, TARN_E2E_INBOX_ACK)
  TARN_RECORD_JSON(E2eInboxAck)
};

struct E2eChange {
  ChatTime at;
  QString user;
  bool operator==(const E2eChange&) const = default;
};

// The state of a room as the engine reports it; the empty form: no group, no changes, not verified.
struct E2eRoomStatus {
  bool hasGroup = false;
  QList<E2eChange> changes;  // newest first
  bool verified = false;
  bool operator==(const E2eRoomStatus&) const = default;
};

// What became of one inbox item.
enum class InboxOutcome { processed, refused, failed, skipped };

// Whether a welcome may be joined: its sender device is one of a room member's devices
// (`memberDevices`: device id to user id, `members`: the room's user ids) and the group the
// welcome creates is the room's (when the room names one).
bool welcomeAdmissible(const E2eInboxItem& item, const QHash<QString, QString>& memberDevices,
                       const QSet<QString>& members, const QByteArray& welcomeGroup,
                       const std::optional<QByteArray>& roomGroup);

// The ids to acknowledge: every item but the failed ones, in the inbox's order.
QStringList idsToAcknowledge(const QList<std::pair<QString, InboxOutcome>>& outcomes);

// Where the engine keeps its state and the plaintext of its own encrypted messages.
class E2eStateStore {
 public:
  virtual ~E2eStateStore() = default;
  // None when nothing is stored or it cannot be read.
  virtual QCoro::Task<std::optional<QJsonObject>> loadState() = 0;
  virtual QCoro::Task<void> saveState(QJsonObject state) = 0;
  // Message id to text; empty when nothing is stored or it cannot be read.
  virtual QCoro::Task<QMap<QString, QString>> loadPlaintexts(QString roomId) = 0;
  virtual QCoro::Task<void> savePlaintexts(QString roomId, QMap<QString, QString> texts) = 0;
  // The account's data goes: everything stored is deleted and nothing is kept afterwards.
  // Throws when that could not be done.
  virtual void wipe() = 0;
};

// Keeps copies in memory; nothing outlives the process. For builds without an account.
class MemoryE2eStateStore final : public E2eStateStore {
 public:
  QCoro::Task<std::optional<QJsonObject>> loadState() override;
  QCoro::Task<void> saveState(QJsonObject state) override;
  QCoro::Task<QMap<QString, QString>> loadPlaintexts(QString roomId) override;
  QCoro::Task<void> savePlaintexts(QString roomId, QMap<QString, QString> texts) override;
  void wipe() override;

 private:
  bool wiped_ = false;
  std::optional<QByteArray> state_;  // as JSON text, so nothing the caller keeps is shared
  QHash<QString, QMap<QString, QString>> texts_;
};

}  // namespace tarn::chat
