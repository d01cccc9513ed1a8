// The demo feature's registration: everything it adds to the app is named here.
#include "app/registry/feature_registry.h"
#include "app/registry/session_part.h"
#include "tests/shell/demo_feature/demo_session.h"

namespace tarn::demo {

QStringList& demoSessionLog() {
  static QStringList log;
  return log;
}

const platform::Provider<QString> demoNoteProvider(QStringLiteral("demoNoteProvider"),
                                                   [](platform::Ref&) { return QStringLiteral("unset"); });

namespace {

// What a feature's services do with the session: here, only say what they were told.
class DemoSession final : public shell::SessionPart {
 public:
  DemoSession() { demoSessionLog().append(QStringLiteral("made")); }
  ~DemoSession() override { demoSessionLog().append(QStringLiteral("destroyed")); }
  void signedIn(const QString& accountId) override { demoSessionLog().append(QStringLiteral("signedIn ") + accountId); }
  void accountSwitched(const QString& accountId) override {
    demoSessionLog().append(QStringLiteral("accountSwitched ") + accountId);
  }
  void signedOut() override { demoSessionLog().append(QStringLiteral("signedOut")); }
  void lifecycleChanged(platform::AppLifecycle state) override {
    demoSessionLog().append(QStringLiteral("lifecycle ") + QString::number(static_cast<int>(state)));
  }
  void windowShown() override { demoSessionLog().append(QStringLiteral("windowShown")); }
};

}  // namespace

}  // namespace tarn::demo

TARN_FEATURE(demo) {
  r.addRoute({QStringLiteral("/demo"), QStringLiteral("qrc:/demo/DemoPage.qml")});
  r.addTab({QStringLiteral("demo"),
            QStringLiteral("app.demo.tab"),
            QStringLiteral("inbox"),
            25,
            QStringLiteral("qrc:/demo/DemoSection.qml"),
            {}});
  r.addAction({QStringLiteral("openDemo"), QStringLiteral("demo")});
  r.settingsRows().add({QStringLiteral("demo"), QStringLiteral("app.demo.settings"), QStringLiteral("/demo"), 90});
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{{QStringLiteral("app.demo.tab"), QStringLiteral("Demo")},
                                   {QStringLiteral("app.demo.settings"), QStringLiteral("Demo settings")},
                                   {QStringLiteral("app.demo.open"), QStringLiteral("Open the {product} demo")}};
  });
  r.texts().add(QStringLiteral("de"), [] {
    return QHash<QString, QString>{{QStringLiteral("app.demo.tab"), QStringLiteral("Vorführung")}};
  });
  // Its services for the run: between the link queue (20) and the phone (30).
  r.run().addSessionPart(
      {QStringLiteral("demo"), 25,
       [](const tarn::shell::RunServices& run) {
         const QString note = run.accounts ? QStringLiteral("from the demo part") : QStringLiteral("bare");
         return std::vector<tarn::platform::Override>{tarn::demo::demoNoteProvider.overrideWithValue(note)};
       },
       [](tarn::platform::ProviderContainer&, const tarn::shell::RunServices&)
           -> std::unique_ptr<tarn::shell::SessionPart> { return std::make_unique<tarn::demo::DemoSession>(); }});
}
