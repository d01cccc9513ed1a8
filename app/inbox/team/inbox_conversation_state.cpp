#include "app/inbox/team/inbox_conversation_state.h"

#include "app/platform/portal/file_opener.h"
#include "app/platform/text/shown_text.h"

#include "app/chat/public/chat_rooms_service.h"  // fileKindOf
#include "app/chat/public/file_kinds.h"
#include "app/chat/public/voice_recorder.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/users_api.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/state/topic_activity.h"
#include "app/core/support/clock_providers.h"
#include "app/inbox/conversation_days.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/models/first_of_each_key.h"
#include "app/recents/public/jira_issues.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace tarn::inbox {

namespace {

constexpr qint64 kRunWindowMs = 5 * 60 * 1000;
constexpr qint64 kTypingGapMs = 3000;

// The time as UTC text with six fraction digits: one sort key for every zone and precision.
QString timeKey(const ServerTime& t) {
  QString c = cursorTime(t);
  c.chop(1);
  const qsizetype dot = c.lastIndexOf(u'.');
  while (c.size() - dot - 1 < 6) c += u'0';
  return c;
}

// The screen's problem for a failed call: the inbox's own reason, else the generic one.
InboxProblem problemOf(const std::exception_ptr& error) {
  const auto* e = platform::errorAs<InboxException>(error);
  return e ? e->problem : InboxProblem::generic;
}

bool before(const InboxMessage& a, const InboxMessage& b) {
  const QString ka = timeKey(a.createdAt), kb = timeKey(b.createdAt);
  return ka != kb ? ka < kb : a.id < b.id;
}

QString senderKey(const InboxMessage& m) {
  return m.outbound() ? QStringLiteral("out:") + m.senderUserId.value_or(QString()) : QStringLiteral("in");
}

bool sameRun(const InboxMessage& a, const InboxMessage& b) {
  return senderKey(a) == senderKey(b) &&
         std::abs(a.createdAt.dateTime().msecsTo(b.createdAt.dateTime())) <= kRunWindowMs;
}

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

QString fileNameOf(const InboxMessage& m) {
  const QString name = m.attachment ? m.attachment->fileName.value_or(QString()) : QString();
  return name.isEmpty() ? QStringLiteral("file-") + m.id : name;
}

std::unique_ptr<platform::KeyedListModel<SavedReplyRow, QString>> savedReplyModel() {
  return std::make_unique<platform::KeyedListModel<SavedReplyRow, QString>>(
      [](const SavedReplyRow& r) { return r.replyId; },
      std::vector<platform::ListRole<SavedReplyRow>>{platform::listRole("replyId", &SavedReplyRow::replyId),
                                                     platform::listRole("shortcut", &SavedReplyRow::shortcut),
                                                     platform::listRole("title", &SavedReplyRow::title),
                                                     platform::listRole("body", &SavedReplyRow::body)});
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

std::optional<QString> inAppDocumentText(const QString& name, const QString& contentType, const QByteArray& bytes) {
  constexpr qsizetype kMaxBytes = 1024 * 1024;
  if (bytes.size() > kMaxBytes || chat::fileKindOf(name, contentType) != chat::FileKind::text) return std::nullopt;
  return QString::fromUtf8(bytes);  // malformed sequences become U+FFFD
}

std::optional<KeptFileNotice> keepIfRunnable(const QString& name, const QByteArray& bytes) {
  using platform::portal::Runnable;
  const Runnable kind = platform::portal::runnableKind(name, bytes);
  if (kind == Runnable::none) return std::nullopt;
  const std::optional<QString> path = platform::portal::keepReceivedFile(name, bytes);
  if (!path) return KeptFileNotice{QStringLiteral("app.inbox.kept.failed"), {{QStringLiteral("name"), name}}};
  const QString what = kind == Runnable::linuxProgram     ? QStringLiteral("program")
                       : kind == Runnable::windowsProgram ? QStringLiteral("windows")
                       : kind == Runnable::script         ? QStringLiteral("script")
                       : kind == Runnable::desktopEntry   ? QStringLiteral("desktop")
                       : kind == Runnable::javaArchive    ? QStringLiteral("java")
                                                          : QStringLiteral("name");
  return KeptFileNotice{QStringLiteral("app.inbox.kept.") + what,
                        {{QStringLiteral("name"), name}, {QStringLiteral("path"), QDir::toNativeSeparators(*path)}}};
}

std::optional<InboxMessage> pollAnchor(const QList<InboxMessage>& messages) {
  if (messages.size() <= 20) return std::nullopt;
  return messages.at(messages.size() - 21);
}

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
    r.unconfirmed = r.failed && r.errorCode == u"VELK-INBOX-SEND-UNCONFIRMED";
    if (m.retryAt) {
      const QDateTime t = m.retryAt->dateTime().toLocalTime();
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
    const std::optional<QDate> olderDay =
        older ? std::optional(older->createdAt.dateTime().toLocalTime().date()) : std::nullopt;
    const DayLine day = dayLineOf(local.date(), olderDay, hasOlder, today);
    r.newDay = day.newDay;
    r.dayKey = day.dayKey;
    r.dayText = day.dayText;
    const bool withOlder = older && sameRun(*older, m) && !r.newDay;
    const bool withNewer =
        newer && sameRun(m, *newer) && newer->createdAt.dateTime().toLocalTime().date() == local.date();
    r.run = runOf(withOlder, withNewer);
    rows.append(r);
  }
  return rows;
}

InboxConversationScreenState::InboxConversationScreenState(QObject* parent)
    : ViewModel(parent),
      quickReplies_(savedReplyModel()),
      templates_(savedReplyModel()),
      rows_(std::make_unique<platform::KeyedListModel<InboxRow, QString>>([](const InboxRow& r) { return r.id; },
                                                                          rowRoles())) {}

InboxConversationScreenState::~InboxConversationScreenState() { end(); }

QAbstractItemModel* InboxConversationScreenState::messagesModel() const { return rows_.get(); }
QAbstractItemModel* InboxConversationScreenState::quickRepliesModel() const { return quickReplies_.get(); }
QAbstractItemModel* InboxConversationScreenState::templatesModel() const { return templates_.get(); }

void InboxConversationScreenState::start(const QString& conversationId) {
  if (!shown_.begin()) return;
  id_ = conversationId;
  platform::ProviderContainer& c = container();
  repo_ = c.read(inboxRepositoryProvider);
  watch(inboxNotifierProvider, [this](const InboxState& s) {
    list_ = s;
    if (seenEvents_ >= 0 && s.eventCount != seenEvents_) poll();
    seenEvents_ = s.eventCount;
    emit changed();
  });
  try {
    watch(recents::jiraIssuesAvailableProvider, [this](bool available) {
      if (available == jiraAvailable_) return;
      jiraAvailable_ = available;
      emit changed();
    });
  } catch (const std::exception&) {
    platform::noteHandledFailure("inbox.team", "no sign-in state: no Jira issues");
    jiraAvailable_ = false;  // a screen without a sign-in state (a test's) offers no Jira issues
  }
  ticks_.start(
      c.read(inboxTimersProvider), c.read(core::clockProvider), c.read(types::inboxPollIntervalProvider), 6,
      shown_.guard(), [this] { return list_.live; }, [this] { poll(); });
  load();
}

void InboxConversationScreenState::end() {
  if (!shown_.end()) return;
  ticks_.stop();
  typingTimer_.cancel();
  releaseSubscriptions();
  if (player_) player_->stop();
  images_.clear();
  shareDir_.reset();
}

std::optional<InboxConversation> InboxConversationScreenState::current() const {
  for (const InboxConversation& c : list_.conversations)
    if (c.id == id_) return c;
  return own_;
}

QString InboxConversationScreenState::title() const {
  const std::optional<InboxConversation> c = current();
  return c ? c->title() : QString();
}
QString InboxConversationScreenState::channelKind() const {
  const std::optional<InboxConversation> c = current();
  return c ? c->channelKind : QString();
}
QString InboxConversationScreenState::channelId() const {
  const std::optional<InboxConversation> c = current();
  return c ? c->channelId : QString();
}
QString InboxConversationScreenState::status() const {
  const std::optional<InboxConversation> c = current();
  return c ? c->status : QString();
}

QString InboxConversationScreenState::deliveryKey() const {
  if (!deliveryCall_) return {};
  return deliveryCall_->masked ? QStringLiteral("app.inbox_delivery.calling_masked")
                               : QStringLiteral("app.inbox_delivery.calling");
}

bool InboxConversationScreenState::showTake() const {
  const QString s = status();
  return hasConversation() && s != u"archived" && s != u"assigned";
}

QVariantList InboxConversationScreenState::menuEntries() const {
  QVariantList out;
  if (!hasConversation()) return out;
  auto entry = [&](const char* id, const char* key) {
    out.append(QVariantMap{{QStringLiteral("id"), QLatin1String(id)}, {QStringLiteral("key"), QLatin1String(key)}});
  };
  if (!archived() && !busy_) {
    entry("archive", "app.inbox.archive");
    entry("assign", "app.inbox.assign");
    entry("transfer", "app.inbox.transfer");
    if (channelKind() == u"delivery") entry("delivery-call", "app.inbox_delivery.call");
  }
  // An archived conversation, or one busy with an action, still gets its Jira issue.
  if (jiraAvailable_) entry("jira", "app.jira_issue.create");
  return out;
}

void InboxConversationScreenState::setSaved(QList<QuickReply> list) {
  saved_ = std::move(list);
  QList<SavedReplyRow> quick, templates;
  // A reply the server lists twice is offered once.
  for (const QuickReply& r : platform::firstOfEachKey(saved_, &QuickReply::id)) {
    if (r.kind == u"quick_reply") quick.append({r.id, r.shortcut.value_or(QString()), r.title, r.body});
    if (r.kind == u"template") templates.append({r.id, QString(), r.title, r.body});
  }
  quickReplies_->setItems(std::move(quick));
  templates_->setItems(std::move(templates));
}

const InboxMessage* InboxConversationScreenState::message(const QString& id) const {
  for (const InboxMessage& m : messages_)
    if (m.id == id) return &m;
  return nullptr;
}

void InboxConversationScreenState::setMessages(QList<InboxMessage> list) {
  messages_ = std::move(list);
  rebuildRows();
}

void InboxConversationScreenState::rebuildRows() {
  rows_->setItems(inboxRows(messages_, hasOlder_, ticks_.today()));
  emit changed();
}

void InboxConversationScreenState::upsertList(const InboxConversation& c) {
  container().readNotifier(inboxNotifierProvider).upsert(c);
}

void InboxConversationScreenState::refreshList() { container().readNotifier(inboxNotifierProvider).refresh(); }

// ---- first load ----

void InboxConversationScreenState::load() {
  if (!shown_.showing()) return;
  loadFailure_.reset();
  emit changed();
  platform::detach(runLoad(), QStringLiteral("[inbox] conversation load"));
}

QCoro::Task<void> InboxConversationScreenState::runLoad() {
  const platform::AliveGuard alive = shown_.guard();
  std::shared_ptr<InboxRepository> repo = repo_;
  const QString id = id_;
  try {
    std::optional<InboxConversation> conv = current();
    if (!conv) {
      QCoro::Task<InboxConversation> reading = repo->getConversation(id);
      conv = co_await std::move(reading);
    }
    QCoro::Task<QList<InboxMessage>> fetching = repo->listMessagesBefore(id, std::nullopt);
    QList<InboxMessage> page = co_await std::move(fetching);
    if (!alive) co_return;
    own_ = conv;
    hasOlder_ = page.size() >= kMessagePage;
    loaded_ = true;
    setMessages(mergeMessages({}, page));
    startSideLoads();
    if (conv->unreadCount > 0) {
      try {
        QCoro::Task<InboxConversation> marking = repo->markRead(id);
        const InboxConversation read = co_await std::move(marking);
        if (alive) own_ = read, upsertList(read), emit changed();
      } catch (...) {
        platform::noteHandledFailure("inbox.team",
                                     "the conversation was not marked read; offline, the outbox answers without one");
      }
    }
  } catch (const core::ApiFailure& f) {
    if (alive) loadFailure_ = f, emit changed();
  } catch (...) {
    platform::noteHandledFailure("inbox.team", "the conversation was not read; the screen shows the failure");
    if (alive) loadFailure_ = core::ApiFailure{}, emit changed();
  }
}

void InboxConversationScreenState::startSideLoads() {
  const std::optional<InboxConversation> conv = current();
  if (!conv) return;
  std::shared_ptr<InboxRepository> repo = repo_;
  const QString id = id_;
  auto saved = [](std::shared_ptr<InboxRepository> r, QString kind) { return r->quickReplies(std::move(kind)); };
  applyWhile(saved(repo, conv->channelKind), [this](QList<QuickReply> list) { setSaved(std::move(list)); });
  applyWhile(repo->mediaCapabilities(id), [this](std::optional<InboxMediaCapabilities> caps) {
    if (caps) mediaCaps_ = caps;
  });
  if (conv->channelKind == u"live_chat" && conv->status != u"archived") {
    typingTimer_ = ticks_.timers()->periodic(platform::Millis(2500), [this, alive = shown_.guard()] {
      if (!alive) return;
      applyWhile(repo_->visitorTyping(id_), [this](bool typing) {
        if (typing != visitorTyping_) visitorTyping_ = typing;
      });
    });
  }
  // The agent's name: the directory's name of the signed-in user.
  const std::optional<core::MeProfile> me = container().read(types::meProfileProvider);
  if (me) {
    const QString userId = me->userId;
    auto find = [](std::shared_ptr<core::ApiClient> api, QString user) -> QCoro::Task<QString> {
      std::optional<QString> cursor;
      for (int page = 0; page < 100; ++page) {
        auto waiting =
            api->group<contacts::UsersApi>().directoryPeople(std::nullopt, std::nullopt, cursor, 200, std::nullopt, {});
        const contacts::DirectoryPage p = co_await std::move(waiting);
        for (const contacts::DirectoryPerson& person : p.items)
          if (person.userId == user) co_return (person.firstName + u' ' + person.lastName).trimmed();
        if (!p.nextCursor || p.nextCursor->isEmpty()) break;
        cursor = p.nextCursor;
      }
      co_return QString();
    };
    applyWhile(find(repo->api(), userId), [this](QString name) { agentName_ = std::move(name); });
  }
  // The department's name, from the directory's first page.
  if (conv->departmentId) {
    auto name = [](std::shared_ptr<core::ApiClient> api, QString dept) -> QCoro::Task<QString> {
      auto waiting = api->group<contacts::UsersApi>().directoryPeople(std::nullopt, std::nullopt, std::nullopt, 200,
                                                                      std::nullopt, {});
      const contacts::DirectoryPage p = co_await std::move(waiting);
      for (const contacts::DirectoryPerson& person : p.items)
        if (person.departmentId == dept && person.departmentName) co_return *person.departmentName;
      co_return QString();
    };
    applyWhile(name(repo->api(), *conv->departmentId), [this](QString n) { department_ = std::move(n); });
  }
}

// ---- polling ----

void InboxConversationScreenState::poll() {
  if (ticks_.polling() || !loaded_ || !shown_.isAlive()) return;
  ticks_.claimPoll();
  platform::detach(runPoll(), QStringLiteral("[inbox] poll"));
}

QCoro::Task<void> InboxConversationScreenState::runPoll() {
  const platform::AliveGuard alive = shown_.guard();
  try {
    QCoro::Task<QList<InboxMessage>> fetching = repo_->listMessagesAfter(id_, pollAnchor(messages_));
    const QList<InboxMessage> fresh = co_await std::move(fetching);
    if (!alive) co_return;
    ticks_.pollDone();
    setMessages(mergeMessages(messages_, fresh));
  } catch (...) {
    platform::noteHandledFailure("inbox.team", "the poll failed; the next one tries again");
    if (alive) ticks_.pollDone();
  }
}

// ---- conversation actions ----

QCoro::Task<void> InboxConversationScreenState::runAction(std::function<QCoro::Task<InboxConversation>()> call,
                                                          QString toastKey) {
  const platform::AliveGuard alive = shown_.guard();
  busy_ = true;
  problem_.reset();
  emit changed();
  try {
    QCoro::Task<InboxConversation> calling = call();
    const InboxConversation c = co_await std::move(calling);
    if (!alive) co_return;
    upsertList(c);
    own_ = c;
    busy_ = false;
    emit changed();
    if (!toastKey.isEmpty()) emit toast(toastKey);
  } catch (...) {
    if (!alive) co_return;
    busy_ = false;
    problem_ = problemOf(std::current_exception());
    emit changed();
  }
}

void InboxConversationScreenState::take() {
  if (busy_ || !shown_.started()) return;
  auto repo = repo_;
  platform::detach(runAction([repo, id = id_] { return repo->take(id); }, {}), QStringLiteral("[inbox] take"));
}

void InboxConversationScreenState::archive() {
  if (busy_ || !shown_.started()) return;
  auto repo = repo_;
  platform::detach(runAction([repo, id = id_] { return repo->archive(id); }, {}), QStringLiteral("[inbox] archive"));
}

void InboxConversationScreenState::route(bool assign, const QString& kind, const QString& targetId) {
  if (busy_ || !shown_.started() || targetId.isEmpty()) return;
  auto repo = repo_;
  if (assign)
    platform::detach(runAction([repo, id = id_, targetId] { return repo->assign(id, targetId); },
                               QStringLiteral("app.inbox.assigned")),
                     QStringLiteral("[inbox] assign"));
  else
    platform::detach(runAction([repo, id = id_, r = InboxRoute{kind, targetId}] { return repo->transfer(id, r); },
                               QStringLiteral("app.inbox.transferred")),
                     QStringLiteral("[inbox] transfer"));
}

void InboxConversationScreenState::callDelivery() {
  if (busy_ || !shown_.started()) return;
  platform::detach(runDelivery(), QStringLiteral("[inbox] delivery call"));
}

QCoro::Task<void> InboxConversationScreenState::runDelivery() {
  const platform::AliveGuard alive = shown_.guard();
  busy_ = true;
  problem_.reset();
  deliveryCall_.reset();
  emit changed();
  try {
    QCoro::Task<DeliveryCallResult> calling = repo_->deliveryCall(id_);
    const DeliveryCallResult r = co_await std::move(calling);
    if (!alive) co_return;
    deliveryCall_ = r;
  } catch (...) {
    if (!alive) co_return;
    problem_ = problemOf(std::current_exception());
  }
  busy_ = false;
  emit changed();
}

void InboxConversationScreenState::createJiraIssue() {
  if (!shown_.started() || !jiraAvailable_ || id_.isEmpty()) return;
  QPointer<InboxConversationScreenState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, QPointer<InboxConversationScreenState> self,
         platform::AliveGuard alive) -> QCoro::Task<void> {
        QCoro::Task<recents::JiraIssueResult> creating =
            api->group<recents::JiraIssuesApi>().create(QStringLiteral("chat"), id);
        const recents::JiraIssueResult result = co_await std::move(creating);
        if (self && alive)
          emit self->toastWith(recents::jiraIssueTextKey(result),
                               QVariantMap{{QStringLiteral("key"), result.issueKey}});
      }(container().read(core::apiClientProvider), id_, self, shown_.guard()),
      QStringLiteral("[inbox] jira issue"));
}

