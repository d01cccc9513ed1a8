#include "app/chat/hub/google_connect.h"

#include "app/chat/hub/drive_picker.h"
#include "app/chat/service/google_chat_service.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtGui/QDesktopServices>

namespace tarn::chat::hub {

QCoro::Task<std::optional<GoogleIntegrationStatus>> readGoogleLink(std::shared_ptr<GoogleChatService> google) {
  try {
    QCoro::Task<GoogleIntegrationStatus> reading = google->status();
    co_return co_await std::move(reading);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[chat google] the Google link was not read:" << e.what();
  }
  co_return std::nullopt;
}

bool stillNotLinked(const std::optional<GoogleIntegrationStatus>& status) {
  return !status || !status->connected || status->needsReconnect;
}

GoogleConnectState::GoogleConnectState(QObject* parent) : ViewModel(parent) {}

GoogleConnectState::~GoogleConnectState() { lifetime_.end(); }

void GoogleConnectState::setInstallId(const QString& id) {
  if (id == installId_) return;
  installId_ = id;
  emit changed();
}

void GoogleConnectState::connectAccount() {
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
  try {
    QCoro::Task<QUrl> asking = google->authorizationUrl(installId);
    page = co_await std::move(asking);
  } catch (const core::GoogleIntegrationError& e) {
    failure = googleProblemKey(e.problem);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[chat google] no sign-in page:" << e.what();
    failure = googleProblemKey(core::GoogleProblem::generic);
  }
  if (!alive) co_return;
  busy_ = false;
  if (page) {
    opened_ = QDesktopServices::openUrl(*page);
    if (!opened_) {
      qInfo().noquote() << "[link] not opened: no application accepted" << page->scheme();
      failure = googleProblemKey(core::GoogleProblem::generic);
    }
  }
  problemKey_ = opened_ ? QString() : failure;
  emit changed();
}

}  // namespace tarn::chat::hub
