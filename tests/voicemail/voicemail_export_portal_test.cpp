// "Save as" of a voicemail through the desktop portal's file chooser, on a private session bus
// with a portal of the test's own: the system's dialog gets the proposed name and folder, the
// file is written where it answered, a cancel keeps nothing, and a chooser that fails hands over
// to the app's own dialog. A program of its own: the app connects to its session bus once.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/platform/portal/file_chooser.h"
#include "app/voicemail/voicemail_screen_state.h"

#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtTest/QSignalSpy>

#include <atomic>

using tarn::test::waitUntil;
using tarn::voicemail::VoicemailScreenState;

namespace {

// The portal's file chooser, answering SaveFile as the test tells it; it runs on a thread of its
// own, since the app asks it with a blocking call too.
class FakeFileChooser : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
  Q_PROPERTY(uint version READ version)

 public:
  explicit FakeFileChooser(QString address) : address_(std::move(address)) {}
  uint version() const { return 3; }

  // The next answer: 0 with `file`, 1 (cancelled) or 2 (failed).
  void answerWith(uint response, const QString& file = {}) {
    QMutexLocker lock(&mutex_);
    response_ = response;
    file_ = file;
  }
  QString askedName() {
    QMutexLocker lock(&mutex_);
    return name_;
  }
  QByteArray askedFolder() {
    QMutexLocker lock(&mutex_);
    return folder_;
  }
  int asked() const { return asked_; }

  Q_INVOKABLE bool begin() {
    bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("fake-chooser")));
    return bus_->isConnected() &&
           bus_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
           bus_->registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }
  Q_INVOKABLE void end() {
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-chooser"));
  }

 public slots:
  QDBusObjectPath SaveFile(const QString&, const QString&, const QVariantMap& options, const QDBusMessage& call) {
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage response =
        QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    {
      QMutexLocker lock(&mutex_);
      name_ = options.value(QStringLiteral("current_name")).toString();
      folder_ = options.value(QStringLiteral("current_folder")).toByteArray();
      QVariantMap results;
      if (response_ == 0) results.insert(QStringLiteral("uris"), QStringList{QUrl::fromLocalFile(file_).toString()});
      response << response_ << results;
    }
    ++asked_;
    QMetaObject::invokeMethod(
        this, [this, response] { bus_->send(response); }, Qt::QueuedConnection);
    return QDBusObjectPath(path);
  }

 private:
  QString address_;
  std::unique_ptr<QDBusConnection> bus_;
  QMutex mutex_;
  uint response_ = 1;
  QString file_, name_;
  QByteArray folder_;
  std::atomic<int> asked_{0};
};

class VoicemailSaveThroughThePortal : public tarn::test::SignInWindowTest {
 protected:
  static void SetUpTestSuite() {
    bus = new QProcess();
    bus->start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--print-address", "--address=unix:tmpdir=" + QDir::tempPath()});
    if (!bus->waitForReadyRead(10000)) return;
    const QString address = QString::fromUtf8(bus->readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    chooser = new FakeFileChooser(address);
    chooserThread = new QThread();
    chooser->moveToThread(chooserThread);
    chooserThread->start();
    QMetaObject::invokeMethod(chooser, &FakeFileChooser::begin, Qt::BlockingQueuedConnection, &up);
  }
  static void TearDownTestSuite() {
    if (chooser) {
      QMetaObject::invokeMethod(chooser, &FakeFileChooser::end, Qt::BlockingQueuedConnection);
      chooserThread->quit();
      chooserThread->wait();
      delete chooser;
      chooser = nullptr;
      delete chooserThread;
      chooserThread = nullptr;
    }
    if (bus) {
      bus->terminate();
      bus->waitForFinished();
      delete bus;
      bus = nullptr;
    }
  }
  void SetUp() override {
    ASSERT_TRUE(up) << "the private bus and its file chooser did not start";
    shotPrefix = QStringLiteral("voicemail-portal");
  }

  static inline QProcess* bus = nullptr;
  static inline FakeFileChooser* chooser = nullptr;
  static inline QThread* chooserThread = nullptr;
  static inline bool up = false;
};

}  // namespace

TEST_F(VoicemailSaveThroughThePortal, TheDesktopsChooserNamesTheFileACancelKeepsNothingAFailureAsksTheAppsDialog) {
  server.setState(QJsonObject{{"vm.audio", QJsonObject{{"vm-1", "mp3"}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  ASSERT_TRUE(tarn::platform::portal::fileChooserOffered());
  ASSERT_TRUE(shell->router().push(QStringLiteral("/voicemail")));
  QQuickItem* page = item(QStringLiteral("voicemail-page"));
  ASSERT_NE(page, nullptr);
  auto* state = page->findChild<VoicemailScreenState*>();
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(waitUntil([&] { return state->messages()->phase() == u"rows"; }));
  QSignalSpy appDialog(state, &VoicemailScreenState::exportReady);
  QTemporaryDir target;

  // The chooser answers a file: written whole, in its own format, and said so.
  const QString path = target.filePath(QStringLiteral("from-the-desktop.mp3"));
  chooser->answerWith(0, path);
  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("export"));
  ASSERT_TRUE(toastSays(QStringLiteral("Saved")));
  EXPECT_TRUE(chooser->askedName().startsWith(QStringLiteral("voicemail-+441632960123-")));
  EXPECT_TRUE(chooser->askedName().endsWith(QStringLiteral(".mp3")));
  EXPECT_TRUE(chooser->askedFolder().endsWith('\0'));
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().left(2), QByteArray("\xFF\xFB", 2));

  // Cancelled: nothing is written and no other dialog asks.
  chooser->answerWith(1);
  const int before = chooser->asked();
  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("export"));
  ASSERT_TRUE(waitUntil([&] { return chooser->asked() == before + 1; }));
  EXPECT_TRUE(settle());
  EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(appDialog.size(), 0);

  // The chooser fails: the app's own dialog asks instead.
  chooser->answerWith(2);
  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("export"));
  ASSERT_TRUE(waitUntil([&] { return appDialog.size() == 1; }));
  EXPECT_TRUE(appDialog.first().first().toUrl().fileName().endsWith(QStringLiteral(".mp3")));
}

#include "voicemail_export_portal_test.moc"
