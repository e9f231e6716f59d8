// The second yardstick for rechner_cli --batch: the fastest conversions the
// standard library offers. It reads the same lines through a 64 KiB buffer,
// converts both operands with std::from_chars (a decimal comma read as a
// full stop), does one double operation and writes the result with
// std::to_chars(..., chars_format::general, 15) through a 64 KiB buffer.
// Not a product: no escapes, no extended arithmetic, errors answered with a
// bare word, the full stop in its answers.
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

char out_buffer[kBufferSize];
std::size_t out_used = 0;

bool flush() {
  std::size_t done = 0;
  while (done < out_used) {
    const ssize_t n = ::write(1, out_buffer + done, out_used - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  out_used = 0;
  return true;
}

bool put(std::string_view s) {
  if (kBufferSize - out_used < s.size() && !flush()) return false;
  std::memcpy(out_buffer + out_used, s.data(), s.size());
  out_used += s.size();
  return true;
}

// The operand with its comma as a full stop, as from_chars reads only that.
bool parse(std::string_view text, double& value) {
  char copy[64];
  if (text.empty() || text.size() > sizeof copy) return false;
  for (std::size_t i = 0; i < text.size(); ++i) copy[i] = text[i] == ',' ? '.' : text[i];
  const auto [end, error] = std::from_chars(copy, copy + text.size(), value);
  return error == std::errc() && end == copy + text.size();
}

bool answer(std::string_view line) {
  const std::size_t tab1 = line.find('\t');
  if (tab1 == std::string_view::npos || tab1 + 2 >= line.size() || line[tab1 + 2] != '\t') return put("invalid\n");
  double a;
  double b;
  if (!parse(line.substr(0, tab1), a) || !parse(line.substr(tab1 + 3), b)) return put("error\n");
  double r;
  switch (line[tab1 + 1]) {
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '*': r = a * b; break;
    default:
      if (b == 0) return put("refused\tUnerlaubte Division durch Null!\n");
      r = a / b;
  }
  char text[48] = "ok\t";
  const auto result = std::to_chars(text + 3, text + sizeof text - 1, r, std::chars_format::general, 15);
  *result.ptr = '\n';
  return put(std::string_view(text, static_cast<std::size_t>(result.ptr + 1 - text)));
}

}  // namespace

int main() {
  static char in_buffer[kBufferSize];
  std::string partial;  // a line split by the end of a read
  for (;;) {
    const ssize_t n = ::read(0, in_buffer, kBufferSize);
    if (n < 0) return 1;
    if (n == 0) break;
    const char* p = in_buffer;
    const char* const end = p + n;
    while (p != end) {
      const char* const newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (newline == nullptr) {
        partial.append(p, end);
        break;
      }
      bool ok;
      if (partial.empty()) {
        ok = answer(std::string_view(p, static_cast<std::size_t>(newline - p)));
      } else {
        partial.append(p, newline);
        ok = answer(partial);
        partial.clear();
      }
      if (!ok) return 1;
      p = newline + 1;
    }
  }
  if (!partial.empty() && !answer(partial)) return 1;
  return flush() ? 0 : 1;
}
