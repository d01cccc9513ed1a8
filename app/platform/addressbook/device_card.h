#pragma once
// One contact of the computer's address book, as the app takes it.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::platform {

struct DeviceCard {
  QString id;  // the book's own id of the contact
  QString name;
  QString organisation;
  QStringList phones;
  QStringList emails;
  QString givenName;
  QString familyName;
  bool operator==(const DeviceCard&) const = default;
};

}  // namespace tarn::platform