// ---- message list ----

void InboxConversationScreenState::loadOlder() {
  if (loadingOlder_ || messages_.isEmpty() || !shown_.started()) return;
  platform::detach(runOlder(), QStringLiteral("[inbox] older"));
}

QCoro::Task<void> InboxConversationScreenState::runOlder() {
  const platform::AliveGuard alive = shown_.guard();
  loadingOlder_ = true;
  emit changed();
  try {
    QCoro::Task<QList<InboxMessage>> fetching = repo_->listMessagesBefore(id_, messages_.first());
    const QList<InboxMessage> page = co_await std::move(fetching);
    if (!alive) co_return;
    hasOlder_ = page.size() >= kMessagePage;
    setMessages(mergeMessages(messages_, page));
  } catch (...) {
    platform::noteHandledFailure("inbox.team", "the older messages were not read; the screen shows the failure");
    if (!alive) co_return;
    problem_ = InboxProblem::generic;
  }
  loadingOlder_ = false;
  emit changed();
}

void InboxConversationScreenState::retryMessage(const QString& messageId) {
  if (messageActionId_ || !shown_.started()) return;
  platform::detach(runMessageAction(messageId, true), QStringLiteral("[inbox] retry"));
}

void InboxConversationScreenState::markDelivered(const QString& messageId) {
  if (messageActionId_ || !shown_.started()) return;
  platform::detach(runMessageAction(messageId, false), QStringLiteral("[inbox] delivered"));
}

