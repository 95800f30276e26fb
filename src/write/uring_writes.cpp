#include "write/uring_writes.h"

#include <liburing.h>

#include <cerrno>

namespace velmor {

namespace {

constexpr unsigned kQueueDepth = 1024;

}  // namespace

struct UringWrites::Ring {
  io_uring ring{};
};

UringWrites::UringWrites(std::unique_ptr<Ring> ring) : ring_(std::move(ring)) {}

UringWrites::~UringWrites() { io_uring_queue_exit(&ring_->ring); }

std::unique_ptr<UringWrites> UringWrites::Create() {
  auto ring = std::make_unique<Ring>();
  if (io_uring_queue_init(kQueueDepth, &ring->ring, 0) != 0) return nullptr;
  return std::unique_ptr<UringWrites>(new UringWrites(std::move(ring)));
}

std::vector<int> UringWrites::Write(int fd, std::span<const PositionedWrite> writes) {
  std::vector<int> results(writes.size(), kNotMade);
  io_uring* ring = &ring_->ring;
  std::size_t next = 0;
  while (next < writes.size() && !broken_) {
    // One ring's worth at a time; every write of it is reaped before the next is queued.
    const std::size_t first = next;
    while (next < writes.size() && next - first < kQueueDepth) {
      io_uring_sqe* sqe = io_uring_get_sqe(ring);
      if (sqe == nullptr) break;
      const PositionedWrite& write = writes[next];
      io_uring_prep_write(sqe, fd, write.bytes.data(), static_cast<unsigned>(write.bytes.size()),
                          static_cast<__u64>(write.position));
      io_uring_sqe_set_data64(sqe, next);
      ++next;
    }
    const auto queued = static_cast<unsigned>(next - first);
    int submitted = 0;
    do {
      submitted = io_uring_submit_and_wait(ring, queued);
    } while (submitted == -EINTR);
    // What the kernel did not take is never made through this ring: it is left to the caller.
    if (submitted < 0) submitted = 0;
    if (static_cast<unsigned>(submitted) != queued) broken_ = true;
    for (int reaped = 0; reaped < submitted; ++reaped) {
      io_uring_cqe* cqe = nullptr;
      int waited = 0;
      do {
        waited = io_uring_wait_cqe(ring, &cqe);
      } while (waited == -EINTR);
      if (waited < 0) {
        // Writes in flight whose results cannot be had: reported as failed, not as made.
        for (std::size_t i = first; i < next; ++i) {
          if (results[i] == kNotMade) results[i] = -EIO;
        }
        broken_ = true;
        return results;
      }
      results[io_uring_cqe_get_data64(cqe)] = cqe->res;
      io_uring_cqe_seen(ring, cqe);
    }
  }
  return results;
}

}  // namespace velmor
