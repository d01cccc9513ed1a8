#include "app/platform/screens/screen_host.h"

#include "app/platform/screens/bottom_bar_registry.h"
#include "app/platform/screens/screen_state.h"
#include "app/platform/screens/screen_states.h"

#include <QtCore/QTimer>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <memory>
#include <utility>

namespace tarn::platform {

ScreenStateHostQml::ScreenStateHostQml(QObject* parent) : QObject(parent) {}

ScreenStateHostQml::~ScreenStateHostQml() {
  if (state_) {
    state_->end();
    delete state_;
  }
}

void ScreenStateHostQml::setScreen(const QString& screen) {
  if (state_ || screen == screen_) return;
  screen_ = screen;
  // Created as soon as it is named, so that the screen's first bindings already read it; it
  // is started when the component is complete.
  if (screen_.isEmpty()) return;
  state_ = createScreenState(screen_);
  state_->setParent(this);
  QQmlEngine::setObjectOwnership(state_, QQmlEngine::CppOwnership);
  emit stateChanged();
}

void ScreenStateHostQml::setConfig(const QVariantMap& config) {
  if (config == config_) return;
  config_ = config;
  emit configChanged();
  if (state_ && state_->phase() == ScreenPhase::started) state_->change(config_);
}

QObject* ScreenStateHostQml::stateObject() const { return state_; }

void ScreenStateHostQml::componentComplete() {
  if (!state_ || state_->phase() != ScreenPhase::created) return;
  state_->configure(config_);
  // Started here, while the component is still being built: before its first frame.
  state_->start();
}

BottomBarRegistryQml& BottomBarRegistryQml::instance() {
  static auto* r = new BottomBarRegistryQml();
  return *r;
}

BottomBarRegistryQml* BottomBarRegistryQml::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
  return &instance();
}

BottomBarRegistryQml::BottomBarRegistryQml() {
  auto& core = BottomBarRegistry::instance();
  connect(&core, &BottomBarRegistry::changed, this, &BottomBarRegistryQml::changed);
  core.setFrameHook([this](std::function<void()> notify) {
    QQuickWindow* w = window_;
    if (!w || !w->isExposed()) {
      QTimer::singleShot(0, this, std::move(notify));
      return;
    }
    // After the frame that is being prepared: the bars' new geometry is final by then. A window
    // closed before that frame still ends the wait, or no later change would ever be told.
    auto swapped = std::make_shared<QMetaObject::Connection>();
    auto closed = std::make_shared<QMetaObject::Connection>();
    auto once = std::make_shared<std::function<void()>>(std::move(notify));
    const auto finish = [swapped, closed, once] {
      QObject::disconnect(*swapped);
      QObject::disconnect(*closed);
      if (auto run = std::exchange(*once, {})) run();
    };
    *swapped = connect(w, &QQuickWindow::frameSwapped, this, finish, Qt::QueuedConnection);
    *closed = connect(w, &QObject::destroyed, this, [this, finish] { QTimer::singleShot(0, this, finish); });
    w->update();
  });
}

QVariant BottomBarRegistryQml::topEdge() const {
  auto top = BottomBarRegistry::instance().topEdge();
  return top ? QVariant(*top) : QVariant();
}

int BottomBarRegistryQml::notifications() const { return BottomBarRegistry::instance().notifications(); }

int BottomBarRegistryQml::size() const { return BottomBarRegistry::instance().size(); }

void BottomBarRegistryQml::setWindow(QQuickWindow* window) {
  if (window) window_ = window;
}

BottomBarMemberQml::BottomBarMemberQml(QQuickItem* parent) : QQuickItem(parent) {}

BottomBarMemberQml::~BottomBarMemberQml() { membership_.cancel(); }

void BottomBarMemberQml::componentComplete() {
  QQuickItem::componentComplete();
  BottomBarRegistryQml::instance().setWindow(window());
  QPointer<BottomBarMemberQml> self(this);
  membership_ = BottomBarRegistry::instance().join(this, [self]() -> std::optional<double> {
    if (!self || !self->window() || !self->isVisible()) return std::nullopt;
    if (!(self->height() > 0)) return std::nullopt;
    return self->mapToScene(QPointF(0, 0)).y();
  });
}

void BottomBarMemberQml::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (joined()) BottomBarRegistry::instance().request();
}

void BottomBarMemberQml::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange) BottomBarRegistryQml::instance().setWindow(value.window);
  if (joined() && (change == ItemSceneChange || change == ItemVisibleHasChanged || change == ItemParentHasChanged))
    BottomBarRegistry::instance().request();
}

}  // namespace tarn::platform
