#include "host/host_channels.h"

#include "app/platform/channels/channels.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QVariantMap>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tarn::host {

namespace {

using platform::ChannelError;
using platform::ChannelNotImplemented;

// A desktop entry's Exec argument: quoted when it holds anything but plain characters.
QString quoteExecArgument(const QString& arg) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool plain = !arg.isEmpty();
  for (const QChar c : arg)
    if (reserved.contains(c)) plain = false;
  if (plain) return arg;
  QString out = QStringLiteral("\"");
  for (const QChar c : arg) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
    out += c;
  }
  out += u'"';
  // The desktop entry format itself reads "\\" as one backslash, so escaping doubles again.
  out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  return out;
}

}  // namespace

LoginItem::LoginItem(QString executable, QString autostartDir)
    : executable_(std::move(executable)), dir_(std::move(autostartDir)) {
  if (dir_.isEmpty())
    dir_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString LoginItem::entryPath() const { return dir_ + QStringLiteral("/tarnphone.desktop"); }

QString LoginItem::entryText() const {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=TarnPhone\n"
             "Exec=%1 --autostart\n"
             "Icon=call-start\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(quoteExecArgument(executable_));
}

bool LoginItem::isEnabled() const {
  QFile f(entryPath());
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = f.readAll();
  return !text.contains("\nHidden=true") && !text.contains("\nX-GNOME-Autostart-enabled=false");
}

bool LoginItem::setEnabled(bool on) const {
  const QString path = entryPath();
  if (!on) return !QFileInfo::exists(path) || QFile::remove(path);
  if (!QDir().mkpath(dir_)) return false;
  // Synced before the rename: after a crash the entry is the old one or the whole new one.
  const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp"));
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const QByteArray bytes = entryText().toUtf8();
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  const bool synced = done == bytes.size() && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed || std::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
    ::unlink(tmp.constData());
    return false;
  }
  return true;
}

void registerHostChannels(platform::ChannelHub& hub, HostChannelOptions options) {
  const auto item = std::make_shared<LoginItem>(options.executable, options.autostartDir);
  const bool launchedAtLogin = options.launchedAtLogin;
  hub.setMethodHandler(QString::fromLatin1(kLoginItemChannel),
                       [item, launchedAtLogin](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                         if (method == u"launchAtStartupIsEnabled") co_return item->isEnabled();
                         if (method == u"launchedAtLogin") co_return launchedAtLogin;
                         if (method == u"launchAtStartupSetEnabled") {
                           const QVariant value = args.toMap().value(QStringLiteral("setEnabledValue"));
                           if (value.typeId() != QMetaType::Bool)
                             throw ChannelError(QStringLiteral("bad_args"), QStringLiteral("setEnabledValue missing"));
                           if (!item->setEnabled(value.toBool()))
                             throw ChannelError(QStringLiteral("failed"),
                                                QStringLiteral("the autostart entry could not be changed"));
                           co_return item->isEnabled();
                         }
                         throw ChannelNotImplemented(QString::fromLatin1(kLoginItemChannel), method);
                       });

  hub.setMethodHandler(QString::fromLatin1(kAccessibilityChannel),
                       [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                         if (method == u"reduceTransparency" || method == u"nativeGlass") co_return false;
                         throw ChannelNotImplemented(QString::fromLatin1(kAccessibilityChannel), method);
                       });

  auto showAbout = options.showAbout;
  hub.setMethodHandler(QString::fromLatin1(kDockChannel),
                       [showAbout](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                         if (method == u"setVisible") co_return QVariant();
                         if (method == u"about") {
                           if (showAbout) showAbout();
                           co_return QVariant();
                         }
                         throw ChannelNotImplemented(QString::fromLatin1(kDockChannel), method);
                       });

  hub.setMethodHandler(QString::fromLatin1(kOnDeviceAiChannel),
                       [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                         if (method == u"capabilities")
                           co_return QVariantMap{{QStringLiteral("status"), QStringLiteral("unavailable")},
                                                 {QStringLiteral("summaries"), false},
                                                 {QStringLiteral("replies"), false},
                                                 {QStringLiteral("translate"), false}};
                         if (method == u"generate" || method == u"translate")
                           throw ChannelError(QStringLiteral("unavailable"), QStringLiteral("no on-device model"));
                         throw ChannelNotImplemented(QString::fromLatin1(kOnDeviceAiChannel), method);
                       });

  hub.setMethodHandler(QString::fromLatin1(kDesktopPushChannel),
                       [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
                         if (method == u"token") co_return QVariant();
                         throw ChannelNotImplemented(QString::fromLatin1(kDesktopPushChannel), method);
                       });
  // Subscribing only stores the listener; this build never gets a device token to send.
  hub.setEventHandler(QString::fromLatin1(kDesktopPushTokensChannel),
                      {[](const QVariant&, platform::EventSink) {}, {}});
}

}  // namespace tarn::host
