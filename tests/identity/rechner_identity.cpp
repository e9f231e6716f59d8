// rechner_identity: answers a fixed, seeded set of calculations through the
// batch protocol and compares the transcript, every question and its answer,
// with the one recorded on x86-64, so that two machines of different kinds
// (x86-64, aarch64) show they compute the same bits.
//
//   rechner_identity                   prints each family's outcomes
//   rechner_identity --expect FILE     the same, and fails unless the
//                                      transcript equals FILE line by line;
//                                      shows the first line that differs
//   rechner_identity --record FILE     writes the transcript to FILE: the new
//                                      record, or a copy for a diff between
//                                      machines or for tools/identity-oracle.py,
//                                      which recomputes the answers exactly
//
// Every draw from the generator stands in its own full expression or in a
// braced list, whose order is fixed: the order in which a function's
// arguments are evaluated is not, and differs between compilers and
// machines.
//
// The transcript holds two lines per question: the decimal separator, a tab
// and the input line; then the answer. The generator uses only integer
// arithmetic of fixed width, so the questions are the same everywhere; only
// the answers can differ.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/float_unit.h"
#include "calc/separator.h"
#include "cli/batch.h"

namespace {

// SplitMix64: a fixed, portable sequence for a given seed.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  // A number from lo to hi, both included. The modulo bias does not matter:
  // what counts is that every machine draws the same numbers.
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // True in `percent` of the draws.
  bool chance(int percent) { return between(1, 100) <= percent; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next() % N];
  }

 private:
  std::uint64_t state_;
};

struct Question {
  std::string a;
  char op;
  std::string b;
};

// A value given by its leading decimal digits d1 d2 d3 ... and the exponent
// of d1: d1,d2d3... x 10^exp10.
struct Anchor {
  std::string_view digits;
  int exp10;
};

// 2^1024 - 2^970: halfway between the largest double and 2^1024; at or above
// it a store overflows.
constexpr Anchor kOverflowBound{"179769313486231580793728971405303415079934132710", 308};
// (2 - 2^-52) x 2^1023, the largest double.
constexpr Anchor kLargestDouble{"179769313486231570814527423731704356798070567525", 308};
// 2^1023 - 2^969: two of these add up to the overflow bound.
constexpr Anchor kHalfOverflowBound{"898846567431157903968644857026517075399670664", 307};
// 2^970: one unit in the last place of the largest double, and half of it.
constexpr Anchor kLargestUlp{"997920154767359905828186356518419283033725630", 291};
constexpr Anchor kHalfLargestUlp{"498960077383679952914093178259209641516862815", 291};
// 2^-1074, the smallest subnormal.
constexpr Anchor kSmallestSubnormal{"494065645841246544176568792868221372365059802614", -324};
// 2^-1075: the tie between zero and the smallest subnormal.
constexpr Anchor kHalfSmallestSubnormal{"247032822920623272088284396434110686182529901307", -324};
// 1.5 x 2^-1074 and 2.5 x 2^-1074: ties between neighbouring subnormals.
constexpr Anchor kOneAndHalfSubnormal{"741098468761869816264853189302332058547589704", -324};
constexpr Anchor kTwoAndHalfSubnormal{"123516411460311636044142198217055343091264951", -323};
// 2^-1022, the smallest normal double, and the ties 2^-1022 -+ 2^-1075 next to it.
constexpr Anchor kSmallestNormal{"222507385850720138309023271733240406421921598046", -308};
constexpr Anchor kBelowSmallestNormal{"222507385850720113605740979670913197593481955", -308};
constexpr Anchor kAboveSmallestNormal{"222507385850720163012305563795567615250361241", -308};

std::string random_digits(Rng& rng, int count, bool leading_zero_allowed) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const int lo = (i == 0 && !leading_zero_allowed) ? 1 : 0;
    s.push_back(static_cast<char>('0' + rng.between(lo, 9)));
  }
  return s;
}

std::string exponent_text(Rng& rng, long exponent) {
  std::string s(1, rng.chance(80) ? 'E' : 'e');
  if (exponent >= 0 && rng.chance(20)) s.push_back('+');
  return s + std::to_string(exponent);
}

