/*
 * Turns the choices made in the new-conversation sheet into one room-creation call and reports how
 * it ended. start() has to come first, since create() does nothing before it; it follows the
 * colleague list and asks whether groups may be created. create() checks valid(), copies the
 * choices into a request and hands it to run(), which ends in finished() or an error key. While
 * busy_ is set, mode changes, steps and a second creation are refused. The shared alive_ flag
 * tells a resumed coroutine whether this object still exists.
 */
#include "app/chat/hub/new_conversation_state.h"

#include "app/chat/hub/colleagues_except_me.h"
#include "app/chat/public/chat_guards.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/chat_room_setup_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

namespace tarn::chat::hub {

// Optional fields are filled only for choices that differ from the default. For example " Ops "
// with PostChoice::admins and JoinChoice::ask gives name "Ops", roomType "announcement" and
// joinRequests true, and leaves visibility unset.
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

// The order matters: an outdated server wins over everything, then the exact codes, then the
// broader kinds. An archived-room error whose kind is forbidden therefore still gets the archived
// text.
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
    : platform::ViewModel(parent), people_(new NewConversationPeople(*this)), details_(new NewGroupDetails(*this)) {
  // Connected first, so the picked people are in before any view hears of the change.
  connect(this, &NewConversationState::changed, people_, &NewConversationPeople::redraw);
  // Setters in the details emit the sheet's signal, and redraw passes it on as the details' own,
  // so bindings on either object refresh.
  connect(this, &NewConversationState::changed, details_, &NewGroupDetails::redraw);
}

// Coroutines still waiting hold their own copy of the flag's pointer, so they can read false here
// after the object is gone.
NewConversationState::~NewConversationState() {
  *alive_ = false;
  releaseSubscriptions();
}

void NewConversationState::start() {
  if (started_) return;
  started_ = true;
  followColleaguesExceptMe(*this, [this](const ColleaguesExceptMe& c) { people_->show(c); });
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  std::shared_ptr<bool> alive = alive_;
  // The lambda captures nothing and takes its values as parameters, because parameters are copied
  // into the coroutine frame while captures would die with this temporary at the end of the
  // statement.
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, std::shared_ptr<bool> alive,
         NewConversationState* self) -> QCoro::Task<void> {
        std::function<QCoro::Task<bool>()> ask = [api] { return api->group<RoomAdminApi>().canCreate(); };
        QCoro::Task<bool> asking = guardRoomCall<bool>(std::move(ask));
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          const bool can = co_await std::move(asking);
          if (!*alive) co_return;
          self->canCreate_ = can;
          // The user may have switched to group mode before the answer came, so a refusal puts the
          // sheet back to direct mode.
          if (!can && self->group_) self->setGroup(false);
          emit self->changed();
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        // On failure canCreate_ stays unset, which groupOffered() and setGroup() treat as
        // permitted; only a definite false withholds groups.
        if (!ran) {
          platform::noteHandledFailure("chat.hub", "the create right was not read; the server decides", ran.failure());
        }
      }(std::move(api), std::move(alive), this),
      QStringLiteral("[chat] can create"));
}

void NewConversationState::setGroup(bool group) {
  if (group == group_ || busy_) return;
  if (group && canCreate_ == std::optional<bool>(false)) return;
  group_ = group;
  step_ = 0;
  attempted_ = false;
  // Picks do not carry over between modes: a direct conversation needs exactly one person, while a
  // group may hold several.
  people_->clear();
}

// Direct mode needs exactly one pick, so 0 or 2 fail. A group needs a name that is more than
// spaces, and members only when joining is by invitation: "Ops" with nobody picked is valid for
// ask or company, but not for invited.
bool NewConversationState::valid() const {
  const QStringList& picked = people_->pickedIds();
  if (!group_) return picked.size() == 1;
  if (details_->name().trimmed().isEmpty()) return false;
  return details_->join() != JoinChoice::invited || !picked.isEmpty();
}

void NewConversationState::pickAndStart(const QString& userId) {
  if (busy_ || group_ || userId.isEmpty()) return;
  people_->pickOnly(userId);
  create();
}

// Moves on without checking valid(); create() does that. Clearing attempted_ lets the second step
// start as not yet tried.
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

void NewConversationState::create() {
  if (!started_ || busy_) return;
  // Set even when the check below fails, so the view can tell an untouched form from one that was
  // submitted incomplete.
  attempted_ = true;
  errorKey_.clear();
  errorDetail_.clear();
  if (!valid()) {
    emit changed();
    return;
  }
  // Set before the task starts, so a second press while the call is running returns at the top of
  // this method.
  busy_ = true;
  emit changed();
  CreateRoomRequest request;
  if (group_) {
    request = groupRequest(details_->name(), details_->description(), people_->pickedIds(), details_->post(),
                           details_->join());
  } else {
    request.kind = QStringLiteral("direct");
    // first() needs a non-empty list; valid() has just established that direct mode has one pick.
    request.userId = people_->pickedIds().first();
  }
  platform::detach(run(std::move(request)), QStringLiteral("[chat] new conversation"));
}

QCoro::Task<void> NewConversationState::run(CreateRoomRequest request) {
  // Copied into the coroutine frame, since alive_ itself cannot be read once the object is
  // destroyed. It is checked after each wait before members are touched.
  std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ChatRoomDetail> call =
        request.kind == u"group"
            ? rooms->admin().createGroupRoom(
                  request.name.value_or(QString()), request.memberIds.value_or(QList<QString>()),
                  request.description.value_or(QString()), request.joinRequests, request.roomType, request.visibility)
            : rooms->admin().openDirectRoom(request.userId.value_or(QString()));
    const ChatRoom room = (co_await std::move(call)).room;
    if (!*alive) co_return;
    // The group's photo goes up to the new room; a failure leaves the room as it is, said once
    // the sheet closes.
    bool photoFailed = false;
    // A copy, so the bytes stay valid through the upload even if the sheet and its details are
    // destroyed meanwhile.
    const QByteArray photo = details_->photoBytes();
    if (request.kind == u"group" && !photo.isEmpty()) {
      // The upload has its own outcome so that its failure does not reach the outer one, which
      // would report an existing room as not created.
      QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
        const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
        QCoro::Task<void> upload = api->group<ChatRoomSetupApi>().uploadRoomAvatar(room.id, photo);
        co_await std::move(upload);
      });
      const platform::Outcome<void> ran = co_await std::move(attempt);
      if (!ran) {
        platform::noteHandledFailure("chat.hub", "the group's photo did not go up; a toast says so", ran.failure());
        photoFailed = true;
      }
      if (!*alive) co_return;
    }
    // busy_ is released before finished() goes out, and the photo toast comes before it too,
    // because finished() is what closes the sheet.
    busy_ = false;
    emit changed();
    if (photoFailed) emit toast(QStringLiteral("app.chat_groups.photo_failed"));
    emit finished(room.id);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  // On success neither branch runs, as the attempt has already cleared busy_. Both failure
  // branches must clear it themselves, or the sheet would stay locked.
  if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
    if (!*alive) co_return;
    busy_ = false;
    errorKey_ = createErrorKey(*e);
    // The server's detail accompanies only the general text; a specific key such as the archived
    // one already says what happened.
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
