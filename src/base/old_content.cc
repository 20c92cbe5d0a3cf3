/*
 * Serves one sequential reading of the old bytes to two readers that advance at their own pace:
 * the line reader through ReadForMaker at maker_at_, and Compare at compare_at_. Whichever is
 * ahead makes Fill append a block to held_, the other takes its bytes from there, and Trim drops
 * what neither needs. held_end() thereby stays the offset that the shared reading has reached.
 * OpenLines has to come before Compare, since bytes the comparison has passed are dropped while
 * maker_reads_ is false.
 */
#include "src/base/old_content.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/text_lines.h"

namespace prask {
namespace {

constexpr size_t kBlockSize = 1 << 16;

}  // namespace

OldContent::OldContent(Opener open) : open_(std::move(open)) {}

Status OldContent::OpenLines(LineReader** lines) {
  *lines = nullptr;
  if (!OpenShared()) return status_;
  maker_reads_ = true;
  lines_ =
      MakeLineReader([this](char* buffer, size_t size, Status* error) { return ReadForMaker(buffer, size, error); });
  *lines = lines_.get();
  return Status::Ok();
}

void OldContent::Compare(std::string_view data) {
  while (same_ && !data.empty()) {
    std::string_view old;
    // An empty old piece means that the old content ended while new bytes remain, which is a
    // difference. The piece may be shorter than data, at the end of a block for instance, so only
    // old.size() bytes are compared and the loop goes on with the rest.
    if (!NextForComparison(data.size(), &old) || old.empty() || std::memcmp(old.data(), data.data(), old.size()) != 0) {
      same_ = false;
      break;
    }
    compare_at_ += old.size();
    data.remove_prefix(old.size());
    Trim();
  }
  if (!same_) {
    // Nothing more is read or held for it.
    own_.reset();
    Trim();
  }
}

bool OldContent::Same() {
  if (!same_) return false;
  std::string_view rest;
  // Asks for one byte past what was compared: a successful but empty answer means that the old
  // content ends here too. Old "abc" against new "ab" gets "c" and so differs.
  if (!NextForComparison(1, &rest) || !rest.empty()) same_ = false;
  return same_;
}

void OldContent::Close() {
  lines_.reset();
  shared_.reset();
  own_.reset();
  held_.Clear();
  maker_reads_ = false;
}

bool OldContent::OpenShared() {
  if (!opened_) {
    opened_ = true;
    status_ = open_(&shared_);
    if (!status_.ok) at_end_ = true;
  }
  return status_.ok;
}

bool OldContent::Fill() {
  if (!OpenShared() || at_end_) return false;
  size_t count = 0;
  Status read = shared_->Read(held_.Room(kBlockSize), kBlockSize, &count);
  if (read.ok) held_.Added(count);
  if (!read.ok) status_ = read;
  if (!read.ok || count == 0) {
    at_end_ = true;
    return false;
  }
  return true;
}

long OldContent::ReadForMaker(char* buffer, size_t size, Status* error) {
  if (maker_at_ == held_end() && !comparing_from_held()) {
    // Nothing else needs these bytes: they need not be held on the way.
    size_t count = 0;
    if (OpenShared() && !at_end_) {
      const Status read = shared_->Read(buffer, size, &count);
      if (!read.ok) status_ = read;
      if (!read.ok || count == 0) at_end_ = true;
    }
    if (!status_.ok) {
      *error = status_;
      return -1;
    }
    maker_at_ += count;
    // held_ is empty here, so its offset moves along; otherwise held_end() would lag behind the
    // shared reading.
    held_from_ = maker_at_;
    return static_cast<long>(count);
  }
  // Bytes still held are handed out before the end or a read error is reported.
  if (maker_at_ == held_end() && !Fill()) {
    if (status_.ok) return 0;
    *error = status_;
    return -1;
  }
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, held_end() - maker_at_));
  std::memcpy(buffer, held_.data() + (maker_at_ - held_from_), count);
  maker_at_ += count;
  Trim();
  return static_cast<long>(count);
}

bool OldContent::NextForComparison(size_t size, std::string_view* next) {
  if (on_own_) return ReadOwn(size, next);
  if (compare_at_ == held_end() && !Fill()) {
    *next = std::string_view();
    return status_.ok;
  }
  const size_t count = static_cast<size_t>(std::min<uint64_t>(size, held_end() - compare_at_));
  *next = std::string_view(held_.data() + (compare_at_ - held_from_), count);
  return true;
}

bool OldContent::ReadOwn(size_t size, std::string_view* next) {
  *next = std::string_view();
  // The empty buffer marks the first call, the only one that opens and skips.
  if (own_buffer_.empty()) {
    own_buffer_.resize(kBlockSize);
    if (!open_(&own_).ok) return false;
    // The own reading starts where the comparison stands.
    for (uint64_t skipped = 0; skipped < compare_at_;) {
      size_t count = 0;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(own_buffer_.size(), compare_at_ - skipped));
      if (!own_->Read(own_buffer_.data(), want, &count).ok || count == 0) return false;
      skipped += count;
    }
  }
  if (own_ == nullptr) return false;
  size_t count = 0;
  if (!own_->Read(own_buffer_.data(), std::min(size, own_buffer_.size()), &count).ok) return false;
  *next = std::string_view(own_buffer_.data(), count);
  return true;
}

void OldContent::Trim() {
  if (comparing_from_held() && maker_reads_) {
    const uint64_t apart = maker_at_ > compare_at_ ? maker_at_ - compare_at_ : compare_at_ - maker_at_;
    // With the maker at 300000 and the comparison at 0 the distance exceeds kMaxHeld (262144), so
    // the comparison leaves held_ for good and the minimum below no longer counts it.
    if (apart > kMaxHeld) on_own_ = true;
  }
  uint64_t needed_from = held_end();
  if (maker_reads_) needed_from = std::min(needed_from, maker_at_);
  if (comparing_from_held()) needed_from = std::min(needed_from, compare_at_);
  held_.DropFront(static_cast<size_t>(needed_from - held_from_));
  held_from_ = needed_from;
}

char* OldContent::Held::Room(size_t size) {
  // Sliding the held bytes to the front is tried before growing. With 65536 bytes filling the
  // buffer and none dropped, a request for 65536 more doubles the capacity to 131072.
  if (end_ + size > capacity_ && begin_ > 0) {
    std::memmove(bytes_.get(), bytes_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ + size > capacity_) {
    const size_t capacity = std::max(2 * capacity_, end_ + size);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (end_ > 0) std::memcpy(bigger.get(), bytes_.get(), end_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
  }
  return bytes_.get() + end_;
}

void OldContent::Held::DropFront(size_t count) {
  begin_ += count;
  // Starting over at 0 once empty spares the next Room a move.
  if (begin_ == end_) begin_ = end_ = 0;
}

void OldContent::Held::Clear() {
  bytes_.reset();
  capacity_ = begin_ = end_ = 0;
}

}  // namespace prask
