#include "app/inbox/sms/sms_conversation_state.h"

#include "app/call/phone/call_placer.h"
#include "app/chat/public/voice_recorder.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/call_blocks.h"
#include "app/core/history/call_record.h"
#include "app/core/history/recents_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/inbox/conversation_days.h"
#include "app/inbox/public/sms.h"
#include "app/inbox/sms/mms_media.h"
#include "app/inbox/sms/sms_notifier.h"
#include "app/inbox/sms/sms_segments.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/map_failures.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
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

QDate localDay(const SmsMessage& m) { return m.shownTime().dateTime().toLocalTime().date(); }

QCoro::Task<void> dialOn(std::shared_ptr<recents::CallPlacer> placer, QString number) {
  QCoro::Task<void> dialling = placer->dial(std::move(number), false);
  co_await std::move(dialling);
}

}  // namespace

QString smsDeliveryOf(const QString& status) {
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
  return m.outbound() ? m.to : m.from;
}

QList<SmsRow> smsRows(const QList<SmsMessage>& messages, bool hasOlder, const QDate& today) {
  QList<SmsRow> rows;
  const QLocale locale;
  for (qsizetype i = 0; i < messages.size(); ++i) {
    const SmsMessage& m = messages.at(i);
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
    const DayLine day =
        dayLineOf(local.date(), older ? std::optional(localDay(*older)) : std::nullopt, hasOlder, today);
    r.newDay = day.newDay;
    r.dayKey = day.dayKey;
    r.dayText = day.dayText;
    const bool withOlder = older && older->outbound() == m.outbound() && !r.newDay;
    const bool withNewer = newer && newer->outbound() == m.outbound() && localDay(*newer) == local.date();
    r.run = runOf(withOlder, withNewer);
    rows.append(r);
  }
  return rows;
}

QList<SmsMessage> mergeSmsPoll(const QList<SmsMessage>& old, const QList<SmsMessage>& page) {
  if (page.isEmpty()) return old;
  QList<SmsMessage> out = page;
  QSet<QString> ids;
  for (const SmsMessage& m : page) ids.insert(m.id);
  const QDateTime edge = page.last().createdAt.dateTime();
  for (const SmsMessage& m : old)
    if (!ids.contains(m.id) && m.createdAt.dateTime() < edge) out.append(m);
  return out;
}

SmsConversationScreenState::SmsConversationScreenState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<SmsRow, QString>>([](const SmsRow& r) { return r.id; },
                                                                        rowRoles())) {}

SmsConversationScreenState::~SmsConversationScreenState() { end(); }

QAbstractItemModel* SmsConversationScreenState::messagesModel() const { return rows_.get(); }

void SmsConversationScreenState::start(const QString& conversationId) {
  if (!shown_.begin()) return;
  id_ = conversationId;
  platform::ProviderContainer& c = container();
  repo_ = c.read(smsRepositoryProvider);
  // The thread as the list has it (read once): its peer, and whether it has unread messages.
  std::optional<SmsConversation> listed;
  for (const SmsConversation& t : c.read(smsConversationsProvider).items)
    if (t.id == id_) listed = t;
  if (listed) peer_ = listed->peer;
  watch(smsActivityProvider, [this](const types::SmsActivity& a) {
    if (seenEvents_ >= 0 && a.eventCount != seenEvents_) poll();
    seenEvents_ = a.eventCount;
  });
  watch(smsRefreshCounterProvider, [this, first = true](const int&) mutable {
    if (!first) poll();
    first = false;
  });
  ticks_.start(
      c.read(smsTimersProvider), c.read(core::clockProvider), c.read(types::smsPollIntervalProvider), 12,
      shown_.guard(), [this] { return container().read(smsActivityProvider).live; }, [this] { poll(); });
  if (!peer_ && !id_.isEmpty()) {
    platform::detach(
        [](SmsConversationScreenState* self, std::shared_ptr<SmsRepository> repo, QString id,
           platform::AliveGuard alive) -> QCoro::Task<void> {
          QCoro::Task<bool> reading = platform::stepOrNote(
              [&]() -> QCoro::Task<void> {
                auto task = repo->getConversation(id);
                const SmsConversation t = co_await std::move(task);
                if (!alive || self->peer_) co_return;
                self->peer_ = t.peer;
                emit self->changed();
              },
              "inbox.sms", "the conversation's peer was not read");
          co_await std::move(reading);
        }(this, repo_, id_, shown_.guard()),
        QStringLiteral("[sms] thread"));
  }
  const bool unread = !listed || listed->unreadCount > 0;
  platform::detach(
      [](SmsConversationScreenState* self, bool markAfter, platform::AliveGuard alive) -> QCoro::Task<void> {
        auto loading = self->runLoad(false);
        co_await std::move(loading);
        if (!alive || self->error_ || !markAfter) co_return;
        auto marking = self->runMarkRead();
        co_await std::move(marking);
      }(this, unread, shown_.guard()),
      QStringLiteral("[sms] first load"));
}

