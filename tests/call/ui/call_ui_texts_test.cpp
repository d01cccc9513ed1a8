// The call texts: the catalogue first, then the built-in English table, then the key itself;
// placeholders filled by name and the one plural text formatted.
#include "app/callscreen/call_ui_texts.h"

#include <gtest/gtest.h>

using tarn::call::ui::CallUiTexts;

namespace {

// Runs the text lookup with and without a catalogue, and reads the built-in table directly through
// static calls. This helper plays the catalogue by wrapping a map of messages in the lookup
// function that CallUiTexts takes. It fills placeholders itself, so only the built-in cases
// exercise the class's own filling.
CallUiTexts withCatalogue(QHash<QString, QString> messages) {
  // Captured by value, because the lambda outlives this function's parameter.
  return CallUiTexts([messages](const QString& key, const QVariantMap& args) -> std::optional<QString> {
    // An empty optional, not an empty string, reports a missing key and lets the lookup move on to
    // the built-in table.
    if (!messages.contains(key)) return std::nullopt;
    QString text = messages.value(key);
    // With time = 1:05, "Dauer {time}" becomes "Dauer 1:05".
    for (auto it = args.cbegin(); it != args.cend(); ++it) text.replace(u'{' + it.key() + u'}', it.value().toString());
    return text;
  });
}

TEST(CallUiTexts, TheTableHoldsEveryBuiltInText) {
  // An exact count, so adding or removing a built-in text means changing this number too.
  EXPECT_EQ(CallUiTexts::builtInCount(), 78);
  EXPECT_EQ(CallUiTexts::builtIn("app.call.recording_paused"), QStringLiteral("Recording paused"));
  EXPECT_EQ(CallUiTexts::builtIn("app.call.minimize"), QStringLiteral("Minimize"));
  EXPECT_FALSE(CallUiTexts::builtIn("app.call.hangup"));
}

TEST(CallUiTexts, LooksUpCatalogueThenBuiltInThenKey) {
  struct Case {
    const char* key;
    QVariantMap args;
    bool catalogue;
    const char* expected;
  };
  // A placeholder without an argument stays as written, an argument without a placeholder is
  // ignored, and a count of 1 takes the singular.
  const QList<Case> cases = {
      {"app.call.timer", {{"time", "1:05"}}, true, "Dauer 1:05"},
      {"app.call.timer", {{"time", "1:05"}}, false, "Call time 1:05"},
      {"app.call.hangup", {}, false, "app.call.hangup"},
      {"app.call.parked", {{"slot", "*03"}}, false, "Call parked on *03"},
      {"app.call.on_hold_by", {}, false, "On hold by {name}"},
      {"app.call.switch_to", {{"caller", "Ann"}, {"other", "x"}}, false, "Switch to Ann"},
      {"app.call.video.grid_label", {{"count", 1}}, false, "Group video call, 1 other participant"},
      {"app.call.video.grid_label", {{"count", 3}}, false, "Group video call, 3 other participants"},
  };
  const CallUiTexts german = withCatalogue({{"app.call.timer", "Dauer {time}"}});
  const CallUiTexts none;
  for (const Case& c : cases)
    EXPECT_EQ((c.catalogue ? german : none).text(c.key, c.args), QString::fromUtf8(c.expected)) << c.key;
  // A catalogue without the key behaves as no catalogue.
  EXPECT_EQ(german.text("app.call.minimize"), QStringLiteral("Minimize"));
}

}  // namespace
