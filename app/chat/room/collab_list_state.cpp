/*
 * Shows one of the user's collaboration lists: saved messages, mentions, threads, reminders or
 * scheduled messages. setList picks the list and load fetches it, so load does nothing until a
 * list is set. The fetched entries are the source of truth: actions and edits change them once the
 * server has answered, and rebuild then derives the rows anew. The coroutines check after their
 * awaits that the object still lives, and loading also checks that no newer load has begun.
 * RoomClock turns picked days and times into epoch milliseconds and back.
 */
#include "app/chat/room/collab_list_state.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/pending_jump.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/room/room_collab.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <algorithm>

namespace tarn::chat {

namespace {

// Maps row fields to the role names a QML delegate reads. Some differ from the field, such as
// rowId for id and plainTitle for title, so renaming a role breaks the delegates that use it.
std::vector<platform::ListRole<CollabRow>> collabRoles() {
  using R = CollabRow;
  return {platform::listRole("rowId", &R::id),
          platform::listRole("kind", &R::kind),
          platform::listRole("plainTitle", &R::title),
          platform::listRole("titleKey", &R::titleKey),
          platform::listRole("titleArgs", &R::titleArgs),
          platform::listRole("subtitleParts", &R::subtitle),
          platform::listRole("keepEmpty", &R::keepEmpty),
          platform::listRole("rowIcon", &R::icon),
          platform::listRole("action", &R::action),
          platform::listRole("tap", &R::tap)};
}

// Drops the matching items in place and keeps the order of the others.
template <typename T>
void removeWhere(QList<T>& items, const auto& matches) {
  items.erase(std::remove_if(items.begin(), items.end(), matches), items.end());
}

}  // namespace

// Rows are keyed by their id, so ids must be unique within the list; rebuild sees to that.
CollabListState::CollabListState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<CollabRow>>([](const CollabRow& r) { return r.id; },
                                                                  collabRoles())) {}

CollabListState::~CollabListState() {
  // Ends the lifetime first, so a coroutine that resumes later finds its guard false and leaves
  // the members alone.
  end();
  releaseSubscriptions();
}

void CollabListState::end() { lifetime_.end(); }

// Switches to another list and forgets the entries of the old one. Naming the current list again
// changes nothing and keeps what is loaded. If the name matches no list, list_ is empty and load
// will do nothing.
void CollabListState::setList(const QString& name) {
  const std::optional<CollabList> list = collabListNamed(name);
  if (list == list_) return;
  list_ = list;
  messages_.clear();
  threads_.clear();
  reminders_.clear();
  scheduled_.clear();
  loaded_ = false;
  failed_ = false;
  // With loaded_ false this empties the rows, so entries of the old list do not stand under the
  // new one.
  rebuild();
}

// Starts a fetch and can be called again to refresh. The room list is watched from the first call
// on and only once, however often the list is loaded.
void CollabListState::load() {
  if (!list_ || !lifetime_.isAlive()) return;
  if (!watching_) {
    watching_ = true;
    // Thread, reminder and scheduled rows name their room from the room list.
    watch(chatRoomsProvider, [this](const ChatRoomsState& s) {
      QMap<QString, QString> names;
      for (const ChatRoom& r : s.rooms) names.insert(r.id, r.name);
      // Room state also changes for reasons that leave the names alone; those changes cost no
      // rebuild.
      if (names == roomNames_) return;
      roomNames_ = std::move(names);
      rebuild();
    });
  }
  platform::detach(runLoad(), QStringLiteral("chat collab list"));
}

// Fetches the chosen list and swaps in the result, unless a newer load has taken over in the
// meantime.
QCoro::Task<void> CollabListState::runLoad() {
  platform::AliveGuard alive = lifetime_.guard();
  // Numbers this load. If load 1 answers after load 2 has begun, generation_ is 2, the comparison
  // fails and the late answer is dropped.
  const int generation = ++generation_;
  const CollabList list = *list_;
  loading_ = true;
  failed_ = false;
  loaded_ = false;
  // Clears the rows and announces the loading state before the first wait.
  rebuild();
  std::shared_ptr<ChatCollabService> service = container().read(collabServiceProvider);
  // Failures become a value here, so the code after the await handles success and failure in one
  // place.
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    switch (list) {
      case CollabList::saved:
      case CollabList::mentions: {
        QCoro::Task<QList<MessageRefItem>> reading =
            list == CollabList::saved ? service->listStarred() : service->listMentions();
        QList<MessageRefItem> items = co_await std::move(reading);
        // The early return also skips setting loaded_ below, so an outdated answer cannot mark the
        // list as loaded.
        if (!alive || generation != generation_) co_return;
        messages_ = std::move(items);
        break;
      }
      case CollabList::threads: {
        QCoro::Task<QList<ThreadListItem>> reading = service->listThreads();
        QList<ThreadListItem> items = co_await std::move(reading);
        if (!alive || generation != generation_) co_return;
        threads_ = std::move(items);
        break;
      }
      case CollabList::reminders: {
        QCoro::Task<QList<Reminder>> reading = service->listReminders();
        QList<Reminder> items = co_await std::move(reading);
        if (!alive || generation != generation_) co_return;
        reminders_ = std::move(items);
        break;
      }
      case CollabList::scheduled: {
        QCoro::Task<QList<ScheduledMessage>> reading = service->listScheduled();
        QList<ScheduledMessage> items = co_await std::move(reading);
        if (!alive || generation != generation_) co_return;
        scheduled_ = std::move(items);
        break;
      }
    }
    loaded_ = true;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    // Noted even when the load is outdated, but only the current load may set failed_.
    platform::noteHandledFailure("chat.room", "the list was not read; the screen shows the failure", ran.failure());
    if (!alive || generation != generation_) co_return;
    failed_ = true;
  }
  // An outdated load leaves loading_ true on purpose of the newer one, which clears it when it
  // finishes.
  if (!alive || generation != generation_) co_return;
  loading_ = false;
  rebuild();
}

