/*
 * Drives the list of screened calls and the page of a single one. The list is a paged fetch whose
 * change callback copies the rows into the Qt model; the page loads one call, marks it read, and
 * sends feedback, a suggested rule, a call back or a block. The two are tied by the
 * screenedCallsRevision counter: marking calls read raises it, and a started list listens to it
 * and fetches again. Requests turn failures into a fallback value, and after a wait they check the
 * alive flag before touching members. Feedback and rule adding share busy_, so only one of them
 * runs at a time.
 */
#include "app/ai/assistant/screened_calls_state.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/ai/public/assistant_controller.h"
#include "app/ai/public/screening_fold.h"
#include "app/ai/public/screening_sessions.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/call_blocks.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/registry/shell_services.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <cmath>

namespace tarn::ai {
namespace {

QString t(const QString& key, const QVariantMap& args = {}) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

QString outcomeText(const QString& action) {
  return t(QStringLiteral("app.screening.") + recents::screeningOutcomeKey(action));
}

QString callerName(const ScreenedCall& call) {
  return screenedCallerName(call).value_or(t(QStringLiteral("app.screening.unknown_caller")));
}

// Minutes (not bounded by 59), a colon and two-digit seconds.
QString minutesAndSeconds(qint64 seconds) {
  // A negative length counts as 0 and shows as "0:00"; 3725 seconds show as "62:05".
  if (seconds < 0) seconds = 0;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::shared_ptr<AssistantRepository> repositoryOf(platform::ProviderContainer& c) {
  std::shared_ptr<AssistantRepository> repo = c.read(assistantRepositoryProvider);
  // Callers that run this inside valueOr get their fallback, so a missing account looks like a
  // failed request.
  if (!repo) throw std::runtime_error("no account");
  return repo;
}

void raiseRevision(platform::ProviderContainer& c) {
  auto& revision = c.readNotifier(screenedCallsRevision);
  // Only the change matters to the listener, which ignores the number itself.
  revision.setState(revision.state() + 1);
}

}  // namespace

QString relativeDay(const QDateTime& moment, const QDateTime& now) {
  const QLocale locale;
  const QDateTime local = moment.toLocalTime();
  const QDate day = local.date();
  // Both moments are turned into local dates first, so "today" follows the user's midnight and not
  // a span of 24 hours.
  const QDate today = now.toLocalTime().date();
  if (day == today) return locale.toString(local.time(), QLocale::ShortFormat);
  const qint64 back = day.daysTo(today);
  // Six days is the limit because seven days back has the same weekday name as today. This test
  // precedes the year test, so 30 December seen on 2 January is still a weekday. A day in the
  // future gives a negative count and falls through to a date.
  if (back > 0 && back <= 6) return locale.dayName(day.dayOfWeek(), QLocale::ShortFormat);
  if (day.year() == today.year()) return locale.toString(day, QStringLiteral("d MMM"));
  return locale.toString(day, QStringLiteral("d MMM yyyy"));
}

ScreenedCallRowText screenedCallRowText(const ScreenedCall& call, const QDateTime& now) {
  ScreenedCallRowText row;
  row.title = callerName(call);
  if (const std::optional<QString> intent = recents::intentLabelKey(call.intent)) row.subtitleParts << t(*intent);
  const QString summary = call.summary.trimmed();
  // A summary of blanks only counts as none, and the outcome then takes its place, so the second
  // line is never empty of parts.
  row.subtitleParts << (!summary.isEmpty() ? summary : outcomeText(call.actionTaken));
  row.day = call.startedAt.isValid() ? relativeDay(call.startedAt, now) : QString();
  row.icon = outcomeIcon(call.actionTaken);
  QStringList said;
  // Being new is spoken first, ahead of the caller.
  if (!call.isRead) said << t(QStringLiteral("app.screening.new"));
  said << row.title << row.subtitleParts << outcomeText(call.actionTaken);
  row.accessible = said.join(QStringLiteral(", "));
  return row;
}

QVariant ScreenedCallsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const ScreenedCall& call = rows_[index.row()];
  if (role == IdRole) return call.id;
  if (role == UnreadRole) return !call.isRead;
  // The id and unread roles are answered above without this work, since the whole row text is
  // built anew for each other role that is read.
  const ScreenedCallRowText text = screenedCallRowText(call, QDateTime::currentDateTime());
  switch (role) {
    case TitleRole:
      return text.title;
    case SubtitleRole:
      return text.subtitleParts.join(QStringLiteral(" \u00b7 "));
    case DayRole:
      return text.day;
    case IconRole:
      return text.icon;
    case AccessibleRole:
      return text.accessible;
    default:
      return {};
  }
}

QHash<int, QByteArray> ScreenedCallsModel::roleNames() const {
  return {{IdRole, "callId"},  {TitleRole, "caller"},  {SubtitleRole, "line"},    {DayRole, "day"},
          {IconRole, "glyph"}, {UnreadRole, "unread"}, {AccessibleRole, "spoken"}};
}

void ScreenedCallsModel::show(const QList<ScreenedCall>& rows) {
  // A further page leaves the old rows as the start of the new list: with 20 rows shown and 50
  // given, rows 20 to 49 are inserted and the view keeps its place. The size test must come before
  // std::equal, which would otherwise read past the end of a shorter list.
  const bool appended =
      !rows_.isEmpty() && rows.size() > rows_.size() && std::equal(rows_.begin(), rows_.end(), rows.begin());
  if (appended) {
    beginInsertRows({}, int(rows_.size()), int(rows.size()) - 1);
    rows_ = rows;
    endInsertRows();
    return;
  }
  // A refresh that brings the same rows emits nothing, so the view is not reset.
  if (rows == rows_) return;
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

ScreenedCallsState::ScreenedCallsState(QObject* parent) : ViewModel(parent) {}

ScreenedCallsState::~ScreenedCallsState() {
  *alive_ = false;
  // The list is held by a shared pointer and may have a fetch running, so it is told to stop and
  // not merely released.
  if (list_) list_->dispose();
}

void ScreenedCallsState::start(const QString& newParam) {
  // A second start is ignored and its parameter with it; later filter changes go through
  // setOnlyNew().
  if (list_) return;
  onlyNew_ = newParam == QStringLiteral("1");
  platform::ProviderContainer* c = &container();
  QPointer<ScreenedCallsState> self(this);
  list_ = core::PagedList<ScreenedCall>::create(
      [c, self](std::optional<QString> cursor) -> QCoro::Task<core::PagedList<ScreenedCall>::Page> {
        // The filter is read when a fetch begins and not when the list is created, so a refresh
        // after setOnlyNew() uses the new value.
        const bool unread = self && self->onlyNew_;
        std::shared_ptr<AssistantRepository> repo = repositoryOf(*c);
        QCoro::Task<AssistantSessionsPage> fetching = repo->fetchAssistantSessions(cursor, std::nullopt, unread);
        AssistantSessionsPage page = co_await std::move(fetching);
        co_return core::PagedList<ScreenedCall>::Page{std::move(page.items), std::move(page.nextCursor)};
      },
      [self] {
        if (!self) return;
        // The model is filled before the signals go out, so their handlers already see the new
        // rows.
        self->model_.show(self->list_ ? self->list_->items() : QList<ScreenedCall>{});
        // refreshed() waits until the list is no longer loading, while changed() follows each
        // update.
        if (self->list_ && !self->list_->loading()) emit self->refreshed();
        emit self->changed();
      });
  // Listening starts before the first fetch. The handler goes through the QPointer and does
  // nothing once the state is gone.
  revision_ = c->listen(screenedCallsRevision, [self](int) {
    if (self) self->refresh();
  });
  refresh();
}

QString ScreenedCallsState::phase() const {
  if (!list_) return QStringLiteral("loading");
  // An error takes over the screen only when there are no rows. With rows present, failure() still
  // reports it beside them.
  if (list_->error() && list_->items().isEmpty()) return QStringLiteral("failed");
  if (!list_->loaded()) return QStringLiteral("loading");
  return QStringLiteral("list");
}

QVariantMap ScreenedCallsState::failure() const {
  if (!list_ || !list_->error()) return {};
  const core::ApiFailure& f = *list_->error();
  return {{QStringLiteral("forbidden"), f.forbidden},     {QStringLiteral("outdated"), f.outdated},
          {QStringLiteral("conflict"), f.conflict},       {QStringLiteral("unauthorized"), f.unauthorized},
          {QStringLiteral("unreachable"), f.unreachable}, {QStringLiteral("routeMissing"), f.routeMissing}};
}

void ScreenedCallsState::setOnlyNew(bool on) {
  if (on == onlyNew_) return;
  onlyNew_ = on;
  emit changed();
  // Before start() there is no list and refresh() returns at once; start() then sets the filter
  // from its own parameter.
  refresh();
}

void ScreenedCallsState::refresh() {
  if (!list_) return;
  platform::detach(list_->refresh(), QStringLiteral("[assistant] screened calls"));
}

void ScreenedCallsState::loadMore() {
  if (!list_) return;
  platform::detach(list_->loadMore(), QStringLiteral("[assistant] more screened calls"));
}

void ScreenedCallsState::readAll() { platform::detach(readAllTask(), QStringLiteral("[assistant] read all")); }

QCoro::Task<void> ScreenedCallsState::readAllTask() {
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer& c = container();
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        std::shared_ptr<AssistantRepository> repo = repositoryOf(c);
        QCoro::Task<int> marking = repo->markAllRead();
        co_await std::move(marking);
        co_return true;
      },
      false, "assistant", "read all failed");
  // The number of calls marked is dropped; only success or failure counts here.
  const bool done = co_await std::move(attempt);
  if (!*alive) co_return;
  if (!done) {
    emit notice(QStringLiteral("app.screening.failed"));
    co_return;
  }
  raiseRevision(c);  // the listener refreshes the list
}

