// The messages tab of the home shell (the messages hub) and its "new message" action.
#include "app/shell/registry/feature_registry.h"

TARN_FEATURE(chat) {
  r.addTab({QStringLiteral("messages"),
            QStringLiteral("app.shell.tab.messages"),
            QStringLiteral("message"),
            20,
            QStringLiteral("qrc:/Tarn/MessagesHubSection.qml"),
            {}});
  r.addAction({QStringLiteral("newMessage"), QStringLiteral("messages")});
}
