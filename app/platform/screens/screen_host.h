#pragma once
// The QML side of the screen base: ScreenStateHost (declares a screen's state object, see
// screen_states.h), BottomBarRegistry (the registry's top edge for the toast overlay) and
// BottomBarMember (the item behind BottomBarReporter.qml, which joins the registry while it
// is in the tree).
// Threading: event loop only.

#include "app/platform/async/subscription.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQuick/QQuickItem>

class QQmlEngine;
class QJSEngine;

namespace tarn::platform {

class ScreenState;

class ScreenStateHostQml : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_NAMED_ELEMENT(ScreenStateHost)
  Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY stateChanged)
  Q_PROPERTY(QVariantMap config READ config WRITE setConfig NOTIFY configChanged)
  Q_PROPERTY(QObject* state READ stateObject NOTIFY stateChanged)

 public:
  explicit ScreenStateHostQml(QObject* parent = nullptr);
  ~ScreenStateHostQml() override;

  QString screen() const { return screen_; }
  // Fixed once the state exists.
  void setScreen(const QString& screen);
  QVariantMap config() const { return config_; }
  void setConfig(const QVariantMap& config);
  QObject* stateObject() const;
  ScreenState* state() const { return state_; }

  void classBegin() override {}
  void componentComplete() override;

 signals:
  void stateChanged();
  void configChanged();

 private:
  QString screen_;
  QVariantMap config_;
  ScreenState* state_ = nullptr;  // a child
};

class BottomBarRegistryQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(BottomBarRegistry)
  QML_SINGLETON
  // The topmost bar's top edge in scene coordinates, or null without a laid-out bar.
  Q_PROPERTY(QVariant topEdge READ topEdge NOTIFY changed)
  Q_PROPERTY(int notifications READ notifications NOTIFY changed)
  Q_PROPERTY(int size READ size NOTIFY changed)

 public:
  static BottomBarRegistryQml& instance();
  static BottomBarRegistryQml* create(QQmlEngine*, QJSEngine*);

  QVariant topEdge() const;
  int notifications() const;
  int size() const;
  // The window whose next frame ends the current request.
  void setWindow(QQuickWindow* window);

 signals:
  void changed();

 private:
  BottomBarRegistryQml();
  QPointer<QQuickWindow> window_;
};

class BottomBarMemberQml : public QQuickItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(BottomBarMember)
 public:
  explicit BottomBarMemberQml(QQuickItem* parent = nullptr);
  ~BottomBarMemberQml() override;
  bool joined() const { return membership_.isActive(); }

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  Subscription membership_;
};

}  // namespace tarn::platform
