/*
 * Turns inbound block rules from the server's JSON into BlockRule values and back into request
 * bodies, words them for a list, and carries the REST calls that load and change them. A rule is
 * read by BlockRule::fromJson, copied by draftOf into an editable draft, checked by
 * validateBlockRule, then sent whole by create or as differences by update. update and remove also
 * need the rule as it was loaded, since its version goes into the If-Match header. The free
 * functions keep no state between calls; inboundBlocklistProvider loads the complete list through
 * listAll.
 */
#include "app/admin/routing/blocklist/routing_blocklist.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/core/state/permission_state.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

namespace tarn::admin {

using types::BlockAction;
using types::BlockKind;

namespace {

// Names the offending key but not its value, so the error text carries no rule data.
core::DecodeError wrongKind(const char* key) {
  return core::DecodeError(std::string("inbound block rule: wrong kind of ") + key);
}

// The value of a key that may be absent or null; a present value of another kind throws.
const QJsonValue* present(const QJsonObject& o, const char* key, QJsonValue::Type type, QJsonValue& slot) {
  // The caller owns the slot and reuses it for each key, so the returned pointer and the slot's
  // content hold only until the next call.
  slot = o.value(QLatin1String(key));
  if (slot.isUndefined() || slot.isNull()) return nullptr;
  if (slot.type() != type) throw wrongKind(key);
  return &slot;
}

// Always UTC with milliseconds: 12:00 at offset +02:00 becomes a text ending in T10:00:00.000Z.
QString utcText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// Whole milliseconds since the epoch (rounded down), none equal to none.
std::optional<qint64> utcMillis(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return t->toMSecsSinceEpoch();
}

}  // namespace

// A kind name that is not known here reads as number instead of throwing, so one unfamiliar rule
// does not make the whole list fail to load.
BlockKind blockKindOf(const QJsonValue& v) {
  return v.isString() ? types::fromName<BlockKind>(v.toString()).value_or(BlockKind::number) : BlockKind::number;
}

// An unknown action falls back to block, in the same lenient way as blockKindOf.
BlockAction blockActionOf(const QJsonValue& v) {
  return v.isString() ? types::fromName<BlockAction>(v.toString()).value_or(BlockAction::block) : BlockAction::block;
}

// Only the id is required. Any other key that is absent or null leaves the member's default from
// BlockRule, while a value of the wrong JSON type throws a DecodeError.
BlockRule BlockRule::fromJson(const QJsonObject& o) {
  BlockRule r;
  QJsonValue v;
  if (!present(o, "id", QJsonValue::String, v)) throw core::DecodeError("inbound block rule without id");
  r.id = v.toString();
  if (present(o, "kind", QJsonValue::String, v)) r.kind = blockKindOf(v);
  if (present(o, "pattern", QJsonValue::String, v)) r.pattern = v.toString();
  if (present(o, "did", QJsonValue::String, v)) r.did = v.toString();
  // toInt gives 0 for a number that is not whole, such as 486.5; blockStatusKey then shows it with
  // the 603 text.
  if (present(o, "sip_status", QJsonValue::Double, v)) r.sipStatus = v.toInt();
  if (present(o, "note", QJsonValue::String, v)) r.note = v.toString();
  if (present(o, "source", QJsonValue::String, v)) r.source = v.toString();
  if (present(o, "enabled", QJsonValue::Bool, v)) r.enabled = v.toBool();
  if (present(o, "action", QJsonValue::String, v)) r.action = blockActionOf(v);
  if (present(o, "calls", QJsonValue::Bool, v)) r.calls = v.toBool();
  if (present(o, "sms", QJsonValue::Bool, v)) r.sms = v.toBool();
  if (present(o, "expires_at", QJsonValue::String, v)) {
    // A text without an offset is taken as local time by Qt, so the instant is exact only when the
    // server sends a Z or an offset.
    const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (t.isValid()) r.expiresAt = t;  // a text that does not parse reads as no expiry
  }
  if (present(o, "active", QJsonValue::Bool, v)) r.active = v.toBool();
  // JSON numbers pass through a double here, which is exact for whole versions up to 2^53.
  if (present(o, "version", QJsonValue::Double, v)) r.version = qint64(v.toDouble());
  return r;
}

// Missing pattern and did become empty texts, and blockRulePatch maps none to empty in the same
// way, so an untouched field is not seen as a change.
BlockRuleDraft draftOf(const BlockRule& rule) {
  BlockRuleDraft d;
  d.kind = rule.kind;
  d.pattern = rule.pattern.value_or(QString());
  d.did = rule.did.value_or(QString());
  d.sipStatus = rule.sipStatus;
  d.note = rule.note;
  d.enabled = rule.enabled;
  d.action = rule.action;
  d.calls = rule.calls;
  d.sms = rule.sms;
  // Only the zone changes, not the instant; blockRulePatch compares instants, so this alone does
  // not produce a new expires_at.
  if (rule.expiresAt) d.expiresAt = rule.expiresAt->toLocalTime();
  return d;
}

// Strips all slashes at the end of the base first, so a base with or without them gives the same
// address.
QString inboundBlocklistUrl(const QString& baseUrl) {
  static const QRegularExpression trailing(QStringLiteral("/+$"));
  return QString(baseUrl).remove(trailing) + QStringLiteral("/api/v1/inbound-blocklist");
}

// Ties a change to the version that was loaded: under HTTP's If-Match rule the server refuses the
// request when the stored version differs. Pass the rule as last received, not one with an older
// version.
core::OptionalPairs ifMatchOptions(const BlockRule& rule) {
  return {{QStringLiteral("If-Match"), core::versionTag(rule.version)}};
}

// Returns the text key of the first check that fails, or an empty string when the draft may be
// sent. The checks run on trimmed text, as the request bodies do.
QString validateBlockRule(const BlockRuleDraft& values, const QDateTime& now) {
  // Three digits in a row anywhere are enough: "+49 123" passes, "12-34" does not.
  static const QRegularExpression threeDigits(QStringLiteral("\\d{3,}"));
  // A plus, then 1 to 15 digits of which the first is not 0: "+49" passes, "49" and "+0" do not.
  static const QRegularExpression prefix(QStringLiteral("^\\+[1-9]\\d{0,14}$"));
  const QString pattern = values.pattern.trimmed();
  if (values.kind == BlockKind::number && !pattern.contains(threeDigits))
    return QStringLiteral("admin_blocklist.pattern_invalid");
  if (values.kind == BlockKind::prefix && !prefix.match(pattern).hasMatch())
    return QStringLiteral("blocklist.err_prefix");
  // An anonymous rule cannot cover SMS, because both request bodies force sms to false for it.
  // Without calls it would cover nothing, even with the SMS box ticked.
  if (!values.calls && (!values.sms || values.kind == BlockKind::anonymous))
    return QStringLiteral("blocklist.err_channels");
  // An expiry equal to now is refused too.
  if (values.expiresAt && *values.expiresAt <= now) return QStringLiteral("blocklist.err_until");
  return {};
}

// Leaves out what does not apply: the pattern of an anonymous rule, an empty did and a missing
// expiry.
QJsonObject blockRuleCreateBody(const BlockRuleDraft& values) {
  const bool anonymous = values.kind == BlockKind::anonymous;
  QJsonObject body{{QStringLiteral("kind"), types::memberName(values.kind)},
                   {QStringLiteral("sip_status"), values.sipStatus},
                   {QStringLiteral("note"), values.note.trimmed()},
                   {QStringLiteral("source"), QStringLiteral("manual")},
                   {QStringLiteral("enabled"), values.enabled},
                   {QStringLiteral("action"), types::memberName(values.action)},
                   {QStringLiteral("calls"), values.calls},
                   {QStringLiteral("sms"), anonymous ? false : values.sms}};
  if (!anonymous) body.insert(QStringLiteral("pattern"), values.pattern.trimmed());
  if (!values.did.trimmed().isEmpty()) body.insert(QStringLiteral("did"), values.did.trimmed());
  if (values.expiresAt) body.insert(QStringLiteral("expires_at"), utcText(*values.expiresAt));
  return body;
}

// Holds only the members that differ from the loaded rule; an empty object means nothing changed.
// A cleared did is sent as an empty text, since leaving the key out would say "unchanged".
QJsonObject blockRulePatch(const BlockRule& rule, const BlockRuleDraft& values) {
  QJsonObject body;
  const bool anonymous = values.kind == BlockKind::anonymous;
  if (values.kind != rule.kind) body.insert(QStringLiteral("kind"), types::memberName(values.kind));
  // A new kind sends the pattern along even if its text is the same, because the pattern is then
  // read differently: "+49123" as a number becomes "+49123" as a prefix.
  if (!anonymous && (values.pattern.trimmed() != rule.pattern.value_or(QString()) || values.kind != rule.kind))
    body.insert(QStringLiteral("pattern"), values.pattern.trimmed());
  if (values.did.trimmed() != rule.did.value_or(QString())) body.insert(QStringLiteral("did"), values.did.trimmed());
  if (values.sipStatus != rule.sipStatus) body.insert(QStringLiteral("sip_status"), values.sipStatus);
  if (values.note.trimmed() != rule.note) body.insert(QStringLiteral("note"), values.note.trimmed());
  if (values.enabled != rule.enabled) body.insert(QStringLiteral("enabled"), values.enabled);
  if (values.action != rule.action) body.insert(QStringLiteral("action"), types::memberName(values.action));
  if (values.calls != rule.calls) body.insert(QStringLiteral("calls"), values.calls);
  // Normalised before the comparison, so an anonymous draft with sms still ticked makes no change
  // against a rule whose sms is already false.
  const bool sms = anonymous ? false : values.sms;
  if (sms != rule.sms) body.insert(QStringLiteral("sms"), sms);
  // Compares instants in milliseconds, so 12:00 at +02:00 equals 10:00 UTC. A removed expiry goes
  // out as an explicit null, which differs from an absent key.
  if (utcMillis(values.expiresAt) != utcMillis(rule.expiresAt))
    body.insert(QStringLiteral("expires_at"), values.expiresAt ? QJsonValue(utcText(*values.expiresAt)) : QJsonValue());
  return body;
}

// Both grants must be company-wide; write without read is not enough.
bool canEditBlocklist(const types::PermissionState& permissions) {
  return permissions.hasCompanyWide(QStringLiteral("dial_plans:read")) &&
         permissions.hasCompanyWide(QStringLiteral("dial_plans:write"));
}

QString blockRuleLabel(const BlockRule& rule, const BlockText& text) {
  switch (rule.kind) {
    case BlockKind::anonymous:
      return text(QStringLiteral("app.admin_blocklist.kind_anonymous"), {});
    case BlockKind::prefix:
      return text(QStringLiteral("app.blocklist.prefix_of"),
                  {{QStringLiteral("prefix"), rule.pattern.value_or(QString())}});
    // A number has no wording of its own and is shown as its bare pattern below.
    case BlockKind::number:
      break;
  }
  return rule.pattern.value_or(QString());
}

// Codes other than 486, 404 and 403 share the 603 text, so 480 gives the key ending in status_603
// and no key without a translation is built.
QString blockStatusKey(int code) {
  const int known = code == 486 || code == 404 || code == 403 ? code : 603;
  return QStringLiteral("app.admin_blocklist.status_%1").arg(known);
}

// Joins the parts in a fixed order: action, channels, status, did, state, origin, note. An
// enabled, active block rule for calls and SMS with status 486 and nothing else set gives three
// parts: the action, both channels and the 486 text.
QString blockRuleSubtitle(const BlockRule& rule, const BlockText& text,
                          const std::function<QString(const QDateTime&)>& date) {
  QStringList parts{text(QStringLiteral("app.blocklist.action_") + types::memberName(rule.action), {})};
  parts.append(text(!rule.calls ? QStringLiteral("app.blocklist.channels_sms")
                    : rule.sms  ? QStringLiteral("app.blocklist.channels_both")
                                : QStringLiteral("app.blocklist.channels_calls"),
                    {}));
  // The SIP status is shown only where a call gets blocked; for an SMS-only rule or another action
  // it is left out.
  if (rule.action == BlockAction::block && rule.calls) parts.append(text(blockStatusKey(rule.sipStatus), {}));
  if (rule.did)
    parts.append(text(QStringLiteral("app.admin_blocklist.did_text"), {{QStringLiteral("did"), *rule.did}}));
  // At most one state is shown, and the order decides: a disabled rule reads as disabled even if
  // it has also ended, and an end date appears only while the rule is enabled and active.
  if (!rule.enabled)
    parts.append(text(QStringLiteral("app.admin_blocklist.disabled"), {}));
  else if (!rule.active)
    parts.append(text(QStringLiteral("app.blocklist.ended"), {}));
  else if (rule.expiresAt)
    parts.append(text(QStringLiteral("app.blocklist.until_text"),
                      {{QStringLiteral("when"), date(rule.expiresAt->toLocalTime())}}));
  if (rule.source == u"history") parts.append(text(QStringLiteral("app.admin_blocklist.from_history"), {}));
  if (!rule.note.isEmpty()) parts.append(rule.note);
  return parts.join(QStringLiteral(" · "));
}

// --- REST

QCoro::Task<QList<BlockRule>> InboundBlocklistApi::listAll() const {
  // The coroutine keeps a plain pointer, so this API object must outlive the task; the same holds
  // for create, update and remove.
  const InboundBlocklistApi* self = this;
  QCoro::Task<QList<BlockRule>> guarded =
      core::guardAdminCall<QList<BlockRule>>([self]() -> QCoro::Task<QList<BlockRule>> {
        QList<BlockRule> rules;
        std::optional<QString> cursor;
        // Follows next_cursor until it is missing, empty or not a string; the cap bounds the loop
        // if the server keeps returning cursors. A failure on a later page fails the whole load,
        // so no partial list is returned.
        for (int page = 0; page < kBlocklistPageCap; ++page) {
          platform::RequestOptions request =
              self->compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("inbound-blocklist")),
                            {{QStringLiteral("limit"), QString::number(kBlocklistPageSize)},
                             {QStringLiteral("sort"), QStringLiteral("created_at")},
                             {QStringLiteral("cursor"), cursor}});
          QCoro::Task<platform::Response> sending = self->send(std::move(request));
          const platform::Response reply = co_await std::move(sending);
          // A missing or null body counts as an empty last page, while a list or a plain value is
          // an error.
          if (!reply.data.isUndefined() && !reply.data.isNull() && !reply.data.isObject())
            throw core::DecodeError("inbound blocklist: the reply is no object");
          const QJsonObject body = reply.data.toObject();
          // Entries that are no objects are skipped, but an object without an id throws and ends
          // the load.
          for (const QJsonValue& item : body.value(QStringLiteral("items")).toArray())
            if (item.isObject()) rules.append(BlockRule::fromJson(item.toObject()));
          const QJsonValue next = body.value(QStringLiteral("next_cursor"));
          if (!next.isString() || next.toString().isEmpty()) break;
          cursor = next.toString();
        }
        co_return rules;
      });
  co_return co_await std::move(guarded);
}

