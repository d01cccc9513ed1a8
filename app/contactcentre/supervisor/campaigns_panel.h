#pragma once
// The console's campaigns panel: the dialer campaigns (with the live figures of the running and
// paused ones) and the message campaigns in one list, each with its kind, status and progress,
// and start, pause, resume and stop for a supervisor with the kind's write scope (the screen
// asks before a stop). CampaignBoard reads the rows; CampaignsPanelState holds them, reloads
// every panelRefreshInterval (a tick while a load runs is skipped, so one board read at a time)
// and after each command; one command at a time.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}
namespace tarn::types {
struct PermissionState;
}

namespace tarn::contactcentre {

struct MessageCampaign;

struct CampaignRow {
  types::CampaignKind kind = types::CampaignKind::voice;
  QString id;
  QString name;
  QString status;
  qint64 total = 0;
  qint64 done = 0;
  qint64 failed = 0;
  bool operator==(const CampaignRow&) const = default;
};

// A message campaign's row: total, done = total - pending, failed.
CampaignRow messageCampaignRow(const MessageCampaign& c);
// done / total within 0..1; 0 when total is 0 or less.
double campaignProgressFraction(const CampaignRow& row);
// The commands a status offers, in order: "draft"/"scheduled" start; "running" pause, stop;
// "paused" resume, stop; any other none.
QList<types::CampaignAction> campaignCommands(const QString& status);
// Whether the scopes allow commands on campaigns of that kind.
bool canControlCampaigns(const types::PermissionState& permissions, types::CampaignKind kind);

class CampaignBoard {
 public:
  explicit CampaignBoard(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  // Dialer rows (pages of 200, at most 20; then one live read per running or paused campaign,
  // a failed one giving 0 of 0), then message rows (the same paging). All one after the other;
  // a failed list fails the whole read.
  QCoro::Task<QList<CampaignRow>> loadRows(bool includeMessages, bool includeDialer) const;
  QCoro::Task<void> apply(types::CampaignKind kind, QString campaignId, types::CampaignAction action) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<CampaignBoard>> campaignBoardProvider;

// One card of the panel as the screen shows it.
struct CampaignCardRow {
  QString rowKey;
  QString kind;  // "voice" or "message"
  QString id;
  QString name;
  QString statusLine;  // kind · status
  QString progressText;
  QString failedText;  // empty when nothing failed
  double fraction = 0;
  QStringList commands;  // the actions' names, in order
  bool operator==(const CampaignCardRow&) const = default;
};
CampaignCardRow campaignCardRow(const CampaignRow& row);

class CampaignsPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
  Q_PROPERTY(QString busyCampaign READ busyCampaign NOTIFY changed)
  Q_PROPERTY(bool canControlVoice READ canControlVoice NOTIFY changed)
  Q_PROPERTY(bool canControlMessage READ canControlMessage NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit CampaignsPanelState(QObject* parent = nullptr);
  ~CampaignsPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return rowsHeld_.has_value(); }
  bool failed() const { return loader_.failed(); }
  int rowCount() const { return rowsHeld_ ? int(rowsHeld_->size()) : 0; }
  QString message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }
  QString busyCampaign() const { return busy_; }
  bool canControlVoice() const { return canVoice_; }
  bool canControlMessage() const { return canMessage_; }
  QObject* rowsObject() { return rows_.get(); }
  const QList<CampaignRow>& heldRows() const;
  int loads() const { return loader_.loads(); }
  int ticks() const { return loader_.ticks(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // kind "voice" or "message"; action "start", "pause", "resume" or "stop" (the screen asks
  // before a stop). Ignored while a command runs or for a command the row does not offer.
  Q_INVOKABLE void runAction(const QString& kind, const QString& campaignId, const QString& action);

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> run(types::CampaignKind kind, QString campaignId, QString name, types::CampaignAction action);
  void followPermissions(const types::PermissionState& p);

  std::optional<QList<CampaignRow>> rowsHeld_;
  QString message_;
  bool messageIsError_ = false;
  QString busy_;
  bool canVoice_ = false;
  bool canMessage_ = false;
  std::unique_ptr<platform::KeyedListModel<CampaignCardRow>> rows_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
