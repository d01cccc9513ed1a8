#pragma once
// The REST groups of the call history and the repository operations over them.
//   CdrApi::listMyCalls(cursor, filters, limit)  GET /api/v1/me/calls  (cursor left out when none;
//                                                 one "filter" parameter per filter, in order)
//   CdrApi::listCdr(cursor, filters, limit)      GET /api/v1/cdr (the company's records; no sort)
//   CdrApi::getNote(id) / putNote(update, id, tag)  GET / PUT /api/v1/cdr/{id}/note (If-Match)
//   DashboardApi::getCallsSeen / putCallsSeen     GET / PUT /api/v1/me/calls-seen
//   DialCodesApi::fetchDialCodes                  GET /api/v1/me/dial-codes
// Ids go into paths as single encoded segments. A reply without a JSON object throws
// DecodeError; HTTP failures pass unchanged (CallHistoryRepository maps them to ApiFailure).
// Event-loop thread only.

#include "app/core/history/call_record.h"
#include "app/core/http/api_client.h"
#include "app/core/numbers/dial_codes.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::recents {

inline constexpr int kCallPageLimit = 50;

enum class NoteVisibility { isPrivate, team, other };

struct CallNote {
  std::optional<QString> body;
  QString callId;
  std::optional<QString> updatedAt;
  qint64 version = 0;
  NoteVisibility visibility = NoteVisibility::other;

  static CallNote fromJson(const QJsonObject& o);
  bool operator==(const CallNote&) const = default;
};

class CdrApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CallRecordPage> listMyCalls(std::optional<QString> cursor, QStringList filters, int limit) const;
  QCoro::Task<CallRecordPage> listCdr(std::optional<QString> cursor, QStringList filters, int limit) const;
  QCoro::Task<CallNote> getNote(QString recordId) const;
  // Body {"body": text, "visibility": null}; the visibility is never set by this client.
  QCoro::Task<CallNote> putNote(QString body, QString recordId, std::optional<QString> tag) const;
};

class DashboardApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<std::optional<QDateTime>> getCallsSeen() const;
  QCoro::Task<std::optional<QDateTime>> putCallsSeen() const;
};

// GET /api/v1/me: the signed-in user's profile.
class MeApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonObject> getMe() const;
};

class DialCodesApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<DialCodes> fetchDialCodes() const;
};

class CallHistoryRepository {
 public:
  explicit CallHistoryRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  // GET /api/v1/me's user_id, inside runApiCall.
  QCoro::Task<QString> currentUserId() const;
  // The same profile's user id and extension (none when it has none).
  struct Me {
    QString userId;
    std::optional<QString> extension;
  };
  QCoro::Task<Me> currentUser() const;
  // One page of the user's calls (limit 50), inside runApiCall.
  QCoro::Task<CallRecordPage> fetchCallPage(QString userId, std::optional<QString> cursor = std::nullopt,
                                            bool missedOnly = false) const;
  // Reads the note's version, then writes the text with that version's tag.
  QCoro::Task<void> writeNote(QString recordId, QString text) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

}  // namespace tarn::recents
