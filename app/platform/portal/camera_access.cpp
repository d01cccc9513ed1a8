/*
 * Answers whether the camera may be used by combining the portal's Camera interface with the word
 * kept in the permission store. status and request start with the same checks in the same order:
 * no portal interface gives granted, a reported lack of a camera gives noCamera, and a stored "no"
 * gives refusedForGood. Only after these does request ask the portal, and it reads the store again
 * when the user declines. Both D-Bus helpers treat a failed read as missing information and not as
 * a refusal.
 */
#include "app/platform/portal/camera_access.h"

#include "app/platform/portal/portal_request.h"

#include <QtCore/QDebug>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>

namespace tarn::platform::portal {

namespace {

const QString kCamera = QStringLiteral("org.freedesktop.portal.Camera");
const QString kStore = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString kStorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");

class PortalCameraPermissions final : public CameraPermissionService {
 public:
  PortalCameraPermissions(QDBusConnection bus, QStringList appIds) : bus_(std::move(bus)), appIds_(std::move(appIds)) {}

  QCoro::Task<CameraAccess> status() override {
    if (!portalOffers(kCamera)) co_return CameraAccess::granted;
    QCoro::Task<bool> present = cameraPresent();
    if (!co_await std::move(present)) co_return CameraAccess::noCamera;
    QCoro::Task<QString> reading = storedAnswer();
    const QString stored = co_await std::move(reading);
    if (stored == u"no") co_return CameraAccess::refusedForGood;
    // Both "ask" and a missing answer come out as refused, the state in which request() can still
    // bring up the prompt.
    co_return stored == u"yes" ? CameraAccess::granted : CameraAccess::refused;
  }

  QCoro::Task<CameraAccess> request() override {
    if (!portalOffers(kCamera)) co_return CameraAccess::granted;
    QCoro::Task<bool> present = cameraPresent();
    if (!co_await std::move(present)) co_return CameraAccess::noCamera;
    // The portal answers a kept refusal without asking: there is nothing to ask.
    QCoro::Task<QString> before = storedAnswer();
    if (co_await std::move(before) == u"no") co_return CameraAccess::refusedForGood;
    // Held in the coroutine's frame, so the request and its signal connection outlive the wait for
    // the user's answer.
    auto request = std::make_unique<PortalRequest>(bus_, kCamera);
    QCoro::Task<PortalAnswer> asking = request->ask(QStringLiteral("AccessCamera"), {}, {});
    const PortalAnswer answer = co_await std::move(asking);
    if (answer.response == 0) co_return CameraAccess::granted;
    // A Response signal that says no leaves the error empty and goes on to the store below; text
    // here means the call failed or the portal left the bus.
    if (!answer.error.isEmpty()) {
      qInfo().noquote() << "[camera] the portal refused the camera:" << answer.error;
      // The system's own policy (camera access disabled) holds until its settings change.
      co_return answer.error.contains(u"NotAllowed") ? CameraAccess::refusedForGood : CameraAccess::noCamera;
    }
    // The prompt may have just written "no", which turns this refusal into a lasting one; the word
    // read before asking cannot show that.
    QCoro::Task<QString> after = storedAnswer();
    co_return co_await std::move(after) == u"no" ? CameraAccess::refusedForGood : CameraAccess::refused;
  }

  QCoro::Task<bool> openAppSettings() override {
    const QStringList command = cameraSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    // For "ubuntu:GNOME" the command is gnome-control-center with the argument camera. An unknown
    // desktop and a program that is not installed both leave the program empty.
    const QString program = command.isEmpty() ? QString() : QStandardPaths::findExecutable(command.first());
    if (program.isEmpty()) {
      qInfo().noquote() << "[camera] this desktop has no camera settings page to open";
      co_return false;
    }
    co_return QProcess::startDetached(program, command.mid(1));
  }

 private:
  // True unless the portal says there is no camera (a portal that cannot tell leaves it to the
  // camera itself).
  QCoro::Task<bool> cameraPresent() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kCamera << QStringLiteral("IsCameraPresent");
    QCoro::Task<QDBusMessage> asking = replyTo(bus_.asyncCall(get));
    const QDBusMessage reply = co_await std::move(asking);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return true;
    // Get wraps the property in a variant, hence the two steps. Anything but a boolean counts as a
    // camera being present, as a failed call does above.
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    co_return value.typeId() != QMetaType::Bool || value.toBool();
  }

  // The store's first word for this app's camera ("yes", "no", "ask"), or "" when it holds none.
  QCoro::Task<QString> storedAnswer() {
    QDBusMessage lookup = QDBusMessage::createMethodCall(kStore, kStorePath, kStore, QStringLiteral("Lookup"));
    lookup << QStringLiteral("devices") << QStringLiteral("camera");
    QCoro::Task<QDBusMessage> asking = replyTo(bus_.asyncCall(lookup));
    const QDBusMessage reply = co_await std::move(asking);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) co_return QString();
    const auto entries = qdbus_cast<QMap<QString, QStringList>>(reply.arguments().first());
    QString answer;
    // A "no" under any id wins at once, whatever came before; otherwise the first word that is not
    // empty stays. With "yes" under the first id and "no" under the second the result is "no";
    // with "yes" and "ask" it is "yes".
    for (const QString& id : appIds_) {
      const QString word = entries.value(id).value(0);
      if (word == u"no") co_return word;
      if (answer.isEmpty()) answer = word;
    }
    co_return answer;
  }

  QDBusConnection bus_;
  QStringList appIds_;
};

}  // namespace

std::shared_ptr<CameraPermissionService> portalCameraPermissions(QDBusConnection bus, QStringList appIds) {
  return std::make_shared<PortalCameraPermissions>(std::move(bus), std::move(appIds));
}

QStringList cameraSettingsCommand(const QString& currentDesktop) {
  // Only GNOME's settings list the portal's camera answers of apps outside a sandbox.
  for (const QString& desktop : currentDesktop.split(u':', Qt::SkipEmptyParts))
    if (desktop.trimmed().compare(u"GNOME", Qt::CaseInsensitive) == 0)
      return {QStringLiteral("gnome-control-center"), QStringLiteral("camera")};
  return {};
}

const Provider<std::shared_ptr<CameraPermissionService>> cameraPermissionServiceProvider(
    QStringLiteral("cameraPermissionServiceProvider"), [](Ref&) {
      QStringList ids{QString()};
      if (const QString own = QGuiApplication::desktopFileName(); !own.isEmpty()) ids.append(own);
      return portalCameraPermissions(QDBusConnection::sessionBus(), ids);
    });

}  // namespace tarn::platform::portal
