#include "app/shell/app_entry.h"

#include "app/platform/screens/app_lifecycle.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QSysInfo>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlFileSelector>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <cerrno>

#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/offline_folder.h"
#include "app/core/accounts/theme_follow.h"
#include "app/core/crash/crash_reporting.h"
#include "app/core/support/flavor.h"
#include "app/design/qml/theme_objects.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/promise.h"
#include "app/platform/channels/channels.h"
#include "app/platform/desktopsettings/desktop_motion.h"
#include "app/platform/router/root_view.h"
#include "app/platform/router/router.h"
#include "app/platform/router/window_frames.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"
#include "app/registry/feature_registry.h"
#include "app/registry/host_providers.h"
#include "app/registry/incoming_share.h"
#include "app/registry/session_part.h"
#include "app/shell/accessibility_host.h"
#include "app/shell/app_shell.h"
#include "app/shell/dock_policy.h"
#include "app/shell/gl_warmup.h"
#include "app/shell/idle_pages.h"
#include "app/shell/links.h"
#include "app/shell/shell_accounts.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_session_parts.h"
#include "app/shell/shell_status.h"
#include "app/shell/shell_texts.h"
#include "app/shell/single_instance.h"

#include <functional>
#include <memory>

#ifndef TARN_APP_VERSION
#define TARN_APP_VERSION "0.0.0"
#endif

namespace tarn::shell {

namespace {

// The root's compiling component among the engine's children, from beginRootTypes to the load.
constexpr char kRootTypesName[] = "tarn-root-types";

// Debug lines ("tarn.memory.debug=true") say when an idle app has handed its memory back.
Q_LOGGING_CATEGORY(lcMemory, "tarn.memory", QtInfoMsg)

void handBackIdleMemory() {
  // The pages first: reading the process's mappings leaves freed memory for the trim.
  const qint64 pages = releaseIdleLibraryPages();
  malloc_trim(0);
  qCDebug(lcMemory).noquote()
      << QStringLiteral("handed back after a quiet spell (%1 kB of library pages)").arg(pages / 1024);
}

QString environmentUserName() {
  const QString user = qEnvironmentVariable("USER");
  return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

void showMainWindow(QQmlApplicationEngine& engine) {
  for (QObject* o : engine.rootObjects()) {
    if (auto* w = qobject_cast<QWindow*>(o)) {
      w->show();
      w->raise();
      w->requestActivate();
    }
  }
}

// The lock on the user's data folder, held for the life of the engine: the system's own lock
// on a file, which ends with the process however it ends, so nothing is flushed to disk to
// take it (Qt's lock file waits for a flush, tens of milliseconds of every start). Qt's lock
// file takes the same lock, so an older TarnPhone holding the folder is seen too.
struct DataFolderLock : QObject {
  DataFolderLock(int fd, QObject* parent) : QObject(parent), fd(fd) {}
  ~DataFolderLock() override { ::close(fd); }
  int fd;
};

enum class DataFolder { ours, taken };

// One process per data folder: a start that could not hand over (the first instance's socket
// is out of its sight) still never opens the stores of the same accounts. A folder that cannot
// hold a lock file is used without one (logged).
DataFolder lockDataFolder(QObject* owner) {
  const QString folder = core::defaultDataFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return DataFolder::ours;
  const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("instance.lock")));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // The owner's lines as Qt's lock file has them, so an older TarnPhone finds a lock left by a
    // process that is gone stale and takes the folder.
    const QByteArray lines = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                             QCoreApplication::applicationName().toUtf8() + '\n' +
                             QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::write(fd, lines.constData(), size_t(lines.size())) != lines.size())
      qInfo().noquote() << "[shell] the data folder's lock does not name its owner";
    new DataFolderLock(fd, owner);
    return DataFolder::ours;
  }
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (fd >= 0 && error == EWOULDBLOCK) return DataFolder::taken;
  qWarning().noquote() << "[shell] the data folder could not be locked; going on without the lock";
  return DataFolder::ours;
}

