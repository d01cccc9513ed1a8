#pragma once
// The features' root overlays (app/registry/root_overlays.h) for the root chain's QML.
#include "app/registry/root_overlays.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QStringList>

namespace tarn::shell {

class RootOverlaysQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(RootOverlays)
  QML_SINGLETON
  Q_PROPERTY(QStringList urls READ urls CONSTANT)
 public:
  explicit RootOverlaysQml(QObject* parent = nullptr) : QObject(parent) {}
  QStringList urls() const { return rootOverlays(); }
};

// The features' launchers for the shell's top strip.
class ShellLaunchersQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShellLaunchers)
  QML_SINGLETON
  Q_PROPERTY(QStringList urls READ urls CONSTANT)
 public:
  explicit ShellLaunchersQml(QObject* parent = nullptr) : QObject(parent) {}
  QStringList urls() const { return shellLaunchers(); }
};

}  // namespace tarn::shell
