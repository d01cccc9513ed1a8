/*
 * Sends the copilot's HTTP requests and turns the JSON replies into the app's view types. Small
 * readers take one key each and throw a core::DecodeError through malformed() when its value has
 * the wrong kind, so parsing is all or nothing: one bad field in a nested step result rejects the
 * whole reply. Several fields are read only for that check and their values dropped. A request
 * composes its path and body, awaits the response and parses the decoded object; applying,
 * discarding and undoing a change set share act().
 */
#include "app/ai/public/copilot_api.h"

#include "app/core/http/api_path.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace tarn::ai {
namespace {

// Does not return, so a reader can use the value right after its check. A step result lacking "ok"
// reports: StepResult: "ok" is missing or of another kind. The message carries names, not the
// value found.
[[noreturn]] void malformed(const char* record, const char* key) {
  throw core::DecodeError(QStringLiteral("%1: \"%2\" is missing or of another kind")
                              .arg(QLatin1String(record), QLatin1String(key))
                              .toStdString());
}

// A missing key gives an undefined QJsonValue, so absent, null and wrongly typed values fail the
// same test. An empty string passes.
QString text(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) malformed(record, key);
  return v.toString();
}

// Missing and null both become nullopt, while "" stays a value; the fallbacks in readResult depend
// on that difference.
std::optional<QString> optionalText(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) malformed(record, key);
  return v.toString();
}

bool flag(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isBool()) malformed(record, key);
  return v.toBool();
}

int integer(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  // JSON has one number kind, which Qt reports as Double, so whole numbers pass this check as
  // well.
  if (!v.isDouble()) malformed(record, key);
  return static_cast<int>(v.toDouble());
}

QJsonArray list(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isArray()) malformed(record, key);
  return v.toArray();
}

// Takes a value instead of a key because array elements have none; the error shows "(item)" in the
// key's place.
QJsonObject object(const QJsonValue& v, const char* record) {
  if (!v.isObject()) malformed(record, "(item)");
  return v.toObject();
}

// Checks only and returns nothing. With required false a missing or null time passes, but a
// present one must still parse.
void dateTime(const QJsonObject& o, const char* record, const char* key, bool required) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!required && (v.isUndefined() || v.isNull())) return;
  if (!v.isString() || !QDateTime::fromString(v.toString(), Qt::ISODateWithMs).isValid()) malformed(record, key);
}

StepResultView readResult(const QJsonObject& o) {
  StepResultView r;
  r.ok = flag(o, "StepResult", "ok");
  r.status = integer(o, "StepResult", "status");
  text(o, "StepResult", "undo");
  const QJsonValue undone = o.value(QStringLiteral("undone"));
  if (!undone.isUndefined() && !undone.isNull() && !undone.isBool()) malformed("StepResult", "undone");
  r.undone = undone.toBool(false);
  const std::optional<QString> code = optionalText(o, "StepResult", "code");
  r.detail = optionalText(o, "StepResult", "detail");
  // The code stands in for an absent detail: code "E1" without a detail shows "E1", while a detail
  // of "" is kept as it is.
  if (!r.detail) r.detail = code;
  const std::optional<QString> undoCode = optionalText(o, "StepResult", "undo_code");
  r.undoDetail = optionalText(o, "StepResult", "undo_detail");
  if (!r.undoDetail) r.undoDetail = undoCode;
  optionalText(o, "StepResult", "created_id");
  const QJsonValue ids = o.value(QStringLiteral("history_ids"));
  if (!ids.isUndefined() && !ids.isNull()) {
    if (!ids.isArray()) malformed("StepResult", "history_ids");
    for (const QJsonValue& id : ids.toArray())
      if (!id.isString()) malformed("StepResult", "history_ids");
  }
  return r;
}

ChangeSetStepView readStep(const QJsonObject& o) {
  ChangeSetStepView s;
  s.index = integer(o, "ChangeSetStep", "index");
  s.method = text(o, "ChangeSetStep", "method");
  s.path = text(o, "ChangeSetStep", "path");
  s.permission = text(o, "ChangeSetStep", "permission");
  s.summary = text(o, "ChangeSetStep", "summary");
  text(o, "ChangeSetStep", "tool");
  s.undo = text(o, "ChangeSetStep", "undo");
  // Only the field name is mandatory in a change; a missing or null before or after becomes
  // nullopt.
  for (const QJsonValue& v : list(o, "ChangeSetStep", "changes")) {
    const QJsonObject c = object(v, "FieldChange");
    s.changes.append({text(c, "FieldChange", "field"), fieldChangeText(c.value(QStringLiteral("before"))),
                      fieldChangeText(c.value(QStringLiteral("after")))});
  }
  const QJsonValue result = o.value(QStringLiteral("result"));
  if (!result.isUndefined() && !result.isNull()) s.result = readResult(object(result, "StepResult"));
  return s;
}

}  // namespace

