// host/small_list.h: a short list kept on the stack, for the waits of both
// systems (host/posix/wait.cpp, host/wake_sources.cpp).
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

namespace host {

// A wait watches a handful of descriptors, and lists on the heap would be
// allocated and freed at every wait and every step of an animation. Past its
// room it moves to the heap, whole.
template <class T, std::size_t kRoom = 8>
class SmallList {
 public:
  SmallList() = default;
  SmallList(const SmallList& other) { *this = other; }
  SmallList& operator=(const SmallList& other) {
    if (this == &other) return *this;
    size_ = 0;
    for (const T& value : other) push_back(value);
    return *this;
  }
  void push_back(const T& value) {
    if (size_ == room_) Grow();
    data_[size_++] = value;
  }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  void erase(T* at) {
    std::copy(at + 1, end(), at);
    --size_;
  }

 private:
  void Grow() {
    auto larger = std::make_unique<T[]>(room_ * 2);
    std::copy(begin(), end(), larger.get());
    heap_ = std::move(larger);
    data_ = heap_.get();
    room_ *= 2;
  }

  std::array<T, kRoom> stack_{};
  std::unique_ptr<T[]> heap_;
  T* data_ = stack_.data();  // stack_ until it is outgrown
  std::size_t size_ = 0;
  std::size_t room_ = kRoom;
};

}  // namespace host
