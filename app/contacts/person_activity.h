#pragma once
// What a person page shows of the user's dealings with the person: the calls with their numbers
// (from the first page of the user's call history) and the last message of the direct chat
// with a colleague (from the account's room list). Also the short day label of a past moment.
//
// recentCallsWithNumbersProvider(key): key is numbers joined with ","; the records of one page
// (50) of the user's history whose other party matches any of them, in page order; empty on any
// failure. Auto-disposed when no page watches it, so a page opened again reads again.
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/core/history/call_record.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include "app/platform/async/clock.h"

#include <functional>
#include <memory>
#include <optional>

namespace tarn::contacts {

// Digits only: both non-empty and equal, or both of 7 digits or more and one ending the other.
bool callNumbersMatch(const QString& a, const QString& b);
// The numbers that are not blank, trimmed, joined with ","; "" when none is left.
QString recentCallsKey(const QStringList& numbers);
// The records whose other party matches one of the numbers, in their order.
QList<recents::CallRecord> callsWithNumbers(const QList<recents::CallRecord>& records, const QStringList& numbers,
                                            const std::optional<QString>& myExtension = std::nullopt);
extern const platform::Family<QString, platform::FutureProvider<QList<recents::CallRecord>>>
    recentCallsWithNumbersProvider;

// The locale whose formatting data `exists` accepts for a tag: the tag with "_" for "-", then its
// canonical form, its language and script, its language alone; "en" when none is accepted.
QString intlLocaleOf(const QString& tag, const std::function<bool(const QString&)>& exists);
// A moment's short label against `now` (both as local dates): the time of day today or later
// (by `timeOf`), the abbreviated weekday for 1 to 6 days back, else the month and day, with the
// year when it is not this year.
QString formatRelativeDayWith(const QDateTime& moment, const QDateTime& now, const QString& localeTag,
                              const std::function<QString(const QDateTime&)>& timeOf);
// The same in the app's locale, with its clock style.
QString formatRelativeDay(const QDateTime& moment, const QDateTime& now = platform::systemClock().now());

// One row of the recent calls: the day is a text key ("" for an older day, then dayText holds
// the locale's date), the direction a text key; kind picks the icon: "outgoing", "internal",
// "missed" or "incoming".
struct RecentCallRow {
  QString id;
  QString dayKey;
  QString dayText;
  QString time;
  QString directionKey;
  QString talkTime;  // "m:ss"; "" without talk time
  QString kind;
  bool operator==(const RecentCallRow&) const = default;
};
RecentCallRow recentCallRow(const recents::CallRecord& record, const QDateTime& now, const QString& localeTag);

// The last message of the direct room with the user: the first direct room of the list whose
// peer is the user (none when there is none, or it has no message yet).
std::optional<chat::RoomLastMessage> lastDirectMessage(const QList<chat::ChatRoom>& rooms, const QString& userId);

class PersonActivity : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QStringList numbers READ numbers WRITE setNumbers NOTIFY inputChanged)
  Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY inputChanged)
  // The colleague whose direct chat is shown; "" for none (a contact's page).
  Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY inputChanged)
  // The calls section is shown: numbers were given and the history has answered.
  Q_PROPERTY(bool callsShown READ callsShown NOTIFY changed)
  Q_PROPERTY(QObject* calls READ callsObject CONSTANT)
  Q_PROPERTY(int callCount READ callCount NOTIFY changed)
  Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY changed)
  Q_PROPERTY(QString messagePreview READ messagePreview NOTIFY changed)
  // The sender's name and the message's day label, joined with " · ".
  Q_PROPERTY(QString messageDetail READ messageDetail NOTIFY changed)

 public:
  explicit PersonActivity(QObject* parent = nullptr);
  ~PersonActivity() override;

  QStringList numbers() const { return numbers_; }
  void setNumbers(const QStringList& numbers);
  int limit() const { return limit_; }
  void setLimit(int limit);
  QString userId() const { return userId_; }
  void setUserId(const QString& userId);
  bool callsShown() const { return callsShown_; }
  QObject* callsObject() { return rows_.get(); }
  platform::KeyedListModel<RecentCallRow>& calls() { return *rows_; }
  int callCount() const { return rows_->size(); }
  bool hasMessage() const { return message_.has_value(); }
  QString messagePreview() const { return message_ ? message_->preview : QString(); }
  QString messageDetail() const;

  // The page is shown: follow the history and the room list.
  Q_INVOKABLE void start();

 signals:
  void inputChanged();
  void changed();

 private:
  void followCalls();
  void showCalls();
  void showMessage();

  bool started_ = false;
  QStringList numbers_;
  int limit_ = 4;
  QString userId_;
  QString key_;
  bool callsShown_ = false;
  QList<recents::CallRecord> records_;
  QList<chat::ChatRoom> rooms_;
  std::optional<chat::RoomLastMessage> message_;
  platform::Subscription callsWatch_;
  std::unique_ptr<platform::KeyedListModel<RecentCallRow>> rows_;
};

}  // namespace tarn::contacts