// Waits on the event loop until what the features wait for before the window (the link
// queue reading the launch link) is done, at most 2 s in all.
void waitBeforeWindow(std::vector<platform::Promise<void>> waits) {
  std::erase_if(waits, [](const platform::Promise<void>& w) { return w.isSettled(); });
  if (waits.empty()) return;
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  auto quitWhenDone = [](std::vector<platform::Promise<void>> all, QPointer<QEventLoop> waiting) -> QCoro::Task<void> {
    for (platform::Promise<void>& done : all) co_await done;
    if (waiting) waiting->quit();
  };
  platform::detach(quitWhenDone(std::move(waits), &loop), QStringLiteral("[start] waits before the window"));
  limit.start(2000);
  loop.exec();
}

// Logs when the window shows its first frame and then its first page after the start-up
// splash: the sign-in form, home, or another (bench/startup reads these lines). Looks at a
// few frames after the router left "/" at most.
void traceFirstFrames(QQuickWindow* window, const QElapsedTimer& since) {
  struct Trace {
    bool firstFrame = false;
    int framesAfterSplash = 0;
    QMetaObject::Connection connection;
  };
  auto trace = std::make_shared<Trace>();
  trace->connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, since, trace] {
    if (!trace->firstFrame) {
      trace->firstFrame = true;
      qInfo().noquote() << QStringLiteral("[start] first frame after %1 ms").arg(since.elapsed());
    }
    const AppShell* shell = AppShell::instance();
    const QString location = shell ? shell->router().location() : QString();
    if (location.isEmpty() || location == u"/") return;
    QString page = location;
    if (location == u"/login") {
      QList<QQuickItem*> pending{window->contentItem()};
      bool form = false;
      while (!pending.isEmpty() && !form) {
        QQuickItem* i = pending.takeLast();
        form = i->objectName() == u"signin-screen" && i->isVisible();
        pending += i->childItems();
      }
      if (!form && ++trace->framesAfterSplash < 30) return;  // the page comes in a later frame
      if (form) page = QStringLiteral("sign-in form");
    }
    qInfo().noquote() << QStringLiteral("[start] %1 drawn after %2 ms").arg(page).arg(since.elapsed());
    QObject::disconnect(trace->connection);
  });
}

// Runs the event loop until the OpenGL driver is loaded, the root's types are compiled and the
// start has chosen its first page (`routed`), so that the first frame shows that page rather
// than the splash, which stays for a start that takes longer: past kFirstPageWait, the window
// shows without it. Each idle turn meanwhile does a step of `work` (until a step says there is
// no more). `routed` is asked at every look, whatever else is still waited for.
constexpr int kFirstPageWait = 150;  // ms
void serveEventsUntilReady(WarmupThread& driver, const QQmlComponent& root, const std::function<bool()>& routed,
                           const std::function<bool()>& work) {
  QElapsedTimer waiting;
  waiting.start();
  const auto ready = [&] {
    const bool pageChosen = routed();
    return driver.isDone() && !root.isLoading() && (pageChosen || waiting.elapsed() >= kFirstPageWait);
  };
  if (!ready()) {
    QEventLoop loop;
    const auto check = [&] {
      if (ready()) loop.quit();
    };
    QObject::connect(&root, &QQmlComponent::statusChanged, &loop, check);
    // Neither the driver's thread nor the router says when it is done: look again every few
    // milliseconds.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(2);
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
      if (!work()) idle.stop();
      check();
    });
    idle.start(0);
    loop.exec();
  }
  driver.wait();
}

std::vector<platform::Override> runOverrides(AppShell& shell, const RunServices& run) {
  std::vector<platform::Override> overrides{core::accountServicesProvider.overrideWithValue(&shell.accountServices()),
                                            auth::authControllerProvider.overrideWithValue(&shell.auth()),
                                            isDesktopProvider.overrideWithValue(true)};
  // What the features put in for the run (their session parts' overrides).
  for (platform::Override& o : featureOverrides(run)) overrides.push_back(std::move(o));
  return overrides;
}

