/*
 * Links the user's Google account through a page in the browser, and reads, checks and ends that
 * link. GoogleConnectState asks the server for the sign-in page and opens it; it learns nothing
 * about the outcome itself and only signals statusStale when a new reading is due.
 * GoogleAccountState holds the last known status, which read() replaces only on success, and
 * disconnecting normally leads back into read(). In both classes a coroutine checks its alive
 * guard after waiting and before it touches members, since the object may be gone by then.
 */
#include "app/chat/hub/google_connect.h"

#include "app/chat/hub/drive_picker.h"
#include "app/chat/service/google_chat_service.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtGui/QDesktopServices>

namespace tarn::chat::hub {

// Turns a failed call into an empty value with a log line, so callers can tell "not read" from
// "read, but not linked". The service is held by the coroutine itself, which keeps it alive during
// the wait.
QCoro::Task<std::optional<GoogleIntegrationStatus>> readGoogleLink(std::shared_ptr<GoogleChatService> google) {
  QCoro::Task<platform::Outcome<GoogleIntegrationStatus>> readTask =
      platform::outcomeOf([&] { return google->status(); });
  platform::Outcome<GoogleIntegrationStatus> read = co_await std::move(readTask);
  if (read) co_return std::move(read).value();
  qWarning().noquote() << "[chat google] the Google link was not read:" << platform::describeError(read.failure());
  co_return std::nullopt;
}

// An unread status counts as not linked. Whether the server offers the integration at all isn't
// looked at here; phase() tests that separately.
bool stillNotLinked(const std::optional<GoogleIntegrationStatus>& status) {
  return !status || !status->connected || status->needsReconnect;
}

GoogleConnectState::GoogleConnectState(QObject* parent)
    : ViewModel(parent), recheck_(platform::AppLifecycleHub::instance(), [this] { emit statusStale(); }) {}

GoogleConnectState::~GoogleConnectState() { lifetime_.end(); }

void GoogleConnectState::setInstallId(const QString& id) {
  if (id == installId_) return;
  installId_ = id;
  emit changed();
}

void GoogleConnectState::connectAccount() {
  // One attempt at a time; busy_ is released in run() once the call has ended.
  if (busy_ || installId_.isEmpty()) return;
  busy_ = true;
  opened_ = false;
  problemKey_.clear();
  emit changed();
  platform::detach(run(installId_), QStringLiteral("chat Google connect"));
}

QCoro::Task<void> GoogleConnectState::run(QString installId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<GoogleChatService> google = container().read(googleChatServiceProvider);
  std::optional<QUrl> page;
  QString failure;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QUrl> asking = google->authorizationUrl(installId);
    page = co_await std::move(asking);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (const auto* e = platform::errorAs<core::GoogleIntegrationError>(ran.failure())) {
    failure = googleProblemKey(e->problem);
  } else if (!ran) {
    qWarning().noquote() << "[chat google] no sign-in page:" << qUtf8Printable(platform::describeError(ran.failure()));
    failure = googleProblemKey(core::GoogleProblem::generic);
  }
  if (!alive) co_return;
  busy_ = false;
  if (page) {
    // Having the address isn't enough: openUrl returns false when the system could not open it,
    // and that is shown as a generic problem. Only a page that did open is marked for the later
    // recheck.
    opened_ = QDesktopServices::openUrl(*page);
    if (opened_) recheck_.markOpened();
    if (!opened_) {
      qInfo().noquote() << "[link] not opened: no application accepted" << page->scheme();
      failure = googleProblemKey(core::GoogleProblem::generic);
    }
  }
  problemKey_ = opened_ ? QString() : failure;
  emit changed();
}

GoogleAccountState::GoogleAccountState(QObject* parent) : ViewModel(parent) {}

GoogleAccountState::~GoogleAccountState() { lifetime_.end(); }

QString GoogleAccountState::phase() const {
  // "failed" appears only while no status is known at all. Before the first read the phase is
  // already "loading", and once a read has succeeded, a later failed one leaves it at "usable" or
  // "unusable".
  if (!status_)
    return reading_ ? QStringLiteral("loading") : readFailed_ ? QStringLiteral("failed") : QStringLiteral("loading");
  return stillNotLinked(status_) || !status_->available ? QStringLiteral("unusable") : QStringLiteral("usable");
}

QString GoogleAccountState::connectHintKey() const { return status_ ? googleConnectHintKey(*status_) : QString(); }

void GoogleAccountState::reload() {
  // read() sets reading_ before its first wait, so a second call during a reading does nothing.
  if (reading_) return;
  platform::detach(read(false), QStringLiteral("chat Google account"));
}

void GoogleAccountState::checkAgain() {
  if (reading_) return;
  stillNotConnected_ = false;
  emit changed();
  platform::detach(read(true), QStringLiteral("chat Google account"));
}

QCoro::Task<void> GoogleAccountState::read(bool checking) {
  platform::AliveGuard alive = lifetime_.guard();
  reading_ = true;
  readFailed_ = false;
  emit changed();
  QCoro::Task<std::optional<GoogleIntegrationStatus>> reading =
      readGoogleLink(container().read(googleChatServiceProvider));
  const std::optional<GoogleIntegrationStatus> status = co_await std::move(reading);
  if (!alive) co_return;
  reading_ = false;
  readFailed_ = !status;
  // A failed read keeps what was known.
  if (status) status_ = status;
  // Uses the fresh result rather than status_: if the check fails, the link is reported as still
  // not connected even though an older status may say otherwise.
  if (checking) stillNotConnected_ = stillNotLinked(status);
  emit changed();
}

void GoogleAccountState::disconnectAccount() {
  // The id comes from the last status read, so without one there is nothing to disconnect.
  const QString id = installId();
  if (busy_ || id.isEmpty()) return;
  busy_ = true;
  problemKey_.clear();
  emit changed();
  platform::detach(runDisconnect(id), QStringLiteral("chat Google disconnect"));
}

QCoro::Task<void> GoogleAccountState::runDisconnect(QString installId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<GoogleChatService> google = container().read(googleChatServiceProvider);
  QString failure;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<void> ending = google->disconnect(installId);
    co_await std::move(ending);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  // A problem reported by the integration leaves failure empty on purpose: no problem is shown,
  // and the reading at the end tells what became of the link. Any other failure shows the generic
  // problem and skips that reading.
  if (platform::errorAs<core::GoogleIntegrationError>(ran.failure())) {
    platform::noteHandledFailure("chat google", "the link was not ended; its status is read again");
  } else if (!ran) {
    qWarning().noquote() << "[chat google] the link was not ended:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
    failure = googleProblemKey(core::GoogleProblem::generic);
  }
  if (!alive) co_return;
  busy_ = false;
  problemKey_ = failure;
  emit changed();
  if (failure.isEmpty()) co_await read(false);
}

}  // namespace tarn::chat::hub
