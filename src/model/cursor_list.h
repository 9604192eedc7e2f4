// A list walked through one cursor, stored contiguously. The cursor stands on one element or
// on none (the list is empty); appending moves it to the new last element.
#pragma once

#include <cstddef>
#include <vector>

namespace vesk {

template <class T>
class CursorList {
 public:
  static constexpr std::ptrdiff_t kNone = -1;

  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  std::ptrdiff_t cursor() const { return cursor_; }
  bool atNone() const { return cursor_ == kNone; }

  T* current() { return cursor_ == kNone ? nullptr : &items_[cursor_]; }
  const T* current() const { return cursor_ == kNone ? nullptr : &items_[cursor_]; }

  T& append(T item = {}) {
    items_.push_back(std::move(item));
    cursor_ = static_cast<std::ptrdiff_t>(items_.size()) - 1;
    return items_.back();
  }
  // Rewinds to the first element; an empty list keeps no cursor.
  void first() { cursor_ = items_.empty() ? kNone : 0; }
  // Puts the cursor on element I (none when I is out of range).
  void select(size_t i) { cursor_ = i < items_.size() ? static_cast<std::ptrdiff_t>(i) : kNone; }
  void last() { cursor_ = items_.empty() ? kNone : static_cast<std::ptrdiff_t>(items_.size()) - 1; }
  bool hasNext() const { return cursor_ != kNone && cursor_ + 1 < static_cast<std::ptrdiff_t>(items_.size()); }
  bool hasPrev() const { return cursor_ > 0; }
  bool next() { if (!hasNext()) return false; ++cursor_; return true; }
  bool prev() { if (!hasPrev()) return false; --cursor_; return true; }
  void clear() { items_.clear(); cursor_ = kNone; }

  std::vector<T>& items() { return items_; }
  const std::vector<T>& items() const { return items_; }

 private:
  std::vector<T> items_;
  std::ptrdiff_t cursor_ = kNone;
};

}  // namespace vesk
