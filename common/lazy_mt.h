// common/lazy_mt.h: std::mt19937_64's sequence, worked out only as far as it
// is drawn. The reels seed the generator afresh for every frame and draw two
// or three numbers from each seed; the standard engine spreads every seed
// over all 312 words of its state and twists them all before the first draw.
// Here a seed is spread only as far as the draws need (a word, its neighbour
// and the one 156 on), and a word is twisted when it is drawn.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

class LazyMt64 {
 public:
  using result_type = std::uint64_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }

  explicit LazyMt64(result_type value = 5489u) { seed(value); }

  void seed(result_type value) {
    x_[0] = value;
    spread_ = 1;
    twisted_ = 0;
    next_ = 0;
  }

  result_type operator()() {
    if (next_ == kN) next_ = twisted_ = 0;  // the next round
    TwistThrough(next_);
    result_type z = x_[next_++];
    z ^= (z >> 29) & 0x5555555555555555ull;
    z ^= (z << 17) & 0x71D67FFFEDA60000ull;
    z ^= (z << 37) & 0xFFF7EEE000000000ull;
    z ^= z >> 43;
    return z;
  }

  void discard(unsigned long long draws) {
    for (; draws > 0; --draws) (*this)();
  }

 private:
  static constexpr std::size_t kN = 312, kM = 156;
  static constexpr result_type kUpper = ~result_type{0} << 31, kLower = ~kUpper;

  // The seed's words up to index last.
  void SpreadThrough(std::size_t last) {
    for (; spread_ <= last; ++spread_)
      x_[spread_] = 6364136223846793005ull * (x_[spread_ - 1] ^ (x_[spread_ - 1] >> 62)) + spread_;
  }

  // Twists the words of this round up to index last, in order: word k takes
  // word k + 1 as it was and word k + 156 as it was (before the middle) or as
  // twisted already (from the middle on, counted round the end).
  void TwistThrough(std::size_t last) {
    for (; twisted_ <= last; ++twisted_) {
      const std::size_t k = twisted_;
      SpreadThrough(std::min(k + kM, kN - 1));
      const result_type y = (x_[k] & kUpper) | (x_[(k + 1) % kN] & kLower);
      x_[k] = x_[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1) != 0 ? 0xB5026F5AA96619E9ull : 0);
    }
  }

  std::array<result_type, kN> x_{};
  std::size_t spread_ = 0;   // words of the seed worked out (the whole state after one round)
  std::size_t twisted_ = 0;  // words of this round twisted
  std::size_t next_ = 0;     // the word the next draw takes
};