QCoro::Task<void> InboxConversationScreenState::runMessageAction(QString messageId, bool retry) {
  const platform::AliveGuard alive = shown_.guard();
  messageActionId_ = messageId;
  problem_.reset();
  emit changed();
  try {
    QCoro::Task<InboxMessage> call = retry ? repo_->retryMessage(id_, messageId) : repo_->markDelivered(id_, messageId);
    const InboxMessage m = co_await std::move(call);
    if (!alive) co_return;
    setMessages(mergeMessages(messages_, {m}));
  } catch (...) {
    if (!alive) co_return;
    problem_ = problemOf(std::current_exception());
  }
  messageActionId_.reset();
  emit changed();
}

QVariantList InboxConversationScreenState::messageMenu(const QString& messageId) const {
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

QString InboxConversationScreenState::bodyOf(const QString& messageId) const {
  const InboxMessage* m = message(messageId);
  return m ? m->body : QString();
}

void InboxConversationScreenState::copyBody(const QString& messageId) {
  const InboxMessage* m = message(messageId);
  if (!m || m->body.trimmed().isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(m->body);
  emit toast(QStringLiteral("app.convo.copied"));
}

void InboxConversationScreenState::openAttachment(const QString& messageId) {
  const InboxMessage* m = message(messageId);
  if (!m || !m->attachment || busy_) return;
  platform::detach(runOpen(messageId), QStringLiteral("[inbox] open"));
}

QCoro::Task<void> InboxConversationScreenState::runOpen(QString messageId) {
  const platform::AliveGuard alive = shown_.guard();
  busy_ = true;
  problem_.reset();
  emit changed();
  try {
    QCoro::Task<QByteArray> fetching = repo_->downloadMedia(id_, messageId);
    const QByteArray bytes = co_await std::move(fetching);
    if (!alive) co_return;
    const InboxMessage* m = message(messageId);
    const QString name = m ? fileNameOf(*m) : QStringLiteral("file-") + messageId;
    // A document: small text opens in the app, anything else goes to the system.
    const std::optional<QString> text =
        m && messageMediaOf(m->attachment) == MessageMedia::document
            ? inAppDocumentText(name, m->attachment->contentType.value_or(QString()), bytes)
            : std::nullopt;
    if (text) {
      documentTitle_ = name;
      documentText_ = *text;
      documentPieces_ = platform::text::piecesOf(documentText_);
      emit documentChanged();
    } else {
      shareBytes(name, bytes);
    }
  } catch (...) {
    platform::noteHandledFailure("inbox.team", "the document was not read; the screen shows the failure");
    if (!alive) co_return;
    problem_ = InboxProblem::generic;
  }
  busy_ = false;
  emit changed();
}

void InboxConversationScreenState::closeDocument() {
  if (documentTitle_.isEmpty()) return;
  documentTitle_.clear();
  documentText_.clear();
  documentPieces_.clear();
  emit documentChanged();
}

void InboxConversationScreenState::showWholeBody(const QString& messageId) {
  const InboxMessage* m = message(messageId);
  if (!m || m->body.isEmpty()) return;
  documentTitle_ = title();
  documentText_ = m->body;
  documentPieces_ = platform::text::piecesOf(documentText_);
  emit documentChanged();
}

void InboxConversationScreenState::toggleClip(const QString& messageId) {
  const InboxMessage* m = message(messageId);
  if (!m || !m->attachment || busy_) return;
  if (activeClipId_ == messageId) {
    activeClipId_.reset();
    clipLoading_ = false;
    if (player_) player_->stop();
    emit changed();
    return;
  }
  if (!player_) {
    player_ = std::make_unique<chat::VoicePlayer>();
    connect(player_.get(), &chat::VoicePlayer::playingChanged, this, [this] {
      if (!clipLoading_ && shown_.isAlive() && activeClipId_ && player_->playing().isEmpty()) {
        activeClipId_.reset();
        emit changed();
      }
    });
  }
  activeClipId_ = messageId;
  clipLoading_ = true;
  problem_.reset();
  emit changed();
  platform::detach(runClip(messageId), QStringLiteral("[inbox] clip"));
}

QCoro::Task<void> InboxConversationScreenState::runClip(QString messageId) {
  const platform::AliveGuard alive = shown_.guard();
  QByteArray bytes;
  try {
    QCoro::Task<QByteArray> fetching = repo_->downloadMedia(id_, messageId);
    bytes = co_await std::move(fetching);
  } catch (...) {
    platform::noteHandledFailure("inbox.team", "the clip was not read; the screen shows the failure");
    if (alive && activeClipId_ == messageId) {
      activeClipId_.reset();
      clipLoading_ = false;
      problem_ = InboxProblem::generic;
      emit changed();
    }
    co_return;
  }
  if (!alive || activeClipId_ != messageId) co_return;
  const InboxMessage* m = message(messageId);
  const QString mime = m && m->attachment ? audioMimeTypeOf(*m->attachment) : QStringLiteral("audio/mpeg");
  const QString ext = mime == u"audio/mp4"   ? QStringLiteral("m4a")
                      : mime == u"audio/ogg" ? QStringLiteral("ogg")
                      : mime == u"audio/wav" ? QStringLiteral("wav")
                                             : QStringLiteral("mp3");
  clipLoading_ = false;
  if (!player_->play(messageId, bytes, ext)) {
    activeClipId_.reset();
    shareBytes(m ? fileNameOf(*m) : QStringLiteral("file-") + messageId, bytes);
  }
  emit changed();
}

QCoro::Task<QByteArray> InboxConversationScreenState::mediaBytes(QString messageId) const {
  std::shared_ptr<InboxRepository> repo = repo_;
  if (!repo) throw InboxException(InboxProblem::generic);
  QCoro::Task<QByteArray> fetching = repo->downloadMedia(id_, std::move(messageId));
  QByteArray bytes = co_await std::move(fetching);
  co_return bytes;
}

void InboxConversationScreenState::shareMedia(const QString& messageId, const QByteArray& bytes,
                                              const QString& fallbackName) {
  const InboxMessage* m = message(messageId);
  const QString name = m && m->attachment ? m->attachment->fileName.value_or(QString()) : QString();
  shareBytes(name.isEmpty() ? fallbackName : name, bytes);
  emit changed();
}

void InboxConversationScreenState::openShared(const QUrl& file) const {
  if (!platform::portal::openWithDesktop(file.toLocalFile())) qInfo().noquote() << "[inbox] a file was not opened";
}

void InboxConversationScreenState::shareBytes(const QString& name, const QByteArray& bytes) {
  if (const std::optional<KeptFileNotice> kept = keepIfRunnable(name, bytes))
    emit toastWith(kept->key, kept->args);
  else if (const std::optional<QString> file = writePrivate(name, bytes))
    emit fileShared(QUrl::fromLocalFile(*file));
  else
    problem_ = InboxProblem::generic;
}

std::optional<QString> InboxConversationScreenState::writePrivate(const QString& name, const QByteArray& bytes) {
  // A random name in the screen's own 0700 folder (never the server's name or id), kept only
  // while the screen is shown; the extension lets the system pick the program.
  if (!shareDir_) shareDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velk-inbox-XXXXXX"));
  if (!shareDir_->isValid()) return std::nullopt;
  const QString ext = chat::media::fileExtension(name);
  static const QRegularExpression safeExt(QStringLiteral("^[a-z0-9]{1,8}$"));
  const QString file = shareDir_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                           (safeExt.match(ext).hasMatch() ? u'.' + ext : QString()));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush())
    return std::nullopt;
  out.close();
  return file;
}

