// Voicemail against the stand-in server: the mailbox lists and their paging, claims and
// releases, members, mailbox settings with their version, the PIN's codes, greetings and the
// audio of a message in each format the server may hold.
#include "app/call/public/audio_playback.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/session_store.h"
#include "app/voicemail/mailbox_setup_state.h"
#include "app/voicemail/public/voicemail.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

using namespace tarn::voicemail;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;

namespace {

class VoicemailServer : public tarn::test::SignedInServerTest {
 protected:
  // The base class goes first because container and server are used right after it. Clearing the
  // log comes last, so that requests made during sign-in don't count in tests that expect an exact
  // number.
  void SetUp() override {
    SignedInServerTest::SetUp();
    api = container.read(apiClientProvider);
    server.clearRequests();
  }
  // Calls made straight on this group fail with HttpException. The loaders and the runApiCall and
  // runMailboxCall wrappers turn such failures into the app's own errors, so the exception type a
  // test expects depends on which way it calls.
  const VoicemailApi& vm() { return api->group<VoicemailApi>(); }
  // The logged requests to one path.
  QList<QJsonObject> requestsTo(const QString& path) {
    // The path must match exactly and the method is not looked at. The query is logged under its
    // own key, so every page of one list counts here, and a caller who wants one method filters
    // the result.
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == path) out.append(v.toObject());
    return out;
  }
  // Runs the task to its end and returns what it threw, or a null pointer when it succeeded; the
  // task's value is dropped. Use it where a test has to look inside the failure, which
  // EXPECT_THROW doesn't allow.
  template <typename T>
  static std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
      // A QCoro task can be moved but not copied, hence the move out of the by-value parameter.
      runTask(std::move(task));
    } catch (...) {
      // The pointer keeps the exception alive after this handler ends, with its real type, so it
      // can be rethrown or passed to the error-text functions later.
      return std::current_exception();
    }
    return nullptr;
  }
  // The order is kept, so comparing the ids also checks how the mailboxes are sorted.
  static QStringList idsOf(const QList<VoicemailBox>& boxes) {
    QStringList out;
    for (const VoicemailBox& b : boxes) out.append(b.id);
    return out;
  }
  // Builds a PCM WAV of silence: a 44-byte header followed by zero samples. Each tag written by
  // replace has the length of the bytes it replaces, so the fixed offsets below stay right.
  static QByteArray wav(int ms) {
    // 16000 samples of 2 bytes a second make 32 bytes a millisecond: wav(1500) has 48000 data
    // bytes and is 48044 bytes long.
    const int bytes = ms * 32;  // 16 kHz, 16-bit mono
    QByteArray out(44 + bytes, '\0');
    out.replace(0, 4, "RIFF");
    // The RIFF size leaves out the first 8 bytes, the tag and this field: 44 + bytes - 8 is 36 +
    // bytes.
    qToLittleEndian<quint32>(quint32(36 + bytes), out.data() + 4);
    out.replace(8, 8, "WAVEfmt ");
    qToLittleEndian<quint32>(16, out.data() + 16);
    // Format 1 is uncompressed PCM; the next field is the channel count.
    qToLittleEndian<quint16>(1, out.data() + 20);
    qToLittleEndian<quint16>(1, out.data() + 22);
    qToLittleEndian<quint32>(16000, out.data() + 24);
    // Bytes per second, 16000 samples of 2 bytes. This field, the 2-byte block size and the 16
    // bits per sample have to agree with the factor 32 above, or the length would not come out as
    // ms.
    qToLittleEndian<quint32>(32000, out.data() + 28);
    qToLittleEndian<quint16>(2, out.data() + 32);
    qToLittleEndian<quint16>(16, out.data() + 34);
    out.replace(36, 4, "data");
    qToLittleEndian<quint32>(quint32(bytes), out.data() + 40);
    return out;
  }

  std::shared_ptr<ApiClient> api;
};

const QString kShared = QStringLiteral("/api/v1/voicemail/shared-mailboxes");

}  // namespace

