#pragma once
// The state of AsyncLoadView (and its twin AsyncStatusView): a loader called once at start,
// then one of three forms — loading, error (with a retry the user asks for) and data. A view
// that ends before its loader completes applies nothing and reports nothing; a change of
// configuration does not reload.
// Threading: event loop only.

#include "app/platform/screens/screen_state.h"

#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::platform {

class AsyncLoadState : public ScreenState {
  Q_OBJECT
  // "loading", "error" or "data".
  Q_PROPERTY(QString form READ form NOTIFY formChanged)
  Q_PROPERTY(bool done READ done NOTIFY formChanged)
  Q_PROPERTY(QVariant value READ value NOTIFY formChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY formChanged)

 public:
  using Loader = std::function<QCoro::Task<QVariant>()>;

  explicit AsyncLoadState(Loader loader, QObject* parent = nullptr);
  ~AsyncLoadState() override;

  QString form() const;
  bool done() const { return done_; }
  const QVariant& value() const { return value_; }
  // The failure's text, for logs and tests; the view shows its own text key.
  const QString& failure() const { return failure_; }
  int loads() const { return loads_; }

  // From the error form only: loads once more.
  Q_INVOKABLE void retry();

 signals:
  void formChanged();

 protected:
  void onStart() override;

 private:
  void load();

  Loader loader_;
  QVariant value_;
  QString failure_;
  bool failed_ = false;
  bool done_ = false;
  int loads_ = 0;
};

}  // namespace tarn::platform