// Returns the rule as the server answered it, with the id and version that later changes need. The
// draft is not checked here, so run validateBlockRule first.
QCoro::Task<BlockRule> InboundBlocklistApi::create(BlockRuleDraft values) const {
  const InboundBlocklistApi* self = this;
  QCoro::Task<BlockRule> guarded = core::guardAdminCall<BlockRule>([self, values]() -> QCoro::Task<BlockRule> {
    platform::RequestOptions request =
        self->compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("inbound-blocklist")), {},
                      platform::RequestBody(blockRuleCreateBody(values)));
    QCoro::Task<platform::Response> sending = self->send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return BlockRule::fromJson(objectOf(reply));
  });
  co_return co_await std::move(guarded);
}

// The loaded rule serves twice: as the base of the differences and as the source of If-Match. Use
// the returned rule for the next change, since it carries the version from the reply.
QCoro::Task<BlockRule> InboundBlocklistApi::update(BlockRule rule, BlockRuleDraft values) const {
  const InboundBlocklistApi* self = this;
  QCoro::Task<BlockRule> guarded = core::guardAdminCall<BlockRule>([self, rule, values]() -> QCoro::Task<BlockRule> {
    platform::RequestOptions request =
        self->compose(QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("inbound-blocklist")).id(rule.id), {},
                      platform::RequestBody(blockRulePatch(rule, values)), ifMatchOptions(rule));
    QCoro::Task<platform::Response> sending = self->send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return BlockRule::fromJson(objectOf(reply));
  });
  co_return co_await std::move(guarded);
}

