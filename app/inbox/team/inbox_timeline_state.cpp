/*
 * Keeps the messages of one conversation, oldest first and one per id, and turns them into display
 * rows, newest first. Pages, fresh messages and the results of message actions go through
 * mergeMessages, after which the rows are rebuilt as a whole. Repository, conversation id,
 * lifetime guard and problem display belong to the screen state, which must outlive this object;
 * changes are announced through the screen's signal and relayed from there. Loading older messages
 * and acting on a message each admit one run at a time.
 */
#include "app/inbox/team/inbox_timeline_state.h"

#include "app/inbox/conversation_days.h"
#include "app/inbox/team/inbox_composer.h"
#include "app/inbox/team/inbox_conversation_state.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/text/shown_text.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace tarn::inbox {

namespace {

constexpr qint64 kRunWindowMs = 5 * 60 * 1000;

// The time as UTC text with six fraction digits: one sort key for every zone and precision.
QString timeKey(const ServerTime& t) {
  // Dropping the last character removes the zone mark, then the fraction is padded: "05.5Z"
  // becomes "05.500000". Without the padding, .5 and .500 would compare as different texts
  // although they are the same instant.
  QString c = cursorTime(t);
  c.chop(1);
  const qsizetype dot = c.lastIndexOf(u'.');
  while (c.size() - dot - 1 < 6) c += u'0';
  return c;
}

// The id decides between equal times, so the order does not depend on which read delivered a
// message first.
bool before(const InboxMessage& a, const InboxMessage& b) {
  const QString ka = timeKey(a.createdAt), kb = timeKey(b.createdAt);
  return ka != kb ? ka < kb : a.id < b.id;
}

// Inbound messages share one key, whoever wrote them. Outbound ones are told apart by user, and
// those without a user id form a group of their own.
QString senderKey(const InboxMessage& m) {
  return m.outbound() ? QStringLiteral("out:") + m.senderUserId.value_or(QString()) : QStringLiteral("in");
}

// The window is measured between neighbours and includes its limit, so messages at 10:00, 10:05
// and 10:10 from one sender chain into a single run although the ends are ten minutes apart.
bool sameRun(const InboxMessage& a, const InboxMessage& b) {
  return senderKey(a) == senderKey(b) &&
         std::abs(a.createdAt.dateTime().msecsTo(b.createdAt.dateTime())) <= kRunWindowMs;
}

// One decimal is shown below 10 and none from there on: 2,621,440 is divided twice to 2.5 and
// gives "2.5 MB", while 10,240 gives "10 KB". Division stops at GB, so larger sizes stay in that
// unit.
QString sizeText(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  const char* units[] = {"KB", "MB", "GB"};
  double v = double(bytes);
  int u = -1;
  while (v >= 1024 && u < 2) v /= 1024, ++u;
  return QString::number(v, 'f', v < 10 ? 1 : 0) + u' ' + QLatin1String(units[u]);
}

QString mediaName(MessageMedia m) {
  switch (m) {
    case MessageMedia::image:
      return QStringLiteral("image");
    case MessageMedia::video:
      return QStringLiteral("video");
    case MessageMedia::audio:
      return QStringLiteral("audio");
    case MessageMedia::document:
      return QStringLiteral("document");
    case MessageMedia::none:
      break;
  }
  return {};
}

std::vector<platform::ListRole<InboxRow>> rowRoles() {
  using platform::listRole;
  return {listRole("messageId", &InboxRow::id),
          listRole("mine", &InboxRow::mine),
          listRole("body", &InboxRow::body),
          listRole("time", &InboxRow::time),
          listRole("tick", &InboxRow::tick),
          listRole("failed", &InboxRow::failed),
          listRole("danger", &InboxRow::danger),
          listRole("errorCode", &InboxRow::errorCode),
          listRole("unconfirmed", &InboxRow::unconfirmed),
          listRole("retryAt", &InboxRow::retryAt),
          listRole("media", &InboxRow::media),
          listRole("attachmentKind", &InboxRow::attachmentKind),
          listRole("fileName", &InboxRow::fileName),
          listRole("sizeText", &InboxRow::sizeText),
          listRole("newDay", &InboxRow::newDay),
          listRole("dayKey", &InboxRow::dayKey),
          listRole("dayText", &InboxRow::dayText),
          listRole("run", &InboxRow::run),
          listRole("bodyCut", &InboxRow::bodyCut)};
}

}  // namespace

// A message from fresh replaces the one with the same id in old: merging a, b with a new b and c
// gives a, new b, c. The hash holds positions in out, which stay valid because out only grows
// until the sort; sorting therefore has to come last.
QList<InboxMessage> mergeMessages(const QList<InboxMessage>& old, const QList<InboxMessage>& fresh) {
  QHash<QString, qsizetype> at;
  QList<InboxMessage> out;
  for (const QList<InboxMessage>* list : {&old, &fresh})
    for (const InboxMessage& m : *list) {
      auto it = at.find(m.id);
      if (it == at.end())
        at.insert(m.id, out.size()), out.append(m);
      else
        out[*it] = m;
    }
  std::stable_sort(out.begin(), out.end(), before);
  return out;
}

