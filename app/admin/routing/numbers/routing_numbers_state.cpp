/*
 * Decides which section the IVR tab shows and drives the number list, from loading to switching a
 * number to another IVR. The watches set up in start() fill permissions_ and view_, and show()
 * rebuilds both list models from view_. A switch is one coroutine, switchTask, which waits in turn
 * for the picker, a confirmation and the patch; pickingId_ marks the first wait and switchingId_
 * the last. Because view_ may be replaced or the object destroyed during a wait, the coroutine
 * tests the alive flag after each one and carries copies across them, not pointers into view_.
 */
#include "app/admin/routing/numbers/routing_numbers_state.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtQml/QJSEngine>

#include <QCoro/QCoroSignal>

namespace tarn::admin {

// --- the tab

IvrTabState::IvrTabState(QObject* parent) : platform::ViewModel(parent) {}
// The watch callback captures this and writes permissions_, so it has to be released here, before
// the members are destroyed.
IvrTabState::~IvrTabState() { releaseSubscriptions(); }

void IvrTabState::start() {
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
}

void IvrTabState::choose(const QString& section) {
  if (section == selected_) return;
  selected_ = section;
  emit changed();
}

// The stored choice is kept apart from the section shown: without read permission "numbers" yields
// "greetings", and it takes effect once the permission arrives. A selected_ that was never set
// also leads to "numbers" when reading is allowed.
QString IvrTabState::section() const {
  if (selected_ == u"greetings" || !canReadInboundRoutes(permissions_)) return QStringLiteral("greetings");
  return QStringLiteral("numbers");
}

// --- the numbers

InboundRoutesState::InboundRoutesState(QObject* parent)
    : RoutingPageState(parent),
      rows_(std::make_unique<platform::KeyedListModel<InboundRouteRowView>>(
          [](const InboundRouteRowView& r) { return r.id; },
          std::vector<platform::ListRole<InboundRouteRowView>>{
              platform::listRole("routeId", &InboundRouteRowView::id),
              platform::listRole("rowTitle", &InboundRouteRowView::title),
              platform::listRole("rowSubtitle", &InboundRouteRowView::subtitle),
              platform::listRole("off", &InboundRouteRowView::off)})),
      choices_(std::make_unique<platform::KeyedListModel<IvrPickRow>>(
          [](const IvrPickRow& r) { return r.id; },
          std::vector<platform::ListRole<IvrPickRow>>{platform::listRole("ivrId", &IvrPickRow::id),
                                                      platform::listRole("ivrName", &IvrPickRow::name),
                                                      platform::listRole("isCurrent", &IvrPickRow::current),
                                                      platform::listRole("isPublished", &IvrPickRow::published)})) {}

InboundRoutesState::~InboundRoutesState() { releaseSubscriptions(); }

void InboundRoutesState::start() {
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
  // Runs for loading, success and failure alike. view_ is replaced only by a settled, error-free
  // value, so during a reload or after a failed one the earlier numbers stay on show.
  watch(inboundRoutesProvider, [this](const platform::AsyncValue<InboundRoutesView>& v) {
    const bool wasReloading = reloading_;
    reloading_ = v.isLoading();
    if (v.hasValue() && !v.isLoading() && !v.hasError()) {
      view_ = v.value();
      errorKey_.clear();
    }
    if (v.hasError() && !v.isLoading()) errorKey_ = adminErrorKey(v.error());
    show();
    // Fires on the step from loading to settled, whether it succeeded or failed, and after show(),
    // so listeners find the models already rebuilt.
    if (wasReloading && !reloading_) emit reloaded();
  });
}

void InboundRoutesState::reload() { container().invalidate(inboundRoutesProvider); }

// Subtitles are stored as finished text, so a new lookup, for instance after a language change,
// needs the rows built again.
void InboundRoutesState::setTextLookup(const QJSValue& lookup) {
  lookup_ = lookup;
  show();
}

// Falls back to the key itself when no lookup is set or the call gives something other than a
// string, which includes the error object of a script exception.
QString InboundRoutesState::text(const QString& key, const QVariantMap& args) const {
  if (!lookup_.isCallable()) return key;
  QJSEngine* engine = qjsEngine(this);
  QJSValue fn = lookup_;
  const QJSValue got = fn.call({QJSValue(key), engine ? engine->toScriptValue(args) : QJSValue()});
  return got.isString() ? got.toString() : key;
}

// The pointer leads into view_ and holds only until view_ is next assigned; copy the row before
// any co_await.
const InboundRouteRow* InboundRoutesState::routeOf(const QString& id) const {
  if (view_)
    for (const InboundRouteRow& r : view_->routes)
      if (r.id == id) return &r;
  return nullptr;
}

void InboundRoutesState::show() {
  QList<InboundRouteRowView> rows;
  if (view_) {
    const RoutingText lookup = [this](const QString& k, const QVariantMap& a) { return text(k, a); };
    for (const InboundRouteRow& r : view_->routes) {
      const QString dest = describeRouteDestination(r, view_->ivrs, lookup);
      // With a did the title is the did and the subtitle is "name · destination"; without one the
      // name moves up to the title and the subtitle is the destination alone.
      rows.append({r.id, r.did.value_or(r.name), r.did ? r.name + QStringLiteral(" · ") + dest : dest, !r.enabled});
    }
  }
  rows_->setItems(rows);
  showChoices();
  emit changed();
}

void InboundRoutesState::showChoices() {
  QList<IvrPickRow> rows;
  // No route is found when nothing is being picked or the route left the list, and the picker is
  // then emptied.
  const InboundRouteRow* r = routeOf(pickingId_);
  if (r && view_)
    for (const IvrChoice& ivr : view_->ivrs)
      rows.append({ivr.id, ivr.name, r->destinationFlowId == ivr.id, ivr.published});
  // The server's list may name an IVR twice; the picker shows it once.
  choices_->setItems(platform::firstOfEachKey(std::move(rows), &IvrPickRow::id));
}

// A loaded view outranks an error: "error" appears only if nothing has ever loaded, while a failed
// reload stays at "list" or "empty" with errorKey_ set.
QString InboundRoutesState::phase() const {
  if (!view_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return view_->routes.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

bool InboundRoutesState::canSwitch() const {
  return canSwitchInboundRoutes(permissions_) && view_ && !view_->ivrs.isEmpty() && switchingId_.isEmpty();
}

QString InboundRoutesState::pickingName() const {
  const InboundRouteRow* r = routeOf(pickingId_);
  return r ? r->did.value_or(r->name) : QString();
}

void InboundRoutesState::startSwitch(const QString& routeId) {
  if (!canSwitch() || !pickingId_.isEmpty() || !routeOf(routeId)) return;
  platform::detach(switchTask(routeId), QStringLiteral("admin inbound route switch"));
}

// Resumes switchTask through the picked signal; with no route being picked there is no one
// waiting, so the answer is dropped.
void InboundRoutesState::answerPick(const QString& ivrId) {
  if (pickingId_.isEmpty()) return;
  emit picked(ivrId);
}

QCoro::Task<void> InboundRoutesState::switchTask(QString routeId) {
  // This copy keeps the flag readable even if the object is gone when the coroutine resumes; no
  // member may be touched before it is tested.
  const std::shared_ptr<bool> alive = alive_;
  pickingId_ = routeId;
  showChoices();
  emit changed();
  QCoro::Task<QString> picking = qCoro(this, &InboundRoutesState::picked);
  const QString ivrId = co_await std::move(picking);
  if (!*alive) co_return;
  pickingId_.clear();
  showChoices();
  emit changed();
  // Looked up afresh, since the list may have been reloaded while the picker was open and the
  // route may no longer be in it.
  const InboundRouteRow* found = routeOf(routeId);
  if (ivrId.isEmpty() || !found || !view_ || !shown()) co_return;
  const InboundRouteRow row = *found;
  std::optional<IvrChoice> chosen;
  for (const IvrChoice& ivr : view_->ivrs)
    if (ivr.id == ivrId) chosen = ivr;
  // The current IVR and unpublished ones cannot be chosen.
  if (!chosen || !chosen->published || row.destinationFlowId == ivrId) co_return;
  const QString number = row.did.value_or(row.name);
  const QString now =
      describeRouteDestination(row, view_->ivrs, [this](const QString& k, const QVariantMap& a) { return text(k, a); });
  const QVariantMap args{
      {QStringLiteral("number"), number}, {QStringLiteral("ivr"), chosen->name}, {QStringLiteral("now"), now}};
  QCoro::Task<bool> asking =
      confirm({QStringLiteral("app.admin.ivr_switch_title"), QStringLiteral("app.admin.ivr_switch_message"),
               QStringLiteral("app.admin.ivr_switch")},
              args);
  const bool go = co_await std::move(asking);
  if (!go || !*alive) co_return;
  // From here canSwitch() is false, which blocks a second switch until the id is cleared below, on
  // success and failure alike.
  switchingId_ = routeId;
  show();
  std::optional<QString> failure;
  auto attempt = platform::outcomeOf([&] {
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    if (!api) throw core::ApiError::blankForm();
    return switchRouteToIvr(api, row, ivrId);
  });
  const platform::Outcome<void> switched = co_await std::move(attempt);
  if (!switched) failure = adminErrorKey(switched.failure());
  if (!*alive) co_return;
  // Cleared before the shown() test, otherwise a page hidden during the patch would come back with
  // switching still blocked.
  switchingId_.clear();
  show();
  if (!shown()) co_return;
  if (failure) {
    emit toast(*failure, {});
    co_return;
  }
  emit toast(QStringLiteral("app.admin.ivr_switched"), args);
  // The row is not changed locally; the reload brings its new destination and the version that the
  // next switch must send.
  reload();
}

}  // namespace tarn::admin
