// Micro-benchmarks of the hot paths: the field helpers and the two script rules.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/encoding/AnsiCodePage.h"
#include "core/encoding/AnsiText.h"
#include "core/lines/ScriptFields.h"
#include "core/steps/ScriptLineRules.h"

namespace {

using namespace larkspan;

// Two tags in one line. The text is encoded here, once, so that the timed loops do not pay for it.
const std::string kTagLine =
    core::AnsiFromUtf8(
        core::Utf8View("SENDMSG 6 欢迎光临，今日特价<ItemShow:25:回城卷轴>与<ItemShow:40:祝福油>"))
        .bytes();
// The tab and the double spaces make the splitting meet runs of separators; the ninth argument is
// 25.
const std::string kSocketLine = "SOCKETABLEITEM\t1  2 3 4 5 6 7 8 25 ;x";
const std::string kPlainLine =
    core::AnsiFromUtf8(core::Utf8View("SENDMSG 6 背包空间不足，无法领取奖励。请整理背包后再来。"))
        .bytes();

// Tags numbered from 1 to `tags` with nothing between them; zero tags give an empty line.
std::string LongTagLine(int tags) {
  std::string line;
  for (int i = 1; i <= tags; ++i)
    line += "<ItemShow:" + std::to_string(i) + ":" +
            core::AnsiFromUtf8(core::Utf8View("屠龙")).bytes() + ">";
  return line;
}

// One iteration walks through the whole line, so the time is not that of a single split.
void BM_SplitField(benchmark::State& state) {
  for (auto _ : state) {
    std::string_view rest = kSocketLine;
    while (!rest.empty()) rest = core::SplitField(rest, core::kWordSeparators).rest;
    benchmark::DoNotOptimize(rest);
  }
}
BENCHMARK(BM_SplitField);

void BM_ExtractBetween(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(core::ExtractBetween(kTagLine, "<ItemShow:", ">"));
}
BENCHMARK(BM_ExtractBetween);

void BM_ParseIntDef(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(core::ParseIntDef("123456", 0));
}
BENCHMARK(BM_ParseIntDef);

// The keyword is not in the line, so this times a search that finds nothing.
void BM_ContainsKeyword(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(core::ContainsKeyword("SOCKETABLEITEM", kPlainLine));
}
BENCHMARK(BM_ContainsKeyword);

// `log` and `output` live outside the loop so that their memory can be reused between iterations,
// while the counters start afresh each time. Without the clear, entries would pile up with the
// iteration count.
void ConvertLine(benchmark::State& state, const std::string& line) {
  std::vector<core::AnsiString> log;
  std::string output;
  for (auto _ : state) {
    core::ScriptCounters counters;
    log.clear();
    benchmark::DoNotOptimize(
        core::ConvertScriptLine(line, 10000, counters, {log, 1, core::TextEncoding::Ansi}, output));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_TagRule(benchmark::State& state) {
  ConvertLine(state, kTagLine);
}
BENCHMARK(BM_TagRule);

void BM_SocketRule(benchmark::State& state) {
  ConvertLine(state, kSocketLine);
}
BENCHMARK(BM_SocketRule);

void BM_PlainLine(benchmark::State& state) {
  ConvertLine(state, kPlainLine);
}
BENCHMARK(BM_PlainLine);

// The argument is the number of tags. The line is built before the timed loop starts.
void BM_TagRuleLongLine(benchmark::State& state) {
  ConvertLine(state, LongTagLine(static_cast<int>(state.range(0))));
}
// The step is a hundredfold: a time that grows by far more than that shows a cost that is not
// linear in the line's length.
BENCHMARK(BM_TagRuleLongLine)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
