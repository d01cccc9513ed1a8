#pragma once
// The person avatar's state as a QML type.
#include "app/core/directory/person_avatar.h"

#include <QtQml/qqmlregistration.h>
#include <QtQml/QQmlParserStatus>

namespace tarn::contacts {

// Starts once the view around it is complete (its container is then found from its place).
class PersonAvatarStateQml : public PersonAvatarState, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_NAMED_ELEMENT(PersonAvatarState)
 public:
  explicit PersonAvatarStateQml(QObject* parent = nullptr) : PersonAvatarState(parent) {}
  void classBegin() override {}
  void componentComplete() override { start(); }
};

}  // namespace tarn::contacts