TEST_F(VoicemailServer, TheListedMailboxesAreTheOwnThenTheSharedAndARefusedSharedListLeavesTheOwn) {
  EXPECT_EQ(idsOf(runTask(loadListedMailboxes(api, QStringLiteral("u-demo")))),
            (QStringList{"mbx-201", "mbx-sales", "mbx-support"}));
  const QList<VoicemailBox> shared = runTask(fetchSharedMailboxes(api));
  // An assertion that ends the test here, because the next lines index both elements.
  ASSERT_EQ(shared.size(), 2);
  EXPECT_EQ(shared[0].myRole, QStringLiteral("member"));
  EXPECT_EQ(shared[1].myRole, QStringLiteral("supervisor"));
  // The two lists send only their cursor and limit.
  for (const QJsonObject& r : requestsTo(kShared))
    EXPECT_EQ(r.value(QStringLiteral("query")).toString(), QStringLiteral("limit=200"));

  // The count of 1 limits the refusal to the next shared-list request. The loader takes that 403
  // as an empty shared list, so only the own mailbox is left.
  server.addFault(QJsonObject{{"path", kShared}, {"mode", "fail"}, {"status", 403}, {"count", 1}});
  EXPECT_EQ(idsOf(runTask(loadListedMailboxes(api, QStringLiteral("u-demo")))), (QStringList{"mbx-201"}));
  // A failing mailbox list fails the whole read.
  server.setState(QJsonObject{{"vm.unavailable", true}});
  EXPECT_THROW(runTask(loadListedMailboxes(api, QStringLiteral("u-demo"))), ApiFailure);
}

// The page cap is what ends the read when the server keeps handing out cursors. An empty cursor
// string counts as the end of the list, just like a missing one would, so the second case makes a
// single request.
TEST_F(VoicemailServer, SharedMailboxPagingStopsAfterTwentyPagesAndAtAnEmptyCursor) {
  struct Case {
    const char* flag;
    int requests;
  } cases[] = {{"vm.shared_endless", 20}, {"vm.shared_empty_cursor", 1}};
  for (const Case& c : cases) {
    server.clearRequests();
    // Both flags are first set to false, then the case's own flag is inserted again as true; a
    // later duplicate key replaces the earlier one. This also switches off the flag of the round
    // before.
    server.setState(QJsonObject{{"vm.shared_endless", false}, {"vm.shared_empty_cursor", false}, {c.flag, true}});
    runTask(fetchSharedMailboxes(api));
    EXPECT_EQ(requestsTo(kShared).size(), c.requests) << c.flag;
  }
}

TEST_F(VoicemailServer, AClaimTakenByAColleagueIsAConflictAndAReleaseFollowsTheRole) {
  const VoicemailMessage mine = runTask(vm().claim(QStringLiteral("vm-t1")));
  EXPECT_EQ(mine.claimedByUserId, QStringLiteral("u-demo"));
  EXPECT_TRUE(mine.claimedAt.has_value());
  EXPECT_EQ(runTask(vm().release(QStringLiteral("vm-t1"))).claimedByUserId, std::nullopt);

  // Puts the claim of vm-s1 in a colleague's hands before the user tries to take it.
  server.setState(QJsonObject{
      {"vm.claims", QJsonObject{{"vm-s1", QJsonObject{{"by", "u-anna"}, {"at", "2026-12-01T09:40:00Z"}}}}}});
  // runApiCall turns the HTTP refusal into an ApiFailure, whose conflict flag tells a message
  // already taken from other errors.
  const std::exception_ptr taken = failureOf(runApiCall<VoicemailMessage>([&] { return vm().claim("vm-s1"); }));
  try {
    std::rethrow_exception(taken);
  } catch (const ApiFailure& f) {
    EXPECT_TRUE(f.conflict);
  } catch (...) {
    ADD_FAILURE() << "not an ApiFailure";
  }
  // A member may not release a colleague's claim; the supervisor of the other box may.
  EXPECT_THROW(runTask(vm().release(QStringLiteral("vm-s1"))), tarn::platform::HttpException);
  EXPECT_EQ(runTask(vm().release(QStringLiteral("vm-t2"))).claimedByUserId, std::nullopt);
  // A personal mailbox has no claims.
  EXPECT_THROW(runTask(vm().claim(QStringLiteral("vm-1"))), tarn::platform::HttpException);
}

