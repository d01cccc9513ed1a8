// Contact fingerprints: HMAC-SHA-256 against RFC 4231, the forms a number may arrive in (table),
// the calling codes against libphonenumber's own plan, the cap counted after duplicates, and the
// upload, count and removal against the stand-in server (a throwaway book handed in; without
// an address book the switch is told "unsupported" and nothing is asked).
#include "app/ai/assistant/assistant_api.h"
#include "app/ai/assistant/assistant_contacts.h"
#include "app/platform/addressbook/device_address_book.h"
#include "app/platform/crypto/crypto.h"
#include "tests/support/signed_in_account.h"

#include <phonenumbers/phonenumberutil.h>

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace tarn::ai;
using tarn::platform::DeviceCard;
using tarn::types::SecretText;

// The 131-byte keys are longer than SHA-256's 64-byte block, so HMAC has to hash them first; the
// keys of 4, 20 and 25 bytes are padded with zeros instead. A mistake in one path shows in its own
// rows.
TEST(ContactFingerprints, Rfc4231Vectors) {
  struct Vector {
    // Raw bytes, because a run of 0xaa is not valid UTF-8 and could not pass through a text
    // argument unchanged.
    QByteArray key;
    QByteArray data;
    const char* mac;
  };
  const Vector vectors[] = {
      {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), QByteArray(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {QByteArray(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  // toHex() writes lower-case digits, so the expected values have to be lower case too.
  for (const Vector& v : vectors)
    EXPECT_EQ(tarn::platform::hmacSha256(v.key, v.data).toHex(), QByteArray(v.mac)) << v.mac;
  // The fingerprint takes the key's and the form's UTF-8 bytes.
  EXPECT_EQ(contactFingerprint("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(ContactFingerprints, TheFormsOfANumber) {
  struct Case {
    const char* number;
    const char* region;
    QStringList want;
  };
  // In GB "020 7946 0018" swaps its leading 0 for 44. In IT "06 6982 0000" keeps the 0 behind 39,
  // as Italian numbers do. In US "1 415 555 0100" already has its 1 and gets no second one. Six
  // digits and sixteen digits both give an empty list.
  const Case cases[] = {
      {"+1 415 555 0100", "GB", {"14155550100"}},
      {"0049 30 1234 5678", "US", {"4930123456 78"}},
      {"020 7946 0018", "GB", {"442079460018"}},
      {"06 6982 0000", "IT", {"390669820000"}},
      {"(415) 555-0100", "US", {"14155550100"}},
      {"1 415 555 0100", "US", {"14155550100"}},
      {"415 555 0100", "", {}},
      {"44 20 7946 0018", "ZZ", {"442079460018"}},
      {"123456", "GB", {}},
      {"1234567890123456", "GB", {}},
      {"", "GB", {}},
      {"  030 1234567 ", "dd", {"49301234567"}},
  };
  for (const Case& c : cases) {
    QStringList want;
    // An expected form may hold a space, as "4930123456 78" does; it is dropped here because the
    // real forms are digits alone.
    for (const QString& w : c.want) want << QString(w).remove(u' ');
    const QString region = QString::fromLatin1(c.region);
    // An empty region becomes "no region" and is not looked up. The others are upper-cased and
    // mapped to the region in use now, which is how "dd" ends up with 49.
    const std::optional<QString> code = callingCodeOfRegion(
        region.isEmpty() ? std::nullopt : std::optional<QString>(currentRegionCode(region.toUpper())));
    EXPECT_EQ(contactNumberVariants(c.number, code), want) << c.number << " in " << c.region;
  }
  // Lower case is accepted here without the toUpper() used above, and a missing region gives no
  // code, not a default one.
  EXPECT_EQ(callingCodeOfRegion(QString("gb")), "44");
  EXPECT_EQ(callingCodeOfRegion(std::nullopt), std::nullopt);
}

TEST(ContactFingerprints, CallingCodesAgreeWithTheNumberingPlan) {
  const i18n::phonenumbers::PhoneNumberUtil* util = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
  const QStringList regions = callingCodeRegions();
  // Without this check an empty list would pass, since the loop would compare nothing. Adding a
  // region means raising the number here.
  ASSERT_EQ(regions.size(), 17);
  for (const QString& r : regions)
    EXPECT_EQ(callingCodeOfRegion(r), QString::number(util->GetCountryCodeForRegion(r.toStdString())))
        << r.toStdString();
}

TEST(ContactFingerprints, TheCapCountsDistinctFingerprints) {
  const SecretText key("k");
  const QList<DeviceCard> book{DeviceCard{"1", "Ann", {}, {"+44 20 7946 0018", "+44 20 7946 0018"}, {}},
                               DeviceCard{"2", "Ann again", {}, {"0044 20 7946 0018"}, {}},
                               DeviceCard{"3", "Bob", {}, {"", "+33 1 23 45 67 89", "+49 30 1234567"}, {}}};
  // Ann's two entries and the 0044 form all reduce to 442079460018 and give one fingerprint. Bob's
  // empty entry yields nothing but still uses up one of the places read on his card, so +33 is his
  // last.
  const QList<ContactFingerprint> all = buildContactFingerprints(book, QString("44"), key, 100);
  ASSERT_EQ(all.size(), 2);  // the third number of Bob is not read
  EXPECT_EQ(all[0].fingerprint, contactFingerprint("k", "442079460018"));
  EXPECT_EQ(all[1].fingerprint, contactFingerprint("k", "33123456789"));
  // A MAC of 32 bytes makes 64 hex digits. The label stays empty although the cards carry names.
  for (const ContactFingerprint& f : all) {
    EXPECT_EQ(f.fingerprint.size(), 64);
    EXPECT_EQ(f.label, "");
  }
  EXPECT_EQ(buildContactFingerprints(book, QString("44"), key, 1).size(), 1);
  // toString() may end up in a log or a failure message, so it has to show the marker in place of
  // the key.
  const AssistantHmacKey held{"a", "b", SecretText("top-secret"), 1};
  EXPECT_TRUE(held.toString().contains("<redacted>"));
  EXPECT_FALSE(held.toString().contains("top-secret"));
}

namespace {

class ContactsServer : public tarn::test::SignedInServerTest {
 protected:
  // The region is fixed to GB, so a national number such as "020 7946 0018" gets 44 whatever
  // computer runs the test.
  AssistantContactsService service(AssistantContactsService::ReadBook book) {
    return AssistantContactsService(container.read(assistantRepositoryProvider), std::move(book), QString("GB"));
  }
};

}  // namespace

TEST_F(ContactsServer, UploadCountAndRemove) {
  const QList<DeviceCard> book{DeviceCard{"1", "Ann", {}, {"020 7946 0018"}, {}},
                               DeviceCard{"2", "Bob", {}, {"+1 415 555 0100"}, {}}};
  // A coroutine lambda reads its captures from the closure, not from the coroutine's own frame, so
  // the closure must outlive the task. The service holds it, and s lives to the end of the test.
  const AssistantContactsService s = service([book]() -> QCoro::Task<QList<DeviceCard>> { co_return book; });
  EXPECT_EQ(tarn::test::runTask(s.count()), 0);
  const auto done = tarn::test::runTask(s.upload());
  EXPECT_EQ(done.outcome, AssistantContactsOutcome::done);
  EXPECT_EQ(done.count, 2);
  EXPECT_EQ(tarn::test::runTask(s.count()), 2);
  const QString key = tarn::test::runTask(container.read(assistantRepositoryProvider)->hmacKey()).key.reveal();
  // The reply is an object; its first value is taken without naming its key.
  const QJsonArray stored = server.control("GET", "assistant/contacts").toObject().begin().value().toArray();
  ASSERT_EQ(stored.size(), 2);
  // The fingerprint is computed again with the key the server hands out, so this also shows that
  // the upload used that same key and kept the book's order.
  EXPECT_EQ(stored[0].toString(), contactFingerprint(key, "442079460018"));
  for (const QJsonValue& r : server.requests()) {
    const QJsonObject o = r.toObject();
    if (o.value("path").toString() == "/api/v1/me/assistant/contacts" && o.value("method").toString() != "GET") {
      EXPECT_EQ(o.value("headers").toObject().value("if-match").toString(), "*");
    }
  }
  // The key's max_contacts caps the upload: the first form of the first number goes.
  server.setState({{"assistant.max_contacts", 1}});
  const QList<DeviceCard> more{DeviceCard{"3", "Cy", {}, {"+33 1 23 45 67 89", "+49 30 1234567"}, {}}};
  // The service is a temporary here. It lives until the whole expression ends, which is after
  // runTask has returned, so the lambda's copy of the book is still there while the upload runs.
  const auto capped =
      tarn::test::runTask(service([more]() -> QCoro::Task<QList<DeviceCard>> { co_return more; }).upload());
  EXPECT_EQ(capped.outcome, AssistantContactsOutcome::done);
  EXPECT_EQ(capped.count, 1);
  // The removal goes through the first service although the second one uploaded last: the contacts
  // belong to the account, not to a service object.
  EXPECT_TRUE(tarn::test::runTask(s.remove()));
  EXPECT_EQ(tarn::test::runTask(s.count()), 0);
  // A bare DELETE is answered 428, the HTTP status for a missing precondition, so the If-Match
  // header checked above is not optional.
  EXPECT_EQ(server.plain("DELETE", "/api/v1/me/assistant/contacts", {}, server.signIn()).status, 428);

  // No address book on this computer: told so, and nothing is asked of the server.
  server.clearRequests();
  // The co_return is never reached, but it makes the lambda a coroutine. Without it the exception
  // would leave the call itself instead of surfacing when the task is awaited.
  const auto none = tarn::test::runTask(service([]() -> QCoro::Task<QList<DeviceCard>> {
                                          throw tarn::platform::AddressBookUnavailable("no book");
                                          co_return {};
                                        }).upload());
  EXPECT_EQ(none.outcome, AssistantContactsOutcome::unsupported);
  // Not even the key may be asked for, so the book has to be read before the first request.
  EXPECT_EQ(server.requests().size(), 0);
}
