/*
 * Offers chats and colleagues as forward targets and runs the forward to the picked ones. start()
 * subscribes to the user id, the rooms and the directory; each change of these, of the query or of
 * the picks goes through rebuild(), which computes the rows anew. forward() starts run(), which
 * may stop at ask() until answer() gives the user's decision, and it ends with the finished signal
 * if the state still exists. setPicked() has to supply the messages first, as forward() does
 * nothing without any that can go.
 */
#include "app/chat/hub/forward_state.h"

#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/colleague_directory.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/next_signal.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>

namespace tarn::chat::hub {

QList<ForwardRow> forwardRows(const QList<ChatRoom>& rooms, const QList<contacts::DirectoryEntry>& people,
                              const QString& myId, const QString& query, const QStringList& pickedRooms,
                              const QStringList& pickedPeople, const QString& untitled) {
  const QString q = query.trimmed().toLower();
  // With 6 chats and 4 people picked the limit of 10 is reached: unpicked rows are disabled, while
  // picked ones stay enabled so that they can be unpicked.
  const bool full = pickedRooms.size() + pickedPeople.size() >= kForwardLimit;
  QList<ForwardRow> rows;
  QSet<QString> peers;
  for (const ChatRoom& r : rooms) {
    // Noted before the filters below, so a colleague whose direct chat is archived, closed for
    // posting or not matched by the query doesn't turn up as a person instead.
    if (r.peerUserId) peers.insert(*r.peerUserId);
    if (r.archivedAt || !r.canPost) continue;
    if (!q.isEmpty() && !r.name.toLower().contains(q)) continue;
    const bool picked = pickedRooms.contains(r.id);
    // The prefix keeps the keys apart if a room and a person share an id. The query was matched
    // against the real name, so a nameless chat isn't found by its placeholder title.
    rows.append({QStringLiteral("room:") + r.id, QStringLiteral("room"), r.id, r.name.isEmpty() ? untitled : r.name,
                 picked, picked || !full});
  }
  QSet<QString> seen;
  for (const contacts::DirectoryEntry& p : people) {
    // Skips the user, colleagues with a direct chat and repeated ids. An id is marked as seen
    // before the query is applied, so only its first entry can give a row.
    if (p.userId.isEmpty() || p.userId == myId || peers.contains(p.userId) || seen.contains(p.userId)) continue;
    seen.insert(p.userId);
    if (!q.isEmpty() && !p.name.toLower().contains(q)) continue;
    const bool picked = pickedPeople.contains(p.userId);
    rows.append(
        {QStringLiteral("person:") + p.userId, QStringLiteral("person"), p.userId, p.name, picked, picked || !full});
  }
  return rows;
}

ForwardState::ForwardState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<ForwardRow>>(
          [](const ForwardRow& r) { return r.key; },
          std::vector<platform::ListRole<ForwardRow>>{
              platform::listRole("rowKey", &ForwardRow::key), platform::listRole("kind", &ForwardRow::kind),
              platform::listRole("itemId", &ForwardRow::id), platform::listRole("title", &ForwardRow::title),
              platform::listRole("picked", &ForwardRow::picked),
              platform::listRole("rowEnabled", &ForwardRow::enabled)})) {}

ForwardState::~ForwardState() {
  *alive_ = false;
  // The watch callbacks capture this and write members, so they are released before those members
  // are destroyed.
  releaseSubscriptions();
}

void ForwardState::start() {
  if (started_) return;
  started_ = true;
  watch(hubCurrentUserIdProvider, [this](const QString& id) {
    myId_ = id;
    rebuild();
  });
  watch(chatRoomsProvider, [this](const ChatRoomsState& s) {
    rooms_ = s.rooms;
    rebuild();
  });
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& s) {
    people_ = s.entries;
    rebuild();
  });
}

void ForwardState::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  rebuild();
}

void ForwardState::setUntitled(const QString& t) {
  if (t == untitled_) return;
  untitled_ = t;
  rebuild();
}