std::string sign_text(Rng& rng) {
  const int r = rng.between(1, 10);
  return r <= 3 ? "-" : r == 4 ? "+" : "";
}

// Adds or takes one unit in the last place of a digit string. A borrow past
// the first digit leaves leading zeros, which the operand form allows.
std::string nudge(std::string digits, int direction) {
  if (direction > 0) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) return "1" + digits;
    ++digits[i - 1];
  } else if (direction < 0) {
    if (digits.find_first_not_of('0') == std::string::npos) return digits;
    std::size_t i = digits.size();
    while (digits[i - 1] == '0') digits[--i] = '9';
    --digits[i - 1];
  }
  return digits;
}

// The first `length` digits of an anchor, perhaps one unit above or below,
// written either as "d,ddd...E<exp>" or as an integer with its exponent.
std::string near_anchor(Rng& rng, const Anchor& anchor, char sep) {
  const int length = rng.between(1, 40);
  const std::string prefix(anchor.digits.substr(0, static_cast<std::size_t>(length)));
  const std::string digits = nudge(prefix, rng.between(-1, 1));
  if (digits.size() == prefix.size() && rng.chance(50)) {
    const std::string fraction = digits.substr(1);
    return digits.substr(0, 1) + (fraction.empty() ? "" : std::string(1, sep) + fraction) + "E" +
           std::to_string(anchor.exp10);
  }
  return digits + "E" + std::to_string(anchor.exp10 - (length - 1));
}

const char kOperators[] = {'+', '-', '*', '/'};

// An operation that leaves its first operand as it was stored: the answer
// shows the double store and the result text of that operand alone.
Question unchanged(Rng& rng, std::string a) {
  static const std::pair<char, const char*> kNeutral[] = {{'+', "0"}, {'-', "0"}, {'*', "1"}, {'/', "1"}};
  const auto& [op, b] = rng.pick(kNeutral);
  return Question{std::move(a), op, b};
}

// Any operand: 1 to 40 digits, a separator anywhere or none, an exponent
// mostly near zero, sometimes anywhere in the accepted range and beyond;
// now and then with blanks or one stray character.
std::string random_operand(Rng& rng, char sep) {
  const int count = rng.between(1, 40);
  const bool leading_zero = rng.chance(10);
  std::string digits = random_digits(rng, count, leading_zero);
  if (rng.chance(50)) digits.insert(static_cast<std::size_t>(rng.between(0, static_cast<int>(digits.size()))), 1, sep);
  std::string text = sign_text(rng) + digits;
  if (rng.chance(70)) {
    const int r = rng.between(1, 10);
    const long exponent = r <= 6 ? rng.between(-30, 30) : r <= 9 ? rng.between(-340, 340) : rng.between(-5100, 5100);
    text += exponent_text(rng, exponent);
  }
  if (rng.chance(5)) text = " " + text;
  if (rng.chance(5)) text += "  ";
  if (rng.chance(3)) {
    static const char kStray[] = {'x', '\t', '.', ',', 'e', '+', '-', ' ', 'I', '0'};
    const auto at = static_cast<std::size_t>(rng.between(0, static_cast<int>(text.size())));
    text.insert(at, 1, rng.pick(kStray));
  }
  return text;
}

// Values at, just below and just above 10^k, also written in full.
std::string near_power_of_ten(Rng& rng, char sep) {
  const int k = rng.between(-340, 340);
  const int r = rng.between(1, 40);
  std::string text;
  switch (rng.between(0, 5)) {
    case 0: text = "1E" + std::to_string(k); break;
    case 1: text = "0" + std::string(1, sep) + std::string(static_cast<std::size_t>(r), '9') + "E" + std::to_string(k); break;
    case 2: text = "1" + std::string(1, sep) + std::string(static_cast<std::size_t>(r), '0') + "1E" + std::to_string(k); break;
    case 3: text = std::string(static_cast<std::size_t>(r), '9') + "E" + std::to_string(k - r); break;
    case 4: text = "1" + std::string(static_cast<std::size_t>(r - 1), '0'); break;
    default: text = "0" + std::string(1, sep) + std::string(static_cast<std::size_t>(r - 1), '0') + "1"; break;
  }
  return sign_text(rng) + text;
}