void SmsConversationScreenState::end() {
  if (!shown_.end()) return;
  if (recorder_) recorder_->cancel();
  ticks_.stop();
  releaseSubscriptions();
}

void SmsConversationScreenState::setMessages(QList<SmsMessage> list) {
  messages_ = std::move(list);
  rows_->setItems(smsRows(messages_, nextCursor_.has_value(), ticks_.today()));
  emit changed();
}

void SmsConversationScreenState::refreshList() { container().readNotifier(smsConversationsProvider).refresh(); }

void SmsConversationScreenState::load() {
  if (!shown_.showing()) return;
  platform::detach(runLoad(false), QStringLiteral("[sms] load"));
}

void SmsConversationScreenState::loadOlder() {
  if (!shown_.showing() || loading_ || !nextCursor_) return;
  platform::detach(runLoad(true), QStringLiteral("[sms] older"));
}

QCoro::Task<void> SmsConversationScreenState::runLoad(bool append) {
  const platform::AliveGuard alive = shown_.guard();
  loading_ = true;
  error_.reset();
  emit changed();
  std::shared_ptr<SmsRepository> repo = repo_;
  QCoro::Task<platform::Outcome<SmsMessagePage>> listing =
      platform::outcomeOf([&] { return repo->listMessages(id_, append ? nextCursor_ : std::nullopt, kSmsPage); });
  const platform::Outcome<SmsMessagePage> page = co_await std::move(listing);
  if (!alive) co_return;
  if (page) {
    QList<SmsMessage> list = append ? messages_ : QList<SmsMessage>();
    QSet<QString> ids;
    for (const SmsMessage& m : list) ids.insert(m.id);
    for (const SmsMessage& m : page->items)
      if (!ids.contains(m.id)) list.append(m);
    nextCursor_ = page->nextCursor;
    loaded_ = true;
    loading_ = false;
    setMessages(std::move(list));
    co_return;
  }
  const core::ApiFailure* failure = platform::errorAs<core::ApiFailure>(page.failure());
  if (!failure)
    platform::noteHandledFailure("inbox.sms", "the messages were not read; the screen shows the failure",
                                 page.failure());
  error_ = failure ? *failure : core::ApiFailure{};
  loading_ = false;
  emit changed();
}

void SmsConversationScreenState::poll() {
  if (!shown_.isAlive() || ticks_.polling() || loading_ || !loaded_) return;
  ticks_.claimPoll();
  platform::detach(runPoll(), QStringLiteral("[sms] poll"));
}

QCoro::Task<void> SmsConversationScreenState::runPoll() {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<bool> polling = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<SmsRepository> repo = repo_;
        auto task = repo->listMessages(id_, std::nullopt, kSmsPage);
        const SmsMessagePage page = co_await std::move(task);
        if (!alive) co_return;
        QSet<QString> known;
        for (const SmsMessage& m : messages_) known.insert(m.id);
        bool newInbound = false;
        for (const SmsMessage& m : page.items)
          if (m.inbound() && !known.contains(m.id)) newInbound = true;
        setMessages(mergeSmsPoll(messages_, page.items));
        if (newInbound) {
          auto marking = runMarkRead();
          co_await std::move(marking);
        }
      },
      "inbox.sms", "a poll failed; the next tick tries again");
  co_await std::move(polling);
  if (alive) ticks_.pollDone();
}