// Null and undefined give nullopt, so a field without a value stays distinct from one holding "".
// Arrays and objects become compact JSON.
std::optional<QString> fieldChangeText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return std::nullopt;
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // A whole number is written without a fraction: 5.0 gives "5". Others get up to 17
      // significant digits, enough to tell any two doubles apart, so 0.5 gives "0.5" but 0.1 gives
      // "0.10000000000000001".
      if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
      return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  }
  return std::nullopt;
}

ChangeSetView ChangeSetView::fromJson(const QJsonObject& o) {
  ChangeSetView v;
  text(o, "ChangeSet", "answer");
  dateTime(o, "ChangeSet", "applied_at", false);
  optionalText(o, "ChangeSet", "applied_by");
  dateTime(o, "ChangeSet", "created_at", true);
  optionalText(o, "ChangeSet", "created_by");
  v.id = text(o, "ChangeSet", "id");
  text(o, "ChangeSet", "model");
  text(o, "ChangeSet", "request");
  v.status = text(o, "ChangeSet", "status");
  // An empty steps array is accepted. The array's order is kept, and a step's index comes from its
  // own field, not from its position.
  for (const QJsonValue& s : list(o, "ChangeSet", "steps")) v.steps.append(readStep(object(s, "ChangeSetStep")));
  v.undoable = flag(o, "ChangeSet", "undoable");
  dateTime(o, "ChangeSet", "undone_at", false);
  optionalText(o, "ChangeSet", "undone_by");
  return v;
}

CopilotAnswer CopilotAnswer::fromJson(const QJsonObject& o) {
  CopilotAnswer a;
  flag(o, "CopilotReply", "ai_generated");
  a.answer = text(o, "CopilotReply", "answer");
  text(o, "CopilotReply", "model");
  for (const QJsonValue& v : list(o, "CopilotReply", "lookups")) {
    const QJsonObject l = object(v, "CopilotLookup");
    integer(l, "CopilotLookup", "status");
    a.lookups.append(text(l, "CopilotLookup", "tool"));
  }
  const QJsonValue cs = o.value(QStringLiteral("change_set"));
  if (!cs.isUndefined() && !cs.isNull()) a.changeSet = ChangeSetView::fromJson(object(cs, "ChangeSet"));
  return a;
}

QJsonObject copilotAskBody(const QString& question, const QList<CopilotTurn>& history) {
  QJsonArray items;
  // qsizetype is signed, so a short history gives a negative start that max lifts to 0. If the
  // limit were 20, 25 turns would start at i = 5 and send the newest 20, oldest first.
  for (qsizetype i = std::max<qsizetype>(0, history.size() - kCopilotHistoryLimit); i < history.size(); ++i)
    items.append(QJsonObject{{"role", history[i].fromUser ? QStringLiteral("admin") : QStringLiteral("copilot")},
                             {"text", history[i].text}});
  return QJsonObject{{"history", items}, {"language", QJsonValue::Null}, {"message", question}};
}

QCoro::Task<bool> CopilotApi::availability() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/copilot"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonObject o = objectOf(reply);
  text(o, "CopilotAvailability", "scope");
  co_return flag(o, "CopilotAvailability", "available");
}

// The body is taken by value, so the coroutine owns it and the caller's temporary may go while the
// request is under way.
QCoro::Task<CopilotAnswer> CopilotApi::ask(QJsonObject body) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("copilot/ask")), {}, body));
  const platform::Response reply = co_await std::move(sending);
  co_return CopilotAnswer::fromJson(objectOf(reply));
}

// The action is the path's last part and the only difference between the three public calls. The
// reply is a whole change set, parsed as strictly as one inside an answer.
QCoro::Task<ChangeSetView> CopilotApi::act(QString id, QString action) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("copilot/change-sets")).id(id).seg(action)));
  const platform::Response reply = co_await std::move(sending);
  co_return ChangeSetView::fromJson(objectOf(reply));
}

QCoro::Task<ChangeSetView> CopilotApi::applyChangeSet(QString id) const {
  auto t = act(std::move(id), QStringLiteral("apply"));
  co_return co_await std::move(t);
}
QCoro::Task<ChangeSetView> CopilotApi::discardChangeSet(QString id) const {
  auto t = act(std::move(id), QStringLiteral("discard"));
  co_return co_await std::move(t);
}
QCoro::Task<ChangeSetView> CopilotApi::undoChangeSet(QString id) const {
  auto t = act(std::move(id), QStringLiteral("undo"));
  co_return co_await std::move(t);
}

}  // namespace tarn::ai
