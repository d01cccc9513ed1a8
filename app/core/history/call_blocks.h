#pragma once
// The user's own call blocks (/api/v1/me/call-blocks): the stored rule, the draft a form edits,
// its checks, and adding one rule. Every failure of the REST group is a CallBlockError with the
// reply's status and the server's code (both none when no reply came).
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarn::recents {

struct CallBlockDraft {
  types::BlockKind kind = types::BlockKind::number;
  QString pattern;
  types::BlockAction action = types::BlockAction::block;
  bool calls = true;
  bool sms = true;
  types::BlockResponse response = types::BlockResponse::rejected;
  QString note;
  std::optional<QDateTime> until;
  types::BlockSource source = types::BlockSource::manual;
  bool operator==(const CallBlockDraft&) const = default;
};

// One tap on "block" for a caller: a number rule for a text with a digit (SMS too), else a rule
// for callers who hide their number (calls only); the text is kept as it was given.
CallBlockDraft quickBlockDraft(const QString& number, types::BlockSource source);

// The first failing check as a text key, or "" when the draft may be sent. The pattern of an
// existing rule is not checked again.
QString validateCallBlockDraft(const CallBlockDraft& draft, const QDateTime& now, bool isNew);

struct CallBlock {
  QString id;
  types::BlockKind kind = types::BlockKind::number;
  std::optional<QString> pattern;
  types::BlockAction action = types::BlockAction::block;
  bool calls = true;
  bool sms = false;
  types::BlockResponse response = types::BlockResponse::rejected;
  QString note;
  std::optional<QDateTime> expiresAt;
  bool active = true;
  int version = 1;
  bool unversioned = false;  // the reply had no "version" at all
  bool operator==(const CallBlock&) const = default;
  // Throws CallBlockError (no status, no code) without an id or with a field of a wrong kind.
  static CallBlock fromJson(const QJsonObject& o);
};

// A rule as the form edits it; kind and pattern stay the rule's, the source is "manual".
CallBlockDraft draftFromCallBlock(const CallBlock& block);

// The texts of a rule's row: `text` looks a key up with its named values, `date` formats an
// expiry. The subtitle is the action, the channels, "ended" or the expiry, and the note.
using BlockText = std::function<QString(const QString& key, const QVariantMap& args)>;
QString callBlockTitle(const CallBlock& block, const BlockText& text);
QString callBlockSubtitle(const CallBlock& block, const BlockText& text,
                          const std::function<QString(const QDateTime&)>& date);

class CallBlockError : public std::runtime_error {
 public:
  CallBlockError(std::optional<int> status, std::optional<QString> code, const std::string& what);
  std::optional<int> status;
  std::optional<QString> code;
  // A server without the list (405, 501, or 404 without a code or with the route's code).
  bool outdated() const;
};

// The body of a new rule: the pattern trimmed and left out for anonymous callers (whose SMS is
// always off), the note trimmed, the expiry in UTC when there is one.
QJsonObject newCallBlockBody(const CallBlockDraft& draft);
// The body of a change: what the form may change, the expiry null when there is none.
QJsonObject changedCallBlockBody(const CallBlockDraft& draft);

class CallBlocksApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CallBlock> add(CallBlockDraft draft) const;
  QCoro::Task<QList<CallBlock>> list() const;
  // Sent with the rule's version; a rule changed meanwhile is refused (412).
  QCoro::Task<CallBlock> update(CallBlock existing, CallBlockDraft draft) const;
  // With the rule's version (none for a rule an old server sent without one) as If-Match.
  QCoro::Task<void> remove(QString id, std::optional<int> version = std::nullopt) const;
};

}  // namespace tarn::recents
