#pragma once
// HubSourceStatus: how the hub's three sources (SMS threads, inbox conversations, chat rooms)
// stand (hub.sources in QML): which show, which load or failed, one notice per failed source,
// and the reload, retry and next page asked of them.
// Threading: event loop only.

#include "app/chat/hub/hub_sources.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::chat::hub {

class MessagesHubState;

// A failed source's notice above the list.
struct HubNotice {
  QString source;  // "sms", "customer" or "team"
  QString key;     // the text's key
  QString action;  // "retry", "signIn" or ""
  bool operator==(const HubNotice&) const = default;
};

class HubSourceStatus : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool allFailed READ allFailed NOTIFY changed)
  Q_PROPERTY(bool showCustomers READ showCustomers NOTIFY changed)
  Q_PROPERTY(bool chatAvailable READ chatAvailable NOTIFY changed)
  Q_PROPERTY(bool textsAvailable READ textsAvailable NOTIFY changed)
  Q_PROPERTY(bool textsNote READ textsNote NOTIFY changed)
  // One row per failed source shown (roles noticeSource, noticeKey, noticeAction).
  Q_PROPERTY(QObject* notices READ noticesObject CONSTANT)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY changed)
  // The app's network state is offline: notices of failures that only say "unreachable" give
  // way to the app's own offline banner.
  Q_PROPERTY(bool offline READ offline WRITE setOffline NOTIFY changed)

 public:
  explicit HubSourceStatus(MessagesHubState& hub);
  ~HubSourceStatus() override;

  bool loading() const;
  bool allFailed() const;
  bool showCustomers() const;
  bool chatAvailable() const;
  bool textsAvailable() const { return !textsNote(); }
  bool textsNote() const;
  const platform::KeyedListModel<HubNotice>& notices() const { return *notices_; }
  QObject* noticesObject() { return notices_.get(); }
  bool hasMore() const;
  bool loadingOlder() const;
  bool offline() const { return offline_; }
  void setOffline(bool offline);

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void loadOlder();
  Q_INVOKABLE void retry(const QString& source);

  // The sources changed: the notices are set again, and the run hears which sources show.
  void update();
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  QList<HubNotice> currentNotices() const;
  void showNotices();
  // Tells the run which sources are shown, on the next turn, when that changed.
  void recordAvailability();

  MessagesHubState& hub_;
  std::unique_ptr<platform::KeyedListModel<HubNotice>> notices_;
  bool offline_ = false;
  HubSourceAvailability availability_;
};

}  // namespace tarn::chat::hub