QString ScreenedCallsState::routeOf(const QString& id) const {
  return isScreeningSessionId(id) ? recents::screenedCallRoute(id) : QString();
}

ScreenedCallState::ScreenedCallState(QObject* parent)
    : ViewModel(parent),
      transcript_(
          [](const ScreenedTurnRow& r) { return r.turn; },
          {platform::listRole("turn", &ScreenedTurnRow::turn), platform::listRole("speaker", &ScreenedTurnRow::speaker),
           platform::listRole("label", &ScreenedTurnRow::label),
           platform::listRole("words", &ScreenedTurnRow::words)}) {
  // Connected in the constructor, so it runs before handlers connected later, and they find the
  // transcript already matching detail_. Each changed() rebuilds all rows; the turn number, which
  // is the position, serves as the key.
  connect(this, &ScreenedCallState::changed, this, [this] {
    QList<ScreenedTurnRow> rows;
    for (const TranscriptTurn& turn : detail_ ? detail_->transcript : QList<TranscriptTurn>{}) {
      const QString speaker = turn.speaker();
      const QString who = speaker == u"assistant" ? QStringLiteral("app.screening.who_assistant")
                          : speaker == u"owner"   ? QStringLiteral("app.screening.who_you")
                                                  : QStringLiteral("app.screening.who_caller");
      // Rounded to the nearest second, halves upwards: 61500 ms becomes 62 and shows as "1:02".
      const qint64 seconds = std::llround(double(turn.atMs) / 1000.0);
      rows.append({static_cast<int>(rows.size()), speaker,
                   t(who) + QStringLiteral(" \u00b7 ") + minutesAndSeconds(seconds), turn.text});
    }
    transcript_.setItems(std::move(rows));
  });
}
ScreenedCallState::~ScreenedCallState() { *alive_ = false; }

