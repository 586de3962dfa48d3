// A compile that takes many minutes: each of 300 loops, each within what the compiler allows one
// constant expression, worked out as it compiles.
constexpr long long spin(long long seed) {
  long long sum = 0;
  for (long long i = 0; i < 10000000; ++i)
    sum += i ^ seed;
  return sum;
}
template <int N> struct Spin {
  static_assert(spin(N) != 0, "");
  static constexpr int next = Spin<N - 1>::next;
};
template <> struct Spin<0> { static constexpr int next = 0; };
constexpr int spun = Spin<300>::next;
