/*
 * Lists automation templates from the server, collects the inputs a template still needs and
 * installs it. JSON is decoded strictly at the edge, so the rest works with complete records.
 * AutomationsState drives it: load() fills the list model, open() copies one template into the
 * sheet, setValue() gathers answers, and install() checks and sends them. Both requests run
 * detached, so after each wait the code first checks that the screen still exists, and for an
 * install that the same sheet is still open.
 */
#include "app/ai/assistant/automations.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_path.h"
#include "app/core/l10n/localizer.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <algorithm>

namespace tarn::ai {
namespace {

// Every decoding helper ends here on bad input, so a wrong field stops the whole record instead of
// leaving a default behind. The message names both, as in: AutomationTemplate: "about" is missing
// or of another kind.
[[noreturn]] void malformed(const char* record, const char* key) {
  throw core::DecodeError(QStringLiteral("%1: \"%2\" is missing or of another kind")
                              .arg(QLatin1String(record), QLatin1String(key))
                              .toStdString());
}

// Null and numbers are refused, but an empty string passes.
QString text(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) malformed(record, key);
  return v.toString();
}

QJsonArray list(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isArray()) malformed(record, key);
  return v.toArray();
}

// Array elements have no key of their own, so the message uses "(item)" in its place.
QJsonObject object(const QJsonValue& v, const char* record) {
  if (!v.isObject()) malformed(record, "(item)");
  return v.toObject();
}

bool flag(const QJsonObject& o, const char* record, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isBool()) malformed(record, key);
  return v.toBool();
}

AutomationInput readInput(const QJsonObject& o) {
  AutomationInput in;
  for (const QJsonValue& c : list(o, "AutomationInput", "choices")) {
    const QJsonObject choice = object(c, "AutomationChoice");
    // The choice's value stays raw JSON of whatever kind, because it is later sent back unchanged
    // when the user picks this choice.
    in.choices.append({text(choice, "AutomationChoice", "label"), choice.value(QStringLiteral("value"))});
  }
  const QJsonValue hint = o.value(QStringLiteral("hint"));
  // The hint is the one optional text: absent and null both leave it empty, while any other kind
  // that is not a string is refused.
  if (!hint.isUndefined() && !hint.isNull() && !hint.isString()) malformed("AutomationInput", "hint");
  if (hint.isString()) in.hint = hint.toString();
  in.key = text(o, "AutomationInput", "key");
  in.kind = text(o, "AutomationInput", "kind");
  in.label = text(o, "AutomationInput", "label");
  in.status = text(o, "AutomationInput", "status");
  in.value = o.value(QStringLiteral("value"));
  return in;
}

// A failure without an HTTP status, such as the "no account" error thrown below, matches nothing
// and gives false.
bool isHttpStatus(const std::exception_ptr& e, std::initializer_list<int> statuses) {
  const std::optional<int> status = platform::httpStatusOf(e);
  return status && std::find(statuses.begin(), statuses.end(), *status) != statuses.end();
}

}  // namespace

AutomationTemplate AutomationTemplate::fromJson(const QJsonObject& o) {
  AutomationTemplate t;
  t.about = text(o, "AutomationTemplate", "about");
  t.category = text(o, "AutomationTemplate", "category");
  t.categoryName = text(o, "AutomationTemplate", "category_name");
  t.id = text(o, "AutomationTemplate", "id");
  for (const QJsonValue& v : list(o, "AutomationTemplate", "inputs"))
    t.inputs.append(readInput(object(v, "AutomationInput")));
  t.name = text(o, "AutomationTemplate", "name");
  t.ready = flag(o, "AutomationTemplate", "ready");
  t.triggerType = text(o, "AutomationTemplate", "trigger_type");
  return t;
}

// One missing input outweighs everything else, so the loop can return early. Inputs of ready,
// choose give "choose"; ready, choose, missing give "missing". A template without inputs is
// "ready".
QString AutomationTemplate::status() const {
  bool allReady = true;
  for (const AutomationInput& in : inputs) {
    if (in.status == u"missing") return QStringLiteral("missing");
    if (in.status != u"ready") allReady = false;
  }
  return allReady ? QStringLiteral("ready") : QStringLiteral("choose");
}