Question powers_of_ten_question(Rng& rng, char sep) {
  std::string a = near_power_of_ten(rng, sep);
  const int r = rng.between(1, 4);
  if (r == 1) return unchanged(rng, std::move(a));
  if (r == 2) return Question{std::move(a), rng.pick(kOperators), std::to_string(rng.between(1, 12))};
  return Question{std::move(a), rng.pick(kOperators), near_power_of_ten(rng, sep)};
}

Question overflow_question(Rng& rng, char sep) {
  static const Anchor kLarge[] = {kOverflowBound, kLargestDouble};
  const std::string sign = rng.chance(30) ? "-" : "";
  const std::string a = sign + near_anchor(rng, rng.pick(kLarge), sep);
  switch (rng.between(1, 5)) {
    case 1: return unchanged(rng, a);
    case 2: {
      // Half an ulp or one ulp of the largest double, either way.
      const char op = rng.chance(50) ? '+' : '-';
      return Question{a, op, near_anchor(rng, rng.chance(50) ? kLargestUlp : kHalfLargestUlp, sep)};
    }
    case 3: {
      static const char* const kNearOne[] = {"1,0000000000000001", "0,9999999999999999", "1,00000000000000011",
                                            "0,99999999999999994", "1,0000000000000000001", "2", "0,5"};
      std::string factor = kNearOne[rng.next() % std::size(kNearOne)];
      for (char& c : factor) {
        if (c == ',') c = sep;
      }
      return Question{a, rng.chance(50) ? '*' : '/', factor};
    }
    case 4:
      return Question{sign + near_anchor(rng, kHalfOverflowBound, sep), '+',
                      sign + near_anchor(rng, kHalfOverflowBound, sep)};
    default:
      // About 10^307 times a small factor: some overflow, some do not.
      const std::string digits = random_digits(rng, rng.between(1, 20), false);
      const int exponent = rng.between(290, 308) - 19;
      const int factor = rng.between(1, 20);
      const int factor_exponent = rng.between(0, 19);
      return Question{sign + digits + "E" + std::to_string(exponent), '*',
                      std::to_string(factor) + "E" + std::to_string(factor_exponent)};
  }
}

Question subnormal_question(Rng& rng, char sep) {
  static const Anchor kSmall[] = {kSmallestSubnormal,   kHalfSmallestSubnormal, kOneAndHalfSubnormal,
                                  kTwoAndHalfSubnormal, kSmallestNormal,        kBelowSmallestNormal,
                                  kAboveSmallestNormal};
  const std::string sign = rng.chance(30) ? "-" : "";
  const std::string a = sign + near_anchor(rng, rng.pick(kSmall), sep);
  switch (rng.between(1, 5)) {
    case 1: return unchanged(rng, a);
    case 2: return Question{std::to_string(rng.between(1, 9)), rng.chance(70) ? '/' : '*', a};
    case 3: {
      const std::string half = std::string("0") + sep + "5";
      return Question{a, rng.pick(kOperators), rng.chance(30) ? half : std::to_string(rng.between(1, 10))};
    }
    case 4: return Question{a, rng.chance(50) ? '+' : '-', sign + near_anchor(rng, rng.pick(kSmall), sep)};
    default: {
      // Two numbers near 10^-162: products and quotients in and below the
      // subnormal range.
      const auto tiny = [&] {
        const std::string digits = random_digits(rng, rng.between(1, 20), false);
        return digits + "E" + std::to_string(rng.between(-175, -150) - 19);
      };
      return Question{tiny(), rng.chance(80) ? '*' : '/', rng.chance(80) ? tiny() : std::to_string(rng.between(2, 99)) + "E300"};
    }
  }
}