void InboxConversationScreenState::loadImage(const QString& messageId) {
  const InboxMessage* m = message(messageId);
  if (!m || !m->attachment || !shown_.started() || imagesAsked_.contains(messageId)) return;
  imagesAsked_.insert(messageId);
  platform::detach(runImage(messageId), QStringLiteral("[inbox] image"));
}

QCoro::Task<void> InboxConversationScreenState::runImage(QString messageId) {
  const platform::AliveGuard alive = shown_.guard();
  try {
    QCoro::Task<QByteArray> fetching = repo_->downloadMedia(id_, messageId);
    const QByteArray bytes = co_await std::move(fetching);
    if (!alive) co_return;
    const InboxMessage* m = message(messageId);
    if (const std::optional<QString> file = writePrivate(m ? fileNameOf(*m) : QStringLiteral("image.png"), bytes)) {
      images_.insert(messageId, QUrl::fromLocalFile(*file));
      emit imagesChanged();
    }
  } catch (...) {
    platform::noteHandledFailure("inbox.team", "the picture was not read; the tile keeps its file line");
  }
}

// ---- composer ----

QVariantMap InboxConversationScreenState::composerInfo(const QString& text) const {
  const QString kind = channelKind();
  const qsizetype length = codePointCount(text);
  QVariantMap info;
  info.insert(QStringLiteral("canSend"), !busy_ && length <= channelLimit(kind));
  if (const std::optional<CounterText> c = counterText(kind, length)) {
    info.insert(QStringLiteral("counterKey"), c->key);
    info.insert(QStringLiteral("count"), qint64(c->count));
    info.insert(QStringLiteral("max"), qint64(c->max));
  }
  QVariantList suggestions;
  if (const std::optional<QString> q = slashQueryOf(text))
    for (const QuickReply& r : slashSuggestions(saved_, *q))
      suggestions.append(QVariantMap{{QStringLiteral("id"), r.id},
                                     {QStringLiteral("shortcut"), r.shortcut.value_or(QString())},
                                     {QStringLiteral("title"), r.title}});
  info.insert(QStringLiteral("suggestions"), suggestions);
  const bool anyQuick =
      std::any_of(saved_.begin(), saved_.end(), [](const QuickReply& r) { return r.kind == u"quick_reply"; });
  info.insert(QStringLiteral("showQuick"), anyQuick && suggestions.isEmpty());
  info.insert(QStringLiteral("placeholders"), unfilledPlaceholders(text).join(QStringLiteral(", ")));
  return info;
}

