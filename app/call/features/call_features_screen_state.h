#pragma once
// QML bridges of the call features and of the other accounts' lines: the in-call screens bind
// to CallFeaturesScreenState (recording, conference, park, focus, the notice) and call its
// actions; the line status of every other signed-in account, with the reason a set-up failed,
// comes from AccountLinesScreenState.
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::call {

struct CallFeaturesState;

class CallFeaturesScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString focusCallId READ focusCallId NOTIFY changed)
  Q_PROPERTY(QStringList recordingCallIds READ recordingCallIds NOTIFY changed)
  Q_PROPERTY(QStringList pausedCallIds READ pausedCallIds NOTIFY changed)
  Q_PROPERTY(QStringList conferenceCallIds READ conferenceCallIds NOTIFY changed)
  Q_PROPERTY(QString parkResult READ parkResult NOTIFY changed)
  // "unsupported", "featureFailed", "routeFailed", "participantMissed" or "" without a notice.
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  Q_PROPERTY(QString noticeDetail READ noticeDetail NOTIFY changed)
  Q_PROPERTY(QString noticeCode READ noticeCode NOTIFY changed)
 public:
  explicit CallFeaturesScreenState(QObject* parent = nullptr) : ViewModel(parent) {}

  QString focusCallId() const;
  QStringList recordingCallIds() const;
  QStringList pausedCallIds() const;
  QStringList conferenceCallIds() const;
  QString parkResult() const;
  QString notice() const;
  QString noticeDetail() const;
  QString noticeCode() const;

  Q_INVOKABLE void start();
  // The features the screens may offer for the call ("blindTransfer", "park", "record", ...).
  Q_INVOKABLE QStringList available(const QString& callId);
  Q_INVOKABLE void toggleRecording(const QString& callId);
  Q_INVOKABLE void toggleRecordingPause(const QString& callId);
  Q_INVOKABLE void startVideoConference(const QString& callId);
  Q_INVOKABLE void endVideoConference(const QString& callId);
  Q_INVOKABLE void mergeCalls();
  Q_INVOKABLE void park(const QString& callId, int orbit);
  Q_INVOKABLE void unparkOrbit(int orbit);
  Q_INVOKABLE void blindTransfer(const QString& callId, const QString& target);
  Q_INVOKABLE void attendedTransfer(const QString& callId, const QString& otherCallId);
  Q_INVOKABLE void switchToCall(const QString& callId);
  Q_INVOKABLE void answerWaitingCall(const QString& callId, bool endOthers);
  Q_INVOKABLE void clearNotice();

 Q_SIGNALS:
  void changed();

 private:
  CallFeaturesState features() const;
  bool started_ = false;
};

// One signed-in account's phone line.
struct AccountLineRow {
  QString accountId;
  QString state;  // "registered", "failed", ...
  QString error;
  QString setupFailureKey;
  bool operator==(const AccountLineRow&) const = default;
};

class AccountLinesScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // By account id, roles accountId, lineState, lineError, setupFailureKey.
  Q_PROPERTY(QAbstractListModel* lines READ linesModel CONSTANT)
 public:
  explicit AccountLinesScreenState(QObject* parent = nullptr);
  const QList<AccountLineRow>& lines() const { return lines_.items(); }
  QAbstractListModel* linesModel() { return &lines_; }
  Q_INVOKABLE void start();
  Q_INVOKABLE void setLineEnabled(const QString& accountId, bool enabled);

 Q_SIGNALS:
  void changed();

 private:
  platform::KeyedListModel<AccountLineRow> lines_;
  bool started_ = false;
};

}  // namespace tarn::call