QCoro::Task<void> SmsConversationScreenState::runMarkRead() {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<bool> marking = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<SmsRepository> repo = repo_;
        auto task = repo->markRead(id_);
        const SmsConversation t = co_await std::move(task);
        if (!alive) co_return;
        container().readNotifier(smsConversationsProvider).replaceConversation(t);
      },
      "inbox.sms", "the read mark was not sent; the next refresh catches up");
  co_await std::move(marking);
}

void SmsConversationScreenState::addSent(const SmsMessage& m) {
  QList<SmsMessage> list{m};
  for (const SmsMessage& old : messages_)
    if (old.id != m.id) list.append(old);
  setMessages(std::move(list));
}

QString SmsConversationScreenState::errorCodeOf(const QString& messageId) const {
  for (const SmsMessage& m : messages_)
    if (m.id == messageId) return m.errorCode.value_or(QString());
  return {};
}

QVariantMap SmsConversationScreenState::composerInfo(const QString& text) const {
  QVariantList parts;
  for (const SmsInfoPart& p : smsInfoLine(text))
    parts.append(QVariantMap{
        {QStringLiteral("key"), p.key}, {QStringLiteral("count"), p.count}, {QStringLiteral("max"), p.max}});
  const bool valid = smsBodyWithinLimit(text) || (attachment_ && text.trimmed().isEmpty());
  return {{QStringLiteral("canSend"), canCompose() && valid && !sending_}, {QStringLiteral("parts"), parts}};
}

void SmsConversationScreenState::send(const QString& text) {
  if (!shown_.isAlive() || sending_ || !canCompose()) return;
  if (!smsBodyWithinLimit(text) && !(attachment_ && text.trimmed().isEmpty())) return;
  sending_ = true;
  sendError_.reset();
  emit changed();
  platform::detach(runSend(text), QStringLiteral("[sms] send"));
}

QCoro::Task<void> SmsConversationScreenState::runSend(QString body) {
  const platform::AliveGuard alive = shown_.guard();
  const QString from = *smsOwnLine(messages_);
  const QString to = *peer_;
  try {
    std::shared_ptr<SmsRepository> repo = repo_;
    QStringList media;
    QString keyText = body;
    if (attachment_) {
      // One upload per message: a second press sends the URL the server already holds.
      if (!attachment_->uploadedUrl) {
        const QByteArray bytes = attachment_->bytes;
        auto uploading = repo->uploadMedia(bytes);
        const QString url = co_await std::move(uploading);
        if (!alive) co_return;
        if (attachment_) attachment_->uploadedUrl = url;
        media = {url};
      } else {
        media = {*attachment_->uploadedUrl};
      }
      keyText = body + QChar(u'\0') + media.first();
    }
    auto sending = repo->send(to, body, from, keys_.keyFor(from, to, keyText), media);
    const SmsMessage sent = co_await std::move(sending);
    keys_.reset();
    if (!alive) co_return;
    sending_ = false;
    attachment_.reset();
    linkDays_.reset();
    emit composerCleared();
    addSent(sent);
    refreshList();
  } catch (const SmsError& e) {
    if (!alive) co_return;
    sending_ = false;
    sendError_ = e.kind;
    emit changed();
  }
}

void SmsConversationScreenState::attachUrl(const QUrl& file) {
  QFile f(file.toLocalFile());
  if (f.size() > kSmsAttachmentMax) {
    // Refused before it is read whole.
    attach(QFileInfo(f).fileName(), QByteArray(kSmsAttachmentMax + 1, '\0'));
    return;
  }
  if (!f.open(QIODevice::ReadOnly)) return;
  attach(QFileInfo(f).fileName(), f.readAll());
}

void SmsConversationScreenState::attach(const QString& name, const QByteArray& bytes) {
  if (!shown_.isAlive()) return;
  const quint64 pick = ++picks_;
  linkDays_.reset();
  if (bytes.size() > kSmsAttachmentMax) {
    attachment_.reset();
    fileTooLarge_ = true;
    emit changed();
    return;
  }
  attachment_ = Attachment{name, bytes, std::nullopt};
  fileTooLarge_ = false;
  keys_.reset();  // another file is another message
  emit changed();
  if (const std::optional<QString> line = smsOwnLine(messages_))
    platform::detach(runSendMode(*line, pick), QStringLiteral("[sms] send mode"));
}

