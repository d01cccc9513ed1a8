#include "host/headset_channel.h"

#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QStringList>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>

namespace tarn::host {
namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// org.mpris.MediaPlayer2: who the player is; it can neither raise nor quit the program.
class MprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(bool CanQuit READ no)
  Q_PROPERTY(bool CanRaise READ no)
  Q_PROPERTY(bool HasTrackList READ no)
  Q_PROPERTY(QStringList SupportedUriSchemes READ none)
  Q_PROPERTY(QStringList SupportedMimeTypes READ none)
 public:
  MprisRoot(HeadsetRemote* remote, QObject* object) : QDBusAbstractAdaptor(object), remote_(remote) {}
  QString identity() const { return remote_->identity(); }
  bool no() const { return false; }
  QStringList none() const { return {}; }
 public slots:
  void Raise() {}
  void Quit() {}

 private:
  HeadsetRemote* remote_;
};

// org.mpris.MediaPlayer2.Player: play/pause, play and pause are the headset's button.
class MprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(bool CanPlay READ yes)
  Q_PROPERTY(bool CanPause READ yes)
  Q_PROPERTY(bool CanControl READ yes)
  Q_PROPERTY(bool CanGoNext READ no)
  Q_PROPERTY(bool CanGoPrevious READ no)
  Q_PROPERTY(bool CanSeek READ no)
 public:
  MprisPlayer(HeadsetRemote* remote, QObject* object) : QDBusAbstractAdaptor(object), remote_(remote) {}
  QString playbackStatus() const { return remote_->playbackStatus(); }
  QVariantMap metadata() const { return remote_->metadata(); }
  bool yes() const { return true; }
  bool no() const { return false; }
 public slots:
  void PlayPause() { remote_->press(); }
  void Play() { remote_->press(); }
  void Pause() { remote_->press(); }
  void Stop() {}
  void Next() {}
  void Previous() {}

 private:
  HeadsetRemote* remote_;
};

}  // namespace

HeadsetRemote::HeadsetRemote(std::function<void()> button, std::function<QString()> productName, QObject* parent)
    : QObject(parent), button_(std::move(button)), productName_(std::move(productName)) {}

HeadsetRemote::~HeadsetRemote() { stop(); }

bool HeadsetRemote::start() {
  if (started_) return true;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  auto* exported = new QObject(this);
  new MprisRoot(this, exported);
  new MprisPlayer(this, exported);
  if (!bus.registerObject(kPath, exported, QDBusConnection::ExportAdaptors) ||
      !bus.registerService(QString::fromLatin1(kMprisService))) {
    bus.unregisterObject(kPath);
    delete exported;
    qInfo().noquote() << "[headset] media keys not available: the session bus refused the player";
    return false;
  }
  exported_ = exported;
  started_ = true;
  return true;
}

void HeadsetRemote::stop() {
  if (!started_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(QString::fromLatin1(kMprisService));
  bus.unregisterObject(kPath);
  delete exported_;
  exported_ = nullptr;
  started_ = false;
  callActive_ = false;
}

void HeadsetRemote::setCallActive(bool active) {
  if (callActive_ == active) return;
  callActive_ = active;
  if (started_) announce({QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata")});
}

QVariantMap HeadsetRemote::metadata() const {
  if (!callActive_) return {};
  return {{QStringLiteral("mpris:trackid"),
           QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/quorvane/velk/call")))},
          {QStringLiteral("xesam:title"), productName_()}};
}

void HeadsetRemote::press() {
  if (started_ && button_) button_();
}

void HeadsetRemote::announce(const QStringList& changed) {
  QVariantMap values;
  for (const QString& name : changed)
    values.insert(name, name == u"Metadata" ? QVariant(metadata()) : QVariant(playbackStatus()));
  QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << kPlayerInterface << values << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

void registerHeadsetChannel(platform::ChannelHub& hub, std::function<QString()> productName) {
  platform::ChannelHub* hubPtr = &hub;
  auto button = [hubPtr] {
    // App may not listen (yet): a button nobody takes is dropped.
    auto send = [](platform::ChannelHub* h) -> QCoro::Task<void> {
      const QString channel = QString::fromLatin1(kHeadsetChannel);
      const QString method = QStringLiteral("button");
      const QVariant hook = QStringLiteral("hook");
      try {
        (void)co_await h->invokeApp(channel, method, hook);
      } catch (...) {
        qDebug().noquote() << "[headset] a button went unheard:" << platform::describeError(std::current_exception());
      }
    };
    platform::detach(send(hubPtr), QStringLiteral("[headset] button"));
  };
  auto remote = std::make_shared<HeadsetRemote>(std::move(button), std::move(productName));
  hub.setMethodHandler(QString::fromLatin1(kHeadsetChannel),
                       [remote](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                         if (method == u"start") co_return remote->start();
                         if (method == u"stop") {
                           remote->stop();
                           co_return QVariant();
                         }
                         if (method == u"callActive") {
                           remote->setCallActive(args.typeId() == QMetaType::Bool && args.toBool());
                           co_return QVariant();
                         }
                         throw platform::ChannelNotImplemented(QString::fromLatin1(kHeadsetChannel), method);
                       });
}

}  // namespace tarn::host

#include "headset_channel.moc"
