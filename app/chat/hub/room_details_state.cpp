/*
 * Runs a room's details page: it reads the room, shares the result with its parts (edits, picture,
 * members, join requests, webhooks) and carries out their actions one at a time. start() sets up
 * the watches and the first read, and setRoomId() may come before or after it. Parts call run(),
 * which marks the page busy and passes the work to runTask(); a success reads the room again and
 * refreshes the room list. Each change signal here is passed on to every part.
 */
#include "app/chat/hub/room_details_state.h"

#include "app/chat/hub/room_details_api.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

namespace tarn::chat::hub {

RoomDetailsState::RoomDetailsState(QObject* parent)
    : platform::ViewModel(parent),
      edits_(new RoomDetailsEdits(*this)),
      avatar_(new RoomAvatar(*this)),
      members_(new RoomMembers(*this)),
      requests_(new RoomJoinRequests(*this)),
      webhooks_(new RoomWebhooks(*this)) {
  connect(this, &RoomDetailsState::changed, edits_, &RoomDetailsEdits::redraw);
  connect(this, &RoomDetailsState::changed, avatar_, &RoomAvatar::redraw);
  connect(this, &RoomDetailsState::changed, members_, &RoomMembers::redraw);
  connect(this, &RoomDetailsState::changed, requests_, &RoomJoinRequests::redraw);
  connect(this, &RoomDetailsState::changed, webhooks_, &RoomWebhooks::redraw);
}

// The flag is cleared first, so a read or action that resumes later finds false and leaves the
// members alone.
RoomDetailsState::~RoomDetailsState() {
  *alive_ = false;
  releaseSubscriptions();
}

void RoomDetailsState::setRoomId(const QString& id) {
  if (id == roomId_) return;
  roomId_ = id;
  detail_.reset();
  // Makes the next successful read seed the edit fields again, so text typed for the previous room
  // is not kept for this one.
  initialised_ = false;
  emit changed();
  if (started_) reload();
}

// False until the room has been read, and false for direct rooms whatever the role. Otherwise
// canManage or an owner or admin role is enough.
bool RoomDetailsState::canEdit() const {
  if (!detail_) return false;
  const ChatRoom& r = detail_->room;
  return !r.isDirect() && (r.canManage || r.myRole == u"owner" || r.myRole == u"admin");
}

bool RoomDetailsState::whatsNew() const {
  return detail_ && detail_->room.systemChannel == std::optional<QString>(QStringLiteral("whats_new"));
}

void RoomDetailsState::start() {
  if (started_) return;
  // Has to be set before reload() below, which returns at once on a page that has not started.
  started_ = true;
  watch(hubCurrentUserIdProvider, [this](const QString& id) {
    myId_ = id;
    rebuild();
  });
  watch(hubSettingsWriteProvider, [this](bool allowed) {
    settingsPermission_ = allowed;
    rebuild();
  });
  reload();
}

void RoomDetailsState::rebuild() {
  try {
    members_->fill();
    requests_->fill();
    webhooks_->fill();
  } catch (const platform::ListModelError&) {
    // A repeated id from the server: the lists stay as they were.
  }
  // Outside the try, so views still hear of the new detail when filling a list threw.
  emit changed();
}

void RoomDetailsState::reload() {
  if (!started_ || roomId_.isEmpty()) return;
  std::shared_ptr<core::ApiClient> api = this->api();
  std::shared_ptr<bool> alive = alive_;
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString roomId, std::shared_ptr<bool> alive,
         RoomDetailsState* self) -> QCoro::Task<void> {
        std::function<QCoro::Task<ChatRoomDetail>()> load = [api, roomId] {
          return api->group<ChatApi>().getRoom(roomId);
        };
        QCoro::Task<ChatRoomDetail> loading = guardRoomCall<ChatRoomDetail>(std::move(load));
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          ChatRoomDetail detail = co_await std::move(loading);
          // The room may have changed during the read: if room A's answer arrives after a switch
          // to B, it is dropped instead of being shown as B.
          if (!*alive || self->roomId_ != roomId) co_return;
          self->detail_ = std::move(detail);
          self->loadFailed_ = false;
          // Only the first read of a room fills the edit fields. Later reloads, such as the one
          // after archiving, leave unsaved typing in place.
          if (!self->initialised_) {
            self->initialised_ = true;
            self->edits_->reset(self->detail_->room);
            // canEdit() looks at detail_, so this must follow the assignment above. Join requests
            // are loaded here only for those who may edit.
            if (self->canEdit()) self->requests_->load();
          }
          self->rebuild();
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        if (!ran) {
          platform::noteHandledFailure("chat.hub", "the room was not read; the details show the failure",
                                       ran.failure());
          if (!*alive) co_return;
          self->loadFailed_ = true;
          emit self->changed();
        }
      }(api, roomId_, alive, this),
      QStringLiteral("[chat] room details"));
  webhooks_->load();
}