// The state container of the run, with the overrides of the desktop entry point. It keeps the
// shell's services alive for as long as its holders may reach them.
struct RunContainer : QObject {
  RunContainer(AppShell& shell, const RunServices& run, const AppStartOptions& options, QObject* parent)
      : QObject(parent), keep(shell.keepAlive()), container(withTestOverrides(runOverrides(shell, run), options)) {}
  static std::vector<platform::Override> withTestOverrides(std::vector<platform::Override> overrides,
                                                           const AppStartOptions& options) {
    if (!options.testOverrides) return overrides;
    for (platform::Override& extra : options.testOverrides()) {
      std::erase_if(overrides, [&](const platform::Override& o) { return o.key() == extra.key(); });
      overrides.push_back(std::move(extra));
    }
    return overrides;
  }
  std::shared_ptr<void> keep;
  platform::ProviderContainer container;
  std::unique_ptr<core::ThemeFollower> themeFollower;  // listens to the container: ends before it
  ~RunContainer() override {
    if (platform::ViewModel::defaultContainer() == &container) platform::ViewModel::setDefaultContainer(nullptr);
  }
};

// A start at login that the command line did not name is still one when the host's login
// item says it launched the process; a host without the channel says nothing.
QCoro::Task<void> readLaunchedAtLogin(QPointer<RunContainer> run) {
  const platform::MethodChannel loginItem(QStringLiteral("com.quorvane.velk/login_item"));
  try {
    QCoro::Task<QVariant> asking = loginItem.invokeOr(QStringLiteral("launchedAtLogin"), QVariant(), QVariant(false));
    const QVariant answer = co_await std::move(asking);
    if (run && answer.typeId() == QMetaType::Bool && answer.toBool())
      run->container.readNotifier(launchedAtLoginProvider).setState(true);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[start] the login item was not asked:" << e.what();
  }
}

// Sets the crash opt-in from the secure store; not opted in until then.
QCoro::Task<void> loadCrashOptIn(QPointer<RunContainer> run, core::SecureStore* store, std::shared_ptr<void> keep) {
  const bool optedIn = co_await core::readCrashOptIn(*store);
  if (run) run->container.readNotifier(core::crashOptInProvider).setState(optedIn);
}

}  // namespace

LaunchRequest parseLaunchArguments(const QStringList& arguments) {
  LaunchRequest request;
  for (const QString& arg : arguments) {
    if (arg == u"--autostart") {
      request.autostart = true;
      continue;
    }
    if (qualifiesAsInitialLink(arg)) {
      if (!request.initialLink) request.initialLink = arg.trimmed();
      continue;
    }
    if (!arg.isEmpty() && !arg.startsWith(u'-')) request.shareItems.append(arg);
  }
  return request;
}

void prepareEngine(QQmlEngine& engine) { engine.addImportPath(QStringLiteral("qrc:/")); }

void beginRootTypes(QQmlEngine& engine) {
  if (engine.findChild<QQmlComponent*>(QLatin1String(kRootTypesName), Qt::FindDirectChildrenOnly)) return;
  prepareEngine(engine);
  // An application engine adds its file selector's URL interceptor on its first load, while the
  // loader thread reads the interceptors for the types compiling there: it is added now, before
  // any compile starts. get() is the one public way to have it made.
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED(void) QQmlFileSelector::get(&engine);
  QT_WARNING_POP
  auto* types = new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/Tarn/Shell/Main.qml")),
                                  QQmlComponent::Asynchronous, &engine);
  types->setObjectName(QLatin1String(kRootTypesName));
}

void serveRootTypes() {
  // The loader thread posts its calls to this thread as QEvent::User events (and waits for them);
  // nothing of the app's own posts that type.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
}