TEST_F(VoicemailServer, MembersComeInPagesOfTwoHundred) {
  // The 448 generated members come on top of two the mailbox has already, 450 in all. Pages of 200
  // give 200, 200 and 50, hence the three requests below.
  server.setState(QJsonObject{{"vm.generated_members", QJsonObject{{"mbx-sales", 448}}}});
  const QList<MailboxMember> members = runTask(fetchMailboxMembers(api, QStringLiteral("mbx-sales")));
  EXPECT_EQ(members.size(), 450);
  EXPECT_EQ(members.first().displayName, QStringLiteral("Demo User"));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/voicemail/mailboxes/mbx-sales/members")).size(), 3);
  // A mailbox the user has no part in is refused.
  EXPECT_THROW(runTask(vm().getMailbox(QStringLiteral("mbx-nobody"))), tarn::platform::HttpException);
}

// Turning voicemail on: the SIP profile's extension, then the seven keys; what the server refuses
// keeps its meaning for the setup page.
TEST_F(VoicemailServer, TurningVoicemailOnMakesTheOwnMailboxOnTheProfilesExtension) {
  // The fixture's personal mailbox belongs to someone else here, so the user has none.
  server.setState(QJsonObject{
      {"vm.boxes", QJsonObject{{"mbx-201", QJsonObject{{"owner_user_id", "u-other"}, {"extension_id", "ext-9"}}}}}});
  const VoicemailBox box = runTask(createOwnMailbox(api));
  EXPECT_EQ(box.extensionId, QStringLiteral("ext-201"));
  EXPECT_EQ(box.ownerUserId, QStringLiteral("u-demo"));
  EXPECT_TRUE(box.enabled);
  EXPECT_EQ(mailboxSettingsLocation(box.id), QStringLiteral("/voicemail/") + box.id + QStringLiteral("/settings"));
  // This counts requests of any method, so a size of one also shows that no list was read from
  // this path before the mailbox was made. The check has to stand before fetchMailboxes below.
  const QList<QJsonObject> posts = requestsTo(QStringLiteral("/api/v1/voicemail/mailboxes"));
  ASSERT_EQ(posts.size(), 1);
  // The log holds the body as text. Parsed, it is compared by keys and values, and a key left out
  // would differ from one sent as null.
  const QJsonObject body = QJsonDocument::fromJson(posts[0].value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(body, (QJsonObject{{"email_mode", QJsonValue()},
                               {"enabled", true},
                               {"extension_id", "ext-201"},
                               {"max_messages", QJsonValue()},
                               {"notify_email", QJsonValue()},
                               {"retention_days", QJsonValue()},
                               {"shared", QJsonValue()}}));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/me/sip-profile")).size(), 1);
  EXPECT_TRUE(idsOf(runTask(fetchMailboxes(api))).contains(box.id));

  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString key;
    bool forbidden;
  };
  // The cases run in order and build on each other. The first arranges nothing, because the
  // mailbox made above is what the server now refuses to make twice.
  const std::vector<Case> cases{
      {"made already", [] {}, "vm.setup.exists", false},
      {"refused",
       [&] {
         server.setState(QJsonObject{{"vm.create_forbidden", true}});
       },
       "vm.setup.failed", true},
      {"the profile failed",
       [&] {
         // Lifts the refusal of the case before, so that the failing profile is what this case
         // meets.
         server.setState(QJsonObject{{"vm.create_forbidden", false}});
         server.addFault(QJsonObject{{"path", "/api/v1/me/sip-profile"}, {"mode", "fail"}, {"status", 503}});
       },
       "vm.setup.failed", false},
      {"no mailbox in the reply",
       [&] {
         // A success status alone is not enough: a 201 whose body holds no mailbox has to end as a
         // failure too.
         server.setRoute(QJsonObject{{"method", "POST"},
                                     {"path", "/api/v1/voicemail/mailboxes"},
                                     {"status", 201},
                                     {"body", QJsonObject{{"ok", true}}}});
       },
       "vm.setup.failed", false},
  };
  for (const Case& c : cases) {
    c.arrange();
    const std::exception_ptr failure = failureOf(createOwnMailbox(api));
    // Rethrowing a null pointer is undefined, so a call that succeeded must stop the test here.
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(mailboxSetupErrorKey(failure), c.key) << c.name;
    // Stays false for an exception of another type as well as for a MailboxError that isn't a
    // refusal.
    bool forbidden = false;
    try {
      std::rethrow_exception(failure);
    } catch (const MailboxError& e) {
      forbidden = e.forbidden;
    } catch (...) {
    }
    EXPECT_EQ(forbidden, c.forbidden) << c.name;
  }
}

