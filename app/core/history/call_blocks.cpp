/*
 * Converts call-block rules between server JSON, the editable draft and row texts, and runs the
 * REST calls on them. The API methods do not validate, so a caller runs validateCallBlockDraft
 * first; the draft then becomes a request body, and the reply to an add or update is read back by
 * CallBlock::fromJson. Each request runs inside guarded, which turns HTTP, decoding and other
 * standard exceptions into CallBlockError. The version read with a rule goes back in If-Match when
 * the rule is changed.
 */
#include "app/core/history/call_blocks.h"

#include "app/core/http/api_failure.h"
#include "app/platform/http/http_types.h"
#include "app/types/enums/date_time.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tarn::recents {

using types::BlockAction;
using types::BlockKind;
using types::BlockResponse;
using types::BlockSource;

namespace {

QString wireOf(BlockResponse r) {
  switch (r) {
    case BlockResponse::rejected:
      return QStringLiteral("rejected");
    case BlockResponse::busy:
      return QStringLiteral("busy");
    case BlockResponse::notInService:
      return QStringLiteral("not_in_service");
  }
  // Reached only by a value outside the listed members; it is then sent as the default response.
  return QStringLiteral("rejected");
}

// A missing, null or unknown response reads as rejected, so a text this client does not know does
// not fail the whole rule.
BlockResponse responseOf(const QJsonValue& v) {
  if (v == QJsonValue(QStringLiteral("busy"))) return BlockResponse::busy;
  if (v == QJsonValue(QStringLiteral("not_in_service"))) return BlockResponse::notInService;
  return BlockResponse::rejected;
}

// The wire texts of kind, action and source are the member names.
template <typename E>
E memberOf(const QJsonValue& v, E fallback) {
  // Wrong kinds and unknown names both give the fallback; unlike textOrNull, this never rejects
  // the record.
  return v.isString() ? types::fromName<E>(v.toString()).value_or(fallback) : fallback;
}

// Carries neither status nor code, which tells a reply that could not be read from one the server
// refused.
CallBlockError malformed(const char* what) { return CallBlockError(std::nullopt, std::nullopt, what); }

// Absent and null both give no value, while an empty string is kept as a value. Any other kind
// throws with `what` as the message.
std::optional<QString> textOrNull(const QJsonObject& o, const QString& key, const char* what) {
  const QJsonValue v = o.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) throw malformed(what);
  return v.toString();
}

// Runs one call; every failure leaves as a CallBlockError (thrown outside the handlers).
template <typename T>
QCoro::Task<T> guarded(QCoro::Task<T> call) {
  std::optional<CallBlockError> failure;
  try {
    co_return co_await std::move(call);
  } catch (const CallBlockError& e) {
    // This handler has to stand before the one for std::exception: CallBlockError derives from
    // std::runtime_error, and the general handler would drop its status and code.
    failure.emplace(e);
  } catch (const platform::HttpException& e) {
    std::optional<int> status;
    std::optional<QString> code;
    // Without a response no reply came, so status and code both stay empty and only the message is
    // passed on.
    if (e.response) {
      status = e.response->statusCode;
      code = core::problemCode(*e.response);
    }
    failure.emplace(status, code, e.what());
  } catch (const std::exception& e) {
    failure.emplace(std::nullopt, std::nullopt, e.what());
  }
  // The try block either returns or throws, so failure has been filled by a handler when this line
  // runs.
  throw *failure;
}

}  // namespace

CallBlockDraft quickBlockDraft(const QString& number, BlockSource source) {
  static const QRegularExpression digit(QStringLiteral("[0-9]"));
  // One ASCII digit is enough: "+1 555" gives a number rule, "Private" an anonymous one with an
  // empty pattern and SMS off. Calls stay on by the draft's default.
  const bool hasDigit = number.contains(digit);
  CallBlockDraft d;
  d.kind = hasDigit ? BlockKind::number : BlockKind::anonymous;
  d.pattern = hasDigit ? number : QString();
  d.sms = hasDigit;
  d.source = source;
  return d;
}

QString validateCallBlockDraft(const CallBlockDraft& draft, const QDateTime& now, bool isNew) {
  // Three digits in a row are needed: "+49 123" passes, "1-2-3" does not.
  static const QRegularExpression threeDigits(QStringLiteral("[0-9]{3,}"));
  // A plus sign, a first digit from 1 to 9, then up to 14 more: "+49" passes, "49" and "+0" do
  // not.
  static const QRegularExpression prefix(QStringLiteral("^\\+[1-9][0-9]{0,14}$"));
  const QString p = draft.pattern.trimmed();
  // The pattern checks apply to new rules only, since changedCallBlockBody does not send the
  // pattern.
  if (isNew && draft.kind == BlockKind::number && !p.contains(threeDigits))
    return QStringLiteral("app.blocklist.err_number");
  if (isNew && draft.kind == BlockKind::prefix && !prefix.match(p).hasMatch())
    return QStringLiteral("app.blocklist.err_prefix");
  // For anonymous callers SMS does not count as a channel, because newCallBlockBody sends it as
  // false; with calls off as well, such a rule would block nothing.
  if (!draft.calls && (!draft.sms || draft.kind == BlockKind::anonymous))
    return QStringLiteral("app.blocklist.err_channels");
  // An expiry equal to now is refused too; it must lie strictly later.
  if (draft.until && !(*draft.until > now)) return QStringLiteral("app.blocklist.err_until");
  return {};
}

