// A room of 10,000 loaded messages and a fetched page of 500: the 250 newest loaded ones again
// (half with a newer version) and 250 new ones, in the page's own order. mergeMessages (the
// merge rules: no revival of deleted messages, versions, edit times) against its peer, which
// concatenates, sorts by seq and keeps the last copy of each id. Prints merge / peer.
#include "app/chat/model/message_list.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using tarn::chat::ChatMessage;

constexpr int kLoaded = 10000;
constexpr int kPage = 500;

ChatMessage message(int seq, int version) {
  return ChatMessage::fromJson(QJsonObject{{QStringLiteral("body"), QStringLiteral("message %1").arg(seq)},
                                           {QStringLiteral("created_at"), QStringLiteral("2026-03-01T09:00:00Z")},
                                           {QStringLiteral("id"), QStringLiteral("m%1").arg(seq)},
                                           {QStringLiteral("mentions"), QJsonArray()},
                                           {QStringLiteral("reactions"), QJsonArray()},
                                           {QStringLiteral("reply_count"), 0},
                                           {QStringLiteral("room_id"), QStringLiteral("r1")},
                                           {QStringLiteral("seq"), seq},
                                           {QStringLiteral("version"), version}});
}

struct Data {
  QList<ChatMessage> loaded;
  QList<ChatMessage> page;
  Data() {
    for (int i = 1; i <= kLoaded; ++i) loaded.append(message(i, 1));
    for (int i = kLoaded - kPage / 2 + 1; i <= kLoaded + kPage / 2; ++i) page.append(message(i, i % 2 ? 2 : 1));
    std::reverse(page.begin(), page.end());  // newest first, as a page of older-to-newer may not be
  }
};

const Data& data() {
  static const Data d;
  return d;
}

QList<ChatMessage> sortAndDedupe(const QList<ChatMessage>& loaded, const QList<ChatMessage>& page) {
  std::vector<const ChatMessage*> all;
  all.reserve(static_cast<size_t>(loaded.size() + page.size()));
  for (const ChatMessage& m : loaded) all.push_back(&m);
  for (const ChatMessage& m : page) all.push_back(&m);
  std::stable_sort(all.begin(), all.end(), [](const ChatMessage* a, const ChatMessage* b) { return a->seq < b->seq; });
  QSet<QString> seen;
  seen.reserve(static_cast<qsizetype>(all.size()));
  std::vector<const ChatMessage*> kept;
  kept.reserve(all.size());
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!seen.contains((*it)->id)) {
      seen.insert((*it)->id);
      kept.push_back(*it);
    }
  }
  QList<ChatMessage> out;
  out.reserve(static_cast<qsizetype>(kept.size()));
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) out.append(**it);
  return out;
}

void BM_MergeMessages(benchmark::State& state) {
  const Data& d = data();
  const QSet<QString> sent;
  for (auto _ : state) benchmark::DoNotOptimize(tarn::chat::mergeMessages(d.loaded, d.page, sent));
}
BENCHMARK(BM_MergeMessages);

void BM_SortAndDedupe(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(sortAndDedupe(d.loaded, d.page));
}
BENCHMARK(BM_SortAndDedupe);

using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  tarn::bench::initializeRepeated(&argc, argv);
  // Both give the same list (the peer keeps the last copy, which here is never older).
  if (tarn::chat::mergeMessages(data().loaded, data().page, {}) != sortAndDedupe(data().loaded, data().page)) {
    std::fprintf(stderr, "the merge and its peer disagree\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("mergeMessages / sort-and-dedupe (ns)", "BM_MergeMessages", "BM_SortAndDedupe");
  benchmark::Shutdown();
  return 0;
}
