/*
 * Keeps an SMS thread's messages newest first and turns them into rows for a keyed list model.
 * Fetched pages, poll pages and sent messages all go through setMessages, which computes every row
 * again, because a row's day line and run depend on its neighbours. Network work runs in
 * coroutines that take an alive guard from the screen before their first wait and check it before
 * they touch this object again. Changes are announced through the screen's changed signal, which
 * the constructor passes on as this object's own.
 */
#include "app/inbox/sms/sms_timeline_state.h"

#include "app/inbox/conversation_days.h"
#include "app/inbox/sms/sms_conversation_state.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/map_failures.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLocale>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::inbox {

namespace {

std::vector<platform::ListRole<SmsRow>> rowRoles() {
  using platform::listRole;
  return {listRole("messageId", &SmsRow::id),        listRole("mine", &SmsRow::mine),
          listRole("body", &SmsRow::body),           listRole("time", &SmsRow::time),
          listRole("delivery", &SmsRow::delivery),   listRole("failed", &SmsRow::failed),
          listRole("retryable", &SmsRow::retryable), listRole("mediaCount", &SmsRow::mediaCount),
          listRole("newDay", &SmsRow::newDay),       listRole("dayKey", &SmsRow::dayKey),
          listRole("dayText", &SmsRow::dayText),     listRole("run", &SmsRow::run)};
}

// The day is taken in local time: a message of 23:30 UTC belongs to the next day in a zone two
// hours ahead.
QDate localDay(const SmsMessage& m) { return m.shownTime().dateTime().toLocalTime().date(); }

}  // namespace

QString smsDeliveryOf(const QString& status) {
  // The comparisons are case-sensitive, and a status that matches none of them falls through to
  // the empty string.
  if (status == u"queued" || status == u"sending" || status == u"pending" || status == u"accepted")
    return QStringLiteral("pending");
  if (status == u"sent") return QStringLiteral("sent");
  if (status == u"delivered") return QStringLiteral("delivered");
  if (status == u"read" || status == u"seen") return QStringLiteral("read");
  if (status == u"failed" || status == u"undelivered" || status == u"rejected") return QStringLiteral("failed");
  return {};
}

std::optional<QString> smsPeerNumber(const QList<SmsMessage>& newestFirst) {
  if (newestFirst.isEmpty()) return std::nullopt;
  const SmsMessage& m = newestFirst.first();
  // Direction decides: the addressee of an outbound message is the other party, the sender of an
  // inbound one.
  return m.outbound() ? m.to : m.from;
}

QList<SmsRow> smsRows(const QList<SmsMessage>& messages, bool hasOlder, const QDate& today) {
  QList<SmsRow> rows;
  const QLocale locale;
  for (qsizetype i = 0; i < messages.size(); ++i) {
    const SmsMessage& m = messages.at(i);
    // With the newest at index 0, the older neighbour is at i + 1 and the newer one at i - 1;
    // either is null at its end of the list.
    const SmsMessage* older = i + 1 < messages.size() ? &messages.at(i + 1) : nullptr;
    const SmsMessage* newer = i > 0 ? &messages.at(i - 1) : nullptr;
    SmsRow r;
    r.id = m.id;
    r.mine = m.outbound();
    r.body = m.body;
    const QDateTime local = m.shownTime().dateTime().toLocalTime();
    r.time = locale.toString(local.time(), QLocale::ShortFormat);
    r.delivery = r.mine ? smsDeliveryOf(m.status) : QString();
    r.failed = m.status == u"failed";
    r.retryable = r.mine && r.failed;
    r.mediaCount = m.mediaCount;
    // The oldest message held has no older neighbour to compare with, so hasOlder goes along to
    // tell whether the thread continues beyond it.
    const DayLine day =
        dayLineOf(local.date(), older ? std::optional(localDay(*older)) : std::nullopt, hasOlder, today);
    r.newDay = day.newDay;
    r.dayKey = day.dayKey;
    r.dayText = day.dayText;
    // A run joins neighbours of the same direction on the same day. For out 10:05, out 10:01, in
    // 09:50 on one day, the first has only an older partner, the second only a newer one, and the
    // third stands alone.
    const bool withOlder = older && older->outbound() == m.outbound() && !r.newDay;
    const bool withNewer = newer && newer->outbound() == m.outbound() && localDay(*newer) == local.date();
    r.run = runOf(withOlder, withNewer);
    rows.append(r);
  }
  return rows;
}