// Picks the message that has exactly 20 newer ones: of 50 messages it is index 29, of 21 it is
// index 0. Reading the messages after it covers those 20 again as well as new ones. With 20 or
// fewer there is no anchor.
std::optional<InboxMessage> pollAnchor(const QList<InboxMessage>& messages) {
  if (messages.size() <= 20) return std::nullopt;
  return messages.at(messages.size() - 21);
}

// Expects messages oldest first, as mergeMessages leaves them, and walks them backwards so that
// row 0 is the newest. Days and times are in the local zone.
QList<InboxRow> inboxRows(const QList<InboxMessage>& messages, bool hasOlder, const QDate& today) {
  QList<InboxRow> rows;
  const QLocale locale;
  for (qsizetype i = messages.size() - 1; i >= 0; --i) {
    const InboxMessage& m = messages.at(i);
    const InboxMessage* older = i > 0 ? &messages.at(i - 1) : nullptr;
    const InboxMessage* newer = i + 1 < messages.size() ? &messages.at(i + 1) : nullptr;
    InboxRow r;
    r.id = m.id;
    r.mine = m.outbound();
    const platform::text::Preview body = platform::text::previewOf(m.body);
    r.body = body.text;
    r.bodyCut = body.cut;
    const QDateTime local = m.createdAt.dateTime().toLocalTime();
    r.time = locale.toString(local.time(), QLocale::ShortFormat);
    r.tick = r.mine ? deliveryOf(m.status) : QString();
    r.failed = r.mine && m.status == u"failed";
    r.danger = r.failed;
    r.errorCode = m.errorCode.value_or(QString());
    // Only a failed outbound message can be unconfirmed; the same code on another message still
    // fills errorCode but does not set this flag.
    r.unconfirmed = r.failed && r.errorCode == u"VELK-INBOX-SEND-UNCONFIRMED";
    if (m.retryAt) {
      const QDateTime t = m.retryAt->dateTime().toLocalTime();
      // The year is left out when it is today's year, and the locale's short date is used
      // otherwise.
      const QString date = t.date().year() == today.year() ? locale.toString(t.date(), QStringLiteral("d MMM"))
                                                           : locale.toString(t.date(), QLocale::ShortFormat);
      r.retryAt = date + u' ' + locale.toString(t.time(), QLocale::ShortFormat);
    }
    const MessageMedia media = messageMediaOf(m.attachment);
    r.media = mediaName(media);
    if (m.attachment) {
      r.attachmentKind = m.attachment->kind;
      r.fileName = m.attachment->fileName.value_or(QString());
      r.sizeText = sizeText(m.attachment->sizeBytes.value_or(0));
    }
    // The oldest loaded message has no older neighbour to compare with; hasOlder tells dayLineOf
    // whether that is the real beginning or just the edge of what is loaded.
    const std::optional<QDate> olderDay =
        older ? std::optional(older->createdAt.dateTime().toLocalTime().date()) : std::nullopt;
    const DayLine day = dayLineOf(local.date(), olderDay, hasOlder, today);
    r.newDay = day.newDay;
    r.dayKey = day.dayKey;
    r.dayText = day.dayText;
    // A day line breaks a run even inside the time window: messages at 23:59 and 00:01 are two
    // minutes apart but are not joined. The newer side compares dates itself, since a row's newDay
    // only describes the boundary towards its older neighbour.
    const bool withOlder = older && sameRun(*older, m) && !r.newDay;
    const bool withNewer =
        newer && sameRun(m, *newer) && newer->createdAt.dateTime().toLocalTime().date() == local.date();
    r.run = runOf(withOlder, withNewer);
    rows.append(r);
  }
  return rows;
}

InboxTimelineState::InboxTimelineState(InboxConversationScreenState& screen)
    : screen_(screen),
      rows_(std::make_unique<platform::KeyedListModel<InboxRow, QString>>([](const InboxRow& r) { return r.id; },
                                                                          rowRoles())) {
  // Changes emitted on the screen come back as this object's own changed, so the methods here emit
  // only the screen's signal.
  connect(&screen, &InboxConversationScreenState::changed, this, &InboxTimelineState::changed);
}

InboxTimelineState::~InboxTimelineState() = default;

QAbstractItemModel* InboxTimelineState::messagesModel() const { return rows_.get(); }

// The pointer leads into messages_ and must not be kept across a merge or a new first page.
const InboxMessage* InboxTimelineState::message(const QString& id) const {
  for (const InboxMessage& m : messages_)
    if (m.id == id) return &m;
  return nullptr;
}

