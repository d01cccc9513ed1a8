#pragma once
// MyQuietHours: the quiet hours of the user's chat settings page (state.quiet in QML): whether
// they apply, their days, from and to, and the time zone with its suggestions. Edits stay here
// until the page saves them.
// Threading: event loop only.

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

namespace tarn::chat::hub {

class MyChatSettingsState;

// Day d (1 = Monday … 7 = Sunday) toggled: the others kept, ascending.
QList<int> toggledQuietDay(const QList<int>& days, int d);
// "HH:MM" (24-hour, two digits each) as minutes after midnight; anything else is midnight.
int quietTimeMinutes(const QString& text);
QString quietTimeText(int hour, int minute);
// The suggested zones whose name holds `typed` (any case); all of them for an empty text.
QStringList timeZoneSuggestions(const QString& typed);

class MyQuietHours : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
  Q_PROPERTY(QVariantList days READ days NOTIFY changed)
  // Bit d - 1 set for each quiet day d.
  Q_PROPERTY(int dayMask READ dayMask NOTIFY changed)
  Q_PROPERTY(QString start READ start NOTIFY changed)
  Q_PROPERTY(QString end READ end NOTIFY changed)
  Q_PROPERTY(QString zoneText READ zoneText WRITE setZoneText NOTIFY changed)
  Q_PROPERTY(QStringList zoneSuggestions READ zoneSuggestions NOTIFY changed)

 public:
  explicit MyQuietHours(MyChatSettingsState& page);

  bool enabled() const;
  void setEnabled(bool on);
  QVariantList days() const;
  int dayMask() const;
  QString start() const { return quiet_.value(QStringLiteral("start")).toString(); }
  QString end() const { return quiet_.value(QStringLiteral("end")).toString(); }
  QString zoneText() const { return zoneText_; }
  void setZoneText(const QString& text);
  QStringList zoneSuggestions() const { return timeZoneSuggestions(zoneText_); }

  Q_INVOKABLE void toggleDay(int day);
  // The locale's one-letter name of day d (1 = Monday … 7 = Sunday).
  Q_INVOKABLE static QString dayLetter(int day);
  // The from or to time picked.
  Q_INVOKABLE void setStart(int hour, int minute);
  Q_INVOKABLE void setEnd(int hour, int minute);
  // Where a time picker starts: the value's hour and minute (midnight for a malformed one).
  Q_INVOKABLE int pickerHour(bool end) const { return quietTimeMinutes(end ? this->end() : start()) / 60; }
  Q_INVOKABLE int pickerMinute(bool end) const { return quietTimeMinutes(end ? this->end() : start()) % 60; }

  // The quiet hours as the server keeps them: the edits start again from these.
  void reset(const QJsonObject& quietHours);
  // The quiet hours as edited (the save sends the zone as typed in place of theirs).
  const QJsonObject& hours() const { return quiet_; }

 signals:
  void changed();

 private:
  QJsonObject quiet_;
  QString zoneText_;
};

}  // namespace tarn::chat::hub
