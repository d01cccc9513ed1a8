// The ringtone choice over the host's channel: none on a host without it, the host's id loaded
// (an unknown one as "system"), a refused choice undone, and the preview lengths.
#include "app/settings/ringtone/ringtone_choice.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QVariantMap>

using namespace tarn::settings;
using tarn::platform::ChannelHub;

namespace {

// A host that serves the channel: answers "get" with `current`, refuses "set" when `refuse`.
struct FakeHost {
  QVariant current = QStringLiteral("chime");
  bool refuse = false;
  QStringList calls;
  void serve(ChannelHub& hub) {
    hub.setMethodHandler(QString::fromLatin1(kRingtoneChannel),
                         [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                           calls << method + u' ' + args.toMap().value(QStringLiteral("id")).toString();
                           if (method == u"get") co_return current;
                           if (method == u"set" && refuse)
                             throw tarn::platform::ChannelError(QStringLiteral("error"), QStringLiteral("no"));
                           if (method == u"preview") co_return true;
                           co_return QVariant();
                         });
  }
};

}  // namespace

TEST(RingtoneChoice, WithoutTheHostsChannelThereIsNoBridgeAndNothingIsSet) {
  ChannelHub hub;
  EXPECT_EQ(ringtoneBridgeFor(hub), nullptr);
  RingtoneChoice choice(ringtoneBridgeFor(hub));
  tarn::test::runTask(choice.load());
  EXPECT_EQ(choice.id(), u"system");
  EXPECT_FALSE(tarn::test::runTask(choice.setRingtone(QStringLiteral("chime"))));
  EXPECT_EQ(choice.id(), u"system");
}

TEST(RingtoneChoice, TheHostsIdLoadsAnUnknownOneIsSystemAndARefusalIsUndone) {
  ChannelHub hub;
  FakeHost host;
  host.serve(hub);
  RingtoneChoice choice(ringtoneBridgeFor(hub));
  ASSERT_TRUE(choice.hasBridge());
  tarn::test::runTask(choice.load());
  EXPECT_EQ(choice.id(), u"chime");
  host.current = QStringLiteral("foghorn");
  tarn::test::runTask(choice.load());
  EXPECT_EQ(choice.id(), u"system");

  EXPECT_FALSE(tarn::test::runTask(choice.setRingtone(QStringLiteral("foghorn"))));  // not one of the five
  EXPECT_TRUE(tarn::test::runTask(choice.setRingtone(QStringLiteral("pulse"))));
  EXPECT_EQ(choice.id(), u"pulse");
  host.refuse = true;
  EXPECT_FALSE(tarn::test::runTask(choice.setRingtone(QStringLiteral("marimba"))));
  EXPECT_EQ(choice.id(), u"pulse");
  // Chosen by the user: a later load does not overwrite it.
  host.current = QStringLiteral("classic");
  tarn::test::runTask(choice.load());
  EXPECT_EQ(choice.id(), u"pulse");
  EXPECT_TRUE(tarn::test::runTask(ringtoneBridgeFor(hub)->preview(QStringLiteral("chime"))));
  EXPECT_EQ(host.calls.filter(QStringLiteral("set ")), (QStringList{"set pulse", "set marimba"}));
}

TEST(RingtoneChoice, PreviewLengthsAndTextKeys) {
  for (const auto& [id, ms] : std::vector<std::pair<const char*, int>>{
           {"classic", 3000}, {"chime", 3600}, {"marimba", 3000}, {"pulse", 2400}, {"system", 8000}, {"other", 8000}})
    EXPECT_EQ(ringtonePreviewMs(QString::fromLatin1(id)), ms) << id;
  EXPECT_EQ(ringtoneTextKey(QStringLiteral("chime")), u"app.ringtone.tone_chime");
}
