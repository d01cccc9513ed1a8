#include "app/chat/hub/new_conversation_state.h"

#include "app/chat/hub/colleagues_except_me.h"
#include "app/chat/public/chat_guards.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_room_setup_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/search_text.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <algorithm>

namespace tarn::chat::hub {

CreateRoomRequest groupRequest(const QString& name, const QString& description, const QStringList& memberIds,
                               PostChoice post, JoinChoice join) {
  CreateRoomRequest r;
  r.kind = QStringLiteral("group");
  r.name = name.trimmed();
  const QString d = description.trimmed();
  if (!d.isEmpty()) r.description = d;
  r.memberIds = QList<QString>(memberIds.begin(), memberIds.end());
  if (post == PostChoice::admins) r.roomType = QStringLiteral("announcement");
  if (join == JoinChoice::company) r.visibility = QStringLiteral("public");
  if (join == JoinChoice::ask) r.joinRequests = true;
  return r;
}

QList<contacts::DirectoryEntry> filterPeople(const QList<contacts::DirectoryEntry>& people, const QString& query) {
  if (query.trimmed().isEmpty()) return people;
  QList<contacts::DirectoryEntry> out;
  for (const contacts::DirectoryEntry& p : people)
    if (core::searchContains(p.name, query) || core::searchContains(p.extension, query)) out.append(p);
  return out;
}

QString createErrorKey(const ChatError& error) {
  if (error.outdated) return QStringLiteral("app.pbxupdate.needed");
  const QString code = error.code.value_or(QString());
  if (code == u"VELK-CHAT-CREATE-NOT-ALLOWED") return QStringLiteral("app.chat_x.err_create_not_allowed");
  if (code == u"VELK-CHAT-ROOM-ARCHIVED") return QStringLiteral("app.chat_x.err_archived");
  if (code == u"VELK-CHAT-NOT-ROOM-ADMIN") return QStringLiteral("app.chat_x.err_not_room_admin");
  if (error.kind == ChatErrorKind::busy) return QStringLiteral("app.chat.err.busy");
  if (error.kind == ChatErrorKind::forbidden) return QStringLiteral("app.chat_x.err_create_not_allowed");
  return QStringLiteral("app.chat_groups.err_create");
}

NewConversationState::NewConversationState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<PersonPick>>(
          [](const PersonPick& p) { return p.userId; },
          std::vector<platform::ListRole<PersonPick>>{platform::listRole("userId", &PersonPick::userId),
                                                      platform::listRole("name", &PersonPick::name),
                                                      platform::listRole("extension", &PersonPick::extension),
                                                      platform::listRole("picked", &PersonPick::picked)})),
      pickedRows_(std::make_unique<platform::KeyedListModel<PickedPerson>>(
          [](const PickedPerson& p) { return p.userId; },
          std::vector<platform::ListRole<PickedPerson>>{platform::listRole("userId", &PickedPerson::userId),
                                                        platform::listRole("pickedName", &PickedPerson::name)})) {
  // Connected first, so the picked people are in before any view hears of the change.
  connect(this, &NewConversationState::changed, this, &NewConversationState::showPicked);
}

NewConversationState::~NewConversationState() {
  *alive_ = false;
  releaseSubscriptions();
}

void NewConversationState::start() {
  if (started_) return;
  started_ = true;
  followColleaguesExceptMe(*this, [this](const ColleaguesExceptMe& c) {
    people_ = c.people;
    loaded_ = c.loaded;
    loadFailed_ = c.failed;
    rebuild();
  });
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  std::shared_ptr<bool> alive = alive_;
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, std::shared_ptr<bool> alive,
         NewConversationState* self) -> QCoro::Task<void> {
        std::function<QCoro::Task<bool>()> ask = [api] { return api->group<RoomAdminApi>().canCreate(); };
        QCoro::Task<bool> asking = guardRoomCall<bool>(std::move(ask));
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          const bool can = co_await std::move(asking);
          if (!*alive) co_return;
          self->canCreate_ = can;
          if (!can && self->group_) self->setGroup(false);
          emit self->changed();
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        if (!ran) {
          platform::noteHandledFailure("chat.hub", "the create right was not read; the server decides", ran.failure());
        }
      }(std::move(api), std::move(alive), this),
      QStringLiteral("[chat] can create"));
}

void NewConversationState::rebuild() {
  QList<PersonPick> rows;
  for (const contacts::DirectoryEntry& e : filterPeople(people_, query_)) {
    rows.append({e.userId, e.name, e.extension, picked_.contains(e.userId)});
  }
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError&) {
    // A repeated id in the directory: the list stays as it was.
  }
  emit changed();
}

void NewConversationState::setGroup(bool group) {
  if (group == group_ || busy_) return;
  if (group && canCreate_ == std::optional<bool>(false)) return;
  group_ = group;
  picked_.clear();
  step_ = 0;
  attempted_ = false;
  rebuild();
}

void NewConversationState::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  rebuild();
}

void NewConversationState::setName(const QString& n) {
  if (n == name_) return;
  name_ = n;
  emit changed();
}

void NewConversationState::setDescription(const QString& d) {
  if (d == description_) return;
  description_ = d;
  emit changed();
}

