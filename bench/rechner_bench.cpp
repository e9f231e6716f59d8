// Operand conversion and result text, ours beside the standard library's.
//
// Each benchmark runs over one fixed list of inputs per iteration, so the
// figures compare like with like: the same texts (with ',' for ours and '.'
// for strtod and from_chars) and the same doubles.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "calc/arith.h"
#include "calc/convert.h"
#include "calc/ext80.h"
#include "calc/format.h"
#include "calc/separator.h"
#include "calc/store_double.h"

namespace {

// Operand texts as a user types them: short decimals, integers, a few with
// exponents, and 15 to 17 significant digits as copied from other programs.
std::vector<std::string> operand_texts_with_comma() {
  std::vector<std::string> texts = {
      "12,5", "3", "0,1", "1234567,891", "-0,000123", "6,02214076E23", "42", "-7,25", "100", "0,5",
      "3,14159265358979", "2,718281828459045", "0,30000000000000004", "123456789012345", "9007199254740993",
      "1E-5", "2,5E-5", "1000000", "0,0001", "1,7976931348623157E308",
  };
  std::mt19937_64 rng(0xBE7C4);
  for (int i = 0; i < 20; ++i) {
    const int digits = 15 + static_cast<int>(rng() % 3);
    std::string s = std::to_string(1 + rng() % 9);
    for (int k = 1; k < digits; ++k) s.push_back(static_cast<char>('0' + rng() % 10));
    const int point = 1 + static_cast<int>(rng() % static_cast<std::uint64_t>(digits));
    s.insert(static_cast<std::size_t>(point), 1, ',');
    if (rng() % 4 == 0) s += "E" + std::to_string(static_cast<int>(rng() % 40) - 20);
    texts.push_back(s);
  }
  return texts;
}

std::vector<std::string> with_full_stop(std::vector<std::string> texts) {
  for (std::string& s : texts) {
    for (char& c : s) {
      if (c == ',') c = '.';
    }
  }
  return texts;
}

// Operands drawn as bench/cli/typical_lines.py draws them (1 to 15 digits, half
// with a decimal comma, one in twenty with an exponent, one in ten
// negative), so many and in such an order that no branch predictor learns
// them: each text's length and shape are news, as in a real stream of
// calculations. The 40 texts above, passed over again and again, are
// learnt by heart, which favours code that branches on what it reads.
std::vector<std::string> typical_operands_with_comma() {
  std::mt19937_64 rng(20261216);
  const auto below = [&rng](std::uint64_t n) { return rng() % n; };
  std::vector<std::string> texts;
  for (int i = 0; i < 16384; ++i) {
    const int digits = 1 + static_cast<int>(below(15));
    std::string s(1, static_cast<char>('1' + below(9)));
    for (int k = 1; k < digits; ++k) s.push_back(static_cast<char>('0' + below(10)));
    if (digits > 1 && below(2) == 0) s.insert(1 + below(static_cast<std::uint64_t>(digits - 1)), 1, ',');
    if (below(20) == 0) s += "E" + std::to_string(static_cast<int>(below(41)) - 20);
    if (below(10) == 0) s.insert(0, 1, '-');
    texts.push_back(s);
  }
  return texts;
}

// Argument 0: the 40 texts above; 1: the typical operands.
const std::vector<std::string>& comma_texts(int which) {
  static const std::vector<std::string> learnt = operand_texts_with_comma();
  static const std::vector<std::string> typical = typical_operands_with_comma();
  return which == 0 ? learnt : typical;
}

const std::vector<std::string>& point_texts(int which) {
  static const std::vector<std::string> learnt = with_full_stop(operand_texts_with_comma());
  static const std::vector<std::string> typical = with_full_stop(typical_operands_with_comma());
  return which == 0 ? learnt : typical;
}

void BM_Convert_Ours(benchmark::State& state) {
  const auto& texts = comma_texts(static_cast<int>(state.range(0)));
  const calc::ScopedDecimalSeparator comma(',');
  for (auto _ : state) {
    for (const std::string& s : texts) {
      // Not const: DoNotOptimize keeps a value alive only through a
      // non-const reference (a const one is deprecated in Benchmark 1.9).
      double d = calc::StoreOperand(s);
      benchmark::DoNotOptimize(d);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

void BM_Convert_Strtod(benchmark::State& state) {
  const auto& texts = point_texts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& s : texts) {
      char* end = nullptr;
      double d = std::strtod(s.c_str(), &end);
      benchmark::DoNotOptimize(d);
      benchmark::DoNotOptimize(end);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

void BM_Convert_FromChars(benchmark::State& state) {
  const auto& texts = point_texts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& s : texts) {
      double d = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), d);
      benchmark::DoNotOptimize(d);
      benchmark::DoNotOptimize(r.ptr);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

// Results of typical calculations, then random doubles of every magnitude.
std::vector<double> typical_results() {
  std::vector<double> v = {0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 10.0 / 3.0, 50.0, 1e21, 2.5e-5, -2.5,
                           8.72 / 1.8, 12.5 * 4.0, 100000000000000.5, 1e15, 1e-5, 0.000125, 7.0, 1234567.891 * 3.0};
  std::mt19937_64 rng(0x7E57);
  for (int i = 0; i < 16; ++i) {
    const double a = static_cast<double>(rng() % 100000) / 100.0;
    const double b = static_cast<double>(1 + rng() % 1000) / 10.0;
    v.push_back(i % 2 ? a / b : a * b);
  }
  return v;
}

std::vector<double> random_doubles() {
  std::vector<double> v;
  std::mt19937_64 rng(0xD0B1E5);
  while (v.size() < 32) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) v.push_back(d);
  }
  return v;
}

const std::vector<double>& results(int which) {
  static const std::vector<double> typical = typical_results();
  static const std::vector<double> random = random_doubles();
  return which == 0 ? typical : random;
}

void BM_Format_Ours(benchmark::State& state) {
  const auto& values = results(static_cast<int>(state.range(0)));
  const calc::ScopedDecimalSeparator comma(',');
  for (auto _ : state) {
    for (double v : values) {
      const std::string text = calc::FormatResult(v);
      benchmark::DoNotOptimize(text.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_Format_Snprintf(benchmark::State& state) {
  const auto& values = results(static_cast<int>(state.range(0)));
  char buf[40];
  for (auto _ : state) {
    for (double v : values) {
      int n = std::snprintf(buf, sizeof buf, "%.15G", v);
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_Format_ToChars(benchmark::State& state) {
  const auto& values = results(static_cast<int>(state.range(0)));
  char buf[40];
  for (auto _ : state) {
    for (double v : values) {
      auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

}  // namespace

// Argument 0: the 40 operand texts, learnt; 1: typical operands, as news.
BENCHMARK(BM_Convert_Ours)->Arg(0)->Arg(1);
BENCHMARK(BM_Convert_Strtod)->Arg(0)->Arg(1);
BENCHMARK(BM_Convert_FromChars)->Arg(0)->Arg(1);
// Argument 0: typical results; 1: random doubles.
BENCHMARK(BM_Format_Ours)->Arg(0)->Arg(1);
BENCHMARK(BM_Format_Snprintf)->Arg(0)->Arg(1);
BENCHMARK(BM_Format_ToChars)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