void ScreenedCallState::start(const QString& id, const QString& wrongParam) {
  id_ = id;
  wrong_ = wrongParam == QStringLiteral("1");
  // An id of the wrong form sends no request, and phase() answers "notFound".
  valid_ = isScreeningSessionId(id);
  emit changed();
  if (valid_) platform::detach(load(), QStringLiteral("[assistant] screened call"));
}

void ScreenedCallState::retry() {
  if (!valid_) return;
  // Cleared before the request, so the page goes from "failed" back to "loading" while it waits.
  failed_ = false;
  emit changed();
  platform::detach(load(), QStringLiteral("[assistant] screened call"));
}

QCoro::Task<void> ScreenedCallState::load() {
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer& c = container();
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<ScreeningDetail>> {
        std::shared_ptr<AssistantRepository> repo = repositoryOf(c);
        QCoro::Task<ScreeningDetail> loading = repo->screened(id_);
        co_return co_await std::move(loading);
      },
      std::optional<ScreeningDetail>(), "assistant", "screened call not loaded");
  std::optional<ScreeningDetail> got = co_await std::move(attempt);
  // detail_, failed_ and the signals belong to the object, which may have been destroyed during
  // the wait.
  if (!*alive) co_return;
  if (!got) {
    failed_ = true;
    emit changed();
    co_return;
  }
  detail_ = std::move(got);
  failed_ = false;
  emit changed();
  // Sent only after the call has been shown, and on its own, so a failure to mark it read does not
  // disturb the page.
  if (!detail_->session.isRead)
    platform::detach(markRead(detail_->session.id), QStringLiteral("[assistant] mark screened call read"));
  if (wrong_ && !wrongPromptShown_) {
    // Set at the first successful load, so loading again does not ask a second time.
    wrongPromptShown_ = true;
    QPointer<ScreenedCallState> self(this);
    // Put off to the next turn of the event loop, after the handlers of changed() have run.
    QTimer::singleShot(0, this, [self] {
      if (self) emit self->shouldHaveRequested();
    });
  }
}

