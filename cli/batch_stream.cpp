#include "cli/batch_stream.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "cli/batch.h"
#include "cli/cli_texts.h"

namespace cli {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;
// Written out once this much is collected, even while more input waits.
constexpr std::size_t kWriteSize = 64 * 1024;

static_assert(kMaxBatchLine == 4194304, "kBatchLineTooLong names the limit");

class Output {
 public:
  explicit Output(int fd) : fd_(fd) { buffer_.reserve(kWriteSize + 4096); }

  std::string& buffer() { return buffer_; }
  bool pending() const { return !buffer_.empty(); }

  // Writes everything collected; false with errno kept on failure.
  bool flush() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
    if (buffer_.capacity() > 4 * kWriteSize) {
      // A single huge answer has grown the buffer; give that memory back.
      std::string().swap(buffer_);
      buffer_.reserve(kWriteSize + 4096);
    }
    return true;
  }

  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Answers one line and ends the answer with a line feed. A line past the
// limit, or one dropped as it arrived (`dropped`), is answered as too long.
void answer_line(std::string_view line, bool dropped, std::string& out) {
  if (dropped || line.size() > kMaxBatchLine) {
    out += "invalid\t";
    out += kBatchLineTooLong;
  } else {
    append_batch_answer(line, out);
  }
  out.push_back('\n');
}

// A line begun in an earlier read, held until its end arrives: at most
// kMaxBatchLine + 1 bytes (room for a carriage return before the line feed).
// A longer line is dropped as it arrives, its memory given back.
class PendingLine {
 public:
  bool empty() const { return !dropped_ && text_.empty(); }

  void add(const char* p, std::size_t n) {
    if (!dropped_ && text_.size() + n > kMaxBatchLine + 1) {
      dropped_ = true;
      std::string().swap(text_);
    }
    if (!dropped_) text_.append(p, n);
  }

  // Answers the line and starts the next. A carriage return belongs to the
  // line end only before a line feed; at the input's end it is part of the line.
  void answer(bool at_line_feed, std::string& out) {
    answer_line(at_line_feed ? without_carriage_return(text_) : std::string_view(text_), dropped_, out);
    text_.clear();
    dropped_ = false;
  }

 private:
  std::string text_;
  bool dropped_ = false;
};

}  // namespace

BatchStreamResult answer_batch_stream(int in_fd, int out_fd) {
  Output out(out_fd);
  const auto input = std::make_unique<char[]>(kReadSize);
  PendingLine pending;
  const auto write_failed = [&out] { return BatchStreamResult{BatchStreamResult::kWriteFailed, out.error()}; };
  for (;;) {
    // Everything answered so far goes out before a read that may wait.
    if (out.pending() && !out.flush()) return write_failed();
    const ssize_t n = ::read(in_fd, input.get(), kReadSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {BatchStreamResult::kReadFailed, errno};
    }
    if (n == 0) break;

    const char* p = input.get();
    const char* const end = p + n;
    while (p != end) {
      const auto left = static_cast<std::size_t>(end - p);
      const char* const newline = static_cast<const char*>(std::memchr(p, '\n', left));
      if (newline == nullptr) {
        pending.add(p, left);
        break;
      }
      const auto length = static_cast<std::size_t>(newline - p);
      if (pending.empty()) {
        answer_line(without_carriage_return(std::string_view(p, length)), false, out.buffer());
      } else {
        pending.add(p, length);
        pending.answer(true, out.buffer());
      }
      p = newline + 1;
      if (out.buffer().size() >= kWriteSize && !out.flush()) return write_failed();
    }
  }
  // A last line without a line end is answered as well.
  if (!pending.empty()) pending.answer(false, out.buffer());
  if (out.pending() && !out.flush()) return write_failed();
  return {BatchStreamResult::kEnd, 0};
}

}  // namespace cli
