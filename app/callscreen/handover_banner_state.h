#pragma once
// HandoverBannerState: the bar that offers to take over a call the user has on another of their
// devices, as a QML object: it shows callOnOtherDeviceProvider once started. "Take here" dials
// the server's call-pull code while this device has no call; without the code nothing is dialled.
// Threading: event loop only.

#include "app/call/public/call_feature_records.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tarn::call::ui {

// The banner's two lines for an offer.
struct HandoverBannerText {
  QString titleKey;  // app.handover.elsewhere (with {device}) or app.handover.elsewhere_other
  QString device;
  QString subtitle;  // the other party's name, else the number; "" when neither
  bool operator==(const HandoverBannerText&) const = default;
};
HandoverBannerText handoverBannerText(const LiveCallOnDevice& offer);

class HandoverBannerState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)

 public:
  explicit HandoverBannerState(QObject* parent = nullptr);
  ~HandoverBannerState() override;

  bool shown() const { return offer_.has_value(); }
  QString title() const;
  QString subtitle() const;
  QString error() const { return error_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void takeHere();
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;

 signals:
  void changed();

 private:
  std::optional<LiveCallOnDevice> offer_;
  QString error_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::call::ui