QString InboxConversationScreenState::applyReply(const QString& replyId, const QString& current) const {
  for (const QuickReply& r : saved_)
    if (r.id == replyId) {
      const std::optional<InboxConversation> c = own_ ? own_ : this->current();
      return appliedReplyText(current, fillPlaceholders(r.body, agentName_, c ? c->contactName : QString()));
    }
  return current;
}

void InboxConversationScreenState::send(const QString& text) {
  if (!shown_.started() || !loaded_) return;
  if (const std::optional<QuickReply> reply = resolveSlash(saved_, text)) {
    emit composerReplace(applyReply(reply->id, text));
    return;
  }
  if (text.trimmed().isEmpty() || codePointCount(text) > channelLimit(channelKind()) || busy_) return;
  platform::detach(runSend(text), QStringLiteral("[inbox] send"));
}

QCoro::Task<void> InboxConversationScreenState::runSend(QString text) {
  const platform::AliveGuard alive = shown_.guard();
  busy_ = true;
  problem_.reset();
  emit changed();
  const bool again = failedSend_ && failedSend_->text == text;
  const std::optional<InboxMessage> after = again                 ? failedSend_->after
                                            : messages_.isEmpty() ? std::nullopt
                                                                  : std::optional(messages_.last());
  try {
    QList<InboxMessage> sent;
    if (again) {
      QCoro::Task<QList<InboxMessage>> sending = repo_->sendTextAgain(id_, text, after);
      sent = co_await std::move(sending);
    } else {
      QCoro::Task<InboxMessage> sending = repo_->sendText(id_, text);
      sent.append(co_await std::move(sending));
    }
    if (!alive) co_return;
    failedSend_.reset();
    emit composerCleared();
    busy_ = false;
    setMessages(mergeMessages(messages_, sent));
    refreshList();
  } catch (...) {
    if (!alive) co_return;
    failedSend_ = FailedSend{text, after};
    busy_ = false;
    problem_ = problemOf(std::current_exception());
    emit changed();
  }
}

