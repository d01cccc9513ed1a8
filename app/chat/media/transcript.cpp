/*
 * Fetches the transcript of a voice note from the server and keeps the state of the block that
 * shows it. TranscriptApi turns replies and coded errors into TranscriptInfo records.
 * TranscriptViewState holds one record from the message and a local one from its own calls, and
 * current() prefers the local one. With a media id set, start() opens the event feed, asks whether
 * transcripts are available and begins polling if one is pending. Requests, polls and feed events
 * all end in set(), which replaces the local record. The view's coroutines take an alive guard
 * before they wait and check it before touching members again.
 */
#include "app/chat/media/transcript.h"
#include "app/platform/async/handled_failure.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_message.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/records/cursor_page.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>

namespace tarn::chat::media {

namespace {

// Strict about "state" and lenient about the rest: an absent text, language or code reads as an
// empty string, but a state outside the four known names throws, so a reply that is not a
// transcript record cannot pass for "none".
TranscriptInfo infoOf(const QJsonObject& o) {
  TranscriptInfo info;
  const QString state = o.value(QStringLiteral("state")).toString();
  if (state == u"pending")
    info.state = TranscriptState::pending;
  else if (state == u"done")
    info.state = TranscriptState::done;
  else if (state == u"failed")
    info.state = TranscriptState::failed;
  else if (state == u"none")
    info.state = TranscriptState::none;
  else
    throw core::DecodeError("TranscriptInfo: \"state\" is missing or unknown");
  info.text = o.value(QStringLiteral("text")).toString();
  info.language = o.value(QStringLiteral("language")).toString();
  info.problem = transcriptProblemOf(o.value(QStringLiteral("code")).toString());
  return info;
}

// Builds the same kind of record that a "failed" reply gives, so callers treat an HTTP error and a
// failed job alike. An empty code gives an empty problem, which failureKey() shows as the general
// failure.
TranscriptInfo failedWith(const QString& code) {
  TranscriptInfo info;
  info.state = TranscriptState::failed;
  info.problem = transcriptProblemOf(code);
  return info;
}

core::ApiPath transcriptPath(const QString& mediaId) {
  return core::ApiPath(QStringLiteral("voice-notes")).id(mediaId).seg(QStringLiteral("transcript"));
}

}  // namespace

// Text wins over status: an attachment with text is done even if its status still says "pending".
// Text of nothing but spaces counts as no text, and any status other than "pending" leaves the
// state at none.
TranscriptInfo initialTranscript(const ChatAttachment& attachment) {
  TranscriptInfo info;
  const QString text = attachment.transcript.value_or(QString()).trimmed();
  if (!text.isEmpty()) {
    info.state = TranscriptState::done;
    info.text = text;
  } else if (attachment.transcriptStatus.value_or(QString()) == u"pending") {
    info.state = TranscriptState::pending;
  }
  return info;
}

bool isLongTranscript(const QString& text) {
  const QString t = text.trimmed();
  // Counting in UCS-4 makes an emoji outside the basic plane one character, not two. Exactly 321
  // characters is still short and 322 is long; "a\nb\nc" splits into three parts and is long
  // whatever its length.
  return t.toUcs4().size() > 321 || t.split(u'\n').size() >= 3;
}

// Codes without a short name pass through unchanged. failureKey() and canRetry() compare against
// the two short names, so a change here must be made there too.
QString transcriptProblemOf(const QString& code) {
  if (code == u"VELK-AI-BUDGET") return QStringLiteral("budget");
  if (code == u"VELK-TRANSCRIPT-UNAVAILABLE") return QStringLiteral("unavailable");
  return code;
}

// Attempts 0 to 4 wait 2 s each and attempts 5 to 40 wait 5 s each, so a full run from attempt 0
// spends 10 s + 180 s = 190 s waiting, besides the time of the calls.
int transcriptPollDelayMs(int attempt) { return attempt < 5 ? 2000 : 5000; }

QCoro::Task<bool> TranscriptApi::available() const {
  platform::RequestOptions request = compose(
      QStringLiteral("GET"),
      core::ApiPath(QStringLiteral("voice-notes")).seg(QStringLiteral("transcripts")).seg(QStringLiteral("available")));
  // A failed call gives false, the same answer as a server without transcripts. The lambda
  // captures the request by reference, which holds because this coroutine keeps it in its frame
  // until the answer is in.
  QCoro::Task<bool> answer = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        QCoro::Task<platform::Response> sending = send(std::move(request));
        const platform::Response reply = co_await std::move(sending);
        co_return objectOf(reply).value(QStringLiteral("available")).toBool();
      },
      false, "chat media", "transcripts are taken as unavailable");
  co_return co_await std::move(answer);
}

