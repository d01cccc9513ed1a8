#pragma once
// The caller-ID views' state for QML: the offered numbers, the number a dialled number goes out
// under, the withhold switch, the remembered numbers (RememberedCallerIdsPage.qml) and the
// choices the sheet makes. Every decision is here; the QML only shows and forwards.
// Threading: event loop only.

#include "app/call/public/caller_id.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::call {

// A number remembered for a dialled number, by the dialled digits.
struct RememberedCallerIdRow {
  QString digits;
  QString number;
  QString label;  // the offered option's, when offered
  QString text;   // the caller ID as shown (callerIdLabel)
  bool operator==(const RememberedCallerIdRow&) const = default;
};

class CallerIdState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // The active numbers in the server's order, roles number, optionLabel, isDefault.
  Q_PROPERTY(QAbstractListModel* options READ optionsModel CONSTANT)
  Q_PROPERTY(int optionCount READ optionCount NOTIFY changed)
  Q_PROPERTY(bool withheld READ withheld WRITE setWithheld NOTIFY changed)
  // Sorted by the dialled digits, roles digits, number, optionLabel, callerIdText; a number
  // remembered or forgotten is that one row.
  Q_PROPERTY(QAbstractListModel* remembered READ rememberedModel CONSTANT)
  Q_PROPERTY(int rememberedCount READ rememberedCount NOTIFY changed)
 public:
  explicit CallerIdState(QObject* parent = nullptr);

  const QList<CallerIdOption>& options() const { return options_.items(); }
  QAbstractListModel* optionsModel() { return &options_; }
  int optionCount() const { return options_.size(); }
  bool withheld() const;
  void setWithheld(bool withheld);
  const QList<RememberedCallerIdRow>& remembered() const { return remembered_.items(); }
  QAbstractListModel* rememberedModel() { return &remembered_; }
  int rememberedCount() const { return remembered_.size(); }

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
  void showRemembered();
  platform::KeyedListModel<CallerIdOption> options_;
  platform::KeyedListModel<RememberedCallerIdRow> remembered_;
  bool started_ = false;
};

}  // namespace tarn::call
