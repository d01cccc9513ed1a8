// The device-removal dialog of a full account: which devices it offers, how it names them, and
// what a removal does to it.
#include "app/notify/readiness/device_limit.h"

#include "app/call/public/sip_setup_failure.h"
#include "tests/support/gate.h"
#include "tests/support/qt_test_support.h"

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

using namespace tarn::notify;
using tarn::call::SipProfileDevice;

namespace {

// A revoked device gets a revokedAt one day after its creation, so 2024-01-01 gives 2024-01-02.
// Other devices leave revokedAt unset, and that is how the tests tell the two apart. The date text
// must be ISO with a trailing Z, which makes the time UTC.
SipProfileDevice device(const QString& id, const QString& name, const QString& created, bool revoked = false) {
  SipProfileDevice d;
  d.id = id;
  d.name = name;
  d.createdAt = QDateTime::fromString(created, Qt::ISODate);
  if (revoked) d.revokedAt = d.createdAt.addDays(1);
  return d;
}

QStringList idsOf(const QList<SipProfileDevice>& devices) {
  QStringList ids;
  for (const SipProfileDevice& d : devices) ids.append(d.id);
  return ids;
}

// A removal the test answers: each answer sets the verdict to "ok:<n>" or "fail:<n>" and opens
// the gate (the removal waiting reads the verdict as it resumes).
struct Removals {
  // A Removals must be declared before the dialog that uses it, because a waiting removal still
  // reads these members when it resumes.
  tarn::test::Gate gate;
  QString verdict;
  QStringList asked;
  int answers = 0;
  DeviceLimitDialogState::Revoke revoke() {
    return [this](QString id) -> QCoro::Task<void> {
      // The id is noted before the first suspension. A QCoro task runs at once up to that point,
      // so a test can check asked directly after remove().
      asked.append(id);
      // Only an emission that comes after this wait has begun ends it, so answer() belongs after
      // the remove() it answers.
      co_await qCoro(&gate, &tarn::test::Gate::opened);
      // Only the prefix decides: "fail:1" throws, "ok:2" lets the removal finish normally.
      if (verdict.startsWith(u"fail"))
        throw tarn::call::SipSetupFailure(tarn::types::SipSetupFailureKind::server, QStringLiteral("VELK-BUSY"));
    };
  }
  // The verdict is written before the gate opens, since the waiting removal may resume inside
  // open(). The counter runs on across answers: "fail" and then "ok" give "fail:1" and "ok:2".
  void answer(const char* how) {
    verdict = QString::fromLatin1(how) + u':' + QString::number(++answers);
    gate.open();
  }
};

}  // namespace

TEST(DeviceLimit, OffersTheOtherDevicesThatAreNotRevokedOldestFirst) {
  // The input is deliberately out of date order, so returning it merely filtered would fail the
  // test.
  const QList<SipProfileDevice> devices{
      device("d-3", "Desk 12", "2026-03-01T10:00:00Z"),
      device("own", "TarnPhone/3.1 (Linux)", "2025-01-01T10:00:00Z"),
      device("d-1", "TarnPhone (iOS)", "2025-06-01T10:00:00Z"),
      device("d-gone", "TarnPhone (Android)", "2024-01-01T10:00:00Z", true),
      device("d-2", "TarnPhone/2.0 (macOS)", "2025-09-01T10:00:00Z"),
  };
  // "own" is dropped by its id and "d-gone" by its revocation. The rest sort by creation: June
  // 2025, September 2025, March 2026.
  EXPECT_EQ(idsOf(removableDevices(devices, QStringLiteral("own"))), QStringList({"d-1", "d-2", "d-3"}));
  // Without a stored device of its own every device that is not revoked is offered.
  EXPECT_EQ(idsOf(removableDevices(devices, std::nullopt)), QStringList({"own", "d-1", "d-2", "d-3"}));
  // Every other device revoked: nothing to offer.
  EXPECT_TRUE(removableDevices(
                  {device("own", "x", "2025-01-01T10:00:00Z"), device("d-gone", "y", "2024-01-01T10:00:00Z", true)},
                  QStringLiteral("own"))
                  .isEmpty());
}

