/*
 * Checks the text, equality and hash of the eSIM errors: the text carries the refusal's name in
 * brackets, and errors with different refusals must count as different values.
 */
#include "app/extensions/esim/esim_errors.h"

#include <gtest/gtest.h>

#include "tests/support/record_checks.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::extensions;
using tarn::test::expectValueRecord;

TEST(EsimErrors, TextFormsNameTheRefusal) {
  // The last row reads what(), so code that sees only the exception text gets the same form as
  // toString().
  tarn::test::expectTextForms({
      {EsimInstallRefused(EsimInstallRefusal::alreadyIssued).toString(), "EsimInstallRefused(alreadyIssued)"},
      {EsimInstallRefused(EsimInstallRefusal::noProfile).toString(), "EsimInstallRefused(noProfile)"},
      {EsimDataRefused(EsimDataRefusal::rateLimited).toString(), "EsimDataRefused(rateLimited)"},
      {QString::fromUtf8(EsimDataRefused(EsimDataRefusal::notFound).what()), "EsimDataRefused(notFound)"},
  });
}

TEST(EsimErrors, EqualityAndHashFollowTheRefusal) {
  expectValueRecord(EsimInstallError(EsimInstallRefusal::revoked), {EsimInstallError(EsimInstallRefusal::expired)});
  expectValueRecord(EsimDataError(EsimDataRefusal::failed), {EsimDataError(EsimDataRefusal::unavailable)});
}
