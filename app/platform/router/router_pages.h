#pragma once
// The router view's pages (qml/RouterView.qml): each is made from its route's component URL and
// told the view that holds it and whether it is the one on top, which a page reads as
// `RouterPage.view` and `RouterPage.current`; `RouterPage.onActivated` runs each time the page
// comes on top (made on top, or uncovered).
#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

class QQuickItem;

namespace tarn::platform {

class RouterPageAttached : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QObject* view READ view NOTIFY viewChanged)
  Q_PROPERTY(bool current READ current NOTIFY currentChanged)
 public:
  explicit RouterPageAttached(QObject* parent) : QObject(parent) {}
  QObject* view() const { return view_.data(); }
  bool current() const { return current_; }
  void set(QObject* view, bool current);

 signals:
  void viewChanged();
  void currentChanged();
  void activated();

 private:
  QPointer<QObject> view_;
  bool current_ = false;
};

class RouterPage : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("RouterPage only gives a page's attached properties")
  QML_ATTACHED(tarn::platform::RouterPageAttached)
 public:
  static RouterPageAttached* qmlAttachedProperties(QObject* object) { return new RouterPageAttached(object); }
};

class RouterPagesQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(RouterPages)
  QML_SINGLETON
 public:
  explicit RouterPagesQml(QObject* parent = nullptr) : QObject(parent) {}
  // Makes the page of `url` inside `view`, hidden, with `route` given before it completes when it
  // declares such a property. Null (and the component's errors logged) when it cannot be made.
  Q_INVOKABLE QQuickItem* make(const QString& url, QQuickItem* view, const QVariant& route);
  // What the page's RouterPage says.
  Q_INVOKABLE void mark(QQuickItem* page, QQuickItem* view, bool current);
  // Takes the page out of the view at once; it is deleted on the next turn of the event loop, or
  // with the view if that comes first.
  Q_INVOKABLE void release(QQuickItem* page);
};

}  // namespace tarn::platform
