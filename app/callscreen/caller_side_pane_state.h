#pragma once
// CallerSidePaneState: the pane beside the call on a wide window, and the one-line summary of a
// ringing call, as a QML object (set the number, the name shown for the call and whether it is
// outgoing). It reads the first page of the user's call history once per number and keeps the
// calls with this party, newest first: the pane lists five, the line counts today's incoming
// ones (the ringing call too). It also asks the personal, then the company phonebook for the
// number's contact: its name, company, other mobile number and notes. The subtitle given is the
// CRM's company, shown when the contact has none. Failures show as missing information.
// Threading: event loop only.

#include "app/core/directory/phonebook.h"
#include "app/core/history/call_record.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tarn::call::ui {

// Digits only; both non-empty and equal, or both 7 digits or more and one ending the other.
bool numbersMatch(const QString& a, const QString& b);
// Today's incoming calls among the records (local date of `now`).
int incomingToday(const QList<recents::CallRecord>& records, const QDateTime& now);

// One of the pane's recent calls with the party.
struct SideCall {
  QString key;  // "call-side-call-<record id>"
  QString label;
  QString detail;
  bool missed = false;
  bool operator==(const SideCall&) const = default;
};

class CallerSidePaneState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY inputChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY inputChanged)
  Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY inputChanged)
  Q_PROPERTY(QString shownNumber READ shownNumber NOTIFY inputChanged)
  // The contact's name, else the name given.
  Q_PROPERTY(QString shownName READ shownName NOTIFY changed)
  // The contact's company, else the subtitle given.
  Q_PROPERTY(QString shownSubtitle READ shownSubtitle NOTIFY changed)
  // The contact's mobile when it is another number than the call's, formatted; "" for none.
  Q_PROPERTY(QString otherNumber READ otherNumber NOTIFY changed)
  Q_PROPERTY(QString notes READ notes NOTIFY changed)
  // The five newest calls with the party (roles key, label, detail, missed).
  Q_PROPERTY(QAbstractListModel* recentCalls READ recentCalls CONSTANT)
  Q_PROPERTY(QString contextLine READ contextLine NOTIFY changed)
  // The line shown just above the context line: a company already in it is not repeated.
  Q_PROPERTY(QString shownAbove READ shownAbove WRITE setShownAbove NOTIFY changed)

 public:
  explicit CallerSidePaneState(QObject* parent = nullptr);
  ~CallerSidePaneState() override;

  QString number() const { return number_; }
  void setNumber(const QString& v);
  QString name() const { return name_; }
  void setName(const QString& v);
  QString subtitle() const { return subtitle_; }
  void setSubtitle(const QString& v);
  QString shownNumber() const;
  QString shownName() const;
  QString shownSubtitle() const;
  QString otherNumber() const;
  QString notes() const;
  QString shownAbove() const { return shownAbove_; }
  void setShownAbove(const QString& v);
  QAbstractListModel* recentCalls() { return &recentCalls_; }
  QString contextLine() const;
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;
  QCoro::Task<void> load();
  QCoro::Task<void> loadContact();

 signals:
  void inputChanged();
  void changed();

 private:
  void setCalls(QList<recents::CallRecord> calls);

  QString number_, name_, subtitle_, shownAbove_;
  QList<recents::CallRecord> calls_;
  std::optional<contacts::BookContact> contact_;
  platform::KeyedListModel<SideCall> recentCalls_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int generation_ = 0;
};

}  // namespace tarn::call::ui