QCoro::Task<void> ScreenedCallState::markRead(QString id) {
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer& c = container();
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        std::shared_ptr<AssistantRepository> repo = repositoryOf(c);
        QCoro::Task<void> marking = repo->markRead(id);
        co_await std::move(marking);
        co_return true;
      },
      false, "ai.assistant", "the call stays unread until a later mark succeeds");
  const bool marked = co_await std::move(attempt);
  if (!marked) co_return;  // the call stays unread until a later mark succeeds
  // Only the container is used after the wait and no member, so the list is told even when this
  // page has been closed.
  raiseRevision(c);
}

QString ScreenedCallState::phase() const {
  // The order matters: an invalid id comes first, and a loaded call stays "ready" even if a later
  // load fails.
  if (!valid_) return QStringLiteral("notFound");
  if (detail_) return QStringLiteral("ready");
  return failed_ ? QStringLiteral("failed") : QStringLiteral("loading");
}

QString ScreenedCallState::who() const { return detail_ ? callerName(detail_->session) : QString(); }

QString ScreenedCallState::number() const {
  if (!detail_ || detail_->session.peer.isEmpty()) return {};
  const QString shown = recents::formatPhoneNumber(detail_->session.peer);
  // When the title is already this number, nothing is returned, so it does not appear twice.
  return shown == who() ? QString() : shown;
}

QString ScreenedCallState::when() const {
  if (!detail_) return {};
  const QDateTime at = detail_->session.startedAt.toLocalTime();
  const QString stamp = QLocale().toString(at, QLocale::ShortFormat);
  // The start in local time and then the length: 75 seconds end the line with "1:15".
  return stamp + QStringLiteral(" \u00b7 ") + minutesAndSeconds(detail_->session.seconds());
}

QString ScreenedCallState::intentLabel() const {
  if (!detail_) return {};
  const std::optional<QString> key = recents::intentLabelKey(detail_->session.intent);
  return key ? t(*key) : QString();
}

QString ScreenedCallState::outcomeLabel() const {
  return detail_ ? outcomeText(detail_->session.actionTaken) : QString();
}
QString ScreenedCallState::outcomeIconName() const {
  return detail_ ? outcomeIcon(detail_->session.actionTaken) : QString();
}

