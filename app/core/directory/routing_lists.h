#pragma once
// The server's routing targets as REST groups of the account's ApiClient (first page reads):
//   QueuesApi      listQueues(limit, cursor)  GET /api/v1/queues ?limit &cursor       -> CursorPage<QueueConfig>
//   RingGroupsApi  list(limit, cursor)        GET /api/v1/ring-groups ?limit &cursor  -> CursorPage<RingGroupRecord>
//   ExtensionsApi  list(limit, cursor)        GET /api/v1/extensions ?limit &cursor   -> CursorPage<ExtensionRecord>
//                  create(body)               POST /api/v1/extensions NewExtensionBody -> ExtensionRecord
// Parameters without a value are left out. Replies are read strictly (DecodeError); HTTP failures
// reach the caller as the client's HttpException.

#include "app/core/http/api_client.h"
#include "app/core/http/cursor_page.h"
#include "app/core/records/record.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {

#define TARN_QUEUE_CONFIG(F)   \
  F(QString, id, "id")         \
  F(QString, name, "name")     \
  F(QString, number, "number") \
  F(bool, enabled, "enabled")
struct QueueConfig {
  TARN_RECORD(QueueConfig, TARN_QUEUE_CONFIG)
  TARN_RECORD_JSON(QueueConfig)
};

#define TARN_RING_GROUP_RECORD(F) \
  F(QString, id, "id")            \
  F(QString, name, "name")        \
  F(QString, number, "number")    \
  F(bool, enabled, "enabled")
struct RingGroupRecord {
  TARN_RECORD(RingGroupRecord, TARN_RING_GROUP_RECORD)
  TARN_RECORD_JSON(RingGroupRecord)
};

#define TARN_EXTENSION_RECORD(F)                         \
  F(QString, id, "id")                                   \
  F(QString, number, "number")                           \
  F(std::optional<QString>, displayName, "display_name") \
  F(bool, enabled, "enabled")                            \
  F(std::optional<QString>, userId, "user_id")
struct ExtensionRecord {
  TARN_RECORD(ExtensionRecord, TARN_EXTENSION_RECORD)
  TARN_RECORD_JSON(ExtensionRecord)
};

// The body of a new extension: every key written, JSON null where unset.
struct NewExtensionBody {
  std::optional<bool> callWaiting;
  std::optional<QString> classOfService;
  std::optional<QString> displayName;
  std::optional<bool> enabled;
  std::optional<QString> kind;
  std::optional<bool> mayWatch;
  std::optional<QString> number;
  std::optional<bool> oneWayCheck;
  std::optional<QString> targetFlowId;
  std::optional<QString> userId;
  QJsonObject toJson() const;
};

class QueuesApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CursorPage<QueueConfig>> listQueues(std::optional<int> limit, std::optional<QString> cursor) const;
};

class RingGroupsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CursorPage<RingGroupRecord>> list(std::optional<int> limit, std::optional<QString> cursor) const;
};

class ExtensionsApi : public RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CursorPage<ExtensionRecord>> list(std::optional<int> limit, std::optional<QString> cursor) const;
  QCoro::Task<ExtensionRecord> create(NewExtensionBody body) const;
};

inline QueuesApi& queuesApi(ApiClient& api) { return api.group<QueuesApi>(); }
inline RingGroupsApi& ringGroupsApi(ApiClient& api) { return api.group<RingGroupsApi>(); }
inline ExtensionsApi& extensionsApi(ApiClient& api) { return api.group<ExtensionsApi>(); }

}  // namespace tarn::core