TEST_F(VoicemailServer, AStaleSettingsChangeIsToldAndTheNextOneCarriesTheNewVersion) {
  const VoicemailBox box = runTask(vm().getMailbox(QStringLiteral("mbx-201")));
  // The fields go by position: the first is the email mode and the fourth the notify address.
  // Those left empty are still sent, as null.
  const MailboxPatch patch{QStringLiteral("notify"), {}, {}, QStringLiteral("demo@example.com"), {}};
  // The version is a parameter so that the same patch can be sent with an old and a new one. A
  // null result means the save went through.
  const auto save = [&](qint64 version) {
    return failureOf(runMailboxCall<VoicemailBox>([&] { return vm().patchMailbox("mbx-201", patch, version); }));
  };
  EXPECT_EQ(save(box.version), nullptr);
  // The same version again is stale now.
  EXPECT_EQ(settingsErrorText(save(box.version)), QStringLiteral("vm.settings.stale"));
  const VoicemailBox fresh = runTask(vm().getMailbox(QStringLiteral("mbx-201")));
  // One step up after two attempts: the accepted save raised the version, the stale one did not.
  EXPECT_EQ(fresh.version, box.version + 1);
  EXPECT_EQ(fresh.emailMode, QStringLiteral("notify"));
  EXPECT_EQ(save(fresh.version), nullptr);
  // Reading the mailbox uses the same path, so the PATCH requests are picked out. Three are
  // expected: accepted, stale, accepted.
  QList<QJsonObject> patches;
  for (const QJsonObject& r : requestsTo(QStringLiteral("/api/v1/voicemail/mailboxes/mbx-201")))
    if (r.value(QStringLiteral("method")).toString() == u"PATCH") patches.append(r);
  ASSERT_EQ(patches.size(), 3);
  const QJsonObject last = patches.last();
  const QJsonObject headers = last.value(QStringLiteral("headers")).toObject();
  // The version travels as a quoted tag with a leading v: version 4 is sent as "v4", quotes
  // included.
  EXPECT_EQ(headers.value(QStringLiteral("if-match")).toString(), QStringLiteral("\"v%1\"").arg(fresh.version));
  const QJsonObject body =
      QJsonDocument::fromJson(last.value(QStringLiteral("body_text")).toString().toUtf8()).object();
  EXPECT_EQ(body.keys(), (QStringList{"email_mode", "enabled", "max_messages", "notify_email", "retention_days"}));

  // The server's codes as texts.
  struct Case {
    MailboxPatch patch;
    const char* text;
  } cases[] = {{{QStringLiteral("weekly"), {}, {}, {}, {}}, "vm.settings.email.bad"},
               {{QStringLiteral("attach"), {}, {}, std::nullopt, {}}, "vm.settings.email.no_address"}};
  // Removes the stored address, so that asking for attachments without giving one is an error.
  server.setState(QJsonObject{{"vm.boxes", QJsonObject{{"mbx-201", QJsonObject{{"notify_email", QJsonValue()}}}}}});
  for (const Case& c : cases) {
    // Read anew in each round; an outdated version would be answered with the stale text instead
    // of the code under test.
    const qint64 version = runTask(vm().getMailbox(QStringLiteral("mbx-201"))).version;
    EXPECT_EQ(settingsErrorText(failureOf(
                  runMailboxCall<VoicemailBox>([&] { return vm().patchMailbox("mbx-201", c.patch, version); }))),
              QString::fromLatin1(c.text))
        << c.text;
  }
}

