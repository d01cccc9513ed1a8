// The messages tab of the home shell (no screen yet: the shell shows it as not available) and
// its "new message" action.
#include "app/shell/registry/feature_registry.h"

TARN_FEATURE(chat) {
  r.addTab({QStringLiteral("messages"),
            QStringLiteral("app.shell.tab.messages"),
            QStringLiteral("message"),
            20,
            QString(),
            {}});
  r.addAction({QStringLiteral("newMessage"), QStringLiteral("messages")});
}
