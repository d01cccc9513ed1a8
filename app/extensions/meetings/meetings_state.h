#pragma once
// The meetings page: the overview (loadMeetingsOverview) shown as one of loading, failed, the
// update notice, no integration, no meetings or the meeting cards, and "Meet now" while the
// company has a meeting service. Join opens only https addresses; Copy link puts the address on
// the clipboard. Threading: event loop only.

#include "app/extensions/meetings/meetings.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::extensions {

struct MeetingRow {
  QString id;
  QString title;
  QString when;         // the local date and time, or the start text as it came
  qint64 minutes = -1;  // shown after `when`; -1 when the start is not a date-time
  QString provider;     // its label
  QString dialNumber;   // the first dial-in number, empty without one
  QString passcode;     // "-" without one
  bool operator==(const MeetingRow&) const = default;
};

QList<MeetingRow> meetingRows(const QList<Meeting>& meetings, const QLocale& locale);

class MeetingsScreenState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  // "loading", "failed", "old", "noProvider", "none" or "list"
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(bool canMeetNow READ canMeetNow NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // Why the last load failed, as the error view reads it: the ApiFailure's flags.
  Q_PROPERTY(QVariantMap failure READ failure NOTIFY changed)

 public:
  explicit MeetingsScreenState(QObject* parent = nullptr);
  ~MeetingsScreenState() override;

  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<MeetingRow>& rowList() { return *rows_; }
  QString phase() const;
  bool canMeetNow() const { return overview_ && !overview_->unsupported && !overview_->providers.isEmpty(); }
  bool busy() const { return busy_; }
  QVariantMap failure() const { return failure_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void meetNow(const QString& topic);
  // The meeting's https join address, "" for none or another scheme.
  Q_INVOKABLE QString joinUrl(const QString& id) const;
  Q_INVOKABLE void copyLink(const QString& id);

 signals:
  void changed();
  // A text to show as a toast: a catalogue key, or the server's own words when `isKey` is false.
  void toast(const QString& text, bool isKey);
  // A meeting made by "Meet now" to open in the browser.
  void openMeeting(const QString& url);

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> runMeetNow(QString topic);
  const Meeting* meeting(const QString& id) const;
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<MeetingRow>> rows_;
  std::optional<MeetingsOverview> overview_;
  bool loading_ = false;
  bool failed_ = false;
  QVariantMap failure_;
  bool busy_ = false;
  bool started_ = false;
  int loads_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::extensions