// Results whose sixteenth significant digit is a 5 followed by nothing, or
// lies just beside such a tie.
Question ties_question(Rng& rng, char sep) {
  const std::string x = random_digits(rng, 15, false);
  switch (rng.between(1, 4)) {
    case 1: {
      static const char* const kHalves[] = {"0,5", "0,4999999999999999", "0,5000000000000001", "0,50000000000000000001"};
      std::string half = kHalves[rng.next() % std::size(kHalves)];
      for (char& c : half) {
        if (c == ',') c = sep;
      }
      return Question{sign_text(rng) + x, rng.chance(50) ? '+' : '-', half};
    }
    case 2: {
      // Sixteen digits ending in 5, anywhere in the double range.
      std::string digits = x + "5";
      digits.insert(static_cast<std::size_t>(rng.between(0, 16)), 1, sep);
      const std::string sign = sign_text(rng);
      const int exponent = rng.between(-300, 290);
      return unchanged(rng, sign + digits + "E" + std::to_string(exponent));
    }
    case 3: {
      // A tie in the text times a power of two: the scaled double keeps its
      // binary digits and the tie moves away or stays.
      std::string digits = x + "5";
      static const char* const kPowersOfTwo[] = {"2", "4", "8", "1024", "0,5", "0,25", "0,125"};
      std::string factor = kPowersOfTwo[rng.next() % std::size(kPowersOfTwo)];
      for (char& c : factor) {
        if (c == ',') c = sep;
      }
      return Question{digits + "E" + std::to_string(rng.between(-40, 40)), rng.chance(50) ? '*' : '/', factor};
    }
    default: {
      // Short decimals divided and multiplied, as people type them: many of
      // their results fall near a tie of the fifteen-digit rounding.
      const auto short_decimal = [&] {
        std::string d = random_digits(rng, rng.between(1, 4), false);
        if (rng.chance(60)) d.insert(d.size() - static_cast<std::size_t>(rng.between(0, static_cast<int>(d.size()) - 1)), 1, sep);
        return d;
      };
      return Question{short_decimal(), rng.pick(kOperators), short_decimal()};
    }
  }
}

Question random_question(Rng& rng, char sep) {
  return Question{random_operand(rng, sep), rng.pick(kOperators), random_operand(rng, sep)};
}

struct Family {
  const char* name;
  std::uint64_t seed;
  int count;
  Question (*make)(Rng&, char);
  bool both_separators;  // half of the questions with the full stop
};

constexpr Family kFamilies[] = {
    {"random", 0x5eed0001, 60000, random_question, true},
    {"powers-of-ten", 0x5eed0002, 20000, powers_of_ten_question, false},
    {"overflow-bound", 0x5eed0003, 20000, overflow_question, false},
    {"subnormal", 0x5eed0004, 20000, subnormal_question, false},
    {"ties", 0x5eed0005, 20000, ties_question, false},
};

struct Tally {
  int ok = 0, error = 0, refused = 0, invalid = 0, overflow = 0;
};

// A transcript line as it reads, with its tabs shown as \t.
std::string visible(const std::string& line) {
  std::string shown;
  for (char c : line) {
    if (c == '\t') shown += "\\t";
    else shown.push_back(c);
  }
  return shown;
}

// The recorded transcript, read line by line alongside the questions. Keeps
// the first question that differs and counts the differing ones after it.
class Record {
 public:
  explicit Record(const std::string& path) : path_(path), in_(path, std::ios::binary) {}
  bool readable() const { return static_cast<bool>(in_); }

  // Compares one question and its answer with the record's next two lines.
  void compare(const Family& family, int number, const std::string& question, const std::string& answer) {
    const long at = line_ + 1;
    std::string recorded_question, recorded_answer;
    const bool more = read_line(recorded_question) && read_line(recorded_answer);
    if (more && recorded_question == question && recorded_answer == answer) return;
    if (++differing_ > 1) return;
    std::ostringstream report;
    report << "rechner_identity: question " << number << " of family " << family.name << ", line " << at
           << " of " << path_ << ", ";
    if (!more) {
      report << "is missing: the record ends before it.\n";
    } else if (recorded_question != question) {
      report << "is not the recorded one: the generator draws differently here.\n"
             << "  recorded: " << visible(recorded_question) << "\n  here:     " << visible(question) << '\n';
    } else {
      report << "has another answer than recorded.\n"
             << "  question: " << visible(question) << "\n  recorded: " << visible(recorded_answer)
             << "\n  here:     " << visible(answer) << '\n';
    }
    first_difference_ = report.str();
  }