void ForwardState::rebuild() {
  // Values set before start() are only stored; the first rebuild after it picks them up.
  if (!started_) return;
  try {
    rows_->setItems(forwardRows(rooms_, people_, myId_, query_, pickedRooms_, pickedPeople_, untitled_));
  } catch (const platform::ListModelError&) {
    // A repeated id: the rows stay as they were.
  }
  emit changed();
}

void ForwardState::toggle(const QString& key) {
  const bool room = key.startsWith(u"room:");
  // Takes everything after the first colon, so an id with colons stays whole: "room:a:b" gives
  // "a:b".
  const QString id = key.section(u':', 1);
  if (id.isEmpty() || (!room && !key.startsWith(u"person:"))) return;
  QStringList& list = room ? pickedRooms_ : pickedPeople_;
  if (list.contains(id))
    list.removeAll(id);
  else if (!limitReached())
    list.append(id);
  rebuild();
}

void ForwardState::setPicked(const QString& fromRoomId, const QList<ChatMessage>& picked,
                             const QHash<QString, QString>& plaintexts) {
  fromRoomId_ = fromRoomId;
  picked_ = picked;
  plaintexts_ = plaintexts;
  // skipped and nothingToForward are read from this split, so it is computed again with every new
  // pick of messages.
  split_ = splitForwardable(picked, plaintexts);
  emit changed();
}

void ForwardState::forward() {
  if (!started_ || busy_ || count() == 0 || split_.empty()) return;
  busy_ = true;
  emit changed();
  // The targets are passed as copies, so toggling rows during the run doesn't change where it
  // goes.
  platform::detach(run(pickedRooms_, pickedPeople_), QStringLiteral("[chat] forward"));
}

void ForwardState::answer(bool yes) {
  if (question_.isEmpty()) return;
  // Cleared before the signal, because the code that the answer resumes may put up the next
  // question. A second answer to the same question finds it empty and is ignored.
  question_.clear();
  emit changed();
  emit answered(yes);
}

QCoro::Task<bool> ForwardState::ask(ConfirmRequest request) {
  QPointer<ForwardState> self = this;
  question_ = QVariantMap{{QStringLiteral("titleKey"), request.titleKey},
                          {QStringLiteral("bodyKey"), request.bodyKey},
                          {QStringLiteral("confirmKey"), request.confirmKey}};
  emit changed();
  const std::optional<bool> yes = co_await platform::nextSignal(this, &ForwardState::answered);
  // Anything but a clear yes is a no, including a wait that ended without an answer or a state
  // that was destroyed meanwhile.
  co_return self&& yes.value_or(false);
}

QCoro::Task<void> ForwardState::run(QList<QString> toRooms, QList<QString> toPeople) {
  std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer* c = &container();
  QPointer<ForwardState> self = this;
  Forwarding forwarding = Forwarding::from(*c, [self](ConfirmRequest request) -> QCoro::Task<bool> {
    // With the state gone nobody can be asked, so the request is refused.
    if (!self) co_return false;
    QCoro::Task<bool> asking = self->ask(std::move(request));
    co_return co_await std::move(asking);
  });
  ForwardReport report;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ForwardReport> running =
        forwarding.forward(fromRoomId_, picked_, plaintexts_, std::move(toRooms), std::move(toPeople));
    report = co_await std::move(running);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the forward failed", ran.failure());
    // An exception is turned into a plain error, so that the sheet still gets its finished signal.
    report.error = ChatError{};
  }
  // The state may have been destroyed during the wait; no member may be touched before this check.
  if (!*alive) co_return;
  // Released before finished, so a handler of that signal can start another forward.
  busy_ = false;
  emit changed();
  if (report.error) {
    emit finished(0, chatActionErrorKey(*report.error), {});
    co_return;
  }
  c->readNotifier(chatRoomsProvider).refreshHead();
  // With 3 targets reached and 1 failed, the partial text gets ok 3 and failed 1.
  if (report.failed == 0)
    emit finished(report.reached, QStringLiteral("app.chat_collab.forwarded_to"),
                  {{QStringLiteral("count"), report.reached}});
  else
    emit finished(report.reached, QStringLiteral("app.chat_collab.forward_partial"),
                  {{QStringLiteral("ok"), report.reached}, {QStringLiteral("failed"), report.failed}});
}

}  // namespace tarn::chat::hub
