// Who a call's party is, for the call screen and the phone's notices: a colleague's number is
// named as the directory names it, also for a call placed before the directory was first read.
#include "app/callscreen/shown_callers.h"
#include "app/contacts/caller_identity_sources.h"
#include "app/core/directory/directory_index.h"
#include "app/core/numbers/number_format.h"
#include "tests/types/state/signed_in_session.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::call::ui;

namespace {

call::CallInfo callTo(const char* id, const char* number, std::optional<QString> name = std::nullopt) {
  call::CallInfo c;
  c.id = QString::fromLatin1(id);
  c.direction = call::CallDirection::outgoing;
  c.state = call::CallState::calling;
  c.remoteNumber = QString::fromLatin1(number);
  c.remoteName = std::move(name);
  return c;
}

TEST(ShownCallers, AColleaguesNumberIsNamedAsTheDirectoryNamesIt) {
  test::SignedInSession session{{contacts::callerIdentityOverride()},
                                {QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}};
  session.signIn();
  platform::ProviderContainer& c = *session.container;
  ASSERT_TRUE(c.read(contacts::directoryIndexProvider).byNumber.isEmpty());  // nothing has read it yet
  struct Case {
    call::CallInfo call;
    QString named;
  };
  const Case cases[] = {
      {callTo("c-echo", "600"), QStringLiteral("Echo Test")},
      {callTo("c-busy", "sip:602@pbx.example"), QStringLiteral("Bea Busy")},
      {callTo("c-named", "602", QStringLiteral("Front desk")), QStringLiteral("Front desk")},  // the call's own name
      {callTo("c-stranger", "+4930 555 0100"), recents::formatPhoneNumber(QStringLiteral("+4930 555 0100"))},
  };
  ShownCallers& callers = c.readNotifier(shownCallersProvider);
  for (const Case& k : cases) callers.lookUp(k.call);
  ASSERT_TRUE(test::waitUntil([&] { return c.read(shownCallersProvider).size() == int(std::size(cases)); }));
  for (const Case& k : cases) {
    EXPECT_EQ(c.read(shownCallersProvider).value(k.call.id).identity.title, k.named) << k.call.id.toStdString();
    EXPECT_EQ(knownPartyName(c, k.call), k.named) << k.call.id.toStdString();
  }
  // Once the calls are gone, the directory still names the number in a notice about it.
  callers.keepOnly({});
  EXPECT_EQ(knownPartyName(c, cases[1].call), QStringLiteral("Bea Busy"));
}

}  // namespace