QList<SmsMessage> mergeSmsPoll(const QList<SmsMessage>& old, const QList<SmsMessage>& page) {
  // Besides keeping what is held, this return guards page.last() below, which needs a non-empty
  // list.
  if (page.isEmpty()) return old;
  QList<SmsMessage> out = page;
  QSet<QString> ids;
  for (const SmsMessage& m : page) ids.insert(m.id);
  const QDateTime edge = page.last().createdAt.dateTime();
  // With 5, 4, 3, 2 held and a page of 6, 5, 4, the edge is the time of 4: 3 and 2 are older and
  // follow the page, giving 6, 5, 4, 3, 2. For its own span the page decides, so a held message
  // from that span which the page lacks is dropped.
  for (const SmsMessage& m : old)
    if (!ids.contains(m.id) && m.createdAt.dateTime() < edge) out.append(m);
  return out;
}

// The screen becomes the QObject parent, and rows are identified in the model by their message id.
SmsTimelineState::SmsTimelineState(SmsConversationScreenState& screen)
    : QObject(&screen),
      screen_(screen),
      rows_(std::make_unique<platform::KeyedListModel<SmsRow, QString>>([](const SmsRow& r) { return r.id; },
                                                                        rowRoles())) {
  connect(&screen, &SmsConversationScreenState::changed, this, &SmsTimelineState::changed);
}

SmsTimelineState::~SmsTimelineState() = default;

QAbstractItemModel* SmsTimelineState::messagesModel() const { return rows_.get(); }

// The list replaces everything held, so callers pass the complete thread. nextCursor_ must already
// be current, since it is read here as hasOlder.
void SmsTimelineState::setMessages(QList<SmsMessage> list) {
  messages_ = std::move(list);
  rows_->setItems(smsRows(messages_, nextCursor_.has_value(), screen_.ticks().today()));
  emit screen_.changed();
}

void SmsTimelineState::loadOlder() {
  // loading_ starts out true, so older pages are also refused until a first fetch has ended.
  if (!screen_.shown().showing() || loading_ || !nextCursor_) return;
  platform::detach(fetch(true), QStringLiteral("[sms] older"));
}

QCoro::Task<void> SmsTimelineState::fetch(bool older) {
  const platform::AliveGuard alive = screen_.shown().guard();
  loading_ = true;
  error_.reset();
  emit screen_.changed();
  // The local pointer keeps the repository alive while the coroutine waits, whatever happens to
  // the screen.
  std::shared_ptr<SmsRepository> repo = screen_.repository();
  const QString id = screen_.conversationId();
  QCoro::Task<platform::Outcome<SmsMessagePage>> listing =
      platform::outcomeOf([&] { return repo->listMessages(id, older ? nextCursor_ : std::nullopt, kSmsPage); });
  const platform::Outcome<SmsMessagePage> page = co_await std::move(listing);
  // The screen may have gone during the wait, so no member is read before this check.
  if (!alive) co_return;
  if (page) {
    // A first page starts from nothing, while an older one is appended behind the messages held
    // now, after the wait, so a poll merged in the meantime is kept. Messages already held are
    // skipped where the pages overlap.
    QList<SmsMessage> list = older ? messages_ : QList<SmsMessage>();
    QSet<QString> ids;
    for (const SmsMessage& m : list) ids.insert(m.id);
    for (const SmsMessage& m : page->items)
      if (!ids.contains(m.id)) list.append(m);
    // The cursor and both flags are set before setMessages, because it builds the rows from the
    // cursor and emits the change.
    nextCursor_ = page->nextCursor;
    loaded_ = true;
    loading_ = false;
    setMessages(std::move(list));
    co_return;
  }
  // An ApiFailure is kept as it is; another kind of failure is noted and replaced by a default
  // one, so failed() is true either way. The messages held so far stay.
  const core::ApiFailure* failure = platform::errorAs<core::ApiFailure>(page.failure());
  if (!failure)
    platform::noteHandledFailure("inbox.sms", "the messages were not read; the screen shows the failure",
                                 page.failure());
  error_ = failure ? *failure : core::ApiFailure{};
  loading_ = false;
  emit screen_.changed();
}