// Has three outcomes besides a decoded record: the not-found code gives nullopt, any other server
// code gives a failed record, and an HTTP error without a code is rethrown. The last lets
// runPoll() and runRefresh() tell a broken call from a transcript that really failed.
QCoro::Task<std::optional<TranscriptInfo>> TranscriptApi::fetch(QString mediaId) const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), transcriptPath(mediaId));
  std::optional<platform::Response> reply;
  std::optional<QString> code;
  try {
    QCoro::Task<platform::Response> sending = send(std::move(request));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    const ChatError error = ChatError::fromHttp(e);
    if (!error.code) throw;
    code = error.code;
  }
  if (code) {
    if (*code == u"VELK-TRANSCRIPT-NOT-FOUND") co_return std::nullopt;
    co_return failedWith(*code);
  }
  co_return infoOf(objectOf(*reply));
}

// Unlike fetch(), turns an HTTP error without a code into a failed record too, with an empty
// problem, so the user's own request ends in a visible failure.
QCoro::Task<TranscriptInfo> TranscriptApi::request(QString mediaId) const {
  platform::RequestOptions request = compose(QStringLiteral("POST"), transcriptPath(mediaId));
  std::optional<platform::Response> reply;
  std::optional<QString> code;
  try {
    QCoro::Task<platform::Response> sending = send(std::move(request));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    code = ChatError::fromHttp(e).code.value_or(QString());
  }
  if (code) co_return failedWith(*code);
  co_return infoOf(objectOf(*reply));
}

TranscriptViewState::TranscriptViewState(QObject* parent) : ViewModel(parent) {}

TranscriptViewState::~TranscriptViewState() {
  // Ending the lifetime first makes the guards held by waiting coroutines and the feed callback
  // read as dead before the feed is cancelled.
  lifetime_.end();
  feed_.cancel();
}

void TranscriptViewState::setMediaId(const QString& id) {
  if (id == mediaId_) return;
  mediaId_ = id;
  // The local record hides the initial one in current(), so keeping it would show the previous
  // media's transcript under the new id.
  local_.reset();
  poll_.cancel();
  emit changed();
}

// Follows the same rule as initialTranscript(), from plain strings. Once a local record exists, a
// new initial value no longer changes what current() returns.
void TranscriptViewState::setInitial(const QString& text, const QString& status) {
  TranscriptInfo info;
  if (!text.trimmed().isEmpty()) {
    info.state = TranscriptState::done;
    info.text = text.trimmed();
  } else if (status == u"pending") {
    info.state = TranscriptState::pending;
  }
  if (info == initial_) return;
  initial_ = info;
  emit changed();
}

void TranscriptViewState::start() {
  // A call without a media id does not count as the start, so start() can be called again once the
  // id is set; after that, further calls do nothing.
  if (started_ || mediaId_.isEmpty()) return;
  started_ = true;
  platform::AliveGuard alive = lifetime_.guard();
  if (std::shared_ptr<ChatEventFeed> feed = container().read(chatEventFeedProvider)) {
    feed_ = feed->open([this, alive](const ChatStreamItem& item) {
      // The guard is tested first, so mediaId_ is not read after the view has gone. The event only
      // says that something changed; the record itself comes from runRefresh().
      if (!alive || item.kind != ChatStreamItem::Kind::event || item.type != u"chat.voice_note_transcript") return;
      if (item.text("media_id") != mediaId_) return;
      platform::detach(runRefresh(), QStringLiteral("chat transcript refresh"));
    });
  }
  platform::detach(checkAvailable(), QStringLiteral("chat transcripts available"));
  // A transcript the server is still making is followed from the start.
  if (current().state == TranscriptState::pending) schedulePoll(0);
}

QCoro::Task<void> TranscriptViewState::checkAvailable() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<bool> asking = api->group<TranscriptApi>().available();
  const bool yes = co_await std::move(asking);
  if (!alive) co_return;
  available_ = yes;
  emit changed();
}

// Goes to pending before the request is sent, so a second tap stops at the check above and the
// block shows progress at once. A failed state passes the check, which is how a retry works.
void TranscriptViewState::transcribe() {
  if (mediaId_.isEmpty() || current().state == TranscriptState::pending) return;
  set(TranscriptInfo{TranscriptState::pending, {}, {}, {}});
  platform::detach(runRequest(), QStringLiteral("chat transcript request"));
}