QCoro::Task<void> SmsConversationScreenState::runSendMode(QString from, quint64 pick) {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<bool> reading = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<SmsRepository> repo = repo_;
        auto task = repo->sendMode(from);
        const std::optional<int> days = co_await std::move(task);
        if (!alive || pick != picks_ || !attachment_) co_return;
        linkDays_ = days;
        emit changed();
      },
      "inbox.sms", "no send mode: no link notice");
  co_await std::move(reading);
}

void SmsConversationScreenState::removeAttachment() {
  ++picks_;
  attachment_.reset();
  linkDays_.reset();
  fileTooLarge_ = false;
  keys_.reset();
  emit changed();
}

void SmsConversationScreenState::sendVoiceNote(const QUrl& clip) {
  QFile f(clip.toLocalFile());
  if (!f.open(QIODevice::ReadOnly)) return;
  sendVoiceBytes(f.readAll());
}

void SmsConversationScreenState::sendVoiceBytes(const QByteArray& bytes) {
  if (!shown_.isAlive() || !canCompose() || bytes.isEmpty()) return;
  sending_ = true;
  sendError_.reset();
  emit changed();
  platform::detach(runVoice(bytes), QStringLiteral("[sms] voice note"));
}

QCoro::Task<void> SmsConversationScreenState::runVoice(QByteArray bytes) {
  const platform::AliveGuard alive = shown_.guard();
  const QString from = *smsOwnLine(messages_);
  const QString to = *peer_;
  try {
    std::shared_ptr<SmsRepository> repo = repo_;
    auto uploading = repo->uploadMedia(bytes);
    const QString url = co_await std::move(uploading);
    SmsSendKeySource keys;
    auto sending = repo->send(to, QString(), from, keys.keyFor(from, to, QChar(u'\0') + url), {url});
    const SmsMessage sent = co_await std::move(sending);
    if (!alive) co_return;
    sending_ = false;
    addSent(sent);
    refreshList();
  } catch (const SmsError& e) {
    if (!alive) co_return;
    sending_ = false;
    sendError_ = e.kind;
    emit changed();
  }
}

void SmsConversationScreenState::retry(const QString& messageId) {
  if (!shown_.isAlive() || retrying_.contains(messageId)) return;
  for (const SmsMessage& m : messages_)
    if (m.id == messageId && m.outbound() && m.status == u"failed") {
      if (!peer_ || (m.from.isEmpty() && !smsOwnLine(messages_))) return;
      retrying_.insert(messageId);
      platform::detach(runRetry(m), QStringLiteral("[sms] retry"));
      return;
    }
}

QCoro::Task<void> SmsConversationScreenState::runRetry(SmsMessage message) {
  const platform::AliveGuard alive = shown_.guard();
  const QString from = message.from.isEmpty() ? *smsOwnLine(messages_) : message.from;
  const QString to = *peer_;
  std::optional<SmsSendProblem> problem;
  try {
    std::shared_ptr<SmsRepository> repo = repo_;
    // An MMS goes again with its media, fetched and uploaded anew; never as its text alone.
    QStringList urls;
    if (message.mediaCount > 0) {
      // Media that cannot be listed or fetched again fails the retry as a whole.
      const auto generic = [](const std::exception_ptr&) { throw SmsError(SmsSendProblem::generic); };
      auto listing =
          platform::mapAllFailures<QList<SmsMediaPart>>([&] { return repo->listMedia(message.id); }, generic);
      const QList<SmsMediaPart> parts = co_await std::move(listing);
      if (parts.isEmpty()) throw SmsError(SmsSendProblem::generic);
      for (const SmsMediaPart& p : parts) {
        auto fetching = platform::mapAllFailures<QByteArray>([&] { return repo->fetchMedia(p.id); }, generic);
        const QByteArray bytes = co_await std::move(fetching);
        auto uploading = repo->uploadMedia(bytes);
        urls.append(co_await std::move(uploading));
      }
    }
    SmsSendKeySource fresh;
    auto sending =
        repo->send(to, message.body, from, fresh.keyFor(from, to, message.body + urls.join(QChar(u'\0'))), urls);
    const SmsMessage sent = co_await std::move(sending);
    if (alive) {
      retrying_.remove(message.id);
      addSent(sent);
      refreshList();
    }
    co_return;
  } catch (const SmsError& e) {
    problem = e.kind;
  }
  if (!alive) co_return;
  retrying_.remove(message.id);
  sendError_ = problem;
  emit changed();
}