TEST(DeviceLimit, NamesARowByThePlatformThisAppGaveItself) {
  struct Case {
    const char* name;
    const char* title;
    bool handheld;
  };
  // Title and handheld flag are judged separately. An unknown platform such as BeOS keeps the
  // whole name as its title, and "Kitchen Android tablet" keeps its name yet counts as handheld.
  // Surrounding spaces are dropped, and a missing version leaves out the part after the dot.
  const Case cases[] = {
      {"TarnPhone/3.1 (macOS)", "Mac · TarnPhone 3.1", false},
      {"TarnPhone (iOS)", "iPhone", true},
      {"TarnPhone/1.0 (iPadOS)", "iPad · TarnPhone 1.0", true},
      {"  TarnPhone/2.4.1 (Windows)  ", "Windows · TarnPhone 2.4.1", false},
      {"TarnPhone (Android)", "Android", true},
      {"Desk 12", "Desk 12", false},
      {"TarnPhone (BeOS)", "TarnPhone (BeOS)", false},
      {"Kitchen Android tablet", "Kitchen Android tablet", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deviceRowTitle(QString::fromUtf8(c.name)), QString::fromUtf8(c.title));
    EXPECT_EQ(isHandheldDeviceName(QString::fromUtf8(c.name)), c.handheld);
  }
}

TEST(DeviceLimit, ARowTappedWhileARemovalRunsIsIgnoredAndAFailureKeepsTheList) {
  Removals removals;
  DeviceLimitDialogState dialog(QList<SipProfileDevice>{device("d-1", "TarnPhone (iOS)", "2025-06-01T10:00:00Z"),
                                                        device("d-2", "Desk 12", "2025-09-01T10:00:00Z")},
                                removals.revoke());
  QList<bool> closed;
  // Each emission adds an entry, so closing twice would show as two entries and not go unnoticed.
  QObject::connect(&dialog, &DeviceLimitDialogState::closed, [&](bool removed) { closed.append(removed); });
  ASSERT_TRUE(dialog.listAvailable());
  ASSERT_EQ(dialog.rows().size(), 2);
  const DeviceLimitRow& first = dialog.rows().first();
  EXPECT_EQ(first.title, "iPhone");
  EXPECT_TRUE(first.handheld);
  EXPECT_FALSE(first.added.isEmpty());

  dialog.remove(QStringLiteral("d-1"));
  // The id is set as soon as remove() returns, before any answer. This is what blocks a second
  // row.
  EXPECT_EQ(dialog.removingId(), "d-1");
  dialog.remove(QStringLiteral("d-2"));  // ignored while d-1 is being removed
  EXPECT_EQ(removals.asked, QStringList({"d-1"}));

  removals.answer("fail");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return dialog.removeFailed(); }));
  // A failure clears the running id, which is what lets the next remove() through.
  EXPECT_EQ(dialog.removingId(), "");
  EXPECT_TRUE(dialog.isOpen());
  EXPECT_EQ(dialog.rows().size(), 2);
  EXPECT_TRUE(closed.isEmpty());

  // Another row can be tried after a failure; a success closes the dialog once, with true.
  dialog.remove(QStringLiteral("d-2"));
  // Starting a new removal takes the old failure away at once, before its own answer is known.
  EXPECT_FALSE(dialog.removeFailed());
  removals.answer("ok");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !closed.isEmpty(); }));
  EXPECT_EQ(closed, QList<bool>({true}));
  EXPECT_FALSE(dialog.isOpen());
  dialog.remove(QStringLiteral("d-1"));
  dialog.cancel();
  // After closing, neither remove() nor cancel() has an effect: no third id was asked for and no
  // second closed signal came.
  EXPECT_EQ(removals.asked, QStringList({"d-1", "d-2"}));
  EXPECT_EQ(closed, QList<bool>({true}));
}

TEST(DeviceLimit, CancellingClosesWithoutARemovalAndARemovalAnsweringLateChangesNothing) {
  Removals removals;
  DeviceLimitDialogState dialog(QList<SipProfileDevice>{device("d-1", "Desk 12", "2025-06-01T10:00:00Z")},
                                removals.revoke());
  QList<bool> closed;
  QObject::connect(&dialog, &DeviceLimitDialogState::closed, [&](bool removed) { closed.append(removed); });
  dialog.remove(QStringLiteral("d-1"));
  dialog.cancel();
  dialog.cancel();
  // The second cancel() emits nothing, and false tells the listener that no device was removed.
  EXPECT_EQ(closed, QList<bool>({false}));
  removals.answer("ok");
  // The removal was still waiting when the dialog closed. Its late success has to be handled
  // before the next check, or that check would prove nothing.
  tarn::test::spin();
  EXPECT_EQ(closed, QList<bool>({false}));
}

TEST(DeviceLimit, AListThatCouldNotBeLoadedHasNoRowsToRemove) {
  Removals removals;
  // An absent list stands for a failed load, and listAvailable() reports it.
  DeviceLimitDialogState dialog(std::nullopt, removals.revoke());
  EXPECT_FALSE(dialog.listAvailable());
  EXPECT_TRUE(dialog.rows().isEmpty());
  dialog.remove(QStringLiteral("d-1"));  // only a listed device is removed
  EXPECT_TRUE(removals.asked.isEmpty());
  EXPECT_EQ(dialog.removingId(), "");
}
