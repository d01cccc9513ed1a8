// A promise reply handed to the event loop is freed whether the call runs, the relay is shut
// first, or the target goes before the call runs: the buffer it holds is back to one owner.
#include "app/platform/media/gst_reply.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>

using tarn::platform::media::postReply;
using tarn::platform::media::Relay;

TEST(GstReply, TheCopyIsFreedWhetherThePostRunsOrIsDropped) {
  gst_init(nullptr, nullptr);
  enum class Then { runs, relayShut, targetGone };
  for (const Then then : {Then::runs, Then::relayShut, Then::targetGone}) {
    SCOPED_TRACE(int(then));
    auto* target = new QObject;
    Relay relay(target);
    GstBuffer* buffer = gst_buffer_new();
    GstStructure* copy = gst_structure_new("reply", "buffer", GST_TYPE_BUFFER, buffer, nullptr);
    ASSERT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(buffer), 2);
    if (then == Then::relayShut) relay.shut();
    int ran = 0;
    postReply(
        relay, [&](const GstStructure* reply) { ran += reply != nullptr; }, copy);
    if (then == Then::targetGone) delete target;
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ran, then == Then::runs ? 1 : 0);
    EXPECT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(buffer), 1);
    gst_buffer_unref(buffer);
    if (then != Then::targetGone) delete target;
  }
}
