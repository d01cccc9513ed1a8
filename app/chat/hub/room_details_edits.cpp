/*
 * Keeps the manager's unsaved name, description and joining choice apart from the room as last
 * read, and builds the update from the difference. reset() seeds the fields, the setters change
 * them locally, and save() sends them through the page's run(). Who may post is not kept here:
 * choosePost() sends it at once, and postChoice() reads it from the page's detail.
 */
#include "app/chat/hub/room_details_edits.h"

#include "app/chat/hub/room_details_api.h"
#include "app/chat/hub/room_details_state.h"
#include "app/chat/service/chat_room_setup_api.h"

namespace tarn::chat::hub {

// Public visibility wins over joinRequests: a public room that also has join requests on reads as
// "company".
QString joinChoiceOfRoom(const ChatRoom& room) {
  if (room.visibility == std::optional<QString>(QStringLiteral("public"))) return QStringLiteral("company");
  return room.joinRequests.value_or(false) ? QStringLiteral("ask") : QStringLiteral("invited");
}

QJsonObject roomPatchBody(const ChatRoom& room, const QString& name, const QString& description,
                          const QString& joinChoice) {
  const QString n = name.trimmed();
  const bool whatsNew = room.systemChannel == std::optional<QString>(QStringLiteral("whats_new"));
  // The trimmed name is compared, so "Ops " for a room called "Ops" sends null, as does a name
  // cleared to nothing.
  const bool sendName = !whatsNew && !n.isEmpty() && n != room.name;
  const bool sendJoin = !room.systemChannel && !joinChoice.isEmpty();
  return QJsonObject{
      {QStringLiteral("category"), QJsonValue::Null},
      {QStringLiteral("description"), description.trimmed()},
      {QStringLiteral("join_requests"), sendJoin ? QJsonValue(joinChoice == u"ask") : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("name"), sendName ? QJsonValue(n) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("visibility"),
       sendJoin ? QJsonValue(joinChoice == u"company" ? QStringLiteral("public") : QStringLiteral("private"))
                : QJsonValue(QJsonValue::Null)}};
}

RoomDetailsEdits::RoomDetailsEdits(RoomDetailsState& page) : QObject(&page), page_(page) {}

void RoomDetailsEdits::setName(const QString& n) {
  if (n == name_) return;
  name_ = n;
  emit changed();
}

void RoomDetailsEdits::setDescription(const QString& d) {
  if (d == description_) return;
  description_ = d;
  emit changed();
}

void RoomDetailsEdits::setJoinChoice(const QString& choice) {
  // Unknown choices are ignored, which keeps joinChoice_ within the three values that
  // roomPatchBody() tells apart.
  if (choice == joinChoice_ || (choice != u"company" && choice != u"ask" && choice != u"invited")) return;
  joinChoice_ = choice;
  emit changed();
}

QString RoomDetailsEdits::postChoice() const {
  const std::optional<ChatRoomDetail>& detail = page_.detail();
  return detail && detail->room.roomType == u"announcement" ? QStringLiteral("admins") : QStringLiteral("everyone");
}

// Emits nothing itself; the page calls it during a read and then announces the change in
// rebuild().
void RoomDetailsEdits::reset(const ChatRoom& room) {
  name_ = room.name;
  description_ = room.description.value_or(QString());
  joinChoice_ = joinChoiceOfRoom(room);
}

void RoomDetailsEdits::save() {
  const std::optional<ChatRoomDetail>& detail = page_.detail();
  if (!detail || !page_.canEdit()) return;
  // Built before the action starts, so typing during the save does not alter what is sent.
  const QJsonObject patch = roomPatchBody(detail->room, name_, description_, joinChoice_);
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  page_.run(
      QStringLiteral("save"),
      [api, id, patch]() -> QCoro::Task<void> {
        QCoro::Task<QJsonObject> c =
            api->group<RoomDetailsApi>().call(QStringLiteral("PATCH"), roomPath(id), patch, kAnyVersion);
        (void)co_await std::move(c);
      },
      QStringLiteral("app.chat_x.saved"));
}

void RoomDetailsEdits::choosePost(const QString& choice) {
  // Compares with the room as last read, so a new choice shows only once the page has reloaded
  // after the call.
  if (!page_.detail() || !page_.canEdit() || choice == postChoice()) return;
  const QString type = choice == u"admins" ? QStringLiteral("announcement") : QStringLiteral("discussion");
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  page_.run(QStringLiteral("type"), [api, id, type]() -> QCoro::Task<void> {
    QCoro::Task<ChatRoomSummary> c = api->group<ChatRoomSetupApi>().setRoomType(id, type);
    (void)co_await std::move(c);
  });
}

}  // namespace tarn::chat::hub
