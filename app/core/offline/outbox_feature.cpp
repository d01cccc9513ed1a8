// Texts of the outbox's status lines until the shipped catalogue has them.
#include "app/shell/registry/feature_registry.h"

TARN_FEATURE(outbox) {
  r.addTexts(QStringLiteral("en"),
             {{QStringLiteral("app.netstate.waiting"), QStringLiteral("Waiting to send")},
              {QStringLiteral("app.netstate.not_sent"), QStringLiteral("Not sent. Tap to try again")},
              {QStringLiteral("app.netstate.outbox_waiting"),
               QStringLiteral("{count, plural, one {# change waits to be sent} other {# changes wait to be sent}}")},
              {QStringLiteral("app.netstate.outbox_failed"),
               QStringLiteral("{count, plural, one {# change was not sent. Tap to try again} other {# changes were not "
                              "sent. Tap to try again}}")}});
}