bool SmsTimelineState::takePoll(const QList<SmsMessage>& page) {
  // The known ids are collected before setMessages replaces the list; afterwards no message of the
  // page would look new.
  QSet<QString> known;
  for (const SmsMessage& m : messages_) known.insert(m.id);
  bool newInbound = false;
  for (const SmsMessage& m : page)
    if (m.inbound() && !known.contains(m.id)) newInbound = true;
  setMessages(mergeSmsPoll(messages_, page));
  return newInbound;
}

// The message goes to the front, and a held one with the same id is left out. A retried message
// that comes back under another id therefore leaves the failed one in the list.
void SmsTimelineState::addSent(const SmsMessage& m) {
  QList<SmsMessage> list{m};
  for (const SmsMessage& old : messages_)
    if (old.id != m.id) list.append(old);
  setMessages(std::move(list));
}

// An unknown id and a message without an error code both give the empty string.
QString SmsTimelineState::errorCodeOf(const QString& messageId) const {
  for (const SmsMessage& m : messages_)
    if (m.id == messageId) return m.errorCode.value_or(QString());
  return {};
}

void SmsTimelineState::retry(const QString& messageId) {
  // An id stays in retrying_ while its retry runs, so a second tap does not send the message
  // twice.
  if (!screen_.shown().isAlive() || retrying_.contains(messageId)) return;
  for (const SmsMessage& m : messages_)
    if (m.id == messageId && m.outbound() && m.status == u"failed") {
      // runRetry dereferences the peer number and, for a message without a sender, the own line;
      // both are checked here first.
      if (!screen_.peerNumber() || (m.from.isEmpty() && !smsOwnLine(messages_))) return;
      retrying_.insert(messageId);
      platform::detach(runRetry(m), QStringLiteral("[sms] retry"));
      return;
    }
}

// The message is taken by value, because a poll may replace messages_ during the waits.
QCoro::Task<void> SmsTimelineState::runRetry(SmsMessage message) {
  const platform::AliveGuard alive = screen_.shown().guard();
  const QString from = message.from.isEmpty() ? *smsOwnLine(messages_) : message.from;
  const QString to = *screen_.peerNumber();
  std::optional<SmsSendProblem> problem;
  try {
    std::shared_ptr<SmsRepository> repo = screen_.repository();
    // An MMS goes again with its media, fetched and uploaded anew; never as its text alone.
    QStringList urls;
    if (message.mediaCount > 0) {
      // Media that cannot be listed or fetched again fails the retry as a whole.
      const auto generic = [](const std::exception_ptr&) { throw SmsError(SmsSendProblem::generic); };
      auto listing =
          platform::mapAllFailures<QList<SmsMediaPart>>([&] { return repo->listMedia(message.id); }, generic);
      const QList<SmsMediaPart> parts = co_await std::move(listing);
      // A message that counts media but lists none fails too, rather than going out as text.
      if (parts.isEmpty()) throw SmsError(SmsSendProblem::generic);
      for (const SmsMediaPart& p : parts) {
        auto fetching = platform::mapAllFailures<QByteArray>([&] { return repo->fetchMedia(p.id); }, generic);
        const QByteArray bytes = co_await std::move(fetching);
        auto uploading = repo->uploadMedia(bytes);
        urls.append(co_await std::move(uploading));
      }
    }
    // The key source belongs to this one attempt and is not shared with an earlier send.
    SmsSendKeySource fresh;
    auto sending =
        repo->send(to, message.body, from, fresh.keyFor(from, to, message.body + urls.join(QChar(u'\0'))), urls);
    const SmsMessage sent = co_await std::move(sending);
    // If the screen has gone, the message is sent all the same and there is only no state left to
    // update.
    if (alive) {
      retrying_.remove(message.id);
      addSent(sent);
      screen_.refreshList();
    }
    co_return;
  } catch (const SmsError& e) {
    problem = e.kind;
  }
  if (!alive) co_return;
  // The id is released after a failure as well, so the user can try again.
  retrying_.remove(message.id);
  screen_.setSendError(problem);
  emit screen_.changed();
}

void SmsTimelineState::copyBody(const QString& messageId) {
  // A failed message or one with an empty body is neither copied nor announced.
  for (const SmsMessage& m : messages_)
    if (m.id == messageId && m.status != u"failed" && !m.body.isEmpty()) {
      if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(m.body);
      emit screen_.toast(QStringLiteral("app.sms.copied"));
      return;
    }
}

}  // namespace tarn::inbox