void InboxConversationScreenState::composerChanged(const QString& text) {
  const std::optional<InboxConversation> c = current();
  if (c && c->channelKind == u"live_chat" && !text.trimmed().isEmpty() && ticks_.clock()) {
    const QDateTime now = ticks_.clock()->now();
    if (lastTypingSentAt_.msecsTo(now) >= kTypingGapMs) {
      lastTypingSentAt_ = now;
      platform::detach(
          [](std::shared_ptr<InboxRepository> r, QString id) -> QCoro::Task<void> {
            QCoro::Task<bool> posting = r->postTyping(std::move(id));
            (void)co_await std::move(posting);
          }(repo_, id_),
          QStringLiteral("[inbox] typing"));
    }
  }
  emit changed();
}

void InboxConversationScreenState::attachUrls(const QList<QUrl>& urls, const QString& caption) {
  if (busy_) return;
  QList<PickedFile> files;
  bool tooBig = false;
  for (const QUrl& url : urls) {
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    // A file over the limit is not read: it is left out like an empty one.
    if (path.isEmpty() || !info.isFile() || info.size() > kMediaMaxBytes) {
      tooBig = true;
      files.append({info.fileName(), {}});
      continue;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      files.append({info.fileName(), {}});
      continue;
    }
    files.append({info.fileName(), f.read(kMediaMaxBytes + 1)});
  }
  (void)tooBig;
  attach(std::move(files), caption);
}

