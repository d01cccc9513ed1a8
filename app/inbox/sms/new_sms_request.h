#pragma once
// The view over every page that opens the new-text sheet for a request from outside the app
// (offerNewSms): `requested` fires once per request made while it watches.
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

namespace tarn::inbox {

class NewSmsRequestState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit NewSmsRequestState(QObject* parent = nullptr);
  Q_INVOKABLE void start();

 signals:
  void requested(const QString& recipient);

 private:
  int seen_ = -1;
};

}  // namespace tarn::inbox
