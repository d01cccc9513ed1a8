#include "app/platform/router/router_pages.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

namespace tarn::platform {

void RouterPageAttached::set(QObject* view, bool current) {
  if (view_ != view) {
    view_ = view;
    emit viewChanged();
  }
  if (current_ != current) {
    current_ = current;
    emit currentChanged();
    if (current_) emit activated();
  }
}

QQuickItem* RouterPagesQml::make(const QString& url, QQuickItem* view, const QVariant& route) {
  QQmlEngine* engine = view ? qmlEngine(view) : nullptr;
  if (!engine) return nullptr;
  // Synchronous: the page is there when the router's change has been followed (a start that
  // compiles the first page ahead has it ready; the engine waits for a compile under way).
  QQmlComponent component(engine, QUrl(url), QQmlComponent::PreferSynchronous);
  QObject* object = component.isReady() ? component.beginCreate(qmlContext(view)) : nullptr;
  auto* page = qobject_cast<QQuickItem*>(object);
  if (!page) {
    delete object;
    qWarning().noquote() << "[router] page" << url << "not shown:" << component.errorString().trimmed();
    return nullptr;
  }
  // The view's own: a page it let go that is not yet deleted still goes with the view, never
  // after it (its animations and bindings would run on what the view's end took away).
  QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
  page->setParent(view);
  page->setParentItem(view);
  page->setVisible(false);
  if (route.isValid() && page->metaObject()->indexOfProperty("route") >= 0) page->setProperty("route", route);
  component.completeCreate();
  return page;
}

void RouterPagesQml::mark(QQuickItem* page, QQuickItem* view, bool current) {
  if (!page) return;
  if (auto* attached = qobject_cast<RouterPageAttached*>(qmlAttachedPropertiesObject<RouterPage>(page, true)))
    attached->set(view, current);
}

void RouterPagesQml::release(QQuickItem* page) {
  if (!page) return;
  mark(page, nullptr, false);
  page->setVisible(false);
  page->setParentItem(nullptr);
  page->deleteLater();
}

}  // namespace tarn::platform
