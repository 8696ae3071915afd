// Micro-benchmarks of the hot paths of a conversion.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "output/PointFiles.h"
#include "positioning/Arrange.h"
#include "positioning/DensifyGpsTrack.h"
#include "survey/Extended.h"
#include "survey/LoadSurveyLog.h"
#include "survey/NumberFormat.h"
#include "survey/NumberFormatExact.h"
#include "survey/NumberParsing.h"

namespace {

using namespace zelvane;

// Times number formatting and parsing, log loading, track densifying, arranging and line writing,
// each on its own. The number benchmarks cycle through small sets of inputs prepared before the
// loop, or count upwards. The others build a log in memory and take it through load, arrange and
// write as far as they need, keeping the earlier stages out of the measured time. Seeds are fixed,
// so a fast formatter and its exact counterpart get the same values.
std::vector<double> Coordinates(std::size_t n) {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> d(30.0, 60.0);
  std::vector<double> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

std::vector<Extended> EncoderYs(std::size_t n) {
  std::mt19937_64 rng(2);
  std::uniform_int_distribution<std::int32_t> c(0, 400000);
  std::vector<Extended> v(n);
  // A count of 1000 gives 2.5 - 0.4 = 2.1, and the whole range is about -0.4 to 999.6. The offset
  // is subtracted in long double, so values carry the rounding residue of such sums instead of
  // being neat decimals.
  for (auto& y : v) y = static_cast<Extended>(c(rng)) * 2.5 / 1000 + (0.8L - 1.2L);
  return v;
}

void BM_CoordinateText(benchmark::State& state) {
  const auto values = Coordinates(4096);
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    // clear() keeps the capacity in practice, so the loop measures formatting and not allocation.
    out.clear();
    // The mask wraps the index because 4096 is a power of two: 4096 & 4095 is 0. Changing the pool
    // size means changing the mask.
    AppendCoordinate(out, values[i++ & 4095]);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CoordinateText);

void BM_CoordinateTextExact(benchmark::State& state) {
  const auto values = Coordinates(4096);
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    AppendCoordinateExact(out, values[i++ & 4095]);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CoordinateTextExact);

void BM_GeneralText(benchmark::State& state) {
  const auto values = EncoderYs(4096);
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    AppendGeneral(out, values[i++ & 4095]);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_GeneralText);

void BM_GeneralTextExact(benchmark::State& state) {
  const auto values = EncoderYs(4096);
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    AppendGeneralExact(out, values[i++ & 4095]);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_GeneralTextExact);

void BM_IntegerText(benchmark::State& state) {
  std::string out;
  // Counts up from a negative start, so a long enough run covers the minus sign, shrinking digit
  // counts, zero and positive values.
  std::int64_t v = -48000;
  for (auto _ : state) {
    out.clear();
    AppendInteger(out, v++);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_IntegerText);

void BM_ParseNumber(benchmark::State& state) {
  // Mixes plain decimals with surrounding spaces and a minus sign, so the timing is an average
  // over these forms.
  const char* texts[] = {"5530.1234", "3710.5678", "55.50205667", " 2.5 ", "-13012.3456"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(TryParseNumber(texts[i++ % 5]));
}
BENCHMARK(BM_ParseNumber);

void BM_ParseInteger(benchmark::State& state) {
  // Includes a plus sign with leading zeros and the largest 32-bit signed value.
  const char* texts[] = {"48612", "-1234", "+007", "2147483647", "0"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(TryParseInteger(texts[i++ % 5]));
}
BENCHMARK(BM_ParseInteger);

// A synthetic log of `samples` rows: fix every 8 samples, readings near 48600 nT.
std::string SyntheticLog(int samples, ConverterVariant variant) {
  // Four lines come before the samples. The second holds three values and then twelve pairs, from
  // 0;0 to 330;55.
  std::string log = "synthetic\r\n1;2.5;0";
  for (int k = 0; k < 12; ++k) log += ";" + std::to_string(k * 30) + ";" + std::to_string(k * 5);
  log += "\r\nLatitude,N;Longitude,E;Enc\r\nignored\r\n";
  const int readings = 12 * ComponentCount(variant);
  for (int s = 0; s < samples; ++s) {
    // Integer division repeats one position for eight samples: 0 to 7 share fix 0, and sample 8
    // starts fix 1. A log of 10000 samples has 1250 fixes.
    const int fix = s / 8;
    // The remainders keep the fraction at four digits, 1000 to 9999 here and 2000 to 8999 for the
    // longitude, so the width of the fields stays constant.
    log += "5530." + std::to_string(1000 + fix % 9000) + ";3710." +
           std::to_string(2000 + fix % 7000) + ";" + std::to_string(s * 4);
    // Values stay within 48600 to 48712: for s = 16 and r = 1 the sum is 113, which wraps to
    // 48600.
    for (int r = 0; r < readings; ++r) log += ";" + std::to_string(48600 + (s * 7 + r) % 113);
    log += "\r\n";
  }
  return log;
}

void BM_LoadSurveyBytes(benchmark::State& state) {
  const std::string log =
      SyntheticLog(static_cast<int>(state.range(0)), ConverterVariant::ThreeComponent);
  // One table serves all iterations, so each load after the first goes into a table that has
  // already been filled.
  SurveyTable table(CellsPerLine(ConverterVariant::ThreeComponent));
  LogHeader header;
  for (auto _ : state) {
    LoadSurveyBytes(log, ConverterVariant::ThreeComponent, table, header);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_LoadSurveyBytes)->Arg(10000);

void BM_DensifyGpsTrack(benchmark::State& state) {
  const std::string log =
      SyntheticLog(static_cast<int>(state.range(0)), ConverterVariant::Gradiometer);
  SurveyTable table(CellsPerLine(ConverterVariant::Gradiometer));
  LogHeader header;
  for (auto _ : state) {
    // Densifying changes the table in place, so each iteration needs a fresh load, which is kept
    // out of the time.
    state.PauseTiming();
    LoadSurveyBytes(log, ConverterVariant::Gradiometer, table, header);
    state.ResumeTiming();
    DensifyGpsTrack(table);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DensifyGpsTrack)->Arg(10000);

void BM_ArrangeToGps(benchmark::State& state) {
  const auto variant = ConverterVariant::ThreeComponent;
  const std::string log = SyntheticLog(static_cast<int>(state.range(0)), variant);
  SurveyTable table(CellsPerLine(variant));
  LogHeader header;
  PointTableSet gps(variant, ArrangeMode::Gps);
  for (auto _ : state) {
    state.PauseTiming();
    LoadSurveyBytes(log, variant, table, header);
    state.ResumeTiming();
    ArrangeToGps(table, header, variant, {false, true}, gps);
  }
  // Counts twelve items per sample, whatever the number of components: 10000 samples make 120000
  // items per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 12);
}
BENCHMARK(BM_ArrangeToGps)->Arg(10000);

void BM_ArrangeToEnc(benchmark::State& state) {
  const auto variant = ConverterVariant::ThreeComponent;
  const std::string log = SyntheticLog(static_cast<int>(state.range(0)), variant);
  SurveyTable table(CellsPerLine(variant));
  LogHeader header;
  // Loaded once before the loop, unlike in the GPS benchmark, so every iteration arranges the same
  // table.
  LoadSurveyBytes(log, variant, table, header);
  PointTableSet enc(variant, ArrangeMode::Enc);
  for (auto _ : state) ArrangeToEnc(table, header, variant, {false, true}, enc);
  state.SetItemsProcessed(state.iterations() * state.range(0) * 12);
}
BENCHMARK(BM_ArrangeToEnc)->Arg(10000);

// Discards the text and only adds up its length, so no disk time enters the measurement.
class NullSink : public LineSink {
 public:
  void Write(std::string_view bytes) override { total += bytes.size(); }
  std::size_t total = 0;
};

void BM_WriteTableLines(benchmark::State& state) {
  const auto variant = ConverterVariant::ThreeComponent;
  const std::string log = SyntheticLog(static_cast<int>(state.range(0)), variant);
  SurveyTable table(CellsPerLine(variant));
  LogHeader header;
  LoadSurveyBytes(log, variant, table, header);
  PointTableSet gps(variant, ArrangeMode::Gps), enc(variant, ArrangeMode::Enc);
  // Both sets are arranged from the same table whichever one is written; the second argument, 0 or
  // 1, then picks GPS or encoder.
  ArrangeToGps(table, header, variant, {}, gps);
  ArrangeToEnc(table, header, variant, {}, enc);
  const PointTableSet& set = state.range(1) ? enc : gps;
  NullSink sink;
  for (auto _ : state) WriteTableLines(set, 0, sink);
  // The sink has already summed the bytes of every iteration, so this total is not multiplied by
  // the iteration count.
  state.SetBytesProcessed(static_cast<std::int64_t>(sink.total));
  state.SetLabel(state.range(1) ? "encoder" : "gps");
}
BENCHMARK(BM_WriteTableLines)->Args({10000, 0})->Args({10000, 1});

}  // namespace

// Stands outside the unnamed namespace because the macro defines main, which must be global.
BENCHMARK_MAIN();
