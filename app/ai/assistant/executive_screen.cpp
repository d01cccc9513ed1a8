/*
 * Turns the loaded executive overview into a view name, a screening panel and list rows, and sends
 * the user's changes to the server. start() watches the provider; each value it delivers goes
 * through follow() to rebuild(), which refills the row model and emits changed so that bindings
 * read the getters again. choose() and toggle() set a busy mark, run a detached coroutine and take
 * the mark off when the reply is in. Such a coroutine can outlive this object, so it carries the
 * shared alive_ flag and checks it before it touches self.
 */
#include "app/ai/assistant/executive_screen.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/l10n/localizer.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/registry/shell_services.h"

namespace tarn::ai {
namespace {

std::vector<platform::ListRole<ExecutiveRowItem>> rowRoles() {
  using R = ExecutiveRowItem;
  return {platform::listRole("userId", &R::userId),         platform::listRole("name", &R::name),
          platform::listRole("subtitle", &R::subtitle),     platform::listRole("dnd", &R::dnd),
          platform::listRole("canControl", &R::canControl), platform::listRole("busy", &R::busy)};
}

// Without shell services the lookup stays empty and textOr has only the fallback to work with. The
// lookup is built anew for each call, so it carries the revision of that call.
QString shellTextOr(const QString& key, const QString& fallback, const QVariantMap& values, int revision) {
  const shell::ShellServices* app = shell::shellServices();
  core::TextLookup lookup;
  if (app) lookup = [app, revision](const QString& k, const QVariantMap& v) { return app->text(k, revision, v); };
  return core::textOr(lookup, key, fallback, values);
}

// The result can be null, so choose() and toggle() test it before they mark anything busy;
// otherwise the mark would never come off.
std::shared_ptr<core::ApiClient> apiOf(platform::ProviderContainer& c) { return c.read(core::apiClientProvider); }

}  // namespace

ExecutiveScreenState::ExecutiveScreenState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<ExecutiveRowItem, QString>>(
          [](const ExecutiveRowItem& r) { return r.userId; }, rowRoles())) {}

// Running coroutines hold their own reference to the flag, so they can still read it after this
// object is gone.
ExecutiveScreenState::~ExecutiveScreenState() { *alive_ = false; }

QAbstractItemModel* ExecutiveScreenState::executives() const { return rows_.get(); }
int ExecutiveScreenState::executiveCount() const { return rows_->size(); }

void ExecutiveScreenState::start() {
  // A second call would add a second watch, and follow() would then run twice for each value.
  if (started_) return;
  started_ = true;
  // Each showing of the page loads afresh, whatever an earlier one left behind.
  container().invalidate(executiveOverviewProvider);
  watch(executiveOverviewProvider, [this](const platform::AsyncValue<ExecutiveOverview>& v) { follow(v); });
}

// The watch made by start() stays in place, so the new result arrives through follow() like the
// first one.
void ExecutiveScreenState::retry() { container().invalidate(executiveOverviewProvider); }

QString ExecutiveScreenState::text(const QString& key, const QString& fallback, const QVariantMap& values,
                                   int revision) const {
  return shellTextOr(key, fallback, values, revision);
}

// Runs for loading and error states too, so state_ may hold no value here; the getters test for
// that before they read it.
void ExecutiveScreenState::follow(const platform::AsyncValue<ExecutiveOverview>& value) {
  state_ = value;
  // The panel starts from the loaded choice; a reload keeps what the user chose since.
  if (!selectionSet_ && value.isData() && value.value().settings) {
    selectionSet_ = true;
    // A screening value this build does not know leaves the selection empty, so none of the known
    // choices is shown as picked.
    selected_ = value.value().settings->screening.isUnknown() ? QString() : value.value().settings->screening.toWire();
  }
  rebuild();
}

QString ExecutiveScreenState::view() const {
  // Only a load with nothing to show counts as loading. During a reload the earlier value is still
  // there, so the list stays on screen instead of flickering.
  if (state_.isLoading() && !state_.hasValue()) return QStringLiteral("loading");
  // Reached when the provider itself threw, for example because there is no API client. Failed
  // requests do not end here: they are kept inside the overview as problems.
  if (!state_.hasValue()) return QStringLiteral("failed");
  switch (executiveViewOf(state_.value())) {
    case ExecutiveView::outdated:
      return QStringLiteral("outdated");
    case ExecutiveView::fullError:
      return QStringLiteral("error");
    case ExecutiveView::none:
      return QStringLiteral("none");
    case ExecutiveView::list:
      break;
  }
  return QStringLiteral("list");
}

QString ExecutiveScreenState::errorMessage() const {
  if (!state_.hasValue()) return state_.hasError() ? toLoadProblem(state_.error()).text : QString();
  const ExecutiveOverview& d = state_.value();
  // When both loads failed, the message of the settings load wins.
  if (d.settingsProblem) return d.settingsProblem->text;
  if (d.executivesProblem) return d.executivesProblem->text;
  return {};
}

bool ExecutiveScreenState::compactError() const {
  // In the list view at most one of the two problems is set, because two problems give "error" or
  // "outdated". Example: the settings fail with HTTP 500 and the executives load, so the list
  // shows with the settings message above it. Testing view() first also guarantees that state_ has
  // a value to read.
  return view() == u"list" && (state_.value().settingsProblem || state_.value().executivesProblem);
}

bool ExecutiveScreenState::hasPanel() const {
  return view() == u"list" && state_.value().settings && !state_.value().settings->assistants.isEmpty();
}

