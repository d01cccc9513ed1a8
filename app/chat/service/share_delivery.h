#pragma once
// Delivering what another application shared into the chosen rooms and people, one target at a
// time, with what went through kept per target so that a second attempt sends only what failed
// (and never the text twice). Into an end-to-end encrypted room the text goes only encrypted by
// the device's session, and files are not sent (they would reach the server in the clear); a
// room whose state cannot be read gets nothing. Threading: event loop only.

#include "app/chat/service/chat_room_state.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::chat {

class ChatRoomsService;

struct ShareTarget {
  QString key;  // "room:<id>" or "person:<id>"
  int order = 0;
  std::optional<QString> roomId;
  std::optional<QString> userId;
};

struct ShareSelection {
  bool textFailed = false;
  QSet<int> failed;
  QSet<int> tooLarge;
  QSet<int> sent;
  bool complete() const { return !textFailed && failed.isEmpty() && tooLarge.isEmpty(); }
  bool operator==(const ShareSelection&) const = default;
};

struct ShareOutcome {
  ShareTarget target;
  std::optional<QString> roomId;
  std::optional<ShareSelection> selection;
  bool failed = false;  // the target's room could not be opened
  bool cancelled = false;
  bool forwardFailed = false;  // the copy forwarded from the first target did not arrive
  bool success() const { return !failed && !cancelled && !forwardFailed && (!selection || selection->complete()); }
};

struct SharedFile {
  QString fileName;
  QByteArray bytes;
  bool readable = true;  // a file that could not be read is never sent (the sheet names it)
};

struct SharedPayload {
  std::optional<QString> text;
  QList<SharedFile> files;
};

class ShareDelivery {
 public:
  ShareDelivery(std::shared_ptr<ChatRoomsService> rooms, RoomEncryptor encrypt);
  static ShareDelivery from(platform::ProviderContainer& container);
  ~ShareDelivery();
  ShareDelivery(ShareDelivery&&) noexcept;

  // `createdIds` collects the ids of the messages made.
  QCoro::Task<ShareOutcome> deliverToTarget(ShareTarget target, std::optional<ShareOutcome> previous,
                                            SharedPayload payload, QList<QString>* createdIds);

 private:
  QCoro::Task<ShareSelection> sendInto(QString roomId, SharedPayload payload, std::optional<QString> text,
                                       QList<int> files, QList<QString>* createdIds);

  std::shared_ptr<ChatRoomsService> rooms_;
  RoomEncryptor encrypt_;
  std::unique_ptr<ClientIdSource> clientIds_;
  // One client id per room, file and content, kept for the retries: a file whose upload reached
  // the server but whose answer was lost is recognised instead of stored twice.
  QHash<QString, QString> fileClientIds_;
};

}  // namespace tarn::chat
