/*
 * Keeps the current home section and decides what moves it: the route's request, the remembered
 * section, the user's pick, a posted tab request or a shell action. run() makes the first choice
 * after reading the remembered section and sets started_; from then on posted requests are applied
 * as they arrive. These paths meet in show(), which closes an opened page, records the visit and,
 * on a change, raises the section's counters before it signals.
 */
#include "app/shell/home_shell.h"

#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/next_signal.h"
#include "app/platform/async/outcome.h"
#include "app/shell/home_actions.h"
#include "app/shell/home_notices.h"

#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

namespace tarn::shell {

namespace {

QVariantMap entryMap(const HomeTab& t) {
  return {{QStringLiteral("id"), t.id},
          {QStringLiteral("titleKey"), t.titleKey},
          {QStringLiteral("icon"), t.icon},
          {QStringLiteral("section"), t.section}};
}

}  // namespace

std::optional<HomeTabRequest> homeTabRequestFromQuery(const QString& tab, const QString& filter,
                                                      const FeatureRegistry& registry) {
  const HomeTab* t = registry.findTab(tab);
  if (!t) return std::nullopt;
  return HomeTabRequest{t->id, t->filters.contains(filter) ? std::optional<QString>(filter) : std::nullopt};
}

void HomeTabRequestNotifier::request(HomeTabRequest request) {
  state_ = NumberedTabRequest{request, ++next_};
  emit requested();
}

// No signal goes out, so a started shell does not hear of it; the raised number lets the next
// run() find it through take(). There is one slot: a later request replaces this one.
void HomeTabRequestNotifier::keepForNext(HomeTabRequest request) { state_ = NumberedTabRequest{request, ++next_}; }

std::optional<HomeTabRequest> HomeTabRequestNotifier::take() {
  // Numbers start at 1 and taken_ at 0, so the first request is given out once; a second call
  // compares 1 with 1 and gives none.
  if (!state_ || state_->number <= taken_) return std::nullopt;
  taken_ = state_->number;
  return state_->request;
}

void HomeTabRequestNotifier::markTaken(const NumberedTabRequest& request) {
  if (request.number > taken_) taken_ = request.number;
}

HomeShellState::HomeShellState(HomeTabRequestNotifier& requests, LoadLastTab load, SaveLastTab save,
                               const FeatureRegistry& registry, QObject* parent)
    : platform::ScreenState(QStringLiteral("HomeShell"), parent),
      requests_(requests),
      load_(std::move(load)),
      save_(std::move(save)),
      registry_(registry),
      tabs_(registry.tabs()),
      actions_(new HomeActions(*this, registry)),
      notices_(new HomeNotices(*this, registry)) {
  // Only names the first tab: visited_ stays empty, which is how show() knows that nothing has
  // been shown yet.
  if (!tabs_.empty()) current_ = tabs_.front().id;
  connect(&requests_, &HomeTabRequestNotifier::requested, this, [this] {
    // Until the start is through, a request stays unmarked in the notifier, where run() takes it.
    if (!started_ || !requests_.state()) return;
    const NumberedTabRequest numbered = *requests_.state();
    requests_.markTaken(numbered);
    applyTabRequest(numbered.request);
  });
}

const HomeTab* HomeShellState::find(const QString& id) const {
  for (const HomeTab& t : tabs_)
    if (t.id == id) return &t;
  return nullptr;
}

HomeShellState::~HomeShellState() {
  // The notices are a child, deleted by QObject's destructor after this class's members are gone,
  // so the toast sources are stopped here while the shell is still whole.
  notices_->stop();
  end();
}

QVariantMap HomeShellState::configFor(const std::optional<HomeTabRequest>& request) {
  QVariantMap config;
  if (request) {
    config.insert(QStringLiteral("tab"), request->tab);
    if (request->filter) config.insert(QStringLiteral("filter"), *request->filter);
  }
  return config;
}

std::optional<HomeTabRequest> HomeShellState::requestFrom(const QVariantMap& config) const {
  return homeTabRequestFromQuery(config.value(QStringLiteral("tab")).toString(),
                                 config.value(QStringLiteral("filter")).toString(), registry_);
}

QCoro::Task<void> HomeShellState::start(std::optional<HomeTabRequest> routeRequest) {
  QPointer<HomeShellState> self(this);
  configure(configFor(routeRequest));
  givenRequest_ = routeRequest;
  ScreenState::start();
  // If run() has already finished inside ScreenState::start(), ready() has been emitted and
  // waiting for it now would miss it; hence the check of started_.
  if (self && !started_) co_await platform::nextSignal(this, &HomeShellState::ready);
}

void HomeShellState::onStart() {
  notices_->follow();
  // Back in front while a section shows: it comes into view again, so its counters rise after
  // the next frame (the calls tab reads the history again and marks what it shows as seen).
  observeLifecycle(QStringLiteral("back-in-front"), [this](platform::AppLifecycle state) {
    if (state != platform::AppLifecycle::resumed) return;
    platform::afterNextFrame([self = QPointer<HomeShellState>(this)] {
      // Checked in the callback, not when it is queued: by the next frame the shell may be gone or
      // hidden, or a page may have been opened in place of the section.
      if (self && self->isShown() && self->started_ && !self->opened_) self->shownAgain(self->current_);
    });
  });
  // The outer optional tells whether start(routeRequest) was used. An explicit "no request" stays
  // none and lets run() look for the remembered section; only a plain start() reads the
  // configuration.
  auto request = givenRequest_ ? *givenRequest_ : requestFrom(configuration());
  platform::detach(run(std::move(request)), QStringLiteral("[shell] home shell start"));
}

void HomeShellState::onChange(const QVariantMap& previous) {
  const auto request = requestFrom(configuration());
  if (!request) return;
  const auto before = requestFrom(previous);
  // Both sides have been through requestFrom(), which drops unknown filters, so going from one
  // unknown filter to another on the same tab counts as no change.
  if (before && before->tab == request->tab && before->filter == request->filter) return;
  applyTabRequest(*request);
}

QCoro::Task<void> HomeShellState::run(std::optional<HomeTabRequest> routeRequest) {
  QPointer<HomeShellState> self(this);
  const auto shown = shownGuard();
  std::optional<QString> remembered;
  if (!routeRequest && load_) {
    // A failed read gives no remembered section.
    QCoro::Task<std::optional<QString>> reading = platform::valueOr(
        [this] { return load_(); }, std::optional<QString>{}, "shell", "the remembered section was not read");
    if (const std::optional<QString> text = co_await std::move(reading); text && find(*text)) remembered = *text;
  }
  if (!self || !shown) co_return;
  // Set before the first section is shown, so that a request posted in reaction to it is applied
  // by the constructor's connection.
  started_ = true;
  // A posted request wins over the route's, and the route's over the remembered section. With none
  // of them current_ is shown, the first tab unless something has moved it.
  if (const auto pending = requests_.take()) {
    applyTabRequest(*pending);
  } else if (routeRequest) {
    applyTabRequest(*routeRequest);
  } else {
    show(remembered.value_or(current_));
  }
  emit ready();
}

int HomeShellState::currentIndex() const {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].id == current_) return static_cast<int>(i);
  // Reached only when there are no tabs; otherwise current_ is the id of one of them.
  return 0;
}

