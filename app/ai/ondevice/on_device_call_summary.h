#pragma once
// On-device AI in a past call's detail: "Summarise" (offered only while the device can summarise
// in the app's language) looks the call's transcript up on the server and summarises it on this
// computer. No transcript (none, an empty one, or a failed look-up) is said as such, never as an
// error; a failure of the model is its text. Results and texts come out as signals for the
// view's dialog and toasts, and nothing comes out after the view went.
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::core {
class ApiClient;
}

namespace tarn::ai {

// The trimmed text of a call's transcript on the server; "" when it has none, or on any failure.
QCoro::Task<QString> callTranscriptText(std::shared_ptr<core::ApiClient> api, QString callId);

class OnDeviceCallSummaryState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString callId MEMBER callId_ NOTIFY changed)
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
 public:
  explicit OnDeviceCallSummaryState(QObject* parent = nullptr) : ViewModel(parent) {}
  ~OnDeviceCallSummaryState() override { *alive_ = false; }
  bool offered() const { return offered_; }
  bool busy() const { return busy_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void summarise();

 signals:
  void changed();
  void toast(const QString& key);
  void result(const QString& text, const QString& titleKey);

 private:
  QCoro::Task<void> summarising(QString callId);

  QString callId_;
  bool offered_ = false;
  bool busy_ = false;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