QString ExecutiveScreenState::assistantNames() const {
  if (!hasPanel()) return {};
  QStringList names;
  for (const AssistantLink& a : state_.value().settings->assistants) names << a.name;
  return names.join(QStringLiteral(", "));
}

void ExecutiveScreenState::rebuild() {
  QList<ExecutiveRowItem> rows;
  QSet<QString> seen;
  // In the other views the rows stay empty, so the model is cleared as well.
  if (view() == u"list")
    for (const ExecutiveLink& e : state_.value().executives.value_or(QList<ExecutiveLink>())) {
      if (seen.contains(e.userId)) continue;  // a repeated id shows once, where it first came
      seen.insert(e.userId);
      // Only the parts that exist are joined, so no separator is left hanging: extension "204"
      // with status "Lunch" gives "204 · Lunch", and "204" alone stays "204".
      QStringList parts;
      if (e.extension && !e.extension->isEmpty()) parts << *e.extension;
      if (e.status && !e.status->name.isEmpty()) parts << e.status->name;
      rows.append(
          {e.userId, e.name, parts.join(QStringLiteral(" · ")), e.dnd(), e.canControlStatus, busy_.contains(e.userId)});
    }
  // A refused update is logged and changed is still emitted, since the view, the message and the
  // panel depend on it as well as the rows.
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    qWarning().noquote() << "[exec] list not updated:" << e.what();
  }
  emit changed();
}

void ExecutiveScreenState::choose(const QString& wire) {
  if (panelBusy_ || !hasPanel()) return;
  const ScreeningChoice choice = ScreeningChoice::fromWire(wire);
  std::shared_ptr<core::ApiClient> api = apiOf(container());
  // An unknown value is dropped before any state changes; ExecutiveSettingsUpdate::toJson would
  // throw for it.
  if (choice.isUnknown() || !api) return;
  panelBusy_ = true;
  // The choice shows at once, before the server has answered; the coroutine takes it back if the
  // save fails.
  selected_ = wire;
  selectionSet_ = true;
  emit changed();
  // Taken now, because a reload may replace state_ before the reply arrives.
  const QString loaded =
      state_.value().settings->screening.isUnknown() ? QString() : state_.value().settings->screening.toWire();
  // The lambda captures nothing: what it needs is passed as parameters, which live in the
  // coroutine's frame, so nothing refers to the locals of choose() after it returns.
  platform::detach(
      [](ExecutiveScreenState* self, std::shared_ptr<bool> alive, std::shared_ptr<core::ApiClient> api,
         types::ScreeningDto choice, QString loaded) -> QCoro::Task<void> {
        auto attempt = platform::valueOr(
            [&]() -> QCoro::Task<bool> {
              // No private callers are given, so that key goes out as null and the server keeps
              // its list.
              QCoro::Task<ExecutiveSettings> saving =
                  api->group<ExecutivesApi>().updateSettings(ExecutiveSettingsUpdate{std::nullopt, choice});
              (void)co_await std::move(saving);
              co_return true;
            },
            false, "ai.assistant", "the executive setting was not saved");
        const bool ok = co_await std::move(attempt);
        // The page may have been closed during the request; self must not be touched before this
        // check.
        if (!*alive) co_return;
        // A refusal silently puts back the choice the screen was loaded with.
        if (!ok) self->selected_ = loaded;
        self->panelBusy_ = false;
        emit self->changed();
      }(this, alive_, api, choice.value(), loaded),
      QStringLiteral("[exec] screening"));
}

void ExecutiveScreenState::toggle(const QString& userId) {
  // The busy mark is per executive, so several rows can be switching at the same time while a
  // second tap on the same row does nothing.
  if (busy_.contains(userId) || view() != u"list") return;
  const QList<ExecutiveLink> all = state_.value().executives.value_or(QList<ExecutiveLink>());
  const auto it = std::find_if(all.begin(), all.end(), [&](const ExecutiveLink& e) { return e.userId == userId; });
  // The id comes from the UI, so both its presence and the permission are checked against the
  // loaded data.
  if (it == all.end() || !it->canControlStatus) return;
  std::shared_ptr<core::ApiClient> api = apiOf(container());
  if (!api) return;
  // The request names the target state, not "the other one": an executive now on "dnd" is sent
  // "available", any other or missing status is sent "dnd".
  const QString kind = it->dnd() ? QStringLiteral("available") : QStringLiteral("dnd");
  busy_.insert(userId);
  // Puts the busy mark on the row before the request starts; busy_ must already hold the id.
  rebuild();
  platform::detach(
      [](ExecutiveScreenState* self, std::shared_ptr<bool> alive, std::shared_ptr<core::ApiClient> api, QString userId,
         QString kind) -> QCoro::Task<void> {
        auto attempt = platform::valueOr(
            [&]() -> QCoro::Task<bool> {
              QCoro::Task<void> switching = api->group<ExecutivesApi>().setExecutiveStatus(userId, kind);
              co_await std::move(switching);
              co_return true;
            },
            false, "ai.assistant", "the executive status was not switched");
        const bool ok = co_await std::move(attempt);
        if (!*alive) co_return;
        // Has to come before rebuild() below, which reads busy_ for each row.
        self->busy_.remove(userId);
        if (ok) {
          // The row is not changed locally; the new status comes with the reloaded overview.
          self->container().invalidate(executiveOverviewProvider);
        } else {
          emit self->notice(shellTextOr(QStringLiteral("app.exec.switch_failed"),
                                        QStringLiteral("The status was not changed"), {}, 0));
        }
        self->rebuild();
      }(this, alive_, api, userId, kind),
      QStringLiteral("[exec] switch"));
}

}  // namespace tarn::ai