QStringList HomeShellState::tabIds() const {
  QStringList ids;
  for (const HomeTab& t : tabs_) ids.append(t.id);
  return ids;
}

QVariantList HomeShellState::tabEntries() const {
  QVariantList out;
  for (const HomeTab& t : tabs_) out.append(entryMap(t));
  return out;
}

QVariantMap HomeShellState::currentEntry() const {
  const HomeTab* t = find(current_);
  if (!t) return {};
  QVariantMap entry = entryMap(*t);
  // An opened page replaces only the section's url; the id, title and icon stay those of the tab
  // it was opened in.
  if (opened_) {
    entry.insert(QStringLiteral("section"), opened_->url);
    entry.insert(QStringLiteral("location"), opened_->location);
    entry.insert(QStringLiteral("props"), opened_->props);
  }
  return entry;
}

void HomeShellState::openPage(const QString& location, const QString& pageUrl, const QVariantMap& props) {
  if (!isShown() || pageUrl.isEmpty() || !find(current_)) return;
  // A page of the one already shown goes through an empty section first, so that the view
  // builds a new page for the new location.
  if (currentEntry().value(QStringLiteral("section")).toString() == pageUrl) {
    opened_ = OpenedPage{location, QString(), props};
    emit currentTabChanged();
  }
  opened_ = OpenedPage{location, pageUrl, props};
  emit currentTabChanged();
}