void InboxConversationScreenState::attach(QList<PickedFile> files, const QString& caption) {
  if (busy_ || !shown_.started()) return;
  problem_.reset();
  if (files.isEmpty()) {
    emit changed();
    return;
  }
  platform::detach(runAttach(std::move(files), caption), QStringLiteral("[inbox] attach"));
}

QCoro::Task<void> InboxConversationScreenState::runAttach(QList<PickedFile> files, QString captionText) {
  const platform::AliveGuard alive = shown_.guard();
  std::optional<InboxProblem> batch;
  QList<PickedFile> kept;
  for (PickedFile& f : files) {
    if (f.bytes.isEmpty() || f.bytes.size() > kMediaMaxBytes)
      batch = InboxProblem::file;
    else
      kept.append(std::move(f));
  }
  struct Planned {
    PickedFile file;
    bool asLink = false;
  };
  QList<Planned> sendList;
  std::optional<QString> refusedKind;
  qint64 total = 0;
  for (PickedFile& f : kept) {
    total += f.bytes.size();
    const QString kind = mediaKindOfFileName(f.name);
    const InboxMediaPlan plan = mediaPlan(mediaCaps_, kind);
    if (plan == InboxMediaPlan::refuse) {
      if (!refusedKind) refusedKind = kind;
      continue;
    }
    sendList.append({std::move(f), plan == InboxMediaPlan::link});
  }
  mediaNoteKey_.clear();
  mediaNoteKind_.clear();
  if (refusedKind) {
    mediaNoteKey_ = QStringLiteral("app.inbox_media.refused");
    const QString k = *refusedKind == u"photo" || *refusedKind == u"video" || *refusedKind == u"audio"
                          ? *refusedKind
                          : QStringLiteral("document");
    mediaNoteKind_ = QStringLiteral("app.inbox_media.kind.") + k;
  }
  if (sendList.isEmpty()) {
    problem_ = batch;
    emit changed();
    co_return;
  }
  qint64 sent = 0;
  bool anyLink = false;
  QString caption = captionText.trimmed();
  busy_ = true;
  uploadProgress_ = 0;
  emit changed();
  for (const Planned& p : sendList) {
    // A caption too long to go with the file is not sent, and it stays in the composer.
    const bool captionFits = !caption.isEmpty() && codePointCount(caption) <= kCaptionMax;
    const std::optional<QString> withFile = captionFits ? std::optional(caption) : std::nullopt;
    const qint64 before = sent;
    try {
      platform::ProgressCallback progress = [this, alive, before, total](qint64 done, qint64) {
        if (!alive) return;
        uploadProgress_ = total < 1 ? 0.0 : std::clamp(double(before + done) / double(total), 0.0, 1.0);
        emit changed();
      };
      // Named first: no temporary of the call lives across the wait.
      QCoro::Task<InboxMessage> upload =
          repo_->uploadMedia(id_, p.file.name, p.file.bytes, withFile, p.asLink, std::move(progress));
      const InboxMessage m = co_await std::move(upload);
      if (!alive) co_return;
      if (captionFits) {
        emit composerCleared();
        caption.clear();
      } else if (!caption.isEmpty()) {
        batch = InboxProblem::file;
        mediaNoteKey_ = QStringLiteral("app.inbox_media.caption_too_long");
        caption.clear();  // only the first file would have carried it
      }
      sent += p.file.bytes.size();
      anyLink = anyLink || p.asLink;
      messages_ = mergeMessages(messages_, {m});
      uploadProgress_ = total < 1 ? 0.0 : std::clamp(double(sent) / double(total), 0.0, 1.0);
      rebuildRows();
    } catch (...) {
      if (!alive) co_return;
      batch = problemOf(std::current_exception());
      break;
    }
  }
  if (!alive) co_return;
  busy_ = false;
  uploadProgress_.reset();
  problem_ = batch;
  if (anyLink && mediaNoteKey_.isEmpty()) mediaNoteKey_ = QStringLiteral("app.inbox_media.sent_as_link");
  emit changed();
  if (sent > 0) refreshList();
}