std::shared_ptr<core::ApiClient> RoomDetailsState::api() { return container().read(core::apiClientProvider); }

// One action at a time: a call made while another is running is dropped, not queued. The same
// happens before start() or without a room.
void RoomDetailsState::run(const QString& busyKey, std::function<QCoro::Task<void>()> action,
                           const QString& successKey) {
  if (!started_ || !busy_.isEmpty() || roomId_.isEmpty()) return;
  busy_ = busyKey;
  emit changed();
  platform::detach(runTask(busyKey, std::move(action), successKey), QStringLiteral("[chat] room details action"));
}

QCoro::Task<void> RoomDetailsState::runTask(QString busyKey, std::function<QCoro::Task<void>()> action,
                                            QString successKey) {
  std::shared_ptr<bool> alive = alive_;
  QCoro::Task<void> running = guardChatCall<void>(std::move(action));
  // Starts as the success text and is replaced on failure; if it is still empty at the end, no
  // toast is shown.
  QString key = successKey;
  bool ok = true;
  QCoro::Task<platform::Outcome<void>> attempt =
      platform::outcomeOf([&]() -> QCoro::Task<void> { co_await std::move(running); });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
    ok = false;
    key = chatErrorKey(*e);
  } else if (!ran) {
    platform::noteHandledFailure("chat.hub", "the room action failed; the details say so", ran.failure());
    ok = false;
    key = QStringLiteral("app.chat_ctl.failed");
  }
  // Checked after the failure is noted, so a failed action is recorded even when the page has
  // closed.
  if (!*alive) co_return;
  // Released on success and failure alike; otherwise run() would refuse every later action.
  busy_.clear();
  if (ok) {
    reload();
    container().readNotifier(chatRoomsProvider).refreshHead();
  }
  emit changed();
  if (!key.isEmpty()) emit toast(key);
  (void)busyKey;
}

// One address serves both directions: PUT archives the room and DELETE brings it back.
void RoomDetailsState::setArchived(bool archive) {
  std::shared_ptr<core::ApiClient> api = this->api();
  const QString id = roomId_;
  run(QStringLiteral("archive"), [api, id, archive]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> c = api->group<RoomDetailsApi>().call(
        archive ? QStringLiteral("PUT") : QStringLiteral("DELETE"), roomPath(id).seg(QStringLiteral("archive")));
    (void)co_await std::move(c);
  });
}

// Does nothing where the page does not offer the setting, so a stray call from the view sends no
// request.
void RoomDetailsState::setRequired(bool value) {
  if (!showRequired()) return;
  std::shared_ptr<core::ApiClient> api = this->api();
  const QString id = roomId_;
  run(QStringLiteral("required"), [api, id, value]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> c =
        api->group<RoomDetailsApi>().call(QStringLiteral("PUT"), roomPath(id).seg(QStringLiteral("required")),
                                          QJsonObject{{QStringLiteral("required"), value}});
    (void)co_await std::move(c);
  });
}

}  // namespace tarn::chat::hub
