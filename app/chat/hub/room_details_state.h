#pragma once
// The room details page: the room's name, description and picture, its members with their
// roles, its webhooks, and archiving. Managers edit; everyone else reads the member list.
//   setRoomRequired   PUT    chat/rooms/{room}/required {required} (system rooms, "settings:write")
//   setRoomArchived   PUT | DELETE chat/rooms/{room}/archive
// Its parts, each with its own calls: the edited fields (state.edits), the picture
// (state.avatar), the members (state.members), who asked to join (state.joinRequests) and the
// webhooks (state.webhooks). They run their actions through run(), so one action at a time
// shows as busy.
// Threading: event loop only.

#include "app/chat/hub/room_avatar.h"
#include "app/chat/hub/room_details_edits.h"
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

class RoomDetailsState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId WRITE setRoomId NOTIFY changed)
  Q_PROPERTY(tarn::chat::hub::RoomMembers* members READ members CONSTANT)
  Q_PROPERTY(tarn::chat::hub::RoomWebhooks* webhooks READ webhooks CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // The name, description, who may join and who may post, as edited.
  Q_PROPERTY(tarn::chat::hub::RoomDetailsEdits* edits READ edits CONSTANT)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  Q_PROPERTY(bool archived READ archived NOTIFY changed)
  Q_PROPERTY(tarn::chat::hub::RoomAvatar* avatar READ avatar CONSTANT)
  Q_PROPERTY(int retentionDays READ retentionDays NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(tarn::chat::hub::RoomJoinRequests* joinRequests READ joinRequests CONSTANT)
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
  bool loadFailed() const { return loadFailed_; }
  QString title() const { return detail_ ? detail_->room.name : QString(); }
  RoomDetailsEdits* edits() const { return edits_; }
  bool canEdit() const;
  bool archived() const { return detail_ && detail_->room.archivedAt.has_value(); }
  RoomAvatar* avatar() const { return avatar_; }
  int retentionDays() const { return detail_ ? static_cast<int>(detail_->room.retentionDays.value_or(0)) : 0; }
  QString busy() const { return busy_; }
  RoomJoinRequests* joinRequests() const { return requests_; }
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
  Q_INVOKABLE void setArchived(bool archived);
  Q_INVOKABLE QString myId() const { return myId_; }
  Q_INVOKABLE void setRequired(bool required);

 signals:
  void changed();
  void toast(const QString& textKey);

 private:
  QCoro::Task<void> runTask(QString busyKey, std::function<QCoro::Task<void>()> action, QString successKey);

  bool settingsPermission_ = false;
  bool started_ = false;
  QString roomId_;
  std::optional<ChatRoomDetail> detail_;
  bool loadFailed_ = false;
  bool initialised_ = false;
  QString myId_;
  QString busy_;
  RoomDetailsEdits* edits_ = nullptr;
  RoomAvatar* avatar_ = nullptr;
  RoomMembers* members_ = nullptr;
  RoomJoinRequests* requests_ = nullptr;
  RoomWebhooks* webhooks_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