void HomeShellState::closePage() {
  if (!opened_) return;
  opened_.reset();
  emit currentTabChanged();
}

void HomeShellState::show(const QString& tab) {
  if (!find(tab)) return;
  const bool pageClosed = opened_.has_value();
  opened_.reset();
  // The first show counts as a change although current_ may already name the tab, and so does
  // closing a page, since the section itself comes back into view.
  const bool changed = tab != current_ || visited_.isEmpty() || pageClosed;
  current_ = tab;
  visited_.insert(tab);
  setKept(QStringLiteral("currentSection"), current_);
  setKept(QStringLiteral("openedSections"), QStringList(visited_.begin(), visited_.end()));
  if (changed) {
    // The counters rise before the section is built, so that it starts on the raised value
    // rather than loading once more for it.
    shownAgain(tab);
    emit currentTabChanged();
    emit tabShown(tab);
  }
}

void HomeShellState::shownAgain(const QString& tab) {
  const QList<const platform::StateProvider<int>*> counters = registry_.tabShownCounters(tab);
  if (counters.isEmpty()) return;
  platform::ProviderContainer& c = container();
  for (const platform::StateProvider<int>* counter : counters) {
    auto& holder = c.readNotifier(*counter);
    holder.setState(holder.state() + 1);
  }
}

void HomeShellState::select(const QString& tab) {
  if (!find(tab)) return;
  lastPicked_ = tab;
  const bool first = !pickedHere_;
  pickedHere_ = true;
  setKept(QStringLiteral("lastPicked"), tab);
  setKept(QStringLiteral("pickedHere"), true);
  // Only a pick made here is saved; tab requests and actions move the section without touching the
  // remembered one.
  if (save_) save_(tab);
  // With no page open, show() is silent for a section already visited and current, yet pickedHere
  // has just turned true and is announced by this signal.
  if (tab == current_ && first) emit currentTabChanged();
  show(tab);
}

void HomeShellState::applyTabRequest(const HomeTabRequest& request) {
  if (!find(request.tab)) return;
  emit focusDropRequested();
  // The filter is handed over before show(), so that a section built by it finds the filter in
  // place. The counter marks a repeat: "missed" asked for twice leaves the text equal but takes
  // the count from 1 to 2.
  if (request.filter) {
    pendingFilter_ = request.filter;
    ++filterRequests_;
    setKept(QStringLiteral("recentsFilter"), *request.filter);
    setKept(QStringLiteral("filterHandOvers"), filterRequests_);
    emit filterHandedOn();
  }
  // Read before show(), which changes both values. With no page open, show() does not signal for
  // the section already in view, so the refresh is done below.
  const bool same = request.tab == current_ && !visited_.isEmpty();
  show(request.tab);
  if (same) {
    shownAgain(request.tab);
    emit tabShown(request.tab);
  }
}

void HomeShellState::showForAction(const QString& tab) {
  if (!find(tab)) return;
  emit focusDropRequested();
  show(tab);
}

}  // namespace tarn::shell
