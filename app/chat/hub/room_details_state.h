#pragma once
// The room details page: the room's name, description and picture, its members with their
// roles, its webhooks, and archiving. Managers edit; everyone else reads the member list.
//   patchRoom         PATCH  chat/rooms/{room}  If-Match "*"  {category, description, join_requests, name, visibility}
//   setRoomRequired   PUT    chat/rooms/{room}/required {required} (system rooms, "settings:write")
//   setRoomArchived   PUT | DELETE chat/rooms/{room}/archive
// Its parts, each with its own calls: the picture (state.avatar), the members (state.members),
// who asked to join (state.joinRequests) and the webhooks (state.webhooks). They run their
// actions through run(), so one action at a time shows as busy.
// Threading: event loop only.

#include "app/chat/hub/room_avatar.h"
#include "app/chat/hub/room_join_requests.h"
#include "app/chat/hub/room_members.h"
#include "app/chat/hub/room_webhooks.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/model/room_admin_records.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::chat::hub {

// Who may join, as the page offers it: "company" (open), "ask" (by request), "invited".
QString joinChoiceOfRoom(const ChatRoom& room);
// The save's body: the name only when changed (never for the "whats_new" room), the
// description always, who may join unless a system room or no choice was made.
QJsonObject roomPatchBody(const ChatRoom& room, const QString& name, const QString& description,
                          const QString& joinChoice);

class RoomDetailsState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
  Q_PROPERTY(tarn::chat::hub::RoomMembers* members READ members CONSTANT)
  Q_PROPERTY(tarn::chat::hub::RoomWebhooks* webhooks READ webhooks CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  Q_PROPERTY(bool archived READ archived NOTIFY changed)
  Q_PROPERTY(tarn::chat::hub::RoomAvatar* avatar READ avatar CONSTANT)
  Q_PROPERTY(int retentionDays READ retentionDays NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(tarn::chat::hub::RoomJoinRequests* joinRequests READ joinRequests CONSTANT)
  Q_PROPERTY(QString joinChoice READ joinChoice WRITE setJoinChoice NOTIFY changed)
  // Who may post: "admins" in an announcement room, else "everyone".
  Q_PROPERTY(QString postChoice READ postChoice NOTIFY changed)
  Q_PROPERTY(bool systemChannel READ systemChannel NOTIFY changed)
  Q_PROPERTY(bool whatsNew READ whatsNew NOTIFY changed)
  Q_PROPERTY(bool showRequired READ showRequired NOTIFY changed)
  // The chat administration right ("settings:write"): the retention dialog's entry.
  Q_PROPERTY(bool canAdministerChat READ canAdministerChat NOTIFY changed)
  Q_PROPERTY(bool required READ required NOTIFY changed)

 public:
  explicit RoomDetailsState(QObject* parent = nullptr);
  ~RoomDetailsState() override;

  QString roomId() const { return roomId_; }
  void setRoomId(const QString& id);
  RoomMembers* members() const { return members_; }
  RoomWebhooks* webhooks() const { return webhooks_; }
  bool loaded() const { return detail_.has_value(); }
  QString postChoice() const {
    return detail_ && detail_->room.roomType == u"announcement" ? QStringLiteral("admins") : QStringLiteral("everyone");
  }
  bool loadFailed() const { return loadFailed_; }
  QString title() const { return detail_ ? detail_->room.name : QString(); }
  QString name() const { return name_; }
  void setName(const QString& n);
  QString description() const { return description_; }
  void setDescription(const QString& d);
  bool canEdit() const;
  bool archived() const { return detail_ && detail_->room.archivedAt.has_value(); }
  RoomAvatar* avatar() const { return avatar_; }
  int retentionDays() const { return detail_ ? static_cast<int>(detail_->room.retentionDays.value_or(0)) : 0; }
  QString busy() const { return busy_; }
  RoomJoinRequests* joinRequests() const { return requests_; }
  QString joinChoice() const { return joinChoice_; }
  void setJoinChoice(const QString& choice);
  bool systemChannel() const { return detail_ && detail_->room.systemChannel.has_value(); }
  bool whatsNew() const;
  bool showRequired() const { return systemChannel() && settingsPermission_; }
  bool canAdministerChat() const { return settingsPermission_; }
  bool required() const { return detail_ && detail_->room.required.value_or(true); }
  // What the parts read and run through.
  const std::optional<ChatRoomDetail>& detail() const { return detail_; }
  std::shared_ptr<core::ApiClient> api();
  // False once the page has ended: a late reply is dropped.
  std::shared_ptr<bool> alive() const { return alive_; }
  // One action at a time, shown by busy(): on success the room is read again and successKey
  // (else the failure's text) toasted.
  void run(const QString& busyKey, std::function<QCoro::Task<void>()> action, const QString& successKey = {});
  // The lists again from what was last read.
  void rebuild();

  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void save();
  Q_INVOKABLE void setArchived(bool archived);
  Q_INVOKABLE QString myId() const { return myId_; }
  Q_INVOKABLE void setRequired(bool required);
  // Sends the room's new type, unless it is the one it has.
  Q_INVOKABLE void choosePost(const QString& choice);

 signals:
  void changed();
  void toast(const QString& textKey);

 private:
  QCoro::Task<void> runTask(QString busyKey, std::function<QCoro::Task<void>()> action, QString successKey);

  QString joinChoice_;
  bool settingsPermission_ = false;
  bool started_ = false;
  QString roomId_;
  std::optional<ChatRoomDetail> detail_;
  bool loadFailed_ = false;
  bool initialised_ = false;
  QString name_;
  QString description_;
  QString myId_;
  QString busy_;
  RoomAvatar* avatar_ = nullptr;
  RoomMembers* members_ = nullptr;
  RoomJoinRequests* requests_ = nullptr;
  RoomWebhooks* webhooks_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