// The pointer leads into the row model, so do not keep it across a rebuild or an await. Null when
// no row has the id.
const CollabRow* CollabListState::rowOf(const QString& id) const {
  const int at = rows_->indexOf(id);
  return at >= 0 ? &rows_->at(at) : nullptr;
}

void CollabListState::act(const QString& id) {
  const CollabRow* row = rowOf(id);
  if (!row || row->action.isEmpty()) return;
  platform::detach(runAct(*row), QStringLiteral("chat collab list action"));
}

// Takes the row by value, because a rebuild during the await may replace the rows in the model.
// Each branch asks the server first and removes the entry only afterwards, so after a ChatError
// the row stays and a toast explains why.
QCoro::Task<void> CollabListState::runAct(CollabRow row) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatCollabService> service = container().read(collabServiceProvider);
  try {
    if (row.action == u"unsave") {
      QCoro::Task<bool> unsaving = service->setStar(row.roomId, row.messageId, false);
      co_await std::move(unsaving);
      if (!alive) co_return;
      removeWhere(messages_, [&](const MessageRefItem& m) { return m.message.id == row.messageId; });
    } else if (row.action == u"delete") {
      QCoro::Task<void> deleting = service->deleteReminder(row.id);
      co_await std::move(deleting);
      if (!alive) co_return;
      removeWhere(reminders_, [&](const Reminder& r) { return r.id == row.id; });
    } else if (row.action == u"cancel") {
      // The row does not supply the version the server call needs, so the entry itself is looked
      // up. The iterator is not used after the await, when the list may have changed.
      const auto found = std::find_if(scheduled_.cbegin(), scheduled_.cend(),
                                      [&](const ScheduledMessage& s) { return s.id == row.id; });
      if (found == scheduled_.cend()) co_return;
      QCoro::Task<void> cancelling = service->deleteScheduled(row.id, found->version);
      co_await std::move(cancelling);
      if (!alive) co_return;
      removeWhere(scheduled_, [&](const ScheduledMessage& s) { return s.id == row.id; });
    }
  } catch (const ChatError& e) {
    if (alive) emit toastRequested(chatActionErrorKey(e));
    co_return;
  }
  // Removing the entry does not touch the shown rows; they follow here.
  rebuild();
}

QVariant CollabListState::open(const QString& id) { return openRow(id); }

// Tells the caller what a tap leads to: a map with the fields to edit for a scheduled message, or
// a map with a route. It is empty when the row is unknown, has no room, or its scheduled entry is
// gone.
QVariantMap CollabListState::openRow(const QString& id) {
  const CollabRow* row = rowOf(id);
  if (!row || row->roomId.isEmpty()) return {};
  if (row->tap == u"edit") {
    for (const ScheduledMessage& s : scheduled_)
      if (s.id == id)
        return {{QStringLiteral("edit"), true},
                {QStringLiteral("id"), s.id},
                {QStringLiteral("body"), s.body},
                {QStringLiteral("sendAt"), double(s.sendAt.dateTime().toMSecsSinceEpoch())}};
    return {};
  }
  // Ids are percent-encoded so that a slash in one cannot split the path: room "a/b" gives
  // "/chat/a%2Fb".
  const QString room = QStringLiteral("/chat/") + QString::fromUtf8(QUrl::toPercentEncoding(row->roomId));
  // Thread rows return before the pending jump is set, so opening a thread leaves no jump waiting
  // for the room.
  if (row->tap == u"thread")
    return {{QStringLiteral("route"),
             room + QStringLiteral("/thread/") + QString::fromUtf8(QUrl::toPercentEncoding(row->messageId))}};
  // The room shows the message once it has paged back to it.
  if (!row->messageId.isEmpty())
    container().readNotifier(pendingJumpProvider).setState(PendingJump{row->messageId, row->roomId, row->seq});
  return {{QStringLiteral("route"), room}};
}

