// The computer's own unlock through PAM, with services of the test's own: one that lets
// everyone in, one that refuses everyone, and one that asks for a password and checks it.
#include "app/platform/deviceauth/device_owner_auth.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <security/pam_appl.h>

#include <gtest/gtest.h>

#include <optional>

using namespace tarn::platform;
using tarn::test::runTask;

namespace {

// Checks device-owner authentication against the real PAM library, with service files written to a
// temporary folder. Services writes them, authenticate() runs one attempt to its end and folds the
// result or the thrown code into an Ending, and the tests compare that. Questions arrive through
// the conversation's asked signal, and its handler answers or cancels from inside it. write() adds
// permissions to those the new file already has, so the script can be made executable while the
// service files stay plain.
void write(const QString& path, const QByteArray& text, QFileDevice::Permissions extra = {}) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(text);
  f.close();
  if (extra) f.setPermissions(f.permissions() | extra);
}

struct Services {
  QTemporaryDir dir;
  Services() {
    // The script's exit status is the verdict: 0 for the right answer, 1 for another. The second
    // read serves a shell whose read does not know -d.
    const QString check = dir.filePath("check-answer");
    // pam_exec hands the answer on standard input, ended by a NUL.
    write(check,
          "#!/bin/sh\nIFS= read -r -d '' answer 2>/dev/null || IFS= read -r answer\n"
          "[ \"$answer\" = \"letmein\" ]\n",
          QFileDevice::ExeOwner);
    write(dir.filePath("permit"), "auth required pam_permit.so\naccount required pam_permit.so\n");
    // The account line passes, so the refusal comes from the auth step alone.
    write(dir.filePath("deny"), "auth required pam_deny.so\naccount required pam_permit.so\n");
    // expose_authtok makes pam_exec ask for a password and hand it to the script.
    write(dir.filePath("asks"),
          "auth required pam_exec.so expose_authtok quiet " + check.toUtf8() + "\naccount required pam_permit.so\n");
  }
  // Carries the folder only as a path, so this object must outlive the authentications that use
  // it: its folder is removed with it.
  DeviceAuthService service(const char* name) const { return {QString::fromLatin1(name), dir.path()}; }
};

// The outcome of one authentication: passed, not passed, or a failure's code.
struct Ending {
  // Empty when a DeviceAuthError was thrown; false when the attempt ended without passing and
  // without an error, as a cancel does.
  std::optional<bool> passed;
  QString code;
};

Ending authenticate(const DeviceAuthService& service, DeviceOwnerConversation& conversation) {
  Ending e;
  try {
    e.passed = runTask(authenticateDeviceOwner(service, &conversation));
  } catch (const DeviceAuthError& error) {
    e.code = error.code();
  }
  return e;
}

}  // namespace

TEST(DeviceOwnerAuth, PamResultsNameTheCodesTheLockTellsApart) {
  const std::pair<int, const char*> cases[] = {
      {PAM_SUCCESS, ""},
      {PAM_MAXTRIES, "LockedOut"},
      {PAM_USER_UNKNOWN, "NotEnrolled"},
      {PAM_AUTH_ERR, "AuthFailed"},
      {PAM_PERM_DENIED, "AuthFailed"},
      {PAM_CRED_INSUFFICIENT, "AuthFailed"},
      {PAM_AUTHINFO_UNAVAIL, "NotAvailable"},
      {PAM_SERVICE_ERR, "NotAvailable"},
      {PAM_ABORT, "NotAvailable"},
      {PAM_ACCT_EXPIRED, "Failed"},
      {PAM_NEW_AUTHTOK_REQD, "Failed"},
      {PAM_CONV_ERR, "Failed"},
  };
  for (const auto& [result, code] : cases) EXPECT_EQ(deviceAuthCode(result), QLatin1String(code)) << result;
}

TEST(DeviceOwnerAuth, AServiceThatIsMissingOrNamedAsAPathIsNotAvailable) {
  Services s;
  EXPECT_TRUE(deviceAuthAvailable(s.service("permit")));
  // Joined to a folder, "." would name the folder itself and "../deviceauth" would step out of it.
  // The availability check and the authentication must each refuse such names.
  for (const char* name : {"missing", "", "../deviceauth", ".", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(deviceAuthAvailable(s.service(name)));
    DeviceOwnerConversation conversation;
    EXPECT_EQ(authenticate(s.service(name), conversation).code, "NotAvailable");
  }
}

TEST(DeviceOwnerAuth, TheServiceDecidesWithoutAQuestion) {
  Services s;
  DeviceOwnerConversation conversation;
  int questions = 0;
  QObject::connect(&conversation, &DeviceOwnerConversation::asked, [&] { ++questions; });
  EXPECT_EQ(authenticate(s.service("permit"), conversation).passed, true);
  const Ending refused = authenticate(s.service("deny"), conversation);
  // Tests that the optional is empty, not that it holds false: the refusal came as an exception.
  EXPECT_FALSE(refused.passed);
  EXPECT_EQ(refused.code, "AuthFailed");
  EXPECT_EQ(questions, 0);
}

TEST(DeviceOwnerAuth, AQuestionIsAnsweredRightWrongOrCancelled) {
  Services s;
  struct Case {
    const char* name;
    std::optional<QString> answer;  // none: the person cancels
    std::optional<bool> passed;
    const char* code;
  };
  const Case cases[] = {
      {"right", QStringLiteral("letmein"), true, ""},
      // pam_exec reports a command that refused as a system error, where pam_unix says AuthFailed.
      {"wrong", QStringLiteral("guess"), std::nullopt, "NotAvailable"},
      {"cancelled", std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceOwnerConversation conversation;
    QString prompt;
    bool secret = false;
    QObject::connect(&conversation, &DeviceOwnerConversation::asked, [&](const QString& p, bool hidden) {
      prompt = p;
      secret = hidden;
      EXPECT_TRUE(conversation.asking());
      if (c.answer)
        conversation.answer(*c.answer);
      else
        conversation.cancel();
      EXPECT_FALSE(conversation.asking());
    });
    const Ending e = authenticate(s.service("asks"), conversation);
    EXPECT_EQ(e.passed, c.passed);
    EXPECT_EQ(e.code, QLatin1String(c.code));
    EXPECT_FALSE(prompt.isEmpty());
    EXPECT_TRUE(secret);
  }
}

TEST(DeviceOwnerAuth, AConversationGoneWhileItAsksEndsTheAuthentication) {
  Services s;
  auto conversation = std::make_unique<DeviceOwnerConversation>();
  bool asked = false;
  QObject::connect(conversation.get(), &DeviceOwnerConversation::asked, [&] { asked = true; });
  std::optional<bool> passed;
  // The lambda captures nothing, because a coroutine copies its parameters into its frame while
  // captures stay behind in the lambda object.
  auto run = [](DeviceAuthService service, DeviceOwnerConversation* c, std::optional<bool>* out) -> QCoro::Task<void> {
    *out = co_await authenticateDeviceOwner(service, c);
  };
  auto task = run(s.service("asks"), conversation.get(), &passed);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return asked; }));
  // Strikes between the question and an answer; the attempt must then end with false, like a
  // cancel, instead of waiting on.
  conversation.reset();
  EXPECT_TRUE(tarn::test::waitUntil([&] { return passed.has_value(); }));
  EXPECT_EQ(passed, false);
}
