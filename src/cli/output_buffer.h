#pragma once
// Standard output in large writes: one system call per 64 KiB, not one per line.

#include <functional>
#include <string>
#include <string_view>

namespace velmor::cli {

class OutputBuffer {
 public:
  explicit OutputBuffer(int fd);
  ~OutputBuffer() { Flush(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Append(std::string_view text) {
    data_ += text;
    if (data_.size() >= kFlushSize) Flush();
  }
  void Append(char c) {
    data_ += c;
    if (data_.size() >= kFlushSize) Flush();
  }
  // For a caller that formats straight into the buffer, saving a copy of every line; it
  // calls Appended() after each line.
  std::string& text() { return data_; }
  void Appended() {
    if (data_.size() >= kFlushSize) Flush();
  }
  // Called before each write: the progress line on a shared terminal makes way.
  void SetBeforeWrite(std::function<void()> beforeWrite) { beforeWrite_ = std::move(beforeWrite); }
  // Writes out what is held; false once a write has failed (error() says why).
  bool Flush();
  int error() const { return error_; }

 private:
  static constexpr std::size_t kFlushSize = 1024 * 1024;
  int fd_;
  std::string data_;
  int error_ = 0;
  std::function<void()> beforeWrite_;
};

}  // namespace velmor::cli