AutomationInstallResult AutomationInstallResult::fromJson(const QJsonObject& o) {
  AutomationInstallResult r;
  r.enabled = flag(o, "AutomationInstallResult", "enabled");
  r.flowId = text(o, "AutomationInstallResult", "flow_id");
  r.name = text(o, "AutomationInstallResult", "name");
  r.templateId = text(o, "AutomationInstallResult", "template_id");
  const QJsonValue version = o.value(QStringLiteral("version_no"));
  if (!version.isDouble()) malformed("AutomationInstallResult", "version_no");
  // JSON numbers arrive as doubles; the cast drops any fraction.
  r.versionNo = static_cast<int>(version.toDouble());
  return r;
}

// Returns the body's inputs, or nothing as soon as one input cannot be filled; a partial object is
// never returned. Ready inputs are skipped, so a template with only those gives an empty object,
// which is a valid result and differs from nullopt.
std::optional<QJsonObject> collectAutomationInputs(const AutomationTemplate& t, const QMap<QString, QString>& values) {
  QJsonObject out;
  for (const AutomationInput& in : t.inputs) {
    if (in.status == u"ready") continue;
    const QString v = values.value(in.key).trimmed();
    // A missing input blocks the install even if a value was typed for it.
    if (in.status == u"missing" || v.isEmpty()) return std::nullopt;
    if (in.status == u"choose") {
      bool ok = false;
      // For a choice the stored value is the position in the list, not the label. With three
      // choices "0" to "2" are accepted, " 1 " counts as 1 after trimming, and "3", "-1" or "abc"
      // stop the install. What is sent is the choice's own raw value.
      const int i = v.toInt(&ok, 10);
      if (!ok || i < 0 || i >= in.choices.size()) return std::nullopt;
      out.insert(in.key, in.choices[i].value);
    } else {
      out.insert(in.key, v);
    }
  }
  return out;
}

// One malformed template throws and fails the whole list; no shortened list is returned.
QCoro::Task<QList<AutomationTemplate>> FlowsApi::templates(std::optional<QString> locale) const {
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("GET"), core::ApiPath(QStringLiteral("flows/templates")), {{QStringLiteral("locale"), locale}}));
  const platform::Response reply = co_await std::move(sending);
  QList<AutomationTemplate> out;
  for (const QJsonValue& v : list(objectOf(reply), "AutomationTemplatePage", "items"))
    out.append(AutomationTemplate::fromJson(object(v, "AutomationTemplate")));
  co_return out;
}

QCoro::Task<AutomationInstallResult> FlowsApi::install(QString templateId, QJsonObject inputs, QString locale) const {
  // The install asks for the flow to be enabled at once and sends an explicit null as its name;
  // the name shown afterwards comes from the reply.
  const QJsonObject body{{"enable", true}, {"inputs", inputs}, {"locale", locale}, {"name", QJsonValue::Null}};
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("POST"),
      core::ApiPath(QStringLiteral("flows/templates")).id(templateId).seg(QStringLiteral("install")), {}, body));
  const platform::Response reply = co_await std::move(sending);
  co_return AutomationInstallResult::fromJson(objectOf(reply));
}

QVariant AutomationTemplatesModel::data(const QModelIndex& index, int role) const {
  // A valid index has no negative row, so only the upper bound needs a test.
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const AutomationTemplate& t = rows_[index.row()];
  switch (role) {
    case IdRole:
      return t.id;
    case NameRole:
      return t.name;
    case AboutRole:
      return t.about;
    case StatusRole:
      return t.status();
    default:
      return {};
  }
}

// These are the names QML delegates bind to. The id is exposed as "templateId" because id has a
// meaning of its own in QML.
QHash<int, QByteArray> AutomationTemplatesModel::roleNames() const {
  return {{IdRole, "templateId"}, {NameRole, "name"}, {AboutRole, "about"}, {StatusRole, "status"}};
}

