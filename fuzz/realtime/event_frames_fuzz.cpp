// Fuzzes the realtime event socket's text frames: no crash, an event is only ever one of the
// asked type prefix, and a frame read as an event or a confirmation is a JSON object whose
// "op" says so.
#include "app/core/realtime/event_frames.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tarn::core;

namespace {
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_event_frames: %s\n", what);
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString frame = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<QJsonObject> object = parseFrameObject(frame);
  for (const QString& prefix : {QString(), QStringLiteral("chat."), QStringLiteral("presence.changed")}) {
    const std::optional<TopicEvent> event = parseTopicEvent(frame, prefix);
    if (!event) continue;
    check(object.has_value(), "an event from a frame that is not an object");
    check(event->type.startsWith(prefix), "an event of another type");
    check(object->value(QStringLiteral("op")).toString() == u"event", "an event from another op");
    check(topicEventOf(*object, prefix) == event, "the text and object readers disagree");
  }
  if (isSubscribedFrame(frame)) check(object && isSubscribedObject(*object), "a confirmation that is not one");
  (void)eventsSocketUrl(frame);
  if (const std::optional<QUrl> url = eventsSocketUrl(frame)) (void)isPermittedEventsUrl(*url);
  // The client's own frames stay JSON objects whatever the token holds.
  check(parseFrameObject(authFrame(frame)).has_value(), "the auth frame is not an object");
  return 0;
}