// Sends If-Match like update, so a rule changed since it was loaded is not deleted unseen.
QCoro::Task<void> InboundBlocklistApi::remove(BlockRule rule) const {
  const InboundBlocklistApi* self = this;
  QCoro::Task<void> guarded = core::guardAdminCall<void>([self, rule]() -> QCoro::Task<void> {
    platform::RequestOptions request =
        self->compose(QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("inbound-blocklist")).id(rule.id), {}, {},
                      ifMatchOptions(rule));
    request.responseType = platform::ResponseType::bytes;  // the body is ignored
    QCoro::Task<platform::Response> sending = self->send(std::move(request));
    co_await std::move(sending);
  });
  co_await std::move(guarded);
}

const platform::FutureProvider<QList<BlockRule>> inboundBlocklistProvider(
    QStringLiteral("inboundBlocklistProvider"), [](platform::Ref& ref) -> QCoro::Task<QList<BlockRule>> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Without an API client the load fails instead of giving an empty list, which would look
      // like "no rules".
      if (!api) throw core::ApiError::blankForm();
      // The local shared pointer keeps the client alive until the load ends, even if it is
      // replaced meanwhile.
      QCoro::Task<QList<BlockRule>> loading = api->group<InboundBlocklistApi>().listAll();
      co_return co_await std::move(loading);
    });

}  // namespace tarn::admin
