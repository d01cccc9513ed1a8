#pragma once
// The caller-ID views' state for QML: the offered numbers, the number a dialled number goes out
// under, the withhold switch, the remembered numbers (RememberedCallerIdsPage.qml) and the
// choices the sheet makes. Every decision is here; the QML only shows and forwards.
// Threading: event loop only.

#include "app/call/lines/caller_id.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

namespace tarn::call {

class CallerIdViewModel : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // [{number, label, isDefault}], the active numbers in the server's order.
  Q_PROPERTY(QVariantList options READ options NOTIFY changed)
  Q_PROPERTY(bool withheld READ withheld WRITE setWithheld NOTIFY changed)
  // [{digits, number, label, text}] sorted by the dialled digits; label is the option's when
  // offered, text the caller ID as shown (callerIdLabel).
  Q_PROPERTY(QVariantList remembered READ remembered NOTIFY changed)
 public:
  explicit CallerIdViewModel(QObject* parent = nullptr) : ViewModel(parent) {}

  QVariantList options() const { return options_; }
  bool withheld() const;
  void setWithheld(bool withheld);
  QVariantList remembered() const;

  Q_INVOKABLE void start();
  // The number shown for a dialled number: the remembered one, else the chosen default, else
  // the default option, else the first ("" without options).
  Q_INVOKABLE QString shownFor(const QString& dialled) const;
  // The option in force in the sheet ("" for the default entry).
  Q_INVOKABLE QString currentFor(const QString& dialled) const;
  Q_INVOKABLE bool canRemember(const QString& dialled) const;
  Q_INVOKABLE bool isRemembered(const QString& dialled) const;
  Q_INVOKABLE void setRemembered(const QString& dialled, bool remember);
  // An entry of the sheet chosen ("" for the default entry).
  Q_INVOKABLE void choose(const QString& dialled, const QString& number);
  Q_INVOKABLE void forget(const QString& digits);
  Q_INVOKABLE void forgetAll();

 Q_SIGNALS:
  void changed();

 private:
  QString defaultNumber() const;
  QVariantList options_;
  QList<CallerIdOption> optionList_;
  bool started_ = false;
};

}  // namespace tarn::call
