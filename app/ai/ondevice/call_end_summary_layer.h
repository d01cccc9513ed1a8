#pragma once
// The summary a call-ended notice offers: the call host hands the ended call's transcript over,
// and the layer over every page summarises it on this computer, showing "working" first, then
// the result dialog or the model's failure as a toast. Threading: event loop only.

#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <memory>

namespace tarn::ai {

// Each hand-over gets the next number, so that the same transcript asked twice runs twice.
struct CallEndSummaryRequest {
  int number = 0;
  QString transcript;
  bool operator==(const CallEndSummaryRequest&) const = default;
};
extern const platform::StateProvider<CallEndSummaryRequest> callEndSummaryRequestProvider;
void requestCallEndSummary(platform::ProviderContainer& container, const QString& transcript);

// Whether a call can be summarised here now, in the app's language.
extern const platform::Provider<bool> callSummaryOfferedProvider;

class CallEndSummaryLayerState : public platform::ViewModel {
  Q_OBJECT
 public:
  explicit CallEndSummaryLayerState(QObject* parent = nullptr) : ViewModel(parent) {}
  ~CallEndSummaryLayerState() override { *alive_ = false; }
  Q_INVOKABLE void start();

 signals:
  void toast(const QString& key);
  void result(const QString& text, const QString& titleKey);

 private:
  QCoro::Task<void> summarising(QString transcript);
  bool started_ = false;
  int handled_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