void SmsConversationScreenState::call() {
  if (!peer_) return;
  const std::optional<QString> target = recents::dialableTarget(*peer_);
  if (!target) return;
  platform::detach(dialOn(container().read(recents::callPlacerProvider), *target), QStringLiteral("[sms] call"));
}

bool SmsConversationScreenState::recordingVoice() const { return recorder_ && recorder_->recording(); }

QString SmsConversationScreenState::voiceElapsed() const {
  return recordingVoice() ? formatClockDuration(recorder_->elapsedMs()) : QString();
}

void SmsConversationScreenState::startVoice() {
  if (!shown_.isAlive() || !canCompose() || sending_ || recordingVoice()) return;
  if (!recorder_) {
    recorder_ = std::make_unique<chat::VoiceRecorder>();
    voiceTick_ = new QTimer(this);
    voiceTick_->setInterval(250);
    connect(voiceTick_, &QTimer::timeout, this, &SmsConversationScreenState::voiceChanged);
    connect(recorder_.get(), &chat::VoiceRecorder::finished, this, [this](std::optional<chat::VoiceClip> clip) {
      voiceTick_->stop();
      if (!clip) voiceError_ = QStringLiteral("app.sms.voice.failed");
      emit voiceChanged();
      if (clip && shown_.isAlive()) sendVoiceBytes(clip->bytes);
    });
    connect(recorder_.get(), &chat::VoiceRecorder::failed, this, [this](const QString&) {
      voiceTick_->stop();
      voiceError_ = QStringLiteral("app.sms.voice.failed");
      emit voiceChanged();
    });
  }
  voiceError_.clear();
  if (!recorder_->start(voiceSource_))
    voiceError_ = QStringLiteral("app.sms.voice.failed");
  else
    voiceTick_->start();
  emit voiceChanged();
}

void SmsConversationScreenState::finishVoice() {
  if (recordingVoice()) recorder_->finish();
  emit voiceChanged();
}

void SmsConversationScreenState::cancelVoice() {
  if (recordingVoice()) recorder_->cancel();
  if (voiceTick_) voiceTick_->stop();
  emit voiceChanged();
}

void SmsConversationScreenState::copyBody(const QString& messageId) {
  for (const SmsMessage& m : messages_)
    if (m.id == messageId && m.status != u"failed" && !m.body.isEmpty()) {
      if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(m.body);
      emit toast(QStringLiteral("app.sms.copied"));
      return;
    }
}

void SmsConversationScreenState::block() {
  if (!shown_.isAlive() || !peer_ || blocking_) return;
  blocking_ = true;
  emit changed();
  platform::detach(runBlock(*peer_), QStringLiteral("[sms] block"));
}

QCoro::Task<void> SmsConversationScreenState::runBlock(QString number) {
  const platform::AliveGuard alive = shown_.guard();
  QCoro::Task<bool> blocking = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
        auto adding =
            api->group<recents::CallBlocksApi>().add(recents::quickBlockDraft(number, types::BlockSource::sms));
        co_await std::move(adding);
      },
      "inbox.sms", "the number was not blocked");
  const bool ok = co_await std::move(blocking);
  if (!alive) co_return;
  blocking_ = false;
  if (ok) container().invalidate(recents::callBlocksProvider);
  emit changed();
  emit toast(ok ? QStringLiteral("app.blocklist.added") : QStringLiteral("app.sms.block_failed"));
}

}  // namespace tarn::inbox
