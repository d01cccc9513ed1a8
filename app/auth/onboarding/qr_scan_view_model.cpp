#include "app/auth/onboarding/qr_scan_view_model.h"

#include "app/auth/links/onboarding_links.h"
#include "app/auth/onboarding/onboarding_run.h"
#include "app/auth/onboarding/qr_image.h"
#include "app/platform/async/detach.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

namespace tarn::auth {

namespace {

QString problemKeyOf(QrImageProblem problem) {
  switch (problem) {
    case QrImageProblem::unreadable:
      return QStringLiteral("app.onboarding.scan.unreadable");
    case QrImageProblem::noCode:
      return QStringLiteral("app.onboarding.scan.no_code");
  }
  return QStringLiteral("app.onboarding.scan.unreadable");
}

}  // namespace

QrScanViewModel::QrScanViewModel(QObject* parent) : platform::ViewModel(parent) {}

void QrScanViewModel::start() {
  if (started_) return;
  platform::ProviderContainer* found = containerFor(this);
  if (!found) found = defaultContainer();
  if (!found) return;
  started_ = true;
  setContainer(found);
  emit changed();
}

void QrScanViewModel::firstFrame() {
  if (!started_ || busy_) return;
  // What an earlier visit left (a failure) goes; an exchange still running is left alone.
  auto& exchange = container().readNotifier(admin::onboardingExchangeProvider);
  if (!exchange.state().busy) exchange.resetScanState();
}

void QrScanViewModel::setPath(const QString& text) {
  if (text == path_) return;
  path_ = text;
  emit changed();
}

void QrScanViewModel::scanFile() {
  if (!canScan()) return;
  const QString typed = path_.trimmed();
  const QUrl url(typed);
  const QString file = url.isLocalFile() ? url.toLocalFile() : typed;
  take(readQrImageFile(file));
}

void QrScanViewModel::scanDropped(const QUrl& url) {
  if (!started_ || busy_) return;
  path_ = url.isLocalFile() ? url.toLocalFile() : url.toString();
  emit changed();
  if (!url.isLocalFile()) {
    problemKey_ = QStringLiteral("app.onboarding.scan.unreadable");
    ++scans_;
    emit changed();
    return;
  }
  take(readQrImageFile(path_));
}

void QrScanViewModel::take(const QrImageResult& result) {
  ++scans_;
  if (!result.text) {
    problemKey_ = problemKeyOf(result.problem.value_or(QrImageProblem::noCode));
    emit changed();
    return;
  }
  const QUrl link(result.text->trimmed(), QUrl::StrictMode);
  if (!link.isValid() || !admin::isOnboardingOrSignInLink(link)) {
    problemKey_ = QStringLiteral("app.onboarding.error.not_onboarding");
    emit changed();
    return;
  }
  problemKey_.clear();
  busy_ = true;
  emit changed();
  QPointer<QrScanViewModel> self(this);
  platform::detach(
      [](QPointer<QrScanViewModel> self, platform::ProviderContainer& c, QUrl link) -> QCoro::Task<void> {
        const QString failure = co_await runOnboarding(c, link);
        if (!self) co_return;
        self->busy_ = false;
        self->problemKey_ = failure;
        emit self->changed();
      }(self, container(), link),
      QStringLiteral("[onboarding] scan"));
}

}  // namespace tarn::auth
