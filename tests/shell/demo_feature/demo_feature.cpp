// The demo feature's registration: everything it adds to the app is named here.
#include "app/shell/registry/feature_registry.h"

TARN_FEATURE(demo) {
  r.addRoute({QStringLiteral("/demo"), QStringLiteral("qrc:/demo/DemoPage.qml")});
  r.addTab({QStringLiteral("demo"),
            QStringLiteral("app.demo.tab"),
            QStringLiteral("inbox"),
            25,
            QStringLiteral("qrc:/demo/DemoSection.qml"),
            {}});
  r.addAction({QStringLiteral("openDemo"), QStringLiteral("demo")});
  r.addSetting({QStringLiteral("demo"), QStringLiteral("app.demo.settings"), QStringLiteral("/demo"), 90});
  r.addTexts(QStringLiteral("en"), {{QStringLiteral("app.demo.tab"), QStringLiteral("Demo")},
                                    {QStringLiteral("app.demo.settings"), QStringLiteral("Demo settings")},
                                    {QStringLiteral("app.demo.open"), QStringLiteral("Open the {product} demo")}});
  r.addTexts(QStringLiteral("de"), {{QStringLiteral("app.demo.tab"), QStringLiteral("Vorführung")}});
}
