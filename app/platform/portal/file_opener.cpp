/*
 * Saves received bytes to the downloads folder and passes files to the desktop's opener unless
 * they look runnable. openWithDesktop reads both ends of a file and lets runnableKind judge them,
 * content first and extension last, before the portal or Qt gets the file. With the portal it
 * sends an open descriptor and returns without waiting; an error reply later falls back to Qt.
 * keepReceivedFile cleans the name, tries numbered variants until one is free and removes a file
 * it could not write in full.
 */
#include "app/platform/portal/file_opener.h"

#include "app/platform/portal/portal_request.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtGui/QDesktopServices>

namespace tarn::platform::portal {

namespace {

const QString kOpenUri = QStringLiteral("org.freedesktop.portal.OpenURI");
constexpr qint64 kLooked = 65536;  // of each end: a zip's central directory is at its end

// Extensions the desktop or a compatibility layer starts rather than shows.
bool runnableExtension(const QString& name) {
  static const QStringList kExtensions{
      QStringLiteral("desktop"),  QStringLiteral("exe"),     QStringLiteral("msi"),   QStringLiteral("com"),
      QStringLiteral("scr"),      QStringLiteral("bat"),     QStringLiteral("cmd"),   QStringLiteral("ps1"),
      QStringLiteral("vbs"),      QStringLiteral("vbe"),     QStringLiteral("js"),    QStringLiteral("jse"),
      QStringLiteral("wsf"),      QStringLiteral("hta"),     QStringLiteral("lnk"),   QStringLiteral("reg"),
      QStringLiteral("jar"),      QStringLiteral("jnlp"),    QStringLiteral("class"), QStringLiteral("sh"),
      QStringLiteral("bash"),     QStringLiteral("zsh"),     QStringLiteral("csh"),   QStringLiteral("ksh"),
      QStringLiteral("fish"),     QStringLiteral("command"), QStringLiteral("py"),    QStringLiteral("pyw"),
      QStringLiteral("pl"),       QStringLiteral("rb"),      QStringLiteral("php"),   QStringLiteral("run"),
      QStringLiteral("appimage"), QStringLiteral("elf"),     QStringLiteral("so"),    QStringLiteral("out"),
      QStringLiteral("deb"),      QStringLiteral("rpm"),     QStringLiteral("apk"),   QStringLiteral("flatpakref"),
      QStringLiteral("snap"),     QStringLiteral("app"),     QStringLiteral("pif")};
  // Only the last extension counts, in any letter case: "a/photo.jpg.EXE" gives "exe". A name
  // without a dot never matches.
  const QString base = name.section(u'/', -1).section(u'\\', -1).trimmed();
  const qsizetype dot = base.lastIndexOf(u'.');
  return dot >= 0 && kExtensions.contains(base.mid(dot + 1).trimmed().toLower());
}

// The first line that is neither blank nor a comment opens the entry's group.
bool desktopEntry(const QByteArray& head) {
  for (const QByteArray& raw : head.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    return line.startsWith("[Desktop Entry]");
  }
  return false;
}

}  // namespace

Runnable runnableKind(const QString& name, const QByteArray& head) {
  QByteArrayView bytes(head);
  // Without dropping the UTF-8 byte order mark, a script or desktop entry behind it would miss the
  // tests below.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
  if (bytes.startsWith("\177ELF")) return Runnable::linuxProgram;
  if (bytes.startsWith("MZ")) return Runnable::windowsProgram;
  if (bytes.startsWith("#!")) return Runnable::script;
  if (desktopEntry(bytes.toByteArray())) return Runnable::desktopEntry;
  // Searches all of `head`, not just its start: openWithDesktop appends the file's tail, where a
  // zip's directory lists its names.
  if ((bytes.startsWith("PK\x03\x04") || bytes.startsWith("\xCA\xFE\xBA\xBE")) && head.contains("META-INF/"))
    return Runnable::javaArchive;
  if (runnableExtension(name)) return Runnable::byName;
  return Runnable::none;
}

std::optional<QString> keepReceivedFile(const QString& name, const QByteArray& bytes) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) return std::nullopt;
  // Only the last segment, without what would hide it or reach outside the folder.
  QString base = name.section(u'/', -1).section(u'\\', -1);
  // Control characters go before the leading dots: one in front of a dot would otherwise shield it
  // from the loop below. "../../.profile" ends as "profile", and "..." as "file".
  base.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  while (base.startsWith(u'.') || base.startsWith(u' ')) base.remove(0, 1);
  if (base.isEmpty()) base = QStringLiteral("file");
  const qsizetype dot = base.lastIndexOf(u'.');
  // The split is at the last dot, so a taken "archive.tar.gz" becomes "archive.tar (2).gz";
  // without a dot the number goes at the end.
  const QString stem = dot > 0 ? base.left(dot) : base;
  const QString ext = dot > 0 ? base.mid(dot) : QString();
  for (int n = 1; n <= 100; ++n) {
    const QString path = QDir(folder).filePath(n == 1 ? base : stem + QStringLiteral(" (%1)").arg(n) + ext);
    QFile out(path);
    // NewOnly makes the open itself fail when the file exists, so no other program can slip in
    // between a check and the creation. A taken name moves on to the next number; any other
    // failure ends the search.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (QFileInfo::exists(path)) continue;
      return std::nullopt;
    }
    // Never executable, whatever the umask allowed.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A full disk can show at the write or only at the flush; either way the partial file goes,
    // and no path is returned.
    if (out.write(bytes) != bytes.size() || !out.flush()) {
      out.remove();
      return std::nullopt;
    }
    return path;
  }
  return std::nullopt;
}

bool openWithDesktop(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray looked = file.read(kLooked);
  if (file.size() > kLooked) {
    // The second read starts where the first ended or 64 KiB before the end, whichever is later.
    // At 100000 bytes it seeks to 65536 and reads the remaining 34464; at 200000 it seeks to
    // 134464 and reads the last 65536.
    file.seek(std::max(kLooked, file.size() - kLooked));
    looked += file.read(kLooked);
  }
  if (runnableKind(path, looked) != Runnable::none) return false;
  const QUrl url = QUrl::fromLocalFile(path);
  if (!portalOffers(kOpenUri)) return QDesktopServices::openUrl(url);
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kOpenUri, QStringLiteral("OpenFile"));
  call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(file.handle()))
       << QVariantMap{{QStringLiteral("handle_token"), nextPortalToken()}};
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
  // The descriptor was duplicated into the message; a portal that refuses leaves it to Qt.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [url](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    if (w->isError()) QDesktopServices::openUrl(url);
  });
  return true;
}

}  // namespace tarn::platform::portal
