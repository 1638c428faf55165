// How long the countdown tool takes to show a full data file (32767 records).
// Run: build-x/bench/countdown/bench_countdown   (prints a table; target: a load <= 150 ms)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>

#include "app/ProgramSession.h"
#include "core/MorvanePaths.h"
#include "formats/WinPath.h"
#include "platform/RunState.h"
#include "platform/text/Gbk.h"
#include "tools/CountdownList.h"
#include "tools/tksjs.h"

namespace {

ProgramSession* g_session = nullptr;  // the run main() keeps for the benchmarks

const QDate kToday(2012, 1, 4);

// The default records over and over: past, today and future dates mixed.
QStringList mixedLines() {
  const char* const base[] = {"2011-09-20/ 四件套 ", "2012-01-04/加州阳光", "2012-01-18/ 薰衣草 ", "2011-12-10/心心相印",
                              "2012-03-07/崖顶风情", "2012-01-04/碧海风情", "2011-10-28/鬼夜传说", "2012-01-08/蘑菇森林"};
  QStringList lines;
  for (int i = 0; i < CountdownList::kMaxLines; ++i) lines.append(QString::fromUtf8(base[i % 8]));
  return lines;
}

QStringList todayLines() {
  QStringList lines;
  for (int i = 0; i < CountdownList::kMaxLines; ++i) lines.append(QStringLiteral("2012-01-04/装扮%1").arg(i));
  return lines;
}

void report(benchmark::State& state, qsizetype items) {
  state.counters["records"] = CountdownList::kMaxLines;
  state.counters["items"] = static_cast<double>(items);
}

void renderLines(benchmark::State& state, const QStringList& lines) {
  qsizetype items = 0;
  for (auto _ : state) {
    QStringList out = CountdownList::render(lines, kToday);
    items = out.size();
    benchmark::DoNotOptimize(out);
  }
  report(state, items);
}

void BM_RenderMixed(benchmark::State& state) { renderLines(state, mixedLines()); }

// Worst case for the insertion rule: every record pushes an item below all later ones.
void BM_RenderAllToday(benchmark::State& state) { renderLines(state, todayLines()); }

// For comparison: the rule done item by item with QStringList::insert.
void BM_NaiveInsertAllToday(benchmark::State& state) {
  const QStringList lines = todayLines();
  qsizetype items = 0;
  for (auto _ : state) {
    QStringList out;
    for (qsizetype j = 0; j < lines.size(); ++j)
      for (const QString& item : CountdownList::recordItems(lines[j], kToday)) out.insert(qMin(j, out.size()), item);
    items = out.size();
    benchmark::DoNotOptimize(out);
  }
  report(state, items);
}

// The data file on drive C:, as the tool reads it.
QString writeDataFile(const QStringList& lines) {
  const QString path = WinPath::toLocal(paths::countdownFile());
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  f.write(gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  return path;
}

void BM_ReadAndRenderFile(benchmark::State& state) {
  const QString path = writeDataFile(state.range(0) ? todayLines() : mixedLines());
  qsizetype items = 0;
  for (auto _ : state) {
    const CountdownList::FileLines file = CountdownList::readFile(path);
    QStringList out = CountdownList::render(file.lines, kToday);
    items = out.size();
    benchmark::DoNotOptimize(out);
  }
  report(state, items);
}

// The whole load of the window: read, decode, render and fill the list box.
void BM_WindowFormLoad(benchmark::State& state) {
  writeDataFile(state.range(0) ? todayLines() : mixedLines());
  RunState::current().clock().setLocalNow(QDateTime(kToday, QTime(12, 0)));
  tksjs* window = g_session->showCountdownList();
  for (auto _ : state) {
    window->Form_Load();
    benchmark::DoNotOptimize(window->List1->count());
  }
  report(state, window->List1->count());
  window->close();
  QApplication::processEvents();
}

BENCHMARK(BM_RenderMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAllToday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveInsertAllToday)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndRenderFile)->ArgName("allToday")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFormLoad)->ArgName("allToday")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir driveC;
  qputenv("MORVANE_DRIVE_C", driveC.path().toLocal8Bit());
  ProgramSession session;
  g_session = &session;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
