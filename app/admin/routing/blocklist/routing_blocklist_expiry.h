#pragma once
// BlockRuleExpiry: the rule form's expiry (form.expiry in QML): whether the rule has one and
// its text, where the day-then-time picker starts and its bounds, and the pick or clear that
// changes the form's values.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace tarn::admin {

class BlockRuleFormState;

class BlockRuleExpiry : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasExpiry READ hasExpiry NOTIFY changed)
  Q_PROPERTY(QString expiryText READ expiryText NOTIFY changed)
  // The picker's start and bounds ("yyyy-MM-dd"), hour and minute.
  Q_PROPERTY(QString pickDay READ pickDay NOTIFY changed)
  Q_PROPERTY(QString pickFrom READ pickFrom NOTIFY changed)
  Q_PROPERTY(QString pickTo READ pickTo NOTIFY changed)
  Q_PROPERTY(int pickHour READ pickHour NOTIFY changed)
  Q_PROPERTY(int pickMinute READ pickMinute NOTIFY changed)

 public:
  explicit BlockRuleExpiry(BlockRuleFormState& form);

  bool hasExpiry() const;
  QString expiryText() const;
  QVariantMap pickStart() const;
  QString pickDay() const { return pickStart().value(QStringLiteral("date")).toString(); }
  QString pickFrom() const { return pickStart().value(QStringLiteral("from")).toString(); }
  QString pickTo() const { return pickStart().value(QStringLiteral("to")).toString(); }
  int pickHour() const { return pickStart().value(QStringLiteral("hour")).toInt(); }
  int pickMinute() const { return pickStart().value(QStringLiteral("minute")).toInt(); }

  // `day` as "yyyy-MM-dd".
  Q_INVOKABLE void pickExpiry(const QString& day, int hour, int minute);
  Q_INVOKABLE void clearExpiry();

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  BlockRuleFormState& form_;
};

}  // namespace tarn::admin