void InboxConversationScreenState::sendTemplate(const QVariantMap& form) {
  if (busy_ || !shown_.started() || !hasConversation()) return;
  TemplateSendRequest r;
  r.name = form.value(QStringLiteral("name")).toString();
  r.language = form.value(QStringLiteral("language")).toString();
  r.parameters = form.value(QStringLiteral("parameters")).toStringList();
  const QString format = form.value(QStringLiteral("headerFormat")).toString();
  const bool headerParameter = form.value(QStringLiteral("headerParameter")).toBool();
  const QString header = form.value(QStringLiteral("header")).toString().trimmed();
  const QUrl fileUrl = form.value(QStringLiteral("headerFile")).toUrl();
  const bool hasFile = !fileUrl.isEmpty();
  if (headerParameter) {
    const QString value = hasFile ? QString() : header;
    if (format == u"TEXT") r.headerText = value;
    if (!hasFile && format == u"IMAGE") r.headerImage = value;
    if (!hasFile && format == u"VIDEO") r.headerVideo = value;
    if (!hasFile && format == u"DOCUMENT") r.headerDocument = value;
  }
  if (hasFile && headerParameter && (format == u"IMAGE" || format == u"VIDEO" || format == u"DOCUMENT")) {
    QFile f(fileUrl.toLocalFile());
    if (f.size() > kMediaMaxBytes || !f.open(QIODevice::ReadOnly)) {
      problem_ = InboxProblem::file;
      emit changed();
      return;
    }
    r.headerFile = TemplateHeaderFile{QFileInfo(f).fileName(), f.readAll()};
  }
  for (const QVariant& v : form.value(QStringLiteral("buttons")).toList()) {
    const QVariantMap b = v.toMap();
    r.buttonParameters.append(
        {b.value(QStringLiteral("index")).toLongLong(), b.value(QStringLiteral("value")).toString().trimmed()});
  }
  platform::detach(runTemplate(std::move(r)), QStringLiteral("[inbox] template"));
}

QCoro::Task<void> InboxConversationScreenState::runTemplate(TemplateSendRequest request) {
  const platform::AliveGuard alive = shown_.guard();
  busy_ = true;
  problem_.reset();
  emit changed();
  try {
    QCoro::Task<InboxMessage> sending = repo_->sendTemplate(id_, std::move(request));
    const InboxMessage m = co_await std::move(sending);
    if (!alive) co_return;
    busy_ = false;
    setMessages(mergeMessages(messages_, {m}));
    refreshList();
  } catch (...) {
    if (!alive) co_return;
    busy_ = false;
    problem_ = problemOf(std::current_exception());
    emit changed();
  }
}

}  // namespace tarn::inbox
