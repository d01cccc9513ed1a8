#include "calls_hub_view_model.h"

#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/recents/call_placer.h"
#include "app/recents/recents_providers.h"
#include "app/shell/app_shell.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QPointer>

namespace tarn::recents {

namespace {
QCoro::Task<void> dialRow(std::shared_ptr<CallPlacer> placer, QString number, QPointer<CallsHubViewModel> vm,
                          std::function<void(QString)> report) {
  try {
    QCoro::Task<void> dialling = placer->dial(number, false);
    co_await std::move(dialling);
  } catch (const std::exception& e) {
    if (vm) report(QString::fromUtf8(e.what()));
  }
}
}  // namespace

CallsHubViewModel::CallsHubViewModel(QObject* parent) : ViewModel(parent) {}
CallsHubViewModel::~CallsHubViewModel() = default;

QAbstractItemModel* CallsHubViewModel::rows() const { return hub_ ? &hub_->rows() : nullptr; }

QString CallsHubViewModel::segment() const { return hub_ ? types::memberName(hub_->segment()) : QStringLiteral("all"); }

void CallsHubViewModel::start(const QString& segment) {
  if (hub_) return;
  platform::ProviderContainer* c = &container();
  log_ = c->read(localCallLogProvider);
  hidden_ = c->read(hiddenCallsProvider);
  CallsHub::Sources sources;
  sources.repository = [c] { return c->read(callHistoryRepositoryProvider); };
  sources.localLog = log_.get();
  sources.hidden = hidden_.get();
  sources.activeAccountId = [c] { return c->read(core::activeAccountIdProvider); };
  sources.text = [](const QString& key) {
    const shell::AppShell* app = shell::AppShell::instance();
    return app ? app->text(key) : key;
  };
  const CallsSegment initial = types::fromName<CallsSegment>(segment).value_or(c->read(shownCallsSegmentProvider));
  c->readNotifier(shownCallsSegmentProvider).setState(initial);
  hub_ = std::make_unique<CallsHub>(std::move(sources), initial);
  connect(hub_.get(), &CallsHub::changed, this, &CallsHubViewModel::changed);
  emit started();
  refresh();
}

void CallsHubViewModel::setSegment(const QString& segment) {
  const std::optional<CallsSegment> s = types::fromName<CallsSegment>(segment);
  if (!hub_ || !s) return;
  container().readNotifier(shownCallsSegmentProvider).setState(*s);
  platform::detach(hub_->setFilter(*s), QStringLiteral("[recents] segment"));
}

void CallsHubViewModel::refresh() {
  if (hub_) platform::detach(hub_->refresh(), QStringLiteral("[recents] history"));
}

void CallsHubViewModel::loadMore() {
  if (hub_) platform::detach(hub_->loadMore(), QStringLiteral("[recents] older calls"));
}

void CallsHubViewModel::setSearchText(const QString& text) {
  if (hub_) hub_->setSearchText(text);
}

void CallsHubViewModel::toggleSearch() {
  if (hub_) hub_->setSearchVisible(!hub_->searchVisible());
}

bool CallsHubViewModel::callBack(const QString& rowKey) {
  if (!hub_) return false;
  const std::optional<CallRecord> record = hub_->recordOf(rowKey);
  const std::optional<QString> number = record ? callBackNumber(*record, hub_->myExtension()) : std::nullopt;
  if (!number) return false;  // a recorded number that fails the check is never dialled
  dialError_.clear();
  QPointer<CallsHubViewModel> self(this);
  platform::detach(dialRow(container().read(callPlacerProvider), *number, self,
                           [self](QString error) {
                             if (!self) return;
                             self->dialError_ = error;
                             emit self->changed();
                           }),
                   QStringLiteral("[recents] call back"));
  emit changed();
  return true;
}

QString CallsHubViewModel::dayLabel(const QString& isoDate) const {
  const QDate day = QDate::fromString(isoDate, Qt::ISODate);
  const QDate today = QDate::currentDate();
  const shell::AppShell* app = shell::AppShell::instance();
  const auto text = [app](const char* key) {
    return app ? app->text(QString::fromLatin1(key)) : QString::fromLatin1(key);
  };
  if (day == today) return text("app.history.today");
  if (day == today.addDays(-1)) return text("app.history.yesterday");
  return QLocale().toString(day,
                            day.year() == today.year() ? QStringLiteral("ddd d MMM") : QStringLiteral("d MMM yyyy"));
}

void CallsHubViewModel::hide(const QString& rowKey) {
  if (hub_) hub_->hide(rowKey);
}

void CallsHubViewModel::undoHide(const QString& rowKey) {
  if (hub_) hub_->unhide(rowKey);
}

}  // namespace tarn::recents