QCoro::Task<void> TranscriptViewState::runRequest() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<TranscriptInfo> resultTask =
      platform::valueOr([&] { return api->group<TranscriptApi>().request(mediaId_); }, failedWith(QString()),
                        "chat transcript", "request failed");
  const TranscriptInfo result = co_await std::move(resultTask);
  if (!alive) co_return;
  // The events socket can settle the job before the request's answer arrives; a late "pending"
  // must not undo that.
  if (result.state == TranscriptState::pending && current().state != TranscriptState::pending) co_return;
  set(result);
  // A request answered with "pending" has only begun the job, so polling from attempt 0 waits for
  // its end.
  if (result.state == TranscriptState::pending) schedulePoll(0);
}

// The attempt number is kept in attempt_, and the timer callback reads it from there when it
// fires.
void TranscriptViewState::schedulePoll(int attempt) {
  attempt_ = attempt;
  poll_ = container().read(core::timersProvider)->singleShot(platform::Millis(transcriptPollDelayMs(attempt)), [this] {
    platform::detach(runPoll(attempt_), QStringLiteral("chat transcript poll"));
  });
}

QCoro::Task<void> TranscriptViewState::runPoll(int attempt) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<std::optional<TranscriptInfo>> gotTask =
      platform::valueOr([&] { return api->group<TranscriptApi>().fetch(mediaId_); }, std::optional<TranscriptInfo>(),
                        "chat.media", "a failed poll keeps \"transcribing\"");
  const std::optional<TranscriptInfo> got = co_await std::move(gotTask);
  // Both a failed poll and a "not found" answer arrive here as nullopt and count as still pending,
  // so a brief network fault does not end the wait.
  const TranscriptInfo result = got.value_or(TranscriptInfo{TranscriptState::pending, {}, {}, {}});
  if (!alive) co_return;
  set(result);
  // Attempt 40 may still run but plans no other; if it also finds the job pending, the state stays
  // pending and polling ends.
  if (result.state == TranscriptState::pending && attempt < kLastTranscriptPoll) schedulePoll(attempt + 1);
}

QCoro::Task<void> TranscriptViewState::runRefresh() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<std::optional<TranscriptInfo>>> fetchedTask =
      platform::outcomeOf([&] { return api->group<TranscriptApi>().fetch(mediaId_); });
  platform::Outcome<std::optional<TranscriptInfo>> fetched = co_await std::move(fetchedTask);
  // A failed refresh leaves the state and any planned poll as they were, so polling still goes on
  // to find the result.
  if (!fetched) {
    platform::noteHandledFailure("chat.media", "the transcript was not refreshed", fetched.failure());
    co_return;
  }
  const std::optional<TranscriptInfo> got = std::move(fetched).value();
  if (!alive || !got) co_return;
  poll_.cancel();
  set(*got);
}

void TranscriptViewState::set(const TranscriptInfo& info) {
  local_ = info;
  emit changed();
}

QString TranscriptViewState::stateName() const {
  switch (current().state) {
    case TranscriptState::pending:
      return QStringLiteral("pending");
    case TranscriptState::done:
      return QStringLiteral("done");
    case TranscriptState::failed:
      return QStringLiteral("failed");
    case TranscriptState::none:
      break;
  }
  return QStringLiteral("none");
}

void TranscriptViewState::setExpanded(bool on) {
  if (on == expanded_) return;
  expanded_ = on;
  emit changed();
}

// Returns an empty key while transcripts are not known to be available, even for a failed state,
// and shown() then hides the failure. Problems other than the two short names share the general
// line.
QString TranscriptViewState::failureKey() const {
  if (current().state != TranscriptState::failed || !available_) return {};
  if (current().problem == u"budget") return QStringLiteral("app.msg3a.transcript_budget");
  if (current().problem == u"unavailable") return QStringLiteral("app.msg3a.transcript_off");
  return QStringLiteral("app.convo.transcribe_failed");
}

// Budget and unavailable problems offer no retry; a failure with an empty or unknown code does.
bool TranscriptViewState::canRetry() const {
  return !failureKey().isEmpty() && current().problem != u"budget" && current().problem != u"unavailable";
}

// Availability decides only whether the offer and failures appear: pending is shown regardless,
// and done is shown whenever text is left after trimming.
bool TranscriptViewState::shown() const {
  switch (current().state) {
    case TranscriptState::none:
      return available_;
    case TranscriptState::pending:
      return true;
    case TranscriptState::done:
      return !text().isEmpty();
    case TranscriptState::failed:
      return !failureKey().isEmpty();
  }
  return false;
}

}  // namespace tarn::chat::media