QString ScreenedCallState::summary() const {
  // Blanks alone count as no summary; any other text is returned untrimmed.
  if (!detail_ || detail_->session.summary.trimmed().isEmpty()) return {};
  return detail_->session.summary;
}

QString ScreenedCallState::feedback() const {
  return detail_ ? detail_->session.feedback.value_or(QString()) : QString();
}

QString ScreenedCallState::verdictText() const {
  if (!detail_ || !detail_->session.feedback) return {};
  if (*detail_->session.feedback == QStringLiteral("correct"))
    return t(QStringLiteral("app.screening.feedback_was_correct"));
  // Any verdict other than "correct" reads as wrong. The sentence names the better action only if
  // one is known: take_message is looked up as "app.assistant.act_take_message".
  if (!detail_->feedbackAction) return t(QStringLiteral("app.screening.feedback_was_wrong"));
  return t(QStringLiteral("app.screening.feedback_was_wrong_should"),
           {{QStringLiteral("action"), t(QStringLiteral("app.assistant.act_") + *detail_->feedbackAction)}});
}

QString ScreenedCallState::suggestionText() const {
  if (!suggestion_) return {};
  const QString arg = suggestion_->conditionArg.value_or(QString());
  const std::optional<QString> key = recents::intentLabelKey(arg);
  // An argument without a label of its own is shown as it stands, and a missing one as an empty
  // string.
  return t(QStringLiteral("app.screening.suggest_rule"),
           {{QStringLiteral("intent"), key ? t(*key) : arg},
            {QStringLiteral("action"), t(QStringLiteral("app.assistant.act_") + suggestion_->action)}});
}

QVariantList ScreenedCallState::shouldHave() const {
  QVariantList out;
  for (const QString& action : shouldHaveActions())
    out << QVariantMap{{QStringLiteral("action"), action},
                       {QStringLiteral("label"), t(QStringLiteral("app.assistant.act_") + action)}};
  return out;
}

void ScreenedCallState::sendCorrect() {
  // Nothing can be judged before the call is loaded, and a tap during a running request is
  // dropped, not queued.
  if (!detail_ || busy_) return;
  platform::detach(sendVerdict(QStringLiteral("correct"), std::nullopt), QStringLiteral("[assistant] feedback"));
}

void ScreenedCallState::sendWrong(const QString& action) {
  if (!detail_ || busy_) return;
  std::optional<QString> shouldHave;
  // An action outside the offered list is left out, so the verdict still goes as a plain "wrong".
  if (shouldHaveActions().contains(action)) shouldHave = action;
  platform::detach(sendVerdict(QStringLiteral("wrong"), shouldHave), QStringLiteral("[assistant] feedback"));
}

QCoro::Task<void> ScreenedCallState::sendVerdict(QString verdict, std::optional<QString> shouldHave) {
  const std::shared_ptr<bool> alive = alive_;
  // A QCoro task runs at once up to its first wait, so this is set before sendCorrect() or
  // sendWrong() returns and a quick second tap finds it.
  busy_ = true;
  emit changed();
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<ScreeningFeedbackResult>> {
        std::shared_ptr<AssistantRepository> repo = repositoryOf(container());
        QCoro::Task<ScreeningFeedbackResult> sending = repo->sendFeedback(detail_->session.id, verdict, shouldHave);
        co_return co_await std::move(sending);
      },
      std::optional<ScreeningFeedbackResult>(), "assistant", "feedback failed");
  std::optional<ScreeningFeedbackResult> result = co_await std::move(attempt);
  if (!*alive) co_return;
  busy_ = false;
  if (!result) {
    // The earlier verdict and suggestion stay as they were, and with busy_ cleared the user can
    // try again.
    emit changed();
    emit notice(QStringLiteral("app.screening.failed"));
    co_return;
  }
  detail_->session = result->session;
  // Kept from what was sent, not from the answer. A "correct" verdict clears the action of an
  // earlier "wrong" one.
  detail_->feedbackAction = verdict == QStringLiteral("wrong") ? shouldHave : std::nullopt;
  // The suggestion is replaced even by none, and ruleAdded_ starts over because it spoke of the
  // previous suggestion.
  suggestion_ = result->suggestion;
  ruleAdded_ = false;
  emit changed();
  emit notice(QStringLiteral("app.screening.feedback_thanks"));
}

