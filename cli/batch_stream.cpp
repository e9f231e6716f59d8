#include "batch_stream.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "batch.h"

namespace cli {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;
// Written out once this much is collected, even while more input waits.
constexpr std::size_t kWriteSize = 64 * 1024;

constexpr std::string_view kTooLong = "invalid\tline longer than 4194304 bytes";
static_assert(kMaxBatchLine == 4194304, "kTooLong names the limit");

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

}  // namespace

BatchStreamResult answer_batch_stream(int in_fd, int out_fd) {
  Output out(out_fd);
  const auto input = std::make_unique<char[]>(kReadSize);
  // A line begun in an earlier read; at most kMaxBatchLine + 1 bytes (room
  // for a carriage return before the line feed).
  std::string partial;
  bool too_long = false;  // the current line is past the limit and dropped

  const auto answer = [&](std::string_view line) {
    line = without_carriage_return(line);
    if (line.size() > kMaxBatchLine) {
      out.buffer() += kTooLong;
    } else {
      append_batch_answer(line, out.buffer());
    }
    out.buffer().push_back('\n');
  };
  const auto drop_partial = [&] {
    too_long = true;
    std::string().swap(partial);
  };

  for (;;) {
    // Everything answered so far goes out before a read that may wait.
    if (out.pending() && !out.flush()) return {BatchStreamResult::kWriteFailed, out.error()};
    const ssize_t n = ::read(in_fd, input.get(), kReadSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {BatchStreamResult::kReadFailed, errno};
    }
    if (n == 0) break;

    const char* p = input.get();
    const char* const end = p + n;
    while (p != end) {
      const char* const newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* const stop = newline != nullptr ? newline : end;
      const std::size_t length = static_cast<std::size_t>(stop - p);
      if (!too_long && partial.size() + length > kMaxBatchLine + 1) drop_partial();
      if (newline == nullptr) {
        if (!too_long) partial.append(p, length);
        break;
      }
      if (too_long) {
        out.buffer() += kTooLong;
        out.buffer().push_back('\n');
        too_long = false;
      } else if (!partial.empty()) {
        partial.append(p, length);
        answer(partial);
        partial.clear();
      } else {
        answer(std::string_view(p, length));
      }
      p = newline + 1;
      if (out.buffer().size() >= kWriteSize && !out.flush()) return {BatchStreamResult::kWriteFailed, out.error()};
    }
  }

  // A last line without a line end is answered as well; its carriage
  // return, not followed by a line feed, is part of the line.
  if (too_long || partial.size() > kMaxBatchLine) {
    out.buffer() += kTooLong;
    out.buffer().push_back('\n');
  } else if (!partial.empty()) {
    append_batch_answer(partial, out.buffer());
    out.buffer().push_back('\n');
  }
  if (out.pending() && !out.flush()) return {BatchStreamResult::kWriteFailed, out.error()};
  return {BatchStreamResult::kEnd, 0};
}

}  // namespace cli
