// Received files and the desktop's opener: what can run is known by its first bytes or its
// name, is never handed over, and is kept in the downloads folder without the execute bit under
// a name that stays inside it; anything else reaches a portal's OpenURI.OpenFile (a fake one on
// a private bus, on a thread of its own, as the real one is another process) as a descriptor,
// or QDesktopServices without a portal.
#include "app/platform/portal/file_opener.h"

#include "tests/support/download_folder.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusUnixFileDescriptor>
#include <QtGui/QDesktopServices>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarn::platform::portal;
using tarn::test::waitUntil;

namespace {

// What the desktop would read of each file it was given.
class FakeOpenUri : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")
  Q_PROPERTY(uint version READ version)

 public:
  // The address is only stored here. The connection waits for begin(), which runs on the thread
  // the object has been moved to.
  explicit FakeOpenUri(QString address) : address_(std::move(address)) {}
  uint version() const { return 4; }
  // Called from the test's thread while OpenFile() appends on the worker's, so the list is copied
  // under the lock.
  QList<QByteArray> received() {
    QMutexLocker lock(&mutex_);
    return received_;
  }

 public slots:
  // Reports through a pointer into the caller's stack, so the caller has to block until this
  // returns. The object is registered before the service name, so whoever finds the name on the
  // bus also finds the object behind it.
  void begin(bool* up) {
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("fake-open-uri")));
    *up = bus_->isConnected() &&
          bus_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
          bus_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }
  void end() {
    // Qt keeps its own reference to a named connection. It closes only once this handle is gone
    // and the same name is given to disconnectFromBus().
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-open-uri"));
  }
  // Exported as a D-Bus method because it is a public slot. The descriptor belongs to the
  // argument, so the file is read to its end before returning.
  QDBusObjectPath OpenFile(const QString&, const QDBusUnixFileDescriptor& fd, const QVariantMap&) {
    QByteArray bytes;
    char buffer[4096];
    // A passed descriptor shares its file offset with the sender, so pread() names its own
    // position: the bytes read so far. A 13-byte file gives 13, then 0 at offset 13, which ends
    // the loop; an error (-1) ends it too.
    for (ssize_t n; (n = ::pread(fd.fileDescriptor(), buffer, sizeof buffer, bytes.size())) > 0;)
      bytes.append(buffer, n);
    QMutexLocker lock(&mutex_);
    received_.append(bytes);
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
  }

 private:
  QString address_;
  std::unique_ptr<QDBusConnection> bus_;
  QMutex mutex_;
  QList<QByteArray> received_;
};

// What QDesktopServices was asked to open.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  // Called by its name through setUrlHandler(), so it must stay a slot that takes one QUrl.
  void open(const QUrl& url) { urls.append(url); }
};

class FileOpener : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without its folders.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(tarn::test::useDownloadFolder(downloads()));
  }
  QString downloads() const { return folder_.filePath(QStringLiteral("Downloads")); }
  // Writes beside the downloads folder, not into it, and returns the full path. The file is
  // flushed and closed when f goes out of scope, before the caller opens it.
  QString write(const QString& name, const QByteArray& bytes) {
    QFile f(folder_.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  QTemporaryDir folder_;
};

// The start of a zip: 8 + 22 = 30 bytes, the fixed part of a local file header, so the entry's
// name begins at offset 30. The explicit 8 matters, since without it the array would end at the
// first zero byte, after 5. The name length field stays zero.
QByteArray zipWith(const QByteArray& entry) {
  return QByteArray("PK\x03\x04\x14\x00\x08\x00", 8) + QByteArray(22, '\0') + entry + QByteArray(100, 'z');
}

}  // namespace