void ScreenedCallState::addSuggestedRule() {
  if (!suggestion_ || busy_) return;
  // The rule is passed as a copy, so the task does not depend on suggestion_ staying the same.
  platform::detach(addRuleTask(*suggestion_), QStringLiteral("[assistant] add suggested rule"));
}

QCoro::Task<void> ScreenedCallState::addRuleTask(AssistantRule rule) {
  const std::shared_ptr<bool> alive = alive_;
  busy_ = true;
  emit changed();
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        std::shared_ptr<AssistantRepository> repo = repositoryOf(container());
        // The list is fetched afresh so that the rule joins the current rules and the save carries
        // the version that belongs to them. The whole list is sent back, with the new rule ahead
        // of a catch-all, since a rule is not saved alone.
        QCoro::Task<AssistantRules> fetching = repo->fetchAssistantRules();
        const AssistantRules current = co_await std::move(fetching);
        QList<AssistantRule> next = renumberAssistantRules(insertBeforeCatchAll(current.rules, std::move(rule)));
        QCoro::Task<AssistantRules> saving = repo->putRules(current.version, std::move(next));
        co_await std::move(saving);
        co_return true;
      },
      false, "assistant", "suggested rule not added");
  const bool done = co_await std::move(attempt);
  if (!*alive) co_return;
  busy_ = false;
  // Only ever set here; a failed attempt leaves it as it was, and the suggestion can be added
  // again.
  if (done) ruleAdded_ = true;
  emit changed();
  emit notice(done ? QStringLiteral("app.screening.rule_added") : QStringLiteral("app.screening.failed"));
}

void ScreenedCallState::callBack() {
  if (!canCall()) return;
  std::shared_ptr<call::DeferredDialer> dialer = container().read(call::deferredDialerProvider);
  if (!dialer) return;
  platform::detach(
      [](std::shared_ptr<call::DeferredDialer> d, QString number) -> QCoro::Task<void> {
        QCoro::Task<bool> dialling = d->dialWhenReady(number);
        co_await std::move(dialling);
      }(dialer, detail_->session.peer),
      QStringLiteral("[assistant] call back"));
}

void ScreenedCallState::block() {
  if (!canCall()) return;
  platform::detach(blockTask(detail_->session.peer), QStringLiteral("[assistant] block caller"));
}

QCoro::Task<void> ScreenedCallState::blockTask(QString peer) {
  const std::shared_ptr<bool> alive = alive_;
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
        // valueOr turns this into false, so it ends in the same notice as a refused block.
        if (!api) throw std::runtime_error("no account");
        // One exact number is blocked, for calls and messages alike. The pattern is the number as
        // the session holds it, not the form number() shows.
        recents::CallBlockDraft draft;
        draft.kind = types::BlockKind::number;
        draft.pattern = peer;
        draft.action = types::BlockAction::block;
        draft.calls = true;
        draft.sms = true;
        draft.response = types::BlockResponse::rejected;
        draft.note = t(QStringLiteral("app.screening.block_note"));
        draft.source = types::BlockSource::manual;
        QCoro::Task<recents::CallBlock> adding = api->group<recents::CallBlocksApi>().add(draft);
        co_await std::move(adding);
        co_return true;
      },
      false, "assistant", "block failed");
  const bool done = co_await std::move(attempt);
  if (!*alive) co_return;
  // The notice is the sole result here; the state of the page does not change.
  emit notice(done ? QStringLiteral("app.screening.blocked_done") : QStringLiteral("app.screening.failed"));
}

}  // namespace tarn::ai