  // True when every question matched and the record holds nothing more;
  // otherwise says what differs.
  bool finish(std::ostream& out) {
    std::string extra;
    const bool longer = read_line(extra);
    if (differing_ == 0 && !longer) return true;
    if (differing_ == 0) {
      out << "rechner_identity: " << path_ << " goes on after the last question, at line " << line_ << ".\n";
    } else {
      out << first_difference_;
      if (differing_ > 1) out << "  Questions after it that differ as well: " << differing_ - 1 << '\n';
    }
    out << "When the answers are meant to change, record them anew on x86-64 with --record.\n";
    return false;
  }

 private:
  bool read_line(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++line_;
    return true;
  }

  std::string path_;
  std::ifstream in_;
  long line_ = 0;
  long differing_ = 0;
  std::string first_difference_;
};

// Runs every family; returns the report lines. Writes the transcript to
// `out` and compares it with `record` when they are given.
std::vector<std::string> run(std::ostream* out, Record* record) {
  std::vector<std::string> lines;
  int total = 0;
  bool degenerate = false;
  for (const Family& family : kFamilies) {
    Rng rng(family.seed);
    Tally tally;
    for (int i = 0; i < family.count; ++i) {
      const char sep = family.both_separators && rng.chance(50) ? '.' : ',';
      calc::set_decimal_separator(sep);
      const Question q = family.make(rng, sep);
      const std::string input = cli::escape_field(q.a) + '\t' + q.op + '\t' + cli::escape_field(q.b);
      const std::string question = std::string(1, sep) + '\t' + input;
      const std::string answer = cli::answer_batch_line(input);
      if (out) *out << question << '\n' << answer << '\n';
      if (record) record->compare(family, i + 1, question, answer);
      const std::string_view kind = std::string_view(answer).substr(0, answer.find('\t'));
      if (kind == "ok") ++tally.ok;
      if (kind == "error") ++tally.error;
      if (kind == "refused") ++tally.refused;
      if (kind == "invalid") ++tally.invalid;
      if (answer.rfind("error\tEOverflow\t", 0) == 0) ++tally.overflow;
    }
    total += family.count;
    // A family that never reaches its results would still match the record
    // everywhere, and prove nothing.
    if (tally.ok == 0 || tally.invalid != 0) degenerate = true;
    if (std::string_view(family.name) == "overflow-bound" && tally.overflow == 0) degenerate = true;
    if (std::string_view(family.name) == "subnormal" && tally.refused == 0) degenerate = true;
    std::ostringstream line;
    line << family.name << ' ' << family.count << " ok=" << tally.ok << " error=" << tally.error
         << " refused=" << tally.refused << " invalid=" << tally.invalid;
    lines.push_back(line.str());
  }
  lines.push_back("all " + std::to_string(total));
  if (degenerate) lines.push_back("degenerate: a family misses the outcomes it is built to reach");
  return lines;
}

int usage() {
  std::cerr << "usage: rechner_identity [--expect FILE] [--record FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string expect_path, record_path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--expect") expect_path = argv[++i];
    else if (arg == "--record") record_path = argv[++i];
    else return usage();
  }

  std::unique_ptr<Record> record;
  if (!expect_path.empty()) {
    record = std::make_unique<Record>(expect_path);
    if (!record->readable()) {
      std::cerr << "rechner_identity: cannot read " << expect_path << '\n';
      return 1;
    }
  }
  std::ofstream out;
  if (!record_path.empty()) out.open(record_path, std::ios::binary);

  calc::fp_reset();
  const std::vector<std::string> lines = run(record_path.empty() ? nullptr : &out, record.get());
  for (const std::string& line : lines) std::cout << line << '\n';
  if (lines.back().rfind("degenerate", 0) == 0) return 1;

  if (!record_path.empty()) {
    out.close();
    if (!out) {
      std::cerr << "rechner_identity: cannot write " << record_path << '\n';
      return 1;
    }
  }
  if (record) {
    if (!record->finish(std::cerr)) return 1;
    std::cout << "identical to " << expect_path << '\n';
  }
  return 0;
}