CallBlock CallBlock::fromJson(const QJsonObject& o) {
  CallBlock b;
  const QJsonValue id = o.value(QStringLiteral("id"));
  // The id is the one field without a fallback: update and remove build their path from it.
  if (!id.isString()) throw malformed("CallBlock: \"id\" is missing or not text");
  b.id = id.toString();
  b.kind = memberOf(o.value(QStringLiteral("kind")), BlockKind::number);
  b.pattern = textOrNull(o, QStringLiteral("pattern"), "CallBlock: \"pattern\" is not text");
  b.action = memberOf(o.value(QStringLiteral("action")), BlockAction::block);
  // The two channels default in opposite ways: only a literal false turns calls off, and only a
  // literal true turns SMS on. A rule with neither field therefore blocks calls but not SMS.
  b.calls = o.value(QStringLiteral("calls")) != QJsonValue(false);
  b.sms = o.value(QStringLiteral("sms")) == QJsonValue(true);
  b.response = responseOf(o.value(QStringLiteral("response")));
  b.note = textOrNull(o, QStringLiteral("note"), "CallBlock: \"note\" is not text").value_or(QString());
  if (const std::optional<QString> expires =
          textOrNull(o, QStringLiteral("expires_at"), "CallBlock: \"expires_at\" is not text")) {
    // Text that does not parse as a date leaves the rule without an expiry instead of failing it;
    // only a value that is not text throws.
    if (const std::optional<QDateTime> t = types::parseDateTimeOrNull(*expires)) b.expiresAt = *t;
  }
  b.active = o.value(QStringLiteral("active")) != QJsonValue(false);
  const QJsonValue version = o.value(QStringLiteral("version"));
  // Missing and null both give version 1 below, so this flag is what tells a missing version
  // apart; a null one leaves it false.
  b.unversioned = version.isUndefined();
  if (!version.isUndefined() && !version.isNull() && !version.isDouble())
    throw malformed("CallBlock: \"version\" is not a number");
  b.version = version.isDouble() ? version.toInt() : 1;
  return b;
}

CallBlockDraft draftFromCallBlock(const CallBlock& block) {
  CallBlockDraft d;
  d.kind = block.kind;
  d.pattern = block.pattern.value_or(QString());
  d.action = block.action;
  d.calls = block.calls;
  d.sms = block.sms;
  d.response = block.response;
  d.note = block.note;
  // The form shows and seeds its pickers on the user's clock, whatever zone the server wrote.
  if (block.expiresAt) d.until = block.expiresAt->toLocalTime();
  d.source = BlockSource::manual;
  return d;
}

QString callBlockTitle(const CallBlock& block, const BlockText& text) {
  switch (block.kind) {
    case BlockKind::anonymous:
      return text(QStringLiteral("app.blocklist.kind_anonymous"), {});
    case BlockKind::prefix:
      return text(QStringLiteral("app.blocklist.prefix_of"),
                  {{QStringLiteral("prefix"), block.pattern.value_or(QString())}});
    case BlockKind::number:
      break;
  }
  // A number rule shows its stored pattern unchanged, or an empty title when it has none.
  return block.pattern.value_or(QString());
}

QString callBlockSubtitle(const CallBlock& block, const BlockText& text,
                          const std::function<QString(const QDateTime&)>& date) {
  QStringList parts;
  // The key is built from the member name, so BlockAction::block looks up
  // "app.blocklist.action_block". A new action needs a matching text key.
  parts << text(QStringLiteral("app.blocklist.action_") + types::memberName(block.action), {});
  // Calls are tested first, so a rule with both channels off is also labelled as SMS.
  parts << text(!block.calls ? QStringLiteral("app.blocklist.channels_sms")
                : !block.sms ? QStringLiteral("app.blocklist.channels_calls")
                             : QStringLiteral("app.blocklist.channels_both"),
                {});
  // An inactive rule shows as ended even if it still carries an expiry date.
  if (!block.active)
    parts << text(QStringLiteral("app.blocklist.ended"), {});
  else if (block.expiresAt)
    parts << text(QStringLiteral("app.blocklist.until_text"), {{QStringLiteral("when"), date(*block.expiresAt)}});
  if (!block.note.isEmpty()) parts << block.note;
  return parts.join(QStringLiteral(" \u00B7 "));
}

CallBlockError::CallBlockError(std::optional<int> status, std::optional<QString> code, const std::string& what)
    : std::runtime_error(what), status(status), code(std::move(code)) {}

bool CallBlockError::outdated() const { return core::isOutdatedStatus(status, code, QJsonValue()); }

