#include "app/admin/people/failures/admin_failures.h"

#include <gtest/gtest.h>

#include "tests/support/record_checks.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::admin;
using tarn::test::expectValueRecord;

TEST(AdminFailures, TextForms) {
  tarn::test::expectTextForms({
      {AdminFailure("VELK-USER-EMAIL-TAKEN", 409).toString(), "AdminFailure(VELK-USER-EMAIL-TAKEN, 409)"},
      {AdminFailure("", std::nullopt).toString(), "AdminFailure(, null)"},
      {AdminUpdatesTooOld().toString(), "AdminUpdatesTooOld"},
      {QString::fromUtf8(AdminFailure("VELK-ROUTE-NOT-FOUND", 404).what()), "AdminFailure(VELK-ROUTE-NOT-FOUND, 404)"},
  });
}

TEST(AdminFailures, EqualityAndHashTakeEveryField) {
  expectValueRecord(AdminFailure("VELK-X", 409),
                    {AdminFailure("VELK-Y", 409), AdminFailure("VELK-X", 412), AdminFailure("VELK-X", std::nullopt)});
  expectValueRecord(UpgradeUnavailable(), {});
}
