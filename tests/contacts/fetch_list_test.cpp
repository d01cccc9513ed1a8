// fetchListViaApi: a group's list call runs inside runApiCall; transport failures become
// ApiFailure, a decoding failure and a failure already converted pass unchanged.
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using tarn::core::ApiFailure;
using tarn::core::DecodeError;
using tarn::core::fetchListViaApi;
using tarn::platform::HttpException;
using tarn::test::runTask;

namespace {

// A list call that fails with a prepared exception, or yields its calls so far.
struct FakeGroup {
  // Null means success. Once set, it is thrown by every call until a test replaces it.
  std::exception_ptr failure;
  // Raised before the failure is thrown, so failed calls count too.
  int calls = 0;
};

// Holds the group by reference only, so the caller must keep it alive until the task has ended.
// The call count is the list's last value, which is why the first fetch yields 1, 2, 1.
QCoro::Task<QList<int>> listAll(FakeGroup& group) {
  ++group.calls;
  if (group.failure) std::rethrow_exception(group.failure);
  co_return QList<int>{1, 2, group.calls};
}

// No status stands for a request that got no reply; a status makes a badResponse carrying it.
HttpException failureWith(std::optional<int> status) {
  if (!status) return HttpException(tarn::platform::HttpFailureKind::connectionError, tarn::platform::RequestOptions{});
  tarn::platform::Response r;
  r.statusCode = *status;
  return HttpException(tarn::platform::HttpFailureKind::badResponse, tarn::platform::RequestOptions{}, r);
}

}  // namespace

TEST(FetchListViaApi, YieldsTheListAndKeepsTheGroupAlive) {
  std::weak_ptr<FakeGroup> gone;
  QList<int> list;
  {
    auto group = std::make_shared<FakeGroup>();
    gone = group;
    QCoro::Task<QList<int>> running = fetchListViaApi(group, listAll);
    // Drops the test's own pointer, leaving the group to whatever fetchListViaApi holds. The
    // block's end then destroys the task, after which the group must be gone.
    group.reset();
    list = runTask(std::move(running));
  }
  EXPECT_EQ(list, (QList<int>{1, 2, 1}));
  EXPECT_TRUE(gone.expired());
}

TEST(FetchListViaApi, TransportFailuresBecomeApiFailureOthersPassUnchanged) {
  auto group = std::make_shared<FakeGroup>();
  group->failure = std::make_exception_ptr(failureWith(std::nullopt));
  try {
    runTask(fetchListViaApi(group, listAll));
    // FAIL() leaves the test, so a missing exception cannot go unnoticed; one of another type
    // passes the catch and fails the test as well.
    FAIL() << "no reply must fail";
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f, ApiFailure::unreachableOnly());
  }
  group->failure = std::make_exception_ptr(failureWith(403));
  try {
    runTask(fetchListViaApi(group, listAll));
    FAIL() << "a 403 must fail";
  } catch (const ApiFailure& f) {
    EXPECT_TRUE(f.forbidden);
    EXPECT_FALSE(f.unreachable);
  }
  group->failure = std::make_exception_ptr(DecodeError("page: \"items\" is missing or not a list"));
  EXPECT_THROW(runTask(fetchListViaApi(group, listAll)), DecodeError);
  ApiFailure nested = ApiFailure::unauthorizedOnly();
  // Makes this failure differ from a plain unauthorizedOnly(), so one built anew on the way would
  // not compare equal.
  nested.conflict = true;
  group->failure = std::make_exception_ptr(nested);
  try {
    runTask(fetchListViaApi(group, listAll));
    FAIL();
  } catch (const ApiFailure& f) {
    EXPECT_EQ(f, nested);
  }
  // Four fetches, four calls: a failure is not tried again.
  EXPECT_EQ(group->calls, 4);
}
