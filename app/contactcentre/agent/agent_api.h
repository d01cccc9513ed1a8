#pragma once
// The agent's REST groups: AgentApi (/api/v1/me/agent: state, queue log-in, disposition codes
// and a call's disposition), the preview-dialling part of CampaignsApi
// (/api/v1/me/campaign-preview) and FollowUpsApi (/api/v1/me/follow-ups, versioned writes with
// If-Match). Every id goes into its path as one encoded segment. A read answered from the
// offline cache says so (`offline`), so that a screen never shows it as live.
// Threading: event loop only.

#include "app/contactcentre/agent/agent_records.h"
#include "app/core/http/api_client.h"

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

class CampaignsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<Fetched<std::optional<PreviewLead>>> currentPreview() const;
  QCoro::Task<std::optional<PreviewLead>> nextPreview() const;
  // The server's call id.
  QCoro::Task<QString> dialPreview(QString contactId) const;
  QCoro::Task<void> skipPreview(QString contactId, bool cancel) const;
  // The server's status text.
  QCoro::Task<QString> dispositionPreview(QString contactId, std::optional<QString> code, std::optional<QString> note,
                                          QString outcome) const;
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
