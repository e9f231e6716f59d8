// Fuzzes the operand conversion and the result text behind it.
//
// Every input is read as an operand text under both decimal separators, the
// comma and the full stop. What must hold for each:
// - the conversion accepts exactly the texts of the operand form (checked
//   against a reading of the form written here, apart from the scanner);
// - a text that fails raises EConvertError whose message is the text quoted,
//   byte for byte; a text that converts gives a finite value, whose sign is
//   the text's sign, and nothing is raised;
// - very long digit strings leave the extended range, short ones never do;
// - the conversion leaves no floating-point condition behind and the control
//   word as it was;
// - the double store overflows exactly at 2^1024 - 2^970 and above;
// - the stored double's text is 1 to 22 characters of the result alphabet
//   with the double's sign and, read back and stored again, gives the same
//   text (only the largest doubles, whose text rounds up to
//   1,79769313486232E308, overflow when read back);
// - the short path for texts as people type them gives the bits of the
//   general path (which a leading blank selects), or both refuse the text;
// - the double store's short path gives the bits and conditions of its
//   general steps;
// - StoreOperand, which goes from text to double in one step where it can,
//   keeps what StrToFloat and StoreDouble keep: the double, the failure and
//   the floating-point record;
// - the result text's first rounding stage, where it takes the shortcut for
//   exact powers of ten, gives the integer of the extended steps.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "calc/arith.h"
#include "calc/convert.h"
#include "calc/errors.h"
#include "calc/ext80.h"
#include "calc/float_unit.h"
#include "calc/format.h"
#include "calc/pow10_table.h"
#include "calc/scan.h"
#include "calc/separator.h"
#include "calc/store_double.h"