// Changes the text or time of a scheduled message. Nothing is sent, and no toast shown, if the
// entry is gone, is no longer pending, or the text is not sendable. sendAt is in epoch
// milliseconds.
void CollabListState::saveScheduled(const QString& id, const QString& body, double sendAt) {
  const auto found =
      std::find_if(scheduled_.cbegin(), scheduled_.cend(), [&](const ScheduledMessage& s) { return s.id == id; });
  if (found == scheduled_.cend() || found->status != u"pending" || !isSendableText(body)) return;
  // An unchanged text is passed as no value, so moving only the time sends no body. The time is
  // passed either way.
  const std::optional<QString> changed = body == found->body ? std::nullopt : std::optional<QString>(body);
  platform::detach(runSave(id, changed, QDateTime::fromMSecsSinceEpoch(qint64(sendAt)), found->version),
                   QStringLiteral("chat scheduled edit"));
}

bool CollabListState::sendable(const QString& text) const { return isSendableText(text); }

// Sends the edit with the version it was based on. On a ChatError the local entry stays as it was.
QCoro::Task<void> CollabListState::runSave(QString id, std::optional<QString> body, QDateTime sendAt, qint64 version) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatCollabService> service = container().read(collabServiceProvider);
  try {
    QCoro::Task<ScheduledMessage> saving = service->updateScheduled(id, std::move(body), sendAt, version);
    const ScheduledMessage saved = co_await std::move(saving);
    if (!alive) co_return;
    // The server's copy replaces the whole entry, so the next edit or cancel starts from the
    // version it carries.
    for (ScheduledMessage& s : scheduled_)
      if (s.id == saved.id) s = saved;
  } catch (const ChatError& e) {
    if (alive) emit toastRequested(chatActionErrorKey(e));
    co_return;
  }
  rebuild();
}

// The one place where rows are made, always from the entries and room names at hand. Until a load
// has succeeded the list is empty.
void CollabListState::rebuild() {
  QList<CollabRow> rows;
  if (list_ && loaded_) {
    const QDate today = core::nowFor(*this).date();
    switch (*list_) {
      case CollabList::saved:
      case CollabList::mentions:
        for (const MessageRefItem& m : messages_) rows.append(collabRowOf(*list_, m, today));
        break;
      case CollabList::threads:
        for (const ThreadListItem& t : threads_) rows.append(collabRowOf(t, roomNames_));
        break;
      case CollabList::reminders:
        for (const Reminder& r : reminders_) rows.append(collabRowOf(r, roomNames_));
        break;
      case CollabList::scheduled:
        for (const ScheduledMessage& s : scheduled_) rows.append(collabRowOf(s, roomNames_));
        break;
    }
  }
  // The server's lists name each entry once; a repeat would break the keyed rows, so it goes.
  QSet<QString> seen;
  // The first entry with an id wins and order is kept: a, b, a becomes a, b.
  removeWhere(rows, [&](const CollabRow& r) {
    const bool repeat = seen.contains(r.id);
    seen.insert(r.id);
    return repeat;
  });
  rows_->setItems(rows);
  // Emitted even if the rows are the same, since callers also use it to announce loading_ and
  // failed_.
  emit changed();
}

// Day labels in the user's locale, today first. The loop includes its upper bound, so there are
// kSchedulePickDays + 1 labels, and a label's index is the day offset that pickedTime takes.
QStringList RoomClock::pickDays() const {
  QStringList out;
  const QDate today = platform::systemClock().now().date();
  const QLocale locale;
  for (int i = 0; i <= kSchedulePickDays; ++i) out.append(locale.toString(today.addDays(i), QLocale::ShortFormat));
  return out;
}

// Joins the picked parts into epoch milliseconds in local time: day 2, hour 9, minute 30 is 09:30
// two days from now. Values outside the range are clamped, so hour 25 becomes 23.
double RoomClock::pickedTime(int day, int hour, int minute) const {
  const QDate date = platform::systemClock().now().date().addDays(std::clamp(day, 0, kSchedulePickDays));
  return double(QDateTime(date, QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59))).toMSecsSinceEpoch());
}

// The reverse of pickedTime, used to preset the pickers. Zero or less means no time is set yet and
// yields one hour from now: at 23:30 that is hour 0, minute 30.
QVariant RoomClock::partsOf(double at) const {
  const QDateTime when =
      at > 0 ? QDateTime::fromMSecsSinceEpoch(qint64(at)) : platform::systemClock().now().addSecs(3600);
  // Only the day is clamped. A time from yesterday gives day 0 with its own hour and minute.
  const qint64 day = std::clamp<qint64>(platform::systemClock().now().date().daysTo(when.date()), 0, kSchedulePickDays);
  return QVariantMap{{QStringLiteral("day"), int(day)},
                     {QStringLiteral("hour"), when.time().hour()},
                     {QStringLiteral("minute"), when.time().minute()}};
}

QString RoomClock::timeLabel(double at) const { return collabTime(QDateTime::fromMSecsSinceEpoch(qint64(at))); }

}  // namespace tarn::chat
