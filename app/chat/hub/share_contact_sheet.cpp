#include "app/chat/hub/share_contact_sheet.h"

#include "app/chat/hub/colleagues_except_me.h"
#include "app/chat/hub/share_contact.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_send.h"
#include "app/platform/async/detach.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QJsonObject>

namespace tarn::chat::hub {

ShareContactSheetState::ShareContactSheetState(QObject* parent)
    : RoomScreenPart(Follow::whenSet, parent),
      rows_(std::make_unique<platform::KeyedListModel<ShareContactRow>>(
          [](const ShareContactRow& r) { return r.userId; },
          std::vector<platform::ListRole<ShareContactRow>>{
              platform::listRole("userId", &ShareContactRow::userId),
              platform::listRole("name", &ShareContactRow::name),
              platform::listRole("extension", &ShareContactRow::extension)})) {}

void ShareContactSheetState::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  rebuild();
}

void ShareContactSheetState::start() {
  if (started_) return;
  started_ = true;
  followColleaguesExceptMe(*this, [this](const ColleaguesExceptMe& c) {
    colleagues_ = c.people;
    loaded_ = c.loaded;
    failed_ = c.failed;
    rebuild();
  });
}

void ShareContactSheetState::reset() {
  if (query_.isEmpty()) return;
  query_.clear();
  rebuild();
}

void ShareContactSheetState::rebuild() {
  QList<ShareContactRow> rows;
  for (const contacts::DirectoryEntry& c : shareableColleagues(colleagues_, query_))
    rows.append({c.userId, c.name, c.extension});
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError&) {
    // A repeated id in the directory: the list stays as it was.
  }
  emit changed();
}

void ShareContactSheetState::share(const QString& userId) {
  if (busy_) return;
  for (const contacts::DirectoryEntry& c : colleagues_) {
    if (c.userId != userId) continue;
    platform::detach(post(colleagueContactCard(c)), QStringLiteral("chat contact card"));
    return;
  }
}

QCoro::Task<void> ShareContactSheetState::post(ChatCardContact card) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screenRoom();
  if (!room) co_return;
  // A card would reach the server in the clear: not into an encrypted room (or one not known).
  if (room->e2eEnabled().value_or(true)) {
    emit toast(QStringLiteral("app.chat_x.e2e_attachments_off"));
    co_return;
  }
  const QString key = contactCardKey(card);
  if (key != clientKey_) {
    clientKey_ = key;
    clientId_ = platform::newClientId();
  }
  SendMessageRequest request;
  request.body = QString();
  request.clientId = clientId_;
  // A whole card (its empty lists and version 1): the card reader, the room's included, needs them.
  ChatCard whole;
  whole.contact = card;
  whole.version = 1;
  request.card = whole.toJson();
  busy_ = true;
  emit changed();
  QCoro::Task<RoomSendOutcome> sending =
      sendRoomMessage(container(), room, std::move(request), QStringLiteral("the contact card"));
  const RoomSendOutcome sent = co_await std::move(sending);
  if (!alive) co_return;
  busy_ = false;
  emit changed();
  if (!sent.message) {
    emit toast(chatActionErrorKey(sent.refusal.value_or(ChatError{})));
    co_return;
  }
  clientKey_.clear();
  container().readNotifier(chatRoomsProvider).refreshHead();
  emit done();
}

}  // namespace tarn::chat::hub
