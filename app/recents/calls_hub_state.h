#pragma once
// The calls tab's list for QML (CallsHubList.qml): segments, paging, the rows model (grouped by
// their "day" role), and hiding a row with undo. Its parts, one concern each, are its CONSTANT
// properties: voicemail (CallsHubVoicemail), parked (ParkedCalls), actions (CallRowActions),
// details (CallsHubDetails), search (CallsHubSearch) and dialing (CallsHubDialing: calling a row
// back); `changed` says that any of them changed.
// It follows what the parts share (the parties' names, colleagues, contacts and stars; the sign-in).
// Threading: event loop only.

#include "app/platform/state/view_model.h"
#include "app/recents/call_parties.h"
#include "app/recents/call_row_actions.h"
#include "app/recents/calls_hub.h"
#include "app/recents/calls_hub_details.h"
#include "app/recents/calls_hub_dialing.h"
#include "app/recents/calls_hub_search.h"
#include "app/recents/calls_hub_voicemail.h"
#include "app/recents/parked_calls.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>

namespace tarn::recents {

class CallsHubState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* rows READ rows NOTIFY started)
  Q_PROPERTY(QString segment READ segment NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool localOnly READ localOnly NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // The voicemail segment: the messages of the user's own mailboxes, newest first.
  Q_PROPERTY(tarn::recents::CallsHubVoicemail* voicemail READ voicemail CONSTANT)
  // The occupied park orbits, read with the history while a user is signed in.
  Q_PROPERTY(tarn::recents::ParkedCalls* parked READ parked CONSTANT)
  Q_PROPERTY(tarn::recents::CallRowActions* actions READ actions CONSTANT)
  Q_PROPERTY(tarn::recents::CallsHubDetails* details READ details CONSTANT)
  // The search field, shown or not, and its text.
  Q_PROPERTY(tarn::recents::CallsHubSearch* search READ search CONSTANT)
  Q_PROPERTY(tarn::recents::CallsHubDialing* dialing READ dialing CONSTANT)

 public:
  explicit CallsHubState(QObject* parent = nullptr);
  ~CallsHubState() override;

  QAbstractItemModel* rows() const;
  QString segment() const;
  bool loading() const { return hub_ && hub_->loading(); }
  bool loaded() const { return hub_ && hub_->loaded(); }
  QString errorKey() const { return hub_ ? hub_->error() : QString(); }
  bool hasMore() const { return hub_ && hub_->canLoadMore(); }
  bool localOnly() const { return hub_ && hub_->localOnly(); }
  int count() const { return hub_ ? hub_->rows().size() : 0; }
  CallsHubVoicemail* voicemail() const { return voicemail_; }
  ParkedCalls* parked() const { return parked_; }
  CallRowActions* actions() const { return actions_; }
  CallsHubDetails* details() const { return details_; }
  CallsHubSearch* search() const { return search_; }
  CallsHubDialing* dialing() const { return dialing_; }

  // What the parts read: the list (null until started), its parties, whether a user is signed in.
  CallsHub* hub() const { return hub_.get(); }
  CallParties& parties() { return parties_; }
  const CallParties& parties() const { return parties_; }
  bool userSession() const { return userSession_; }
  // Calls are named after the user's books first, then after the colleague whose extension it is.
  void updateNameLookup();
  // Hands the numbers no colleague and no book names to the company book's lookup.
  void requestCompanyNames();

  // Starts the list on a segment ("all", "missed", "voicemail"; "" for all).
  Q_INVOKABLE void start(const QString& segment = {});
  Q_INVOKABLE void setSegment(const QString& segment);
  Q_INVOKABLE void refresh();
  // The calls tab came into view (shown, switched to, or the app came back to the front).
  Q_INVOKABLE void scheduleRecentsRefresh();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void hide(const QString& rowKey);
  // A light haptic tick where the device has haptics (a swipe's action, a confirmed delete).
  Q_INVOKABLE void hapticTick();
  Q_INVOKABLE void undoHide(const QString& rowKey);
  Q_INVOKABLE QString firstRowKey() const;
  // The key of the row at `index` of `rows` ("" out of range): "call:" or "vm:" and the id.
  Q_INVOKABLE QString rowKeyAt(int index) const;
  // The heading of a day's first row (the rows' "day" role, an ISO date).
  Q_INVOKABLE QString dayLabel(const QString& isoDate) const;

 signals:
  void started();
  // The list or one of its parts changed.
  void changed();
  // A short result to show (a text key), from the list or one of its parts.
  void notice(const QString& key);
  void noticeWith(const QString& key, const QVariantMap& args);
  // A refresh's read of the history ended, read or not (the pull's indicator goes).
  void refreshed();

 private:
  std::unique_ptr<CallsHub> hub_;
  CallParties parties_;
  CallsHubVoicemail* voicemail_ = nullptr;
  ParkedCalls* parked_ = nullptr;
  CallRowActions* actions_ = nullptr;
  CallsHubDetails* details_ = nullptr;
  CallsHubSearch* search_ = nullptr;
  CallsHubDialing* dialing_ = nullptr;
  bool userSession_ = false;
  std::shared_ptr<LocalCallLog> log_;
  std::shared_ptr<HiddenCalls> hidden_;
  int refreshSeen_ = 0;
};

}  // namespace tarn::recents
