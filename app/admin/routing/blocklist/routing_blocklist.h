#pragma once
// The company's inbound blocklist (/api/v1/inbound-blocklist): rules that refuse or silence calls
// and SMS from a number, a prefix or hidden numbers.
//   BlockRule            read leniently: only "id" is required; a present key of another kind fails
//   InboundBlocklistApi  listAll (at most 50 pages of 200, "created_at" order), create, update
//                        (only the changed fields), remove; update and remove send If-Match
//   blockRulePatch       what differs from the stored rule ({} when nothing does)
//   validateBlockRule    the first failing check as a key without "app.", or ""
// Every call runs inside guardAdminCall: callers see ApiError only. Ids go into paths as single
// encoded segments.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::types {
struct PermissionState;
}

namespace tarn::admin {

inline constexpr int kBlocklistPageSize = 200;
inline constexpr int kBlocklistPageCap = 50;
inline constexpr int kBlockNoteLimit = 400;

struct BlockRule {
  QString id;
  types::BlockKind kind = types::BlockKind::number;
  std::optional<QString> pattern;
  std::optional<QString> did;
  int sipStatus = 603;
  QString note;
  QString source = QStringLiteral("manual");
  bool enabled = true;
  types::BlockAction action = types::BlockAction::block;
  bool calls = true;
  bool sms = false;
  std::optional<QDateTime> expiresAt;
  bool active = true;
  qint64 version = 1;
  bool operator==(const BlockRule&) const = default;
  // Throws core::DecodeError without "id" or with a present key of another kind.
  static BlockRule fromJson(const QJsonObject& o);
};

// Anything but a known wire value (null and absent too) decodes as number / block.
types::BlockKind blockKindOf(const QJsonValue& v);
types::BlockAction blockActionOf(const QJsonValue& v);

struct BlockRuleDraft {
  types::BlockKind kind = types::BlockKind::number;
  QString pattern;
  QString did;
  int sipStatus = 603;
  QString note;
  bool enabled = true;
  types::BlockAction action = types::BlockAction::block;
  bool calls = true;
  bool sms = false;
  std::optional<QDateTime> expiresAt;  // local time
  bool operator==(const BlockRuleDraft&) const = default;
};

BlockRuleDraft draftOf(const BlockRule& rule);

// The base URL without trailing "/", then "/api/v1/inbound-blocklist".
QString inboundBlocklistUrl(const QString& baseUrl);
// {"If-Match": "\"v<version>\""}.
core::OptionalPairs ifMatchOptions(const BlockRule& rule);

QString validateBlockRule(const BlockRuleDraft& values, const QDateTime& now);
QJsonObject blockRuleCreateBody(const BlockRuleDraft& values);
QJsonObject blockRulePatch(const BlockRule& rule, const BlockRuleDraft& values);

// Holds "dial_plans:read" and "dial_plans:write", both company-wide.
bool canEditBlocklist(const types::PermissionState& permissions);

using BlockText = std::function<QString(const QString& key, const QVariantMap& args)>;
QString blockRuleLabel(const BlockRule& rule, const BlockText& text);
// "app.admin_blocklist.status_<code>" for 603, 486, 404 and 403; else the 603 key.
QString blockStatusKey(int code);
QString blockRuleSubtitle(const BlockRule& rule, const BlockText& text,
                          const std::function<QString(const QDateTime&)>& date);

class InboundBlocklistApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<BlockRule>> listAll() const;
  QCoro::Task<BlockRule> create(BlockRuleDraft values) const;
  QCoro::Task<BlockRule> update(BlockRule rule, BlockRuleDraft values) const;
  QCoro::Task<void> remove(BlockRule rule) const;
};

// The rules of the active account, all pages.
extern const platform::FutureProvider<QList<BlockRule>> inboundBlocklistProvider;

}  // namespace tarn::admin
