// A webhook row's details line as the room page shows it.
#include "app/chat/hub/room_webhooks.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

// The details line of a webhook row, as the words the page shows (texts by key, plain text as
// it stands): the parts joined by " · ", the words of a part by spaces.
QString detailsLine(const ChatWebhook& w) {
  QStringList parts;
  for (const QVariant& part : webhookDetails(w)) {
    QStringList words;
    for (const QVariant& v : part.toList()) {
      const QVariantMap word = v.toMap();
      // A word with a key is printed as the key and its arguments in angle brackets, so the test
      // checks which text was chosen without any translation: a rate of 60 gives
      // <app.chat_rich.rate count=60>. A word without a key is taken literally from its text.
      if (word.contains(QStringLiteral("key"))) {
        QString text = QStringLiteral("<") + word.value(QStringLiteral("key")).toString();
        const QVariantMap args = word.value(QStringLiteral("args")).toMap();
        // QVariantMap iterates in key order, so several arguments would print in a stable order.
        for (auto it = args.cbegin(); it != args.cend(); ++it) text += u' ' + it.key() + u'=' + it.value().toString();
        words.append(text + u'>');
      } else {
        words.append(word.value(QStringLiteral("text")).toString());
      }
    }
    parts.append(words.join(u' '));
  }
  return parts.join(QStringLiteral(" · "));
}

// Each case passes one webhook through detailsLine and compares the whole line, so an extra part,
// a missing part or a changed order fails as well as a wrong word.
TEST(WebhookDetails, IncomingShowsItsHintRateAndUseOutgoingItsAddressAndLastDelivery) {
  const ChatTime when = *ChatTime::parse(QStringLiteral("2026-12-01T09:30:00Z"));
  // The expected time is formatted from the same instant in local time and the default locale, so
  // the cases do not depend on the time zone or locale of the machine.
  const QString whenShown = QLocale().toString(when.dateTime().toLocalTime(), QLocale::ShortFormat);
  struct Case {
    const char* name;
    ChatWebhook hook;
    QString line;
  };
  auto hook = [](QString direction) {
    ChatWebhook w;
    w.id = QStringLiteral("wh-1");
    w.direction = std::move(direction);
    // Outgoing hooks carry this rate too, but their expected lines show none: the rate belongs to
    // incoming hooks only.
    w.ratePerMin = 60;
    return w;
  };
  ChatWebhook neverUsed = hook(QStringLiteral("incoming"));
  neverUsed.addressHint = QStringLiteral("a1b2");
  ChatWebhook used = hook(QStringLiteral("incoming"));
  used.lastUsedAt = when;
  ChatWebhook delivered = hook(QStringLiteral("outgoing"));
  delivered.url = QStringLiteral("https://ci.example.com/hook");
  delivered.lastStatus = QStringLiteral("ok");
  delivered.lastDeliveryAt = when;
  // A null error must add no word, so the expected line ends right after the time.
  delivered.lastError = QString();
  // The copy keeps the address and the direction. With the delivery time reset, the error text
  // follows the status directly, without a gap where the time would be.
  ChatWebhook failed = delivered;
  failed.lastStatus = QStringLiteral("failed");
  failed.lastDeliveryAt.reset();
  failed.lastError = QStringLiteral("502 Bad Gateway");
  const Case cases[] = {
      {"incoming, never used, with a hint", neverUsed,
       "…/a1b2… · <app.chat_rich.rate count=60> · <app.chat_rich.never_used>"},
      {"incoming without a hint, used", used,
       "<app.chat_rich.rate count=60> · <app.chat_rich.last_used when=" + whenShown + ">"},
      {"outgoing delivered, empty error", delivered,
       "https://ci.example.com/hook · <app.chat_rich.status_ok> " + whenShown},
      {"outgoing failed without a time", failed,
       "https://ci.example.com/hook · <app.chat_rich.status_failed> 502 Bad Gateway"},
      {"outgoing without address or status", hook(QStringLiteral("outgoing")), "<app.chat_rich.never_delivered>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detailsLine(c.hook), c.line);
  }
}

}  // namespace
