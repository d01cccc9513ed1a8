// A sender's long text laid out by a real Qt Quick Text at a bubble's width (400 px, Text.Wrap),
// as plain text and as the rich text of a body with a link: one run without a space, with the
// breaks the app puts in long runs, against its peer, prose of words of the same length, at
// 16, 64 and 256 KB. Prints the cost per KB at each size (256 / 16 about 1 when the layout is
// linear), the run / prose ratio, and what one 1 MiB word costs when only its preview is laid
// out (under one 60 Hz frame). The run without breaks, as it was, is shown at 16 and 64 KB:
// its cost grows with the square of its length.
#include "app/chat/message/body_text.h"
#include "app/platform/text/shown_text.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using tarn::platform::text::breakLongRuns;
using tarn::platform::text::previewOf;

QQmlEngine* engine = nullptr;

std::unique_ptr<QQuickItem> makeText(bool rich) {
  QQmlComponent c(engine);
  c.setData(QByteArray("import QtQuick\nText { width: 400; wrapMode: Text.Wrap; textFormat: ") +
                (rich ? "Text.RichText" : "Text.PlainText") + " }",
            QUrl::fromLocalFile(QStringLiteral("/bench/T.qml")));
  if (!c.isReady()) std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
  return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(c.create()));
}

QString run(int kb) { return QString(kb * 1024, u'x'); }
QString prose(int kb) {
  QString out;
  while (out.size() < kb * 1024) out += QStringLiteral("xxxxxxx ");
  out.truncate(kb * 1024);
  return out;
}
// What the bubble gives a rich Text: a link first, then the body.
QString richOf(const QString& body) {
  return tarn::chat::bodyRichText(tarn::chat::messageBodySpans(QStringLiteral("https://example.com/a ") + body, {}));
}

// Lays the text out once per iteration (two texts taken in turn, so each setText lays out anew).
void layOut(benchmark::State& state, bool rich, const QString& text) {
  const std::unique_ptr<QQuickItem> item = makeText(rich);
  const QString other = text + u' ';
  bool flip = false;
  for (auto _ : state) {
    item->setProperty("text", (flip = !flip) ? text : other);
    benchmark::DoNotOptimize(item->implicitHeight());
  }
}

void BM_BrokenRun(benchmark::State& s) { layOut(s, false, breakLongRuns(run(int(s.range(0))))); }
void BM_Prose(benchmark::State& s) { layOut(s, false, prose(int(s.range(0)))); }
void BM_RichBrokenRun(benchmark::State& s) { layOut(s, true, richOf(run(int(s.range(0))))); }
void BM_RichProse(benchmark::State& s) { layOut(s, true, richOf(prose(int(s.range(0))))); }
void BM_UnbrokenRun(benchmark::State& s) { layOut(s, false, run(int(s.range(0)))); }
void BM_PreviewOfAMegabyteWord(benchmark::State& s) { layOut(s, false, previewOf(run(1024)).text); }
void BM_RichPreviewOfAMegabyteWord(benchmark::State& s) { layOut(s, true, richOf(previewOf(run(1024)).text)); }

BENCHMARK(BM_BrokenRun)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prose)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichBrokenRun)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichProse)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnbrokenRun)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOfAMegabyteWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichPreviewOfAMegabyteWord)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QQmlEngine qml;
  engine = &qml;
  tarn::bench::initializeRepeated(&argc, argv);
  tarn::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto t = [&](const std::string& name) { return reporter.times.count(name) ? reporter.times.at(name) : 0.0; };
  std::printf("\n%-16s %12s %12s %12s %10s\n", "text", "16 KB ms/KB", "64 KB ms/KB", "256 KB ms/KB", "256/16");
  bool linear = true;
  for (const char* name : {"BM_BrokenRun", "BM_Prose", "BM_RichBrokenRun", "BM_RichProse"}) {
    const std::string n(name);
    const double k16 = t(n + "/16") / 16, k64 = t(n + "/64") / 64, k256 = t(n + "/256") / 256;
    std::printf("%-16s %12.4f %12.4f %12.4f %10.2f\n", name + 3, k16, k64, k256, k16 > 0 ? k256 / k16 : 0.0);
    linear = linear && k16 > 0 && k256 / k16 <= 2.0;
  }
  std::printf("\n");
  for (const char* kb : {"/16", "/64", "/256"}) {
    reporter.printRatio((std::string("run / prose, plain") + kb + " (ms)").c_str(), std::string("BM_BrokenRun") + kb,
                        std::string("BM_Prose") + kb);
    reporter.printRatio((std::string("run / prose, rich") + kb + " (ms)").c_str(), std::string("BM_RichBrokenRun") + kb,
                        std::string("BM_RichProse") + kb);
  }
  reporter.printRatio("unbroken run / broken run, 16 KB (ms)", "BM_UnbrokenRun/16", "BM_BrokenRun/16");
  reporter.printRatio("unbroken run / broken run, 64 KB (ms)", "BM_UnbrokenRun/64", "BM_BrokenRun/64");
  std::printf("1 MiB word, its preview laid out: plain %.2f ms, rich %.2f ms\n", t("BM_PreviewOfAMegabyteWord"),
              t("BM_RichPreviewOfAMegabyteWord"));
  tarn::bench::printGoal("cost per KB, 256 KB / 16 KB, every text", 2.0, linear);
  reporter.printGoalAtMost("BM_BrokenRun/256", "BM_Prose/256", 2.0, "run / prose, plain, 256 KB");
  reporter.printGoalAtMost("BM_RichBrokenRun/256", "BM_RichProse/256", 2.0, "run / prose, rich, 256 KB");
  const double plain = t("BM_PreviewOfAMegabyteWord"), rich = t("BM_RichPreviewOfAMegabyteWord");
  tarn::bench::printGoal("the preview of a 1 MiB word, ms (plain and rich)", 16.7,
                         plain > 0 && rich > 0 && plain <= 16.7 && rich <= 16.7);
  benchmark::Shutdown();
  return 0;
}