namespace {

// Reports the broken property with the input in hex, then aborts so that
// libFuzzer saves the input.
[[noreturn]] void fail(const char* what, std::string_view text, char sep) {
  std::fprintf(stderr, "convert_fuzzer: %s (separator '%c')\ninput (%zu bytes):", what, sep, text.size());
  for (const char c : text) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

// The operand form, read character by character, with what decides the
// range: the count of significant digits (from the first nonzero digit of
// the integer and fraction digits on) and the decimal exponent n (the
// exponent minus the number of fraction digits).
struct Form {
  bool accepted = false;
  bool negative = false;
  long significant_digits = 0;
  long n = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

Form read_form(std::string_view t, char sep) {
  Form form;
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) form.negative = t[i++] == '-';
  bool has_mantissa = false;
  bool nonzero_seen = false;
  long fraction_digits = 0;
  const auto mantissa_digits = [&](bool in_fraction) {
    while (i < t.size() && is_digit(t[i])) {
      has_mantissa = true;
      nonzero_seen = nonzero_seen || t[i] != '0';
      if (nonzero_seen) ++form.significant_digits;
      if (in_fraction) ++fraction_digits;
      ++i;
    }
  };
  mantissa_digits(false);
  if (i < t.size() && t[i] == sep) {
    has_mantissa = true;
    ++i;
    mantissa_digits(true);
  }
  if (!has_mantissa) return form;
  long exponent = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exponent_negative = t[i++] == '-';
    for (; i < t.size() && is_digit(t[i]); ++i) {
      exponent = exponent * 10 + (t[i] - '0');
      if (exponent > 4999) return form;  // and no leading zero can undo it
    }
    if (exponent_negative) exponent = -exponent;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  if (i != t.size()) return form;
  form.accepted = true;
  form.n = exponent - fraction_digits;
  return form;
}

// 2^1024 - 2^970 = (2^54 - 1) x 2^970, as an extended value: the significand
// (2^54 - 1) x 2^10 with its top bit at 2^63, the exponent 1023.
constexpr calc::Ext80 kOverflowBound{static_cast<std::uint16_t>(calc::Ext80::kBias + 1023),
                                     ((std::uint64_t{1} << 54) - 1) << 10};

bool result_alphabet(std::string_view s, char sep) {
  for (const char c : s) {
    if (!is_digit(c) && c != sep && c != '-' && c != 'E') return false;
  }
  return true;
}

// The first rounding stage's shortcut at every power it takes.
void check_exact_power_shortcut(double v, std::string_view text, char sep) {
  for (int k = 0; k <= 27; ++k) {
    std::uint64_t n;
    if (!calc::scale_to_integer_by_exact_power(v, k, n)) continue;
    unsigned flags = 0;
    const calc::Ext80 x = calc::ext_mul(calc::ext_from_double(std::fabs(v)), calc::kPow10Small[k], flags);
    if (n != calc::ext_round_to_uint64(x)) fail("the exact-power shortcut and the extended steps disagree", text, sep);
  }
}

// What a command keeps of an operand: the stored double's bits, the failure
// (0 none, 1 EConvertError, 2 EOverflow) and the floating-point record.
struct Stored {
  std::uint64_t bits = 0;
  int failure = 0;
  unsigned status = 0;
};

template <typename Store>
Stored stored_by(Store store) {
  calc::fp_reset();
  calc::fp_note(calc::kFlagUnderflow);
  Stored out;
  try {
    const double d = store();
    std::memcpy(&out.bits, &d, sizeof d);
  } catch (const calc::EConvertError&) {
    out.failure = 1;
  } catch (const calc::EOverflow&) {
    out.failure = 2;
  }
  out.status = calc::fp_state().status;
  return out;
}

void check_store_operand(std::string_view text, char sep) {
  const Stored one = stored_by([&] { return calc::StoreOperand(text); });
  const Stored two = stored_by([&] { return calc::StoreDouble(calc::StrToFloat(text)); });
  if (one.bits != two.bits || one.failure != two.failure || one.status != two.status) {
    fail("StoreOperand and StoreDouble(StrToFloat) disagree", text, sep);
  }
}

void check(std::string_view text, char sep) {
  calc::set_decimal_separator(sep);
  const Form form = read_form(text, sep);
  check_store_operand(text, sep);

  if (form.accepted != calc::scan_operand(text, sep).accepted) {
    fail(form.accepted ? "a text of the operand form was rejected" : "a text outside the operand form was accepted",
         text, sep);
  }

  // The conversion as a command uses it, with some condition already noted.
  calc::fp_reset();
  calc::fp_note(calc::kFlagInexact | calc::kFlagUnderflow);
  bool raised = false;
  calc::Ext80 value{};
  try {
    value = calc::StrToFloat(text);
  } catch (const calc::EConvertError& e) {
    raised = true;
    const std::string expected = "'" + std::string(text) + "' ist kein g\xC3\xBCltiger Gleitkommawert";
    if (e.message() != expected) fail("the conversion failure does not quote the text byte for byte", text, sep);
  } catch (...) {
    fail("the conversion raised something other than EConvertError", text, sep);
  }
  const calc::FloatUnitState state = calc::fp_state();
  if (state.status != 0 || state.control_word != calc::kControlWord) {
    fail("the conversion left floating-point conditions or another control word behind", text, sep);
  }
  if (!form.accepted && !raised) fail("a text outside the operand form was converted", text, sep);
  if (form.accepted && form.significant_digits >= 4934 && !raised) {
    fail("4934 or more significant digits did not leave the extended range", text, sep);
  }
  // Below 10^4931 the value and every intermediate of the conversion lie
  // far inside the extended range (up to about 1.19 x 10^4932).
  const long magnitude_digits = form.significant_digits + (form.n > 0 ? form.n : 0);
  if (form.accepted && form.significant_digits <= 4931 && magnitude_digits <= 4931 && raised) {
    fail("a value well inside the extended range failed", text, sep);
  }
  if (!text.empty() && text[0] != ' ') {
    // A leading blank sends the text down the general path.
    const std::string blank_first = " " + std::string(text);
    bool general_raised = false;
    calc::Ext80 general{};
    try {
      general = calc::StrToFloat(blank_first);
    } catch (const calc::EConvertError&) {
      general_raised = true;
    }
    if (general_raised != raised || (!raised && !(general == value))) {
      fail("the short path and the general path disagree", text, sep);
    }
  }
  if (raised) return;
  if (!value.is_finite()) fail("a converted value is an infinity or a NaN", text, sep);
  if (value.sign() != form.negative) fail("the value's sign is not the text's sign", text, sep);
  if (form.significant_digits == 0 && !value.is_zero()) fail("a text without a nonzero digit gave a nonzero value", text, sep);

  unsigned flags = 0;
  const double stored = calc::ext_to_double(value, flags);
  unsigned general_flags = 0;
  const double general_stored = calc::ext_to_double_general(value, general_flags);
  if (std::memcmp(&stored, &general_stored, sizeof stored) != 0 || flags != general_flags) {
    fail("the double store's short path and its general steps disagree", text, sep);
  }
  const bool overflow = (flags & calc::kFlagOverflow) != 0;
  const bool beyond = calc::ext_compare_magnitude(value, kOverflowBound) >= 0;
  if (overflow != beyond) fail("the double store does not overflow exactly from 2^1024 - 2^970 on", text, sep);
  if (overflow) return;
  if (!std::isfinite(stored)) fail("the double store gave an infinity or a NaN", text, sep);

  check_exact_power_shortcut(stored, text, sep);
  const std::string shown = calc::FormatResult(stored);
  if (shown.empty() || shown.size() > calc::kMaxResultLength) fail("the result text is empty or longer than 22", text, sep);
  if (!result_alphabet(shown, sep)) fail("the result text holds a foreign character", text, sep);
  if (stored == 0.0 ? shown != "0" : (shown[0] == '-') != std::signbit(stored)) {
    fail("the result text's sign is not the double's sign", text, sep);
  }
  calc::Ext80 again{};
  try {
    again = calc::StrToFloat(shown);
  } catch (const calc::EConvertError&) {
    fail("the result text does not convert back", text, sep);
  }
  unsigned again_flags = 0;
  const double restored = calc::ext_to_double(again, again_flags);
  if ((again_flags & calc::kFlagOverflow) != 0) {
    // Only the top of the range rounds, at fifteen digits, past the overflow
    // bound: 1.79769313486232E308 > 2^1024 - 2^970 = 1.7976931348623158...E308.
    const std::string top = std::string("1") + sep + "79769313486232E308";
    if (shown != top && shown != "-" + top) fail("the result text overflows when stored again", text, sep);
    return;
  }
  if (calc::FormatResult(restored) != shown) fail("the result text, read back, shows differently", text, sep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text, ',');
  check(text, '.');
  return 0;
}
