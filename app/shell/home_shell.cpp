#include "app/shell/home_shell.h"

#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace tarn::shell {

using types::ShellTab;

std::optional<HomeTabRequest> homeTabRequestFromQuery(const QString& tab, const QString& filter) {
  const auto t = types::fromName<ShellTab>(tab);
  if (!t) return std::nullopt;
  return HomeTabRequest{*t, types::fromName<types::CallsSegment>(filter)};
}

void HomeTabRequestNotifier::request(HomeTabRequest request) {
  state_ = NumberedTabRequest{request, ++next_};
  emit requested();
}

std::optional<HomeTabRequest> HomeTabRequestNotifier::take() {
  if (!state_ || state_->number <= taken_) return std::nullopt;
  taken_ = state_->number;
  return state_->request;
}

void HomeTabRequestNotifier::markTaken(const NumberedTabRequest& request) {
  if (request.number > taken_) taken_ = request.number;
}

HomeShellState::HomeShellState(HomeTabRequestNotifier& requests, LoadLastTab load, SaveLastTab save, QObject* parent)
    : QObject(parent), requests_(requests), load_(std::move(load)), save_(std::move(save)) {
  connect(&requests_, &HomeTabRequestNotifier::requested, this, [this] {
    if (!started_ || !requests_.state()) return;
    const NumberedTabRequest numbered = *requests_.state();
    requests_.markTaken(numbered);
    applyTabRequest(numbered.request);
  });
}

QCoro::Task<void> HomeShellState::start(std::optional<HomeTabRequest> routeRequest) {
  QPointer<HomeShellState> self(this);
  std::optional<ShellTab> remembered;
  if (!routeRequest && load_) {
    try {
      if (const auto text = co_await load_()) remembered = types::fromName<ShellTab>(*text);
    } catch (...) {
      // A failed read gives no remembered section.
      qDebug().noquote() << "[shell] the remembered section was not read:"
                         << platform::describeError(std::current_exception());
    }
  }
  if (!self) co_return;
  started_ = true;
  if (const auto pending = requests_.take()) {
    applyTabRequest(*pending);
  } else if (routeRequest) {
    applyTabRequest(*routeRequest);
  } else {
    show(remembered.value_or(ShellTab::calls));
  }
}

int HomeShellState::currentIndex() const { return static_cast<int>(current_); }

QStringList HomeShellState::tabNames() {
  QStringList names;
  for (const ShellTab t : types::allMembers<ShellTab>()) names.append(types::memberName(t));
  return names;
}

void HomeShellState::show(ShellTab tab) {
  const bool changed = tab != current_ || visited_.isEmpty();
  current_ = tab;
  visited_.insert(tab);
  if (changed) emit currentTabChanged();
  if (changed && tab == ShellTab::calls) emit callsTabShown();
}

void HomeShellState::select(const QString& name) {
  const auto tab = types::fromName<ShellTab>(name);
  if (!tab) return;
  lastPicked_ = *tab;
  const bool first = !pickedHere_;
  pickedHere_ = true;
  if (save_) save_(types::memberName(*tab));
  if (*tab == current_ && first) emit currentTabChanged();
  show(*tab);
}

void HomeShellState::applyTabRequest(const HomeTabRequest& request) {
  emit focusDropRequested();
  if (request.filter) {
    pendingFilter_ = request.filter;
    ++filterRequests_;
    emit filterHandedOn();
  }
  const bool same = request.tab == current_ && !visited_.isEmpty();
  show(request.tab);
  if (same && request.tab == ShellTab::calls) emit callsTabShown();
}

void HomeShellState::followActions(ShellActionRequests& actions) {
  connect(&actions, &ShellActionRequests::posted, this, [this](const ShellActionRequest& request) {
    if (started_) performAction(request);
  });
}

void HomeShellState::performAction(const ShellActionRequest& request) {
  const ShellTarget target = shellTargetFor(request.action);
  qInfo().noquote() << "[shell] action" << target.toString();
  lastTarget_ = target;
  emit focusDropRequested();
  show(target.tab);
  pendingAction_ = target.action;
  ++actionRequests_;
  emit actionHandedOn();
}

}  // namespace tarn::shell
