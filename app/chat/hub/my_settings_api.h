#pragma once
// The user's own chat settings and writing-style profile, in the REST-group form (every write
// names the version it replaces: If-Match "*"):
//   GET | PUT  chat/me/settings
//   GET | PUT | DELETE chat/me/style-profile, POST chat/me/style-profile/build
// Threading: event loop only.

#include "app/core/http/api_client.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::chat::hub {

inline const QString kMySettingsPath = QStringLiteral("chat/me/settings");
inline const QString kMyStylePath = QStringLiteral("chat/me/style-profile");

class MySettingsApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The reply's object ({} for none).
  QCoro::Task<QJsonObject> call(QString method, QString path, platform::RequestBody body = {}) const;
};

}  // namespace tarn::chat::hub