// Replaces whatever was loaded; merging with an empty list still sorts the page and removes
// repeated ids. A full page of kMessagePage is taken to mean that more may exist. If there were
// exactly 200 messages, the next older read comes back empty and clears hasOlder_.
void InboxTimelineState::setFirstPage(const QList<InboxMessage>& page) {
  hasOlder_ = page.size() >= kMessagePage;
  messages_ = mergeMessages({}, page);
  rebuildRows();
}

void InboxTimelineState::merge(const QList<InboxMessage>& fresh) {
  messages_ = mergeMessages(messages_, fresh);
  rebuildRows();
}

void InboxTimelineState::rebuildRows() {
  rows_->setItems(inboxRows(messages_, hasOlder_, screen_.ticks().today()));
  emit screen_.changed();
}

void InboxTimelineState::loadOlder() {
  // Without a message there is no cursor to read before, and a second call during a running read
  // is dropped.
  if (loadingOlder_ || messages_.isEmpty() || !screen_.shown().started()) return;
  platform::detach(runOlder(), QStringLiteral("[inbox] older"));
}

QCoro::Task<void> InboxTimelineState::runOlder() {
  const platform::AliveGuard alive = screen_.shown().guard();
  loadingOlder_ = true;
  emit screen_.changed();
  try {
    // The first message is the oldest one loaded, so the page joins on directly before it.
    QCoro::Task<QList<InboxMessage>> fetching =
        screen_.repository()->listMessagesBefore(screen_.conversationId(), messages_.first());
    const QList<InboxMessage> page = co_await std::move(fetching);
    if (!alive) co_return;
    // Set before the merge, because rebuilding the rows passes hasOlder_ on to the day lines.
    hasOlder_ = page.size() >= kMessagePage;
    merge(page);
  } catch (...) {
    platform::noteHandledFailure("inbox.team", "the older messages were not read; the screen shows the failure");
    if (!alive) co_return;
    screen_.setProblem(InboxProblem::generic);
  }
  loadingOlder_ = false;
  emit screen_.changed();
}

void InboxTimelineState::retryMessage(const QString& messageId) {
  if (messageActionId_ || !screen_.shown().started()) return;
  platform::detach(runMessageAction(messageId, true), QStringLiteral("[inbox] retry"));
}

void InboxTimelineState::markDelivered(const QString& messageId) {
  if (messageActionId_ || !screen_.shown().started()) return;
  platform::detach(runMessageAction(messageId, false), QStringLiteral("[inbox] delivered"));
}

// The id is taken by value because the coroutine can run on after the caller's string is gone.
// messageActionId_ is set before the first suspension, which makes both entry points refuse
// another action until this one ends. An earlier problem is cleared at the start.
QCoro::Task<void> InboxTimelineState::runMessageAction(QString messageId, bool retry) {
  const platform::AliveGuard alive = screen_.shown().guard();
  messageActionId_ = messageId;
  screen_.setProblem(std::nullopt);
  emit screen_.changed();
  try {
    std::shared_ptr<InboxRepository> repo = screen_.repository();
    const QString id = screen_.conversationId();
    QCoro::Task<InboxMessage> call = retry ? repo->retryMessage(id, messageId) : repo->markDelivered(id, messageId);
    const InboxMessage m = co_await std::move(call);
    if (!alive) co_return;
    // The answer carries the message's new state and replaces the loaded copy by id, so no further
    // read is needed.
    merge({m});
  } catch (...) {
    if (!alive) co_return;
    screen_.setProblem(problemOf(std::current_exception()));
  }
  messageActionId_.reset();
  emit screen_.changed();
}

// An entry appears only when it has something to act on: an attachment without text gives just
// "open", blank text without an attachment gives an empty menu, as does an unknown id.
QVariantList InboxTimelineState::messageMenu(const QString& messageId) const {
  QVariantList out;
  const InboxMessage* m = message(messageId);
  if (!m) return out;
  if (!m->body.trimmed().isEmpty())
    out.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("copy")},
                           {QStringLiteral("key"), QStringLiteral("app.convo.copy")}});
  if (m->attachment)
    out.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("open")},
                           {QStringLiteral("key"), QStringLiteral("app.convo.open_file")}});
  return out;
}

// Returns the full text, whereas a row's body is a preview that may be cut.
QString InboxTimelineState::bodyOf(const QString& messageId) const {
  const InboxMessage* m = message(messageId);
  return m ? m->body : QString();
}

void InboxTimelineState::copyBody(const QString& messageId) {
  const InboxMessage* m = message(messageId);
  if (!m || m->body.trimmed().isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(m->body);
  emit screen_.toast(QStringLiteral("app.convo.copied"));
}

}  // namespace tarn::inbox
