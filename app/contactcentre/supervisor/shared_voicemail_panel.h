#pragma once
// SharedVoicemailPanelState: the console's shared voicemail. Every shared mailbox of the user,
// by extension number, each with the first 20 messages of its first page and whether somebody
// has claimed them; where the user has a role in a box, claim or release a message. One
// command at a time; the panel reads everything again after each (a claim taken meanwhile, 409,
// shows the message's real state). Reloaded every panelRefreshInterval.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/voicemail/public/voicemail.h"

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

struct SharedBoxRows {
  voicemail::VoicemailBox box;
  QList<voicemail::VoicemailMessage> messages;
};

// kind "box" (title: the extension number, count: its new messages), "message" or "empty".
struct SharedVoicemailRow {
  QString rowKey;
  QString kind;
  QString boxId;
  QString id;
  QString title;
  int count = 0;
  bool handled = false;
  bool canAct = false;
  bool operator==(const SharedVoicemailRow&) const = default;
};
QList<SharedVoicemailRow> sharedVoicemailRows(const QList<SharedBoxRows>& boxes);
// The caller's trimmed name, else the number, else "".
QString sharedMessageTitle(const voicemail::VoicemailMessage& m);

class SharedVoicemailPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(int boxCount READ boxCount NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
  Q_PROPERTY(QString busyId READ busyId NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit SharedVoicemailPanelState(QObject* parent = nullptr);
  ~SharedVoicemailPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return boxes_.has_value(); }
  bool failed() const { return loader_.failed(); }
  int boxCount() const { return boxes_ ? int(boxes_->size()) : 0; }
  QString message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }
  QString busyId() const { return busy_; }
  QObject* rowsObject() { return rows_.get(); }
  int loads() const { return loader_.loads(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // Releases a claimed message, else claims it.
  Q_INVOKABLE void act(const QString& messageId);

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> run(QString messageId, bool release);

  std::optional<QList<SharedBoxRows>> boxes_;
  QString message_;
  bool messageIsError_ = false;
  QString busy_;
  std::unique_ptr<platform::KeyedListModel<SharedVoicemailRow>> rows_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