QJsonObject newCallBlockBody(const CallBlockDraft& d) {
  const bool anonymous = d.kind == BlockKind::anonymous;
  QJsonObject body{{QStringLiteral("kind"), types::memberName(d.kind)},
                   {QStringLiteral("action"), types::memberName(d.action)},
                   {QStringLiteral("calls"), d.calls},
                   {QStringLiteral("sms"), anonymous ? false : d.sms},
                   {QStringLiteral("response"), wireOf(d.response)},
                   {QStringLiteral("note"), d.note.trimmed()},
                   {QStringLiteral("source"), types::memberName(d.source)}};
  if (!anonymous) body.insert(QStringLiteral("pattern"), d.pattern.trimmed());
  // Converted to UTC first, so that the text names its zone: 10:00 at UTC+2 is sent as 08:00:00Z.
  // Without an expiry the key is left out.
  if (d.until) body.insert(QStringLiteral("expires_at"), d.until->toUTC().toString(Qt::ISODate));
  return body;
}

// Kind, pattern and source are not sent, so changing them in the draft has no effect on an
// existing rule. The expiry key is always present, because an explicit null is how a removed
// expiry is told to the server.
QJsonObject changedCallBlockBody(const CallBlockDraft& d) {
  return QJsonObject{
      {QStringLiteral("action"), types::memberName(d.action)},
      {QStringLiteral("calls"), d.calls},
      {QStringLiteral("sms"), d.sms},
      {QStringLiteral("response"), wireOf(d.response)},
      {QStringLiteral("note"), d.note.trimmed()},
      {QStringLiteral("expires_at"), d.until ? QJsonValue(d.until->toUTC().toString(Qt::ISODate)) : QJsonValue()}};
}

QCoro::Task<CallBlock> CallBlocksApi::add(CallBlockDraft draft) const {
  platform::RequestOptions request = compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("me/call-blocks")),
                                             {}, platform::RequestBody(newCallBlockBody(draft)));
  // The lambda captures nothing and takes its data as parameters, which are stored in the
  // coroutine frame. Captures would live in the temporary lambda object, which is gone after this
  // statement, before the task finishes. `self` is a plain pointer, so the API object must outlive
  // the task.
  QCoro::Task<CallBlock> adding = [](const CallBlocksApi* self,
                                     platform::RequestOptions request) -> QCoro::Task<CallBlock> {
    QCoro::Task<platform::Response> sending = self->send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return CallBlock::fromJson(objectOf(reply));
  }(this, std::move(request));
  // The reply is decoded inside the guarded task, so a malformed rule reaches the caller as
  // CallBlockError just as a failed request does.
  QCoro::Task<CallBlock> running = guarded(std::move(adding));
  co_return co_await std::move(running);
}

QCoro::Task<QList<CallBlock>> CallBlocksApi::list() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/call-blocks")));
  QCoro::Task<QList<CallBlock>> listing = [](const CallBlocksApi* self,
                                             platform::RequestOptions request) -> QCoro::Task<QList<CallBlock>> {
    QCoro::Task<platform::Response> sending = self->send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    QList<CallBlock> out;
    // Entries that are not objects are skipped, but an object that fromJson rejects fails the
    // whole list.
    for (const QJsonValue& v : reply.data.toArray())
      if (v.isObject()) out.append(CallBlock::fromJson(v.toObject()));
    co_return out;
  }(this, std::move(request));
  QCoro::Task<QList<CallBlock>> running = guarded(std::move(listing));
  co_return co_await std::move(running);
}

QCoro::Task<CallBlock> CallBlocksApi::update(CallBlock existing, CallBlockDraft draft) const {
  // The quotes belong to the header value: version 3 is sent as "v3" within quotes. Only the id
  // and version of `existing` are used, so pass the rule as last read from the server.
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), QStringLiteral("\"v%1\"").arg(existing.version)}};
  platform::RequestOptions request =
      compose(QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("me/call-blocks")).id(existing.id), {},
              platform::RequestBody(changedCallBlockBody(draft)), headers);
  QCoro::Task<CallBlock> changing = [](const CallBlocksApi* self,
                                       platform::RequestOptions request) -> QCoro::Task<CallBlock> {
    QCoro::Task<platform::Response> sending = self->send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return CallBlock::fromJson(objectOf(reply));
  }(this, std::move(request));
  QCoro::Task<CallBlock> running = guarded(std::move(changing));
  co_return co_await std::move(running);
}

QCoro::Task<void> CallBlocksApi::remove(QString id, std::optional<int> version) const {
  core::OptionalPairs headers;
  // Without a version no If-Match is sent, and the delete is not tied to any state of the rule.
  if (version) headers.append({QStringLiteral("If-Match"), QStringLiteral("\"v%1\"").arg(*version)});
  platform::RequestOptions request =
      compose(QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("me/call-blocks")).id(id), {}, {}, headers);
  // The bool carries no meaning; it gives guarded a result to pass on, and the final await drops
  // it.
  QCoro::Task<bool> removing = [](const CallBlocksApi* self, platform::RequestOptions request) -> QCoro::Task<bool> {
    QCoro::Task<platform::Response> sending = self->send(std::move(request));
    co_await std::move(sending);
    co_return true;
  }(this, std::move(request));
  QCoro::Task<bool> running = guarded(std::move(removing));
  co_await std::move(running);
}

}  // namespace tarn::recents
