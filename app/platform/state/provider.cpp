#include "app/platform/state/provider.h"

#include <QtCore/QDebug>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>

namespace tarn::platform {

namespace detail {

namespace {
std::uint64_t nextSequence() {
  static std::uint64_t seq = 0;
  return ++seq;
}
// A change that keeps re-dirtying holders is a program error; stop instead of hanging.
constexpr int kMaxRebuildsPerFlush = 100000;
}  // namespace

Scheduler::Scheduler() : context_(std::make_unique<QObject>()) {}
Scheduler::~Scheduler() = default;

void Scheduler::enqueue(ElementBase* e) {
  if (e->queued_) return;
  e->queued_ = true;
  e->queuedDepth_ = e->depth_;
  queue_.emplace(e->queuedDepth_, e->seq_, e);
}

void Scheduler::dequeue(ElementBase* e) {
  if (!e->queued_) return;
  queue_.erase({e->queuedDepth_, e->seq_, e});
  e->queued_ = false;
}

void Scheduler::leave() {
  if (--batch_ == 0) flush();
}

void Scheduler::flush() {
  if (flushing_) return;
  flushing_ = true;
  ++batch_;  // nested operations queue; this loop picks them up
  int rebuilds = 0;
  while (!queue_.empty()) {
    auto [depth, seq, e] = *queue_.begin();
    queue_.erase(queue_.begin());
    e->queued_ = false;
    if (e->status_ != ElementBase::Status::dirty) continue;
    // Unobserved holders wait for their next read. A holder whose watchers were released by
    // this same change still counts as observed, so it rebuilds before them.
    if (e->subscriberCount() == 0 && !e->observedWhenDirtied_) continue;
    if (++rebuilds > kMaxRebuildsPerFlush) {
      qCritical().noquote() << "[state] rebuild loop stopped at" << e->provider().name();
      queue_.clear();
      break;
    }
    try {
      e->ensureFresh();
    } catch (...) {
      reportUnhandled(std::current_exception(), QStringLiteral("rebuild of ") + e->provider().name());
    }
  }
  --batch_;
  flushing_ = false;
}

void Scheduler::addCandidate(ElementBase* e) {
  candidates_.emplace_back(e->exists_, e);
  if (collectScheduled_) return;
  collectScheduled_ = true;
  QTimer::singleShot(0, context_.get(), [this] { collectNow(); });
}

void Scheduler::collectNow() {
  collectScheduled_ = false;
  // Disposing one holder can leave its dependencies unobserved: loop until none is left.
  while (!candidates_.empty()) {
    auto list = std::move(candidates_);
    candidates_.clear();
    for (auto& [token, e] : list) {
      if (token.expired()) continue;
      if (e->subscriberCount() > 0 || e->isDisposed()) continue;
      if (e->status_ == ElementBase::Status::building) continue;
      e->owner().disposeElement(e);
    }
  }
}

}  // namespace detail

// ---- ElementBase ----

ElementBase::ElementBase(const ProviderBase& provider, ProviderContainer& owner)
    : provider_(provider),
      owner_(owner),
      sched_(owner.scheduler()),
      ref_(std::make_shared<Ref>(*this, exists_)),
      seq_(detail::nextSequence()) {
  build_.end();  // no build yet
}

ElementBase::~ElementBase() { *exists_ = false; }

void ElementBase::ensureFresh() {
  switch (status_) {
    case Status::clean:
      return;
    case Status::disposed:
      throw ProviderError("read of a disposed provider: " + provider_.name().toStdString());
    case Status::building:
      throw ProviderError("dependency cycle through " + provider_.name().toStdString());
    case Status::fresh:
    case Status::dirty:
      break;
  }
  detail::Batch batch(*sched_);
  const bool first = status_ == Status::fresh;
  sched_->dequeue(this);
  build_.renew();
  depth_ = 0;
  status_ = Status::building;
  try {
    performBuild(*ref_);
  } catch (...) {
    stageError(std::current_exception());
  }
  status_ = Status::clean;
  commitBuild(first);
  if (rebuildAfterBuild_) {
    rebuildAfterBuild_ = false;
    markDirty();
  }
}

void ElementBase::markDirty() {
  if (status_ == Status::building) {
    rebuildAfterBuild_ = true;
    return;
  }
  if (status_ != Status::clean) return;
  observedWhenDirtied_ = subscriberCount() > 0;
  release();
  status_ = Status::dirty;
  sched_->enqueue(this);
}

void ElementBase::invalidate() {
  detail::Batch batch(*sched_);
  markDirty();
}

void ElementBase::release() {
  build_.end();
  auto disposers = std::move(disposers_);
  disposers_.clear();
  for (auto& d : disposers) {
    try {
      d();
    } catch (...) {
      reportUnhandled(std::current_exception(), QStringLiteral("release of ") + provider_.name());
    }
  }
  auto deps = std::move(deps_);
  deps_.clear();
  for (auto& [dep, unsubscribe] : deps) unsubscribe();
}

void ElementBase::dispose() {
  if (status_ == Status::disposed) return;
  sched_->dequeue(this);
  release();
  status_ = Status::disposed;
  onDisposed();
}

void ElementBase::addDependency(ElementBase& dep, std::function<void()> unsubscribe) {
  depth_ = std::max(depth_, dep.depth_ + 1);
  deps_.emplace_back(&dep, std::move(unsubscribe));
}

void ElementBase::maybeCandidate() {
  if (provider_.isAutoDispose() && status_ != Status::disposed && subscriberCount() == 0) sched_->addCandidate(this);
}

// ---- ProviderContainer ----

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : sched_(std::make_shared<detail::Scheduler>()), overrides_(std::move(overrides)) {}

ProviderContainer::ProviderContainer(ProviderContainer& parent, std::vector<Override> overrides)
    : parent_(&parent), sched_(parent.sched_), overrides_(std::move(overrides)) {
  ++parent.children_;
}

ProviderContainer::~ProviderContainer() {
  Q_ASSERT_X(children_ == 0, "ProviderContainer", "child containers must be destroyed first");
  disposing_ = true;
  detail::Batch batch(*sched_);
  // Dependents first: deepest, then newest.
  std::vector<ElementBase*> order;
  order.reserve(elements_.size());
  for (auto& [p, e] : elements_) order.push_back(e.get());
  std::sort(order.begin(), order.end(), [](ElementBase* a, ElementBase* b) {
    if (a->depth() != b->depth()) return a->depth() > b->depth();
    return a->sequence() > b->sequence();
  });
  for (auto* e : order) e->dispose();
  elements_.clear();
  if (parent_) --parent_->children_;
}

const Override* ProviderContainer::overrideFor(const ProviderBase& p) const {
  for (auto& o : overrides_) {
    if (o.key() == &p) return &o;
  }
  if (p.family()) {
    for (auto& o : overrides_) {
      if (o.key() == p.family()) return &o;
    }
  }
  return nullptr;
}

ProviderContainer& ProviderContainer::ownerFor(const ProviderBase& p) {
  ProviderContainer* c = this;
  while (c->parent_ && !c->overrideFor(p)) c = c->parent_;
  return *c;
}

const ProviderContainer& ProviderContainer::ownerFor(const ProviderBase& p) const {
  const ProviderContainer* c = this;
  while (c->parent_ && !c->overrideFor(p)) c = c->parent_;
  return *c;
}

ElementBase& ProviderContainer::elementBase(const ProviderBase& p) {
  Q_ASSERT_X(QThread::currentThread() == thread_, "ProviderContainer", "used off its event-loop thread");
  auto& owner = ownerFor(p);
  auto it = owner.elements_.find(&p);
  if (it != owner.elements_.end()) return *it->second;
  if (owner.disposing_) throw ProviderError("read during container disposal: " + p.name().toStdString());
  const Override* o = owner.overrideFor(p);
  auto e = o ? o->factory()(p, owner) : p.createElement(owner);
  auto* raw = e.get();
  owner.elements_.emplace(&p, std::move(e));
  return *raw;
}

bool ProviderContainer::exists(const ProviderBase& p) const {
  auto& owner = ownerFor(p);
  auto it = owner.elements_.find(&p);
  return it != owner.elements_.end() && !it->second->isDisposed();
}

void ProviderContainer::invalidate(const ProviderBase& p) {
  auto& owner = ownerFor(p);
  auto it = owner.elements_.find(&p);
  if (it == owner.elements_.end()) return;
  it->second->invalidate();
}

void ProviderContainer::disposeElement(ElementBase* e) {
  auto it = elements_.find(&e->provider());
  if (it == elements_.end() || it->second.get() != e) return;
  auto holder = std::move(it->second);
  elements_.erase(it);
  holder->dispose();
}

}  // namespace tarn::platform