AppStartResult runApp(QQmlApplicationEngine& engine, const AppStartOptions& options) {
  // Real start-up time for the trace lines bench/startup reads; no rule is timed by it.
  QElapsedTimer since;
  since.start();
  // Before any window: the choice holds for the whole process.
  WarmupThread glDriver = warmUpGlDriver(applySceneGraphChoice());
  // The app's fonts, and after them the system's font list, load while the root's
  // types compile rather than on the UI thread at the first text; the root view waits for them
  // (a font engine the UI thread made before the fonts were in would stay).
  WarmupThread fonts(QStringLiteral("FontWarmup"), [] { (void)design::TarnTextQml::loadFonts(); });
  // The features' own texts, which the first session parts ask for before the first frame.
  WarmupThread featureTexts(QStringLiteral("TextsWarmup"), [] { FeatureRegistry::instance().texts().prepare(); });
  // 1. Version and flavour, user name, the launch link.
  const QString version = QString::fromLatin1(TARN_APP_VERSION);
  QCoreApplication::setApplicationVersion(version);
  const types::AppFlavor flavor = core::appFlavor();
  const QString userName = options.userName.value_or(environmentUserName());
  const LaunchRequest launch = parseLaunchArguments(options.arguments);

  // 2. One instance per user and flavour: a second one hands its link over and ends; one that
  // cannot reach the first but finds its data folder in use ends too.
  // What this start was asked to share (files named relative to where it started).
  const IncomingShare launchShare = shareFromLocations(launch.shareItems, QDir::currentPath());
  if (options.singleInstance) {
    const QString socketPath = instanceSocketPath(instanceKey(userName, flavourName(flavor)));
    const auto handOver = [&] {
      if (launchShare.isEmpty()) return handOverToRunningInstance(socketPath, launch.initialLink.value_or(QString()));
      QStringList paths;
      for (const IncomingFile& f : launchShare.files) paths.append(f.path);
      return handOverShare(socketPath, paths, launchShare.text.value_or(QString()));
    };
    if (handOver() == HandoverResult::handedOver) return AppStartResult::handedOver;
    if (lockDataFolder(&engine) == DataFolder::taken) {
      // The first may have been starting its socket: ask once more before ending.
      if (handOver() == HandoverResult::handedOver) return AppStartResult::handedOver;
      qWarning().noquote() << "[shell] TarnPhone already runs on this user's data folder and did not answer; this "
                              "start ends without opening it";
      return AppStartResult::failed;
    }
    auto* server = new SingleInstanceServer(
        socketPath,
        [](const QString& link) {
          qInfo().noquote() << "[link] handed over by a second instance";
          if (AppShell* shell = AppShell::instance()) shell->navigation()->links().handleIncoming(link);
        },
        [&engine] { showMainWindow(engine); }, &engine);
    server->setShareHandler([](const HandedShare& handed) {
      qInfo().noquote() << "[share] handed over by a second instance:" << handed.files.size() << "files";
      IncomingShare share = shareFromLocations(handed.files, QStringLiteral("/"));
      if (!handed.text.trimmed().isEmpty()) share.text = share.text ? handed.text + u'\n' + *share.text : handed.text;
      if (AppShell* shell = AppShell::instance()) shell->navigation()->shareIntoApp(std::move(share));
    });
    server->start();
  }

  // The root's types compile on the engine's loader thread (from the host's call on, else from
  // here; the engine keeps them for the load in step 7), while the services below are set up and
  // the event loop answers the key store.
  beginRootTypes(engine);
  std::unique_ptr<QQmlComponent> rootTypes(
      engine.findChild<QQmlComponent*>(QLatin1String(kRootTypesName), Qt::FindDirectChildrenOnly));

  // 3. The shell, the window title, the overrides and the container.
  AppShell::Options shellOptions;
  shellOptions.keyStore = options.keyStore;
  shellOptions.userName = userName;
  shellOptions.version = version;
  shellOptions.flavor = flavor;
  auto* shell = new AppShell(std::move(shellOptions), &engine);
  serveRootTypes();
  QGuiApplication::setApplicationDisplayName(shell->texts()->windowTitle());
  const std::optional<QUrl> launchLink = launch.initialLink ? parseLink(*launch.initialLink) : std::nullopt;
  // The features' session parts start with the container (the desktop push registrar among
  // them, started and not awaited).
  const RunServices services = shell->sessionParts().runServices(launchLink);
  serveRootTypes();
  auto* run = new RunContainer(*shell, services, options, &engine);
  platform::ViewModel::setDefaultContainer(&run->container);
  shell->attachContainer(run->container, services);
  serveRootTypes();
  QObject::connect(shell, &AppShell::textsChanged, shell,
                   [shell] { QGuiApplication::setApplicationDisplayName(shell->texts()->windowTitle()); });
  QObject::connect(&shell->navigation()->links(), &LinkHub::showWindowRequested, &engine,
                   [&engine] { showMainWindow(engine); });

  // 4. The launch link joins the queues (a sign-in or onboarding link is the container's launch
  // link); start-up waits for it at most 2 s.
  if (launch.initialLink) {
    if (launchLink && isAppLink(*launchLink))
      shell->navigation()->handleAppLink(*launchLink);
    else
      shell->navigation()->links().handleIncoming(*launch.initialLink);
  }
  if (!launchShare.isEmpty()) shell->navigation()->shareIntoApp(launchShare);
  waitBeforeWindow(shell->sessionParts().startupWaits());

  // 5. The crash reporter and the error hooks: every error is logged; it reaches the reporter
  // only while the user is opted in, and the default configuration reports nowhere.
  const QPointer<RunContainer> runGuard(run);
  core::installErrorHooks([runGuard] { return runGuard && runGuard->container.read(core::crashOptInProvider); },
                          run->container.read(core::crashReporterConfigProvider), &engine);

  // 6. The services that run for the whole app: whether the system started it at login, the
  // crash opt-in, then the sign-in state.
  run->container.readNotifier(launchedAtLoginProvider).setState(launch.autostart);
  if (!launch.autostart) platform::detach(readLaunchedAtLogin(runGuard), QStringLiteral("[start] login item"));
  platform::detach(loadCrashOptIn(runGuard, &shell->secureStore(), shell->keepAlive()),
                   QStringLiteral("[crash] opt-in"));
  platform::detach(shell->start(), QStringLiteral("[shell] start-up"));
  serveRootTypes();

  // Start-up and each change of screen leave freed memory in the allocator's arenas (the render
  // and painting threads have their own); hand it back once the app has been quiet for a while.
  // The renderer first drops the pipelines it no longer draws with (a page transition's scaled
  // frames need shader variants of their own, which stay in the software driver otherwise); it
  // makes again, from its cache, those the next frame needs. The pages of App's own code that
  // only start-up and the screens left ran through are let go of too.
  auto* trim = new QTimer(&engine);
  trim->setSingleShot(true);
  trim->setInterval(4000);
  QObject::connect(trim, &QTimer::timeout, trim, [&engine, trim] {
    for (QObject* root : engine.rootObjects())
      if (auto* window = qobject_cast<QQuickWindow*>(root); window && window->isVisible()) window->releaseResources();
    QTimer::singleShot(500, trim, &handBackIdleMemory);
  });
  QObject::connect(&shell->router(), &platform::Router::locationChanged, trim, qOverload<>(&QTimer::start));
  trim->start();
  // An account change drops the whole of the previous account's state, often on the same screen;
  // its memory goes back as soon as the change is done (after the turn that deletes its pages),
  // or the next account's would be laid out between its freed pieces. The code it ran through
  // goes once the app is quiet again, as after a change of screen.
  QObject::connect(shell, &AppShell::busyChanged, trim, [shell, trim] {
    if (shell->accounts()->busy()) return;
    QMetaObject::invokeMethod(
        trim, [] { malloc_trim(0); }, Qt::QueuedConnection);
    trim->start();
  });

  // 7. The root view, with the host's accessibility answers for the glass style, kept current
  // for as long as the view.
  auto* accessibility = new AccessibilityHost(
      [](bool reduceTransparency, bool nativeGlass) {
        design::TarnThemeQml& theme = design::TarnThemeQml::instance();
        theme.setReduceTransparency(reduceTransparency);
        theme.setNativeGlass(nativeGlass);
      },
      platform::ChannelHub::instance(), &engine);
  accessibility->start();
  // Less motion where the desktop asks for it, for as long as the view (a test's own setting
  // stays until the desktop says otherwise).
  auto* motion = new platform::DesktopMotion(QDBusConnection::sessionBus(), {}, run);
  QObject::connect(motion, &platform::DesktopMotion::changed, motion,
                   [](bool reduce) { design::TarnThemeQml::instance().setReduceMotion(reduce); });
  motion->start();
  // Light or dark: the user's theme mode, else the desktop's wish, for as long as the view.
  auto* systemColours = new core::SystemColourScheme(run);
  systemColours->start();
  run->themeFollower = std::make_unique<core::ThemeFollower>(
      run->container, *systemColours, [](bool dark) { design::TarnThemeQml::instance().setDark(dark); });
  // While the root's types still compile, the texts' font engines are made here, where the root
  // view then finds them: one per turn of the event loop, as the loader thread needs this thread
  // now and then (a module's plugin starts here).
  fonts.wait();
  int fontEngine = 0;
  // The first page's types compile on the loader thread from the moment the start knows its
  // page, behind the root's, and go on while this thread builds the root view: by the time that
  // asks for the page, it is ready or nearly (it was compiled only then, with this thread waiting).
  std::unique_ptr<QQmlComponent> firstPageTypes;
  const auto routed = [shell, &engine, &firstPageTypes] {
    const platform::Router& router = shell->router();
    if (router.location() == u"/") return false;
    if (!firstPageTypes && !router.current().page.isEmpty())
      firstPageTypes =
          std::make_unique<QQmlComponent>(&engine, QUrl(router.current().page), QQmlComponent::Asynchronous);
    return true;
  };
  serveEventsUntilReady(glDriver, *rootTypes, routed,
                        [&fontEngine] { return design::TarnTextQml::makeFontEngine(fontEngine++); });
  const QUrl mainUrl = rootTypes->url();
  rootTypes.reset();
  engine.load(mainUrl);
  firstPageTypes.reset();  // the router view holds the page's own
  if (engine.rootObjects().isEmpty()) {
    qWarning() << "[shell] the root view could not be created";
    return AppStartResult::failed;
  }
  QPointer<AppShell> shellGuard(shell);
  // After the first frame, or soon when the window starts hidden: the network backend, and what
  // the root view makes once the window is up.
  const auto watchConnectivity = [shellGuard] {
    if (!shellGuard) return;
    shellGuard->setWindowShown();
    shellGuard->status()->watchConnectivity();
  };
  if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first())) {
    platform::installWindowFrameScheduler(window);
    // The root view (what dialogs open over) for the services that ask the user something.
    QQuickItem* rootItem = window->contentItem();
    for (QQuickItem* child : window->contentItem()->childItems())
      if (child->objectName() == u"app-root") rootItem = child;
    run->container.readNotifier(platform::rootViewProvider).setState(platform::makeWindowRootView(window, rootItem));
    traceFirstFrames(window, since);
    platform::AppLifecycleHub::instance().followWindow(window);
    (new DockPolicy(platform::ChannelHub::instance(), window))->follow(window);
    QObject::connect(window, &QQuickWindow::frameSwapped, shell, watchConnectivity, Qt::SingleShotConnection);
  }
  QTimer::singleShot(1000, shell, watchConnectivity);
  return AppStartResult::running;
}

}  // namespace tarn::shell
