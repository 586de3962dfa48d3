// A compile that takes many minutes: 20,001 constant expressions, each within what g++ and
// clang++ allow one, worked out as it compiles, in a tree of templates too shallow for their
// limits of depth.
constexpr long long spin(long long seed) {
  long long sum = 0;
  for (long long i = 0; i < 100000; ++i)
    sum += i ^ seed;
  return sum;
}
template <int Low, int High> struct Spin {
  static constexpr long long sum =
      Spin<Low, (Low + High) / 2>::sum + Spin<(Low + High) / 2 + 1, High>::sum;
};
template <int N> struct Spin<N, N> { static constexpr long long sum = spin(N); };
static_assert(Spin<0, 20000>::sum != 0, "");
