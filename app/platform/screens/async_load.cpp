#include "app/platform/screens/async_load.h"

namespace tarn::platform {

namespace {
// A loader that throws before it hands out its task fails like one whose task fails.
QCoro::Task<QVariant> failed(std::exception_ptr e) {
  std::rethrow_exception(e);
  co_return QVariant();
}
QCoro::Task<QVariant> startLoader(const AsyncLoadState::Loader& loader) {
  try {
    return loader();
  } catch (...) {
    return failed(std::current_exception());
  }
}
}  // namespace

AsyncLoadState::AsyncLoadState(Loader loader, QObject* parent)
    : ScreenState(QStringLiteral("AsyncLoadView"), parent), loader_(std::move(loader)) {}

AsyncLoadState::~AsyncLoadState() { end(); }

QString AsyncLoadState::form() const {
  if (!done_) return QStringLiteral("loading");
  return failed_ ? QStringLiteral("error") : QStringLiteral("data");
}

void AsyncLoadState::onStart() { load(); }

void AsyncLoadState::retry() {
  if (!isShown() || !done_ || !failed_) return;
  done_ = false;
  failed_ = false;
  failure_.clear();
  emit formChanged();
  load();
}

void AsyncLoadState::load() {
  ++loads_;
  if (!loader_) {
    done_ = failed_ = true;
    failure_ = QStringLiteral("no loader");
    emit formChanged();
    return;
  }
  QCoro::Task<QVariant> task = startLoader(loader_);
  applyWhileShown(
      std::move(task),
      [this](QVariant v) {
        value_ = std::move(v);
        done_ = true;
        emit formChanged();
      },
      [this](std::exception_ptr e) {
        failure_ = describeError(e);
        failed_ = true;
        done_ = true;
        emit formChanged();
      });
}

}  // namespace tarn::platform
