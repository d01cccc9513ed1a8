// A call of the history as the stand-in server keeps it, for tests that seed "calls.records".
#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::recents::test {

// `queueWaitMs` above 0 makes it a queue call.
inline QJsonObject historyCall(const QString& id, qint64 queueWaitMs = 0) {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("answered_by"), QString()},
                     {QStringLiteral("callee"), QStringLiteral("201")},
                     {QStringLiteral("callee_e164"), QString()},
                     {QStringLiteral("caller"), QStringLiteral("+4930123456")},
                     {QStringLiteral("caller_e164"), QStringLiteral("+4930123456")},
                     {QStringLiteral("caller_name"), QStringLiteral("Ines Moreau")},
                     {QStringLiteral("did"), QString()},
                     {QStringLiteral("direction"), QStringLiteral("inbound")},
                     {QStringLiteral("disposition"), QStringLiteral("answered")},
                     {QStringLiteral("hangup_by"), QStringLiteral("caller")},
                     {QStringLiteral("hangup_reason"), QStringLiteral("normal")},
                     {QStringLiteral("hold_ms"), 0},
                     {QStringLiteral("leg_count"), 1},
                     {QStringLiteral("one_way_audio"), false},
                     {QStringLiteral("queue_wait_ms"), queueWaitMs},
                     {QStringLiteral("ring_ms"), 4000},
                     {QStringLiteral("sip_final_code"), 200},
                     {QStringLiteral("start_time"), QStringLiteral("2026-12-01T09:15:00Z")},
                     {QStringLiteral("tags"), QJsonArray()},
                     {QStringLiteral("talk_ms"), 75000},
                     {QStringLiteral("answer_time"), QStringLiteral("2026-12-01T09:15:00Z")}};
}

}  // namespace tarn::recents::test
