#pragma once
// The agent's REST groups: AgentApi (/api/v1/me/agent: state, queue log-in, disposition codes
// and a call's disposition), the preview-dialling part of CampaignsApi
// (/api/v1/me/campaign-preview) with the dialer campaigns and their commands (/api/v1/campaigns),
// MessageCampaignsApi (/api/v1/message-campaigns) and FollowUpsApi (/api/v1/me/follow-ups, versioned writes with
// If-Match). Every id goes into its path as one encoded segment. A read answered from the
// offline cache says so (`offline`), so that a screen never shows it as live.
// Threading: event loop only.

#include "app/contactcentre/agent/agent_records.h"
#include "app/contactcentre/agent/campaign_records.h"
#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::contactcentre {

template <typename T>
struct Fetched {
  T value;
  bool offline = false;  // served from the offline cache while the server is away
  QDateTime savedAt;     // when the cached reply was stored (offline only)
};

class AgentApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<Fetched<AgentStatus>> getStatus() const;
  QCoro::Task<AgentStatus> setLogin(bool loggedIn) const;
  QCoro::Task<AgentStatus> setQueueLogin(QString queueId, bool loggedIn) const;
  // Every code of the list, active or not, in the server's order.
  QCoro::Task<QList<Disposition>> listDispositions() const;
  // {code, note, queue_id: null}; failures as the HTTP client gives them.
  QCoro::Task<CallDisposition> setDisposition(QString callId, QString code, std::optional<QString> note) const;
};

// The four commands on a campaign; the name is the last segment of the command's path.
QString campaignActionName(types::CampaignAction action);

// The dialer campaigns (/api/v1/campaigns) and the agent's preview dialling.
class CampaignsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // ?cursor (left out when none) &limit
  QCoro::Task<core::CursorPage<DialerCampaign>> listCampaigns(std::optional<QString> cursor, int limit) const;
  QCoro::Task<CampaignLiveStats> liveStats(QString campaignId) const;
  // POST .../{id}/start|pause|resume|stop, no body: the changed campaign.
  QCoro::Task<DialerCampaign> command(QString campaignId, types::CampaignAction action) const;
  QCoro::Task<Fetched<std::optional<PreviewLead>>> currentPreview() const;
  QCoro::Task<std::optional<PreviewLead>> nextPreview() const;
  // The server's call id.
  QCoro::Task<QString> dialPreview(QString contactId) const;
  QCoro::Task<void> skipPreview(QString contactId, bool cancel) const;
  // The server's status text.
  QCoro::Task<QString> dispositionPreview(QString contactId, std::optional<QString> code, std::optional<QString> note,
                                          QString outcome) const;
};

// The message campaigns (/api/v1/message-campaigns).
class MessageCampaignsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<MessageCampaign>> listCampaigns(std::optional<QString> cursor, int limit) const;
  QCoro::Task<MessageCampaign> command(QString campaignId, types::CampaignAction action) const;
};

struct FollowUpPage {
  QList<FollowUp> items;
  std::optional<QString> nextCursor;
};

class FollowUpsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<FollowUpPage> list(int limit, std::optional<QString> cursor) const;
  // Both send If-Match: the follow-up's version tag.
  QCoro::Task<FollowUp> markDone(QString id, QString ifMatch) const;
  QCoro::Task<FollowUp> snooze(QString id, QString ifMatch, QDateTime until) const;
};

}  // namespace tarn::contactcentre