// The rows are swapped between the begin and end calls, as Qt requires, so views drop their old
// indexes and read everything again.
void AutomationTemplatesModel::reset(QList<AutomationTemplate> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

AutomationsState::AutomationsState(QObject* parent) : ViewModel(parent) {}
// Running coroutines hold their own copy of this shared flag, so they can still read it once the
// object is gone.
AutomationsState::~AutomationsState() { *alive_ = false; }

// Falls back to the system locale in tag form, for example "de_DE" becomes "de-DE".
QString AutomationsState::locale() const {
  return core::currentLocaleTag().value_or(QLocale().name().replace(u'_', u'-'));
}

void AutomationsState::load() {
  if (loading_) return;
  loading_ = true;
  // Only an empty list goes back to "loading"; a refresh keeps the shown rows and their phase.
  if (model_.rows().isEmpty()) phase_ = QStringLiteral("loading");
  emit changed();
  platform::detach(fetch(), QStringLiteral("[assistant] automations"));
}

QCoro::Task<void> AutomationsState::fetch() {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<QList<AutomationTemplate>>> loading = platform::outcomeOf([&] {
    // Thrown inside the wrapped call so that a missing account becomes an ordinary failed outcome
    // and takes the same path as a network error.
    if (!api) throw std::runtime_error("no account");
    return api->group<FlowsApi>().templates(locale());
  });
  const platform::Outcome<QList<AutomationTemplate>> rows = co_await std::move(loading);
  // This must come before any member is touched, loading_ included.
  if (!*alive) co_return;  // the screen closed meanwhile
  loading_ = false;
  if (rows) {
    model_.reset(rows.value());
    phase_ = rows->isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
  } else if (model_.rows().isEmpty()) {
    // A failed refresh over a shown list leaves the list.
    phase_ = isHttpStatus(rows.failure(), {403, 404}) ? QStringLiteral("unavailable") : QStringLiteral("failed");
  }
  emit changed();
}

// The labels keep the order of the choices, so the position picked in the sheet is the index
// collectAutomationInputs() expects.
QVariantList AutomationsState::sheetInputs() const {
  QVariantList out;
  if (!sheet_) return out;
  for (const AutomationInput& in : sheet_->inputs) {
    QStringList choices;
    for (const AutomationChoice& c : in.choices) choices << c.label;
    out << QVariantMap{{"key", in.key},
                       {"label", in.label},
                       {"hint", in.hint.value_or(QString())},
                       {"status", in.status},
                       {"choices", choices}};
  }
  return out;
}

void AutomationsState::open(const QString& templateId) {
  for (const AutomationTemplate& t : model_.rows())
    if (t.id == templateId) {
      // The sheet holds a copy, so a later refresh of the list does not change or invalidate what
      // the user is filling in. An id that is not in the list leaves the current sheet alone.
      sheet_ = t;
      values_.clear();
      installing_ = false;
      failed_ = false;
      // The new number disowns an install still running for an earlier sheet, whose result is then
      // ignored.
      ++sheetGeneration_;
      emit sheetChanged();
      emit changed();
      return;
    }
}

void AutomationsState::setValue(const QString& key, const QString& value) {
  if (!sheet_) return;
  values_.insert(key, value);
  emit changed();
}

void AutomationsState::closeSheet() {
  sheet_.reset();
  values_.clear();
  installing_ = false;
  failed_ = false;
  ++sheetGeneration_;
  emit sheetChanged();
  emit changed();
}

void AutomationsState::install() {
  // Without a sheet, or during a running install, the call does nothing, so a double click sends
  // one request.
  if (!sheet_ || installing_) return;
  const std::optional<QJsonObject> inputs = collectAutomationInputs(*sheet_, values_);
  if (!inputs) return;
  installing_ = true;
  failed_ = false;
  emit changed();
  // The template and inputs are passed by value because closing the sheet resets sheet_ while the
  // request may still run.
  platform::detach(send(*sheet_, *inputs), QStringLiteral("[assistant] automation install"));
}

QCoro::Task<void> AutomationsState::send(AutomationTemplate t, QJsonObject inputs) {
  const std::shared_ptr<bool> alive = alive_;
  // Remembers which sheet this request belongs to. If it starts at 4 and the user closes the
  // sheet, the counter is 5 on return and the result is dropped; the request itself is not
  // cancelled.
  const int generation = sheetGeneration_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  std::optional<AutomationInstallResult> result;
  // A failure leaves the fallback in place, here an empty result, so an exception ends as the
  // failed state below and not as an error out of the task.
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<AutomationInstallResult>> {
        if (!api) throw std::runtime_error("no account");
        QCoro::Task<AutomationInstallResult> installing = api->group<FlowsApi>().install(t.id, inputs, locale());
        co_return co_await std::move(installing);
      },
      result, "ai.assistant", "the automation was not installed");
  result = co_await std::move(attempt);
  // The alive flag has to be tested first, since reading sheetGeneration_ needs the object.
  if (!*alive || generation != sheetGeneration_) co_return;  // the sheet or the screen closed
  // The sheet stays open with its values, so the user can try again without filling it in anew.
  if (!result) {
    installing_ = false;
    failed_ = true;
    emit changed();
    co_return;
  }
  const QString name = result->name;
  // Closing also clears the installing flag. It comes before the signal, so a listener finds the
  // sheet already gone.
  closeSheet();
  emit installed(name);
}

}  // namespace tarn::ai