TEST_F(VoicemailServer, EachPinCodeHasItsText) {
  const auto change = [&](std::optional<QString> current, const char* next) {
    return pinErrorText(failureOf(runMailboxCall<void>([&] {
      return vm().setPin("mbx-201", PinChangeRequest{current, QString::fromLatin1(next)});
    })));
  };
  // The order matters, as wrong current PINs add up on the server: 0000 and 0001 are told as
  // wrong, and 0002, the third, as locked. The weak new PIN in between comes with the right
  // current one.
  struct Case {
    std::optional<QString> current;
    const char* next;
    const char* text;
  } cases[] = {{QStringLiteral("0000"), "2580", "vm.settings.pin.wrong"},
               {QStringLiteral("4711"), "1111", "vm.settings.pin.weak"},
               {QStringLiteral("0001"), "2580", "vm.settings.pin.wrong"},
               {QStringLiteral("0002"), "2580", "vm.settings.pin.locked"}};
  for (const Case& c : cases) EXPECT_EQ(change(c.current, c.next), QString::fromLatin1(c.text)) << c.next;
  EXPECT_TRUE(runTask(vm().getMailbox(QStringLiteral("mbx-201"))).locked);

  // Clears the lock and the failures, so that the throttle is the only reason left to refuse a
  // correct current PIN.
  server.setState(QJsonObject{{"vm.boxes", QJsonObject{{"mbx-201", QJsonObject{{"locked", false}}}}},
                              {"vm.pin_failures", QJsonObject{}},
                              {"vm.pin_throttled", true}});
  EXPECT_EQ(change(QStringLiteral("4711"), "2580"), QStringLiteral("vm.settings.pin.throttled"));
  server.setState(QJsonObject{{"vm.pin_throttled", false}});
  // Called directly, so a refusal would throw and fail the test. From here on 2580 is the current
  // PIN, which the last change below relies on.
  runTask(vm().setPin(QStringLiteral("mbx-201"), PinChangeRequest{QStringLiteral("4711"), QStringLiteral("2580")}));
  EXPECT_TRUE(runTask(vm().getMailbox(QStringLiteral("mbx-201"))).pinSet);
  // Any other failure, a server error without a code of these, is the general text.
  server.addFault(QJsonObject{
      {"path", "/api/v1/voicemail/mailboxes/mbx-201/pin"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  EXPECT_EQ(change(QStringLiteral("2580"), "3690"), QStringLiteral("vm.settings.pin.failed"));
}

TEST_F(VoicemailServer, GreetingsAreUploadedPlayedAndReset) {
  EXPECT_TRUE(runTask(vm().listGreetings(QStringLiteral("mbx-201"))).isEmpty());
  const QByteArray recording = wav(1500);
  const Greeting saved = runTask(vm().putGreeting(QStringLiteral("mbx-201"), QStringLiteral("busy"), recording));
  EXPECT_EQ(saved.kind, QStringLiteral("busy"));
  // The length follows from the audio, 48000 data bytes at 32 a millisecond, while the size below
  // counts the whole file with its header.
  EXPECT_EQ(saved.durationMs, 1500);
  EXPECT_EQ(saved.sizeBytes, recording.size());
  EXPECT_EQ(runTask(vm().listGreetings(QStringLiteral("mbx-201"))), (QList<Greeting>{saved}));
  EXPECT_EQ(runTask(vm().getGreeting(QStringLiteral("mbx-201"), QStringLiteral("busy"))), recording);
  // A body that is not a WAV is refused and nothing changes.
  EXPECT_THROW(runTask(vm().putGreeting(QStringLiteral("mbx-201"), QStringLiteral("away"), QByteArray(100, 'x'))),
               tarn::platform::HttpException);
  // The empty list afterwards also shows that the refused "away" upload left nothing behind.
  runTask(vm().deleteGreeting(QStringLiteral("mbx-201"), QStringLiteral("busy")));
  EXPECT_TRUE(runTask(vm().listGreetings(QStringLiteral("mbx-201"))).isEmpty());
}

TEST_F(VoicemailServer, AudioComesAsTheServerHoldsItAndIsToldByItsFirstBytes) {
  // vm-3 is not named here and comes as WAV. The bytes of vm-2 download without trouble; it is
  // sniffAudio that rejects them, hence the PlaybackException below.
  server.setState(QJsonObject{{"vm.audio", QJsonObject{{"vm-1", "mp3"}, {"vm-2", "garbage"}}}});
  EXPECT_EQ(tarn::call::sniffAudio(runTask(vm().getAudio(QStringLiteral("vm-1")))).extension, QStringLiteral("mp3"));
  EXPECT_EQ(tarn::call::sniffAudio(runTask(vm().getAudio(QStringLiteral("vm-3")))).extension, QStringLiteral("wav"));
  EXPECT_THROW(tarn::call::sniffAudio(runTask(vm().getAudio(QStringLiteral("vm-2")))), tarn::call::PlaybackException);
  // Without a token nothing is answered.
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/voicemail/messages/vm-1/audio")).status, 401);
  EXPECT_EQ(server.plain("GET", QStringLiteral("/api/v1/voicemail/shared-mailboxes")).status, 401);
}