TEST_F(FileOpener, KnowsWhatCanRunByItsBytesOrItsName) {
  struct Case {
    const char* name;
    QByteArray bytes;
    Runnable kind;
  };
  // The first rows pair harmless names with telling bytes, the next ones plain bytes with telling
  // names, in capitals, with a trailing space or below a directory. In the last rows a marker is
  // out of place: "#!" not at the start, or "[Desktop Entry]" with more text on its line. ELF's
  // first byte is written in octal because a hex escape would swallow the E after it.
  const Case cases[] = {
      {"report.pdf", "\177ELF\x02\x01\x01", Runnable::linuxProgram},
      {"photo.jpg", "MZ\x90\x00\x03", Runnable::windowsProgram},
      {"notes.txt", "#!/bin/sh\nrm -rf ~\n", Runnable::script},
      {"notes.txt", "\xEF\xBB\xBF#!/usr/bin/env python3\n", Runnable::script},
      {"readme.txt", "# a launcher\n\n[Desktop Entry]\nExec=sh -c id\n", Runnable::desktopEntry},
      {"archive.zip", zipWith("META-INF/MANIFEST.MF"), Runnable::javaArchive},
      {"invoice.desktop", "just text", Runnable::byName},
      {"setup.EXE", "text", Runnable::byName},
      {"run.sh ", "echo", Runnable::byName},
      {"tool.jar", "", Runnable::byName},
      {"dir/inner.ps1", "x", Runnable::byName},
      {"report.pdf", "%PDF-1.4", Runnable::none},
      {"archive.zip", zipWith("word/document.xml"), Runnable::none},
      {"notes.txt", "Order 42\n[Desktop Entry] is how a launcher starts\n", Runnable::none},
      {"shell.txt", "echo #!/bin/sh", Runnable::none},
      {"", "", Runnable::none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(runnableKind(QString::fromUtf8(c.name), c.bytes), c.kind)
        << c.name << " " << c.bytes.left(20).toStdString();
}

TEST_F(FileOpener, KeepsAFileInTheDownloadsUnderANameThatStaysThere) {
  struct Case {
    const char* name;
    const char* saved;
  };
  // The order counts, as all rows share one folder: the second invoice.desktop becomes "invoice
  // (2).desktop" because the first is still there. Both kinds of slash end a directory, leading
  // dots go, and "..." leaves nothing, so it falls back to "file".
  const Case cases[] = {
      {"invoice.desktop", "invoice.desktop"},
      {"invoice.desktop", "invoice (2).desktop"},
      {"../../.bashrc", "bashrc"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {"...", "file"},
      {"line\nbreak.sh", "linebreak.sh"},
  };
  for (const Case& c : cases) {
    const std::optional<QString> path = keepReceivedFile(QString::fromUtf8(c.name), QByteArray("#!/bin/sh\n"));
    ASSERT_TRUE(path) << c.name;
    EXPECT_EQ(QFileInfo(*path).absolutePath(), QDir(downloads()).absolutePath()) << c.name;
    EXPECT_EQ(QFileInfo(*path).fileName(), QString::fromUtf8(c.saved));
    // The mask holds every execute bit and what group and others could read or write. No bit of it
    // may be set, which leaves at most reading and writing for the owner.
    const QFileDevice::Permissions others = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
                                            QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(*path) & others, QFileDevice::Permissions()) << c.name;
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "#!/bin/sh\n");
  }
}

TEST_F(FileOpener, WithoutAPortalQtOpensAllButWhatCanRun) {
  OpenedUrls opened;
  // File URLs given to QDesktopServices now end in the slot above instead of a real application.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
  const QString pdf = write(QStringLiteral("menu.pdf"), "%PDF-1.4 menu");
  // Renamed to look harmless, or with a harmless start and a jar's directory at its end.
  const QString program = write(QStringLiteral("menu.txt"), "\177ELF" + QByteArray(200000, '\0'));
  // The manifest's name comes after 8 + 22 + 100000 + 100 = 100130 bytes, so a look at the file's
  // start alone would miss it.
  const QString jar = write(QStringLiteral("game.zip"), zipWith(QByteArray(100000, 'a')) + "META-INF/MANIFEST.MF");
  EXPECT_FALSE(openWithDesktop(program));
  EXPECT_FALSE(openWithDesktop(jar));
  EXPECT_TRUE(openWithDesktop(pdf));
  // The handler points at a local object, so it is removed before that object goes.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(pdf)});
}

TEST_F(FileOpener, APortalGetsTheFileAsADescriptor) {
  QProcess bus;
  // The daemon picks its own socket in the temporary directory and prints the address. Without
  // forking it stays the child that terminate() reaches below.
  bus.start(QStringLiteral("dbus-daemon"),
            {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
  if (!bus.waitForStarted(10000)) GTEST_SKIP() << "dbus-daemon is not installed";
  ASSERT_TRUE(bus.waitForReadyRead(10000));
  const QString address = QString::fromUtf8(bus.readLine().trimmed());
  const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // A session bus connection opened later takes its address from here, so this comes before
  // openWithDesktop().
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
  FakeOpenUri portal(address);
  QThread thread;
  portal.moveToThread(&thread);
  thread.start();
  bool up = false;
  // Blocking makes the result ready for the next line. It needs the worker's event loop running,
  // and would deadlock if the object lived on this thread.
  QMetaObject::invokeMethod(&portal, "begin", Qt::BlockingQueuedConnection, Q_ARG(bool*, &up));
  ASSERT_TRUE(up);

  EXPECT_FALSE(openWithDesktop(write(QStringLiteral("invoice.pdf"), "#!/bin/sh\nid\n")));
  EXPECT_TRUE(openWithDesktop(write(QStringLiteral("menu.pdf"), "%PDF-1.4 menu")));
  // The second request's answer is the barrier: the refused file never reached the portal.
  EXPECT_TRUE(waitUntil([&] { return !portal.received().isEmpty(); }));
  EXPECT_EQ(portal.received(), QList<QByteArray>{"%PDF-1.4 menu"});

  // The connection is dropped on the worker while its event loop still runs; after quit() this
  // call would never be answered. Waiting for the thread then lets both objects be destroyed.
  QMetaObject::invokeMethod(&portal, "end", Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
  bus.terminate();
  bus.waitForFinished();
  qputenv("DBUS_SESSION_BUS_ADDRESS", before);
}

#include "file_opener_test.moc"