void NewConversationState::setPostChoice(const QString& c) {
  post_ = c == u"admins" ? PostChoice::admins : PostChoice::everyone;
  emit changed();
}

QString NewConversationState::joinChoice() const {
  switch (join_) {
    case JoinChoice::ask:
      return QStringLiteral("ask");
    case JoinChoice::company:
      return QStringLiteral("company");
    case JoinChoice::invited:
      break;
  }
  return QStringLiteral("invited");
}

void NewConversationState::setJoinChoice(const QString& c) {
  join_ = c == u"ask" ? JoinChoice::ask : c == u"company" ? JoinChoice::company : JoinChoice::invited;
  emit changed();
}

void NewConversationState::showPicked() {
  QList<PickedPerson> out;
  for (const QString& id : picked_) {
    if (std::any_of(out.cbegin(), out.cend(), [&id](const PickedPerson& p) { return p.userId == id; })) continue;
    QString name = id;
    for (const contacts::DirectoryEntry& e : people_)
      if (e.userId == id) {
        name = e.name;
        break;
      }
    out.append({id, name});
  }
  pickedRows_->setItems(out);
}

bool NewConversationState::valid() const {
  if (!group_) return picked_.size() == 1;
  if (name_.trimmed().isEmpty()) return false;
  return join_ != JoinChoice::invited || !picked_.isEmpty();
}

void NewConversationState::togglePerson(const QString& userId) {
  if (busy_ || userId.isEmpty()) return;
  if (!group_) {
    picked_ = picked_.contains(userId) ? QStringList() : QStringList{userId};
  } else if (picked_.contains(userId)) {
    picked_.removeAll(userId);
  } else {
    picked_.append(userId);
  }
  rebuild();
}

void NewConversationState::pickAndStart(const QString& userId) {
  if (busy_ || group_ || userId.isEmpty()) return;
  picked_ = QStringList{userId};
  rebuild();
  create();
}

void NewConversationState::next() {
  if (!group_ || busy_) return;
  step_ = 1;
  attempted_ = false;
  emit changed();
}

void NewConversationState::back() {
  if (busy_) return;
  step_ = 0;
  attempted_ = false;
  errorKey_.clear();
  errorDetail_.clear();
  emit changed();
}

void NewConversationState::toggleAdvanced() {
  advancedOpen_ = !advancedOpen_;
  emit changed();
}

QString NewConversationState::photo() const {
  if (photo_.isEmpty()) return {};
  return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(photo_.toBase64());
}

void NewConversationState::setPhoto(const QByteArray& jpeg) {
  if (jpeg.isEmpty() || jpeg == photo_) return;
  photo_ = jpeg;
  emit changed();
}

void NewConversationState::create() {
  if (!started_ || busy_) return;
  attempted_ = true;
  errorKey_.clear();
  errorDetail_.clear();
  if (!valid()) {
    emit changed();
    return;
  }
  busy_ = true;
  emit changed();
  CreateRoomRequest request;
  if (group_) {
    request = groupRequest(name_, description_, picked_, post_, join_);
  } else {
    request.kind = QStringLiteral("direct");
    request.userId = picked_.first();
  }
  platform::detach(run(std::move(request)), QStringLiteral("[chat] new conversation"));
}

QCoro::Task<void> NewConversationState::run(CreateRoomRequest request) {
  std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ChatRoomDetail> call =
        request.kind == u"group"
            ? rooms->createGroupRoom(request.name.value_or(QString()), request.memberIds.value_or(QList<QString>()),
                                     request.description.value_or(QString()), request.joinRequests, request.roomType,
                                     request.visibility)
            : rooms->openDirectRoom(request.userId.value_or(QString()));
    const ChatRoom room = (co_await std::move(call)).room;
    if (!*alive) co_return;
    // The group's photo goes up to the new room; a failure leaves the room as it is, said once
    // the sheet closes.
    bool photoFailed = false;
    if (request.kind == u"group" && !photo_.isEmpty()) {
      QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
        const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
        QCoro::Task<void> upload = api->group<ChatRoomSetupApi>().uploadRoomAvatar(room.id, photo_);
        co_await std::move(upload);
      });
      const platform::Outcome<void> ran = co_await std::move(attempt);
      if (!ran) {
        platform::noteHandledFailure("chat.hub", "the group's photo did not go up; a toast says so", ran.failure());
        photoFailed = true;
      }
      if (!*alive) co_return;
    }
    busy_ = false;
    emit changed();
    if (photoFailed) emit toast(QStringLiteral("app.chat_groups.photo_failed"));
    emit finished(room.id);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
    if (!*alive) co_return;
    busy_ = false;
    errorKey_ = createErrorKey(*e);
    errorDetail_ = errorKey_ == u"app.chat_groups.err_create" ? e->detail.value_or(QString()) : QString();
    emit changed();
  } else if (!ran) {
    platform::noteHandledFailure("chat.hub", "the room was not created; the sheet says so", ran.failure());
    if (!*alive) co_return;
    busy_ = false;
    errorKey_ = QStringLiteral("app.chat_groups.err_create");
    emit changed();
  }
}

}  // namespace tarn::chat::hub
