#pragma once
// The share screen: what the desktop shared into the app (waiting in pendingShareProvider) goes
// to up to 10 chats and colleagues with an optional message. With files, the first target gets
// the upload and the server forwards it to the others; what failed can be sent again to the
// failed targets only. A file that cannot be read is named and left out; the rest still send.
// Its parts: what is shared (state.preview) and the chats and colleagues it goes to
// (state.targets).
// Threading: event loop only.

#include "app/chat/hub/share_preview.h"
#include "app/chat/hub/share_targets.h"
#include "app/chat/service/share_delivery.h"
#include "app/platform/state/view_model.h"
#include "app/registry/incoming_share.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

// Where the screen goes after a share: the room when exactly one outcome has one, else home.
QString routeAfterShare(const QList<ShareOutcome>& outcomes);

class ShareSheetState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool hasShare READ hasShare NOTIFY changed)
  Q_PROPERTY(tarn::chat::hub::SharePreview* preview READ preview CONSTANT)
  Q_PROPERTY(tarn::chat::hub::ShareTargets* targets READ targets CONSTANT)
  Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool attempted READ attempted NOTIFY changed)
  Q_PROPERTY(int progressDone READ progressDone NOTIFY changed)
  Q_PROPERTY(int progressTotal READ progressTotal NOTIFY changed)
  Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)

 public:
  explicit ShareSheetState(QObject* parent = nullptr);
  ~ShareSheetState() override;

  bool hasShare() const { return incoming_.has_value(); }
  const std::optional<shell::IncomingShare>& incoming() const { return incoming_; }
  SharePreview* preview() const { return preview_; }
  ShareTargets* targets() const { return targets_; }
  QString message() const { return message_; }
  void setMessage(const QString& m);
  bool started() const { return started_; }
  bool sending() const { return sending_; }
  bool attempted() const { return attempted_; }
  int progressDone() const { return progressDone_; }
  int progressTotal() const { return progressTotal_; }
  QString failureText() const;
  bool canRetry() const;
  bool canSend() const;
  const QList<ShareOutcome>& outcomes() const { return outcomes_; }
  // The text of a key in the user's language (the key itself without a shell).
  QString text(const QString& key, const QVariantMap& args = {}) const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void send() { runSend(false); }
  Q_INVOKABLE void retry() { runSend(true); }
  // Close: the share is done with, home. Done: the share is done with, where it went.
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void done();

 signals:
  void changed();
  // The screen leaves for this location (the route after the share, or home).
  void leave(const QString& location);

 private:
  void takeShare(const std::optional<shell::IncomingShare>& share);
  void runSend(bool retryFailedOnly);
  QCoro::Task<void> sendAll(bool retryFailedOnly);
  void finishIntake();
  // A share that came while this one was being sent is shown next (true), instead of leaving.
  bool takeWaitingShare();
  bool anyFailed() const;

  SharePreview* preview_ = nullptr;
  ShareTargets* targets_ = nullptr;
  bool started_ = false;
  std::optional<shell::IncomingShare> incoming_;
  QString message_;
  bool sending_ = false;
  bool attempted_ = false;
  int progressDone_ = 0;
  int progressTotal_ = 0;
  QList<ShareOutcome> outcomes_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::chat::hub
