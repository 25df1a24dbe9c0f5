#include "geometry/skeleton.h"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <utility>

namespace {

// ---- Floating point with a running error bound ---------------------------

// A little above the unit roundoff 2^-53, so that a bound stays a bound when
// it is itself rounded.
constexpr double kRound = 1.2e-16;
constexpr double kWiden = 1.0 + 16.0 * kRound;
constexpr int kUnsure = 2;

// A value known to lie within v - e .. v + e; e is 0 when v is exact. Its
// arithmetic runs in every predicate and is kept inline in the callers.
struct Approx {
    double v = 0.0;
    double e = 0.0;
};

// p + err == a * b exactly (Dekker's product, no fused multiply-add needed).
[[gnu::always_inline]] inline void two_product(double a, double b, double& p, double& err)
{
    constexpr double split = 134217729.0;  // 2^27 + 1
    p = a * b;
    double ca = split * a, cb = split * b;
    double ahi = ca - (ca - a), alo = a - ahi;
    double bhi = cb - (cb - b), blo = b - bhi;
    err = ((ahi * bhi - p) + ahi * blo + alo * bhi) + alo * blo;
}

[[gnu::always_inline]] inline Approx operator+(Approx a, Approx b)
{
    double s = a.v + b.v;
    if (a.e == 0.0 && b.e == 0.0) {
        double bv = s - a.v;
        if ((a.v - (s - bv)) + (b.v - bv) == 0.0)
            return {s, 0.0};
    }
    return {s, (a.e + b.e + kRound * std::fabs(s)) * kWiden};
}

[[gnu::always_inline]] inline Approx operator-(Approx a) { return {-a.v, a.e}; }
[[gnu::always_inline]] inline Approx operator-(Approx a, Approx b) { return a + -b; }

// a + b, and whether it is exact.
[[gnu::always_inline]] inline double sum_exact(double a, double b, bool& exact)
{
    double s = a + b;
    double bv = s - a;
    exact = exact && (a - (s - bv)) + (b - bv) == 0.0;
    return s;
}

// The number of significant bits of a double (0 for zero).
[[gnu::always_inline]] inline int significant_bits(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    std::uint64_t mant = u & ((std::uint64_t{1} << 52) - 1);
    if ((u & ~(std::uint64_t{1} << 63)) == 0)
        return 0;
    mant |= std::uint64_t{1} << 52;
    return 53 - __builtin_ctzll(mant);
}

// For the exact shortcut of Cramer's rule: a zero's highest and lowest
// set bit, so that it widens no span.
constexpr int kNoBits = 1 << 20;

// The exponents of the highest and lowest set bits of v; false when v is
// not a normal double within 2^-300 .. 2^300 (or zero).
inline bool bit_span(double v, int& hi, int& lo)
{
    if (v == 0.0) {
        hi = -kNoBits;
        lo = kNoBits;
        return true;
    }
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    const int biased = static_cast<int>((u >> 52) & 0x7ff);
    hi = biased - 1023;
    lo = hi - significant_bits(v) + 1;
    return biased != 0 && biased != 0x7ff && lo >= -300 && hi <= 300;
}

// True when the quotient q is 0 or a normal double well inside the range,
// so that over a power of two it is exact.
[[gnu::always_inline]] inline bool quotient_in_range(double q)
{
    q = std::fabs(q);
    return q == 0.0 || (q > 1e-290 && q < 1e290);
}

// Whether the faster exact shortcuts are taken (tests compare them with the
// general arithmetic, which must give the same bits).
thread_local bool shortcuts = true;

[[gnu::always_inline]] inline Approx operator*(Approx a, Approx b)
{
    if (a.e == 0.0 && b.e == 0.0) {
        double p = a.v * b.v;
        // Short mantissas multiply exactly (away from underflow).
        if (significant_bits(a.v) + significant_bits(b.v) <= 53 &&
            (p == 0.0 || std::fabs(p) > 1e-290))
            return {p, 0.0};
        return {p, kRound * std::fabs(p) * kWiden};
    }
    double p = a.v * b.v;
    return {p, (std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e + kRound * std::fabs(p)) * kWiden};
}

// A value with the significant bits of v, as operator* takes them for an
// exact value (known up front for the planes' coefficients).
struct Counted {
    Approx a;
    int bits;
};

[[gnu::always_inline]] inline Counted counted(Approx a) { return {a, a.e == 0.0 ? significant_bits(a.v) : 0}; }

// x.a * y.a, exactly as operator* makes it.
[[gnu::always_inline]] inline Approx operator*(Counted x, Counted y)
{
    if (x.a.e == 0.0 && y.a.e == 0.0) {
        double p = x.a.v * y.a.v;
        if (x.bits + y.bits <= 53 && (p == 0.0 || std::fabs(p) > 1e-290))
            return {p, 0.0};
        return {p, kRound * std::fabs(p) * kWiden};
    }
    return x.a * y.a;
}

inline Approx operator/(Approx a, Approx b)
{
    double q = a.v / b.v;
    double mag = std::fabs(b.v) - b.e;
    if (!(mag > 0.0))
        return {q, std::numeric_limits<double>::infinity()};
    if (a.e == 0.0 && b.e == 0.0) {
        double p, err;
        two_product(q, b.v, p, err);
        if (p == a.v && err == 0.0)
            return {q, 0.0};
    }
    return {q, ((a.e + std::fabs(q) * b.e) / mag + kRound * std::fabs(q)) * kWiden};
}

// The sign of a value known within v +- e: -1, 0, 1, or kUnsure.
template <class T>
int sign_within(T v, T e)
{
    if (v > e)
        return 1;
    if (v < -e)
        return -1;
    if (v == 0 && e == 0)
        return 0;
    return kUnsure;
}

inline int sign_of(Approx a) { return sign_within(a.v, a.e); }

inline int sign_of(const mpq_class& q) { return sgn(q); }

// Raised when a value has left the doubles (an infinity or not a number
// from an input far out of range): the run cannot go on and fails.
struct OutOfRange {};

// The largest corner coordinate and the largest ratio of edge speeds a run
// takes on.
constexpr double kLargestCoordinate = 1e15;
constexpr double kLargestSpeed = 1e9;

// A double as an exact rational.
mpq_class rational(double v)
{
    if (!std::isfinite(v))
        throw OutOfRange{};
    return mpq_class(v);
}

// A nonzero finite double as odd * 2^shift.
void odd_and_shift(double v, std::int64_t& odd, int& shift)
{
    int ex = 0;
    const double m = std::frexp(v, &ex);  // v = m 2^ex, 0.5 <= |m| < 1
    odd = static_cast<std::int64_t>(std::ldexp(m, 53));
    shift = ex - 53;
    const int zeros = __builtin_ctzll(static_cast<std::uint64_t>(odd));
    odd >>= zeros;
    shift += zeros;
}

// q = n / d (doubles, d not 0) in lowest terms, as the quotient of their
// rationals would be, without a division of rationals: the odd parts are
// reduced by their greatest common divisor and the power of two goes to
// one side.
void set_quotient(mpq_class& q, double n, double d)
{
    if (!std::isfinite(n) || !std::isfinite(d))
        throw OutOfRange{};
    if (n == 0.0) {
        q = 0;
        return;
    }
    std::int64_t on = 0, od = 0;
    int sn = 0, sd = 0;
    odd_and_shift(n, on, sn);
    odd_and_shift(d, od, sd);
    if (od < 0) {
        on = -on;
        od = -od;
    }
    const std::int64_t g = std::gcd(on < 0 ? -on : on, od);
    mpz_set_si(q.get_num_mpz_t(), static_cast<long>(on / g));
    mpz_set_si(q.get_den_mpz_t(), static_cast<long>(od / g));
    const int shift = sn - sd;
    if (shift > 0)
        mpz_mul_2exp(q.get_num_mpz_t(), q.get_num_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    else if (shift < 0)
        mpz_mul_2exp(q.get_den_mpz_t(), q.get_den_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
}

// n / d (doubles) rounded toward zero, as a rational's nearest double
// below it in magnitude is taken, with the exact remainder n - q d; false
// when the values are too large or too small for the remainder to be exact.
bool truncated_quotient(double n, double d, double& q, double& rest)
{
    auto moderate = [](double v) { return std::fabs(v) > 1e-140 && std::fabs(v) < 1e140; };
    if (n == 0.0) {
        q = rest = 0.0;
        return moderate(d);
    }
    if (!moderate(n) || !moderate(d))
        return false;
    // The remainder of a quotient rounded either way is a double: n - p
    // is exact (p is within a factor of two of n) and so is the rest.
    auto rest_of = [&](double v) {
        double p, err;
        two_product(v, d, p, err);
        return (n - p) - err;
    };
    q = n / d;
    rest = rest_of(q);
    if (rest != 0.0 && (rest > 0.0) != (d > 0.0) && (q > 0.0)) {
        q = std::nextafter(q, 0.0);  // the nearest double was above
        rest = rest_of(q);
    } else if (rest != 0.0 && (rest > 0.0) == (d > 0.0) && (q < 0.0)) {
        q = std::nextafter(q, 0.0);  // the nearest double was below
        rest = rest_of(q);
    }
    return true;
}

// s = a b + c d when that is exact in doubles.
bool exact_sum(double a, double b, double c, double d, double& s)
{
    double p, ep, q, eq;
    two_product(a, b, p, ep);
    two_product(c, d, q, eq);
    if (ep != 0.0 || eq != 0.0 || !std::isfinite(p) || !std::isfinite(q))
        return false;
    auto tiny = [](double v) { return v != 0.0 && std::fabs(v) < 1e-290; };
    if (tiny(p) || tiny(q))
        return false;
    s = p + q;
    const double bb = s - p;
    return std::isfinite(s) && (p - (s - bb)) + (q - bb) == 0.0;
}

// The row a, b, c, e (e a double, or the rational `exact` when given) times
// one positive number, in integers: a row so scaled leaves Cramer's ratios
// as they are.
void integer_row(double a, double b, double c, double e, const mpq_class* exact, mpz_class (&out)[4])
{
    const double v[4] = {a, b, c, e};
    const int doubles = exact ? 3 : 4;
    std::int64_t mant[4] = {0, 0, 0, 0};
    int exp[4] = {0, 0, 0, 0};
    // A rational offset's numerator takes no power of two below 1.
    int least = exact ? 0 : std::numeric_limits<int>::max();
    for (int i = 0; i < doubles; ++i) {
        if (!std::isfinite(v[i]))
            throw OutOfRange{};
        if (v[i] == 0.0)
            continue;
        int ex = 0;
        const double m = std::frexp(v[i], &ex);  // v = m 2^ex, 0.5 <= |m| < 1
        mant[i] = static_cast<std::int64_t>(std::ldexp(m, 53));
        exp[i] = ex - 53;
        least = std::min(least, exp[i]);
    }
    for (int i = 0; i < doubles; ++i) {
        out[i] = static_cast<long>(mant[i]);
        if (mant[i] != 0)
            mpz_mul_2exp(out[i].get_mpz_t(), out[i].get_mpz_t(), static_cast<mp_bitcnt_t>(exp[i] - least));
        if (exact)
            out[i] *= exact->get_den();
    }
    if (exact)
        mpz_mul_2exp(out[3].get_mpz_t(), exact->get_num_mpz_t(), static_cast<mp_bitcnt_t>(-least));
}

Approx approx_of(const mpq_class& q)
{
    double v = q.get_d();
    if (q == v)
        return {v, 0.0};
    return {v, 2.5e-16 * std::fabs(v) + std::numeric_limits<double>::denorm_min()};
}

// The second stage: long double with a running error bound, for the
// decisions that doubles leave open (near ties); what it leaves open goes
// to rational arithmetic.
constexpr long double kFineRound = 5.5e-20L;  // above 2^-64
constexpr long double kFineWiden = 1.0L + 16.0L * kFineRound;

struct Fine {
    long double v = 0.0L;
    long double e = 0.0L;
};

inline Fine operator+(Fine a, Fine b)
{
    long double s = a.v + b.v;
    return {s, (a.e + b.e + kFineRound * std::fabs(s)) * kFineWiden};
}
inline Fine operator-(Fine a) { return {-a.v, a.e}; }
inline Fine operator-(Fine a, Fine b) { return a + -b; }
inline Fine operator*(Fine a, Fine b)
{
    long double p = a.v * b.v;
    return {p, (std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e + kFineRound * std::fabs(p)) * kFineWiden};
}
inline Fine operator/(Fine a, Fine b)
{
    long double q = a.v / b.v;
    long double mag = std::fabs(b.v) - b.e;
    if (!(mag > 0.0L))
        return {q, std::numeric_limits<long double>::infinity()};
    return {q, ((a.e + std::fabs(q) * b.e) / mag + kFineRound * std::fabs(q)) * kFineWiden};
}

inline int sign_of(Fine a) { return sign_within(a.v, a.e); }

// A rational as a long double with its error bound (two doubles' worth);
// `rest` is room for the part below the first double.
Fine fine_of(const mpq_class& q, mpq_class& rest)
{
    double hi = q.get_d();
    if (!std::isfinite(hi))
        throw OutOfRange{};
    mpq_set_d(rest.get_mpq_t(), hi);
    mpq_sub(rest.get_mpq_t(), q.get_mpq_t(), rest.get_mpq_t());
    double lo = rest.get_d();
    long double v = static_cast<long double>(hi) + lo;
    return {v, (std::fabs(static_cast<long double>(lo)) * 4.5e-16L + kFineRound * std::fabs(v)) * kFineWiden};
}

// The sign of ax * by - ay * bx when the rounded products do not settle it.
int cross_sign_close(double ax, double ay, double bx, double by)
{
    double p, ep, q, eq;
    two_product(ax, by, p, ep);
    two_product(ay, bx, q, eq);
    double d = p - q;
    double bound = (kRound * std::fabs(d) + std::fabs(ep) + std::fabs(eq)) * kWiden;
    if (d > bound)
        return 1;
    if (d < -bound)
        return -1;
    if (ep == 0.0 && eq == 0.0 && d == 0.0)
        return 0;  // p and q exact and equal
    return sign_of(rational(ax) * rational(by) - rational(ay) * rational(bx));
}

// The exact sign of ax * by - ay * bx.
[[gnu::always_inline]] inline int cross_sign(double ax, double ay, double bx, double by)
{
    // Settled by the rounded products when they lie far enough apart (each
    // product and the difference round by at most 2^-53 of their size; away
    // from underflow).
    const double p = ax * by, q = ay * bx, d = p - q;
    const double size = std::fabs(p) + std::fabs(q);
    if (size > 1e-280 && size < 1e300 && std::fabs(d) > 4.5e-16 * size)
        return d > 0.0 ? 1 : -1;
    if ((ax == 0.0 || by == 0.0) && (ay == 0.0 || bx == 0.0))
        return 0;  // both products 0
    return cross_sign_close(ax, ay, bx, by);
}

// The exact sign of np / dp - nq / dq (dp and dq not 0).
int ratio_cmp(double np, double dp, double nq, double dq)
{
    return cross_sign(np, dp, nq, dq) * ((dp > 0.0) == (dq > 0.0) ? 1 : -1);
}

// The exact sign of (b - a) x (c - a): positive when a, b, c turn left.
int orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    {
        // Settled in doubles when far enough from 0 (the bound of Shewchuk's
        // first filter; away from underflow and overflow).
        const double l = (bx - ax) * (cy - ay), r = (by - ay) * (cx - ax), d = l - r;
        const double size = std::fabs(l) + std::fabs(r);
        if (size > 1e-280 && size < 1e300 && std::fabs(d) > 3.3306690738754716e-16 * size)
            return d > 0.0 ? 1 : -1;
    }
    Approx s = (Approx{bx} - Approx{ax}) * (Approx{cy} - Approx{ay}) -
               (Approx{by} - Approx{ay}) * (Approx{cx} - Approx{ax});
    int r = sign_of(s);
    if (r != kUnsure)
        return r;
    mpq_class X = rational(ax), Y = rational(ay);
    return sign_of((rational(bx) - X) * (rational(cy) - Y) - (rational(by) - Y) * (rational(cx) - X));
}

// The exact sign of (b - a) . (c - b).
int onward(double ax, double ay, double bx, double by, double cx, double cy)
{
    Approx s = (Approx{bx} - Approx{ax}) * (Approx{cx} - Approx{bx}) +
               (Approx{by} - Approx{ay}) * (Approx{cy} - Approx{by});
    int r = sign_of(s);
    if (r != kUnsure)
        return r;
    mpq_class X = rational(bx), Y = rational(by);
    return sign_of((X - rational(ax)) * (rational(cx) - X) + (Y - rational(ay)) * (rational(cy) - Y));
}

// The solution of three planes a x + b y + c t = e by Cramer's rule:
// x = nx / d, y = ny / d, t = nt / d.
template <class T>
void cramer(const T a[3], const T b[3], const T c[3], const T e[3], T& d, T& nx, T& ny, T& nt)
{
    T bc0 = b[1] * c[2] - b[2] * c[1], bc1 = b[0] * c[2] - b[2] * c[0], bc2 = b[0] * c[1] - b[1] * c[0];
    T ac0 = a[1] * c[2] - a[2] * c[1], ac1 = a[0] * c[2] - a[2] * c[0], ac2 = a[0] * c[1] - a[1] * c[0];
    T ab0 = a[1] * b[2] - a[2] * b[1], ab1 = a[0] * b[2] - a[2] * b[0], ab2 = a[0] * b[1] - a[1] * b[0];
    d = a[0] * bc0 - a[1] * bc1 + a[2] * bc2;
    nx = e[0] * bc0 - e[1] * bc1 + e[2] * bc2;
    ny = -(e[0] * ac0 - e[1] * ac1 + e[2] * ac2);
    nt = e[0] * ab0 - e[1] * ab1 + e[2] * ab2;
}

struct Seg {
    double x0, y0, x1, y1;
    int loop;
    int index;
};

// List i of a pool kept from run to run, emptied, its room kept.
template <class T>
std::vector<T>& pooled(std::vector<std::vector<T>>& pool, std::size_t i)
{
    if (pool.size() <= i)
        pool.resize(i + 1);
    std::vector<T>& list = pool[i];
    list.clear();
    return list;
}

// ---- The wavefront --------------------------------------------------------

// A plane a x + b y + c t = e of (x, y, time) space. For the plane of a
// moving edge (a, b) is its inward unit normal and -c its speed; the edge's
// direction is (b, -a).
struct Plane {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    Approx e;
    Fine fe;  // e in the second stage
    int exact = -1;  // index of the exact offset when e is not a double
    int face = -1;
    bool edge = false;  // the plane of a wavefront edge
    // Significant bits of a, b, c (to tell exact products quickly).
    int bits_a = 0;
    int bits_b = 0;
    int bits_c = 0;
    int bits_e = 0;  // of e.v
    // Whether a, b, c and e are exact doubles of moderate exponent, and per
    // coefficient the exponents of its highest and lowest set bits (0 and
    // kNoBits for a zero): enough to see when Cramer's rule on three such
    // planes cannot round.
    bool grid = false;
    int hi[4] = {0, 0, 0, 0};
    int lo[4] = {0, 0, 0, 0};
};

// Where three planes meet, with its exact coordinates once they were needed.
struct Point {
    int plane[3] = {-1, -1, -1};
    Approx x, y, t;
    int fine = -1;  // index of the second-stage coordinates once needed
    int exact = -1;
    // When the determinant and the numerators of Cramer's rule came out
    // exact in doubles: x = rx / rd, y = ry / rd, t = rt / rd exactly, so
    // that most ties are settled without rationals.
    bool ratio = false;
    bool no_ratio = false;  // `ratio_of` found none
    double rd = 0.0;
    double rx = 0.0;
    double ry = 0.0;
    double rt = 0.0;

    void set_ratio(double d, double nx, double ny, double nt)
    {
        ratio = true;
        rd = d;
        rx = nx;
        ry = ny;
        rt = nt;
    }
};

struct FinePoint {
    Fine x, y, t;
};

struct Candidate {
    double lo;
    double hi;
    int plane;
    bool refined = false;  // the bounds are those of the second stage
};

// A wavefront vertex: the end of its in-edge (plane L) and the start of its
// out-edge (plane R). It moves along the line where L and R meet; a straight
// vertex between two edges of one plane moves along R and its pivot W, the
// perpendicular through the point where it started.
struct Vertex {
    int prev = -1;
    int next = -1;
    int L = -1;
    int R = -1;
    int W = -1;
    int node = -1;
    bool alive = true;
    bool reflex = false;
    // A vertex between edges that lie on one line now: a spike (edges
    // doubling back) closes up to the nearer far end; otherwise the faster
    // edge takes over the slower one's extent (+1: the out-edge is the
    // faster).
    bool spike = false;
    int absorb = 0;
    // Split candidates (in Wavefront::cands_): the earliest few by (lower
    // bound, plane); the others come at or after `horizon` in that order and
    // are found again when needed.
    double horizon = 0.0;
    int horizon_plane = 0;
    // A time by which v has certainly gone (NaN until found).
    double gone = std::numeric_limits<double>::quiet_NaN();
    double vel_x = 0.0;  // its velocity in plan, once `gone` is finite
    double vel_y = 0.0;
};

struct Node {
    Point at;
    bool input = false;
    double x = 0.0;
    double y = 0.0;
};

// A side of a face from node to node, the face on its left; `other` is the
// plane on its right (kGround for the edge itself).
struct Arc {
    int from;
    int to;
    int other;
};
constexpr int kGround = -2;

enum class Kind : std::uint8_t { zip, edge, split };

// An event at a point and time: the collapse of v's out-edge (aux: the
// edge's end vertex when the event was made), v reaching an edge of plane
// aux, or the zip of v (aux: how often it waited for its far ends to be
// placed). Events are checked when their time comes: one whose vertices
// have gone or changed is passed over.
struct Event {
    Kind kind;
    int v;
    int aux;
    Point at;
    bool touching = false;  // a split at the point where v was made
};

struct Ray {
    bool out;
    int plane;
    int vertex;  // in: the edge's start vertex; out: its end vertex
    double dx;
    double dy;
};

// The wavefront: loops of vertices joined by edges, each edge on the plane
// of the boundary edge it comes from. Events come from a heap in exact
// order of time. Whatever reaches one point at once (the event's vertices,
// those joined to them by edges of no length, and the edges split there)
// is taken apart and its edges that go on are joined again in pairs round
// the point; each vertex that ends leaves a side of the two faces it
// separated. At the end every face is chained from its sides.
class Wavefront {
public:
    SkeletonResult run(const std::vector<std::vector<SkeletonEdge>>& loops);
    // Back to the state of a new wavefront, the room of its lists kept for
    // the next run.
    void reset();
    // True when the last run was large enough for its room to be given back.
    bool large() const { return verts_.capacity() > 16384; }

private:
    // Arithmetic on planes and points.
    mpq_class offset(int plane);
    const mpq_class& exact_offset(int index);
    int add_ratio_plane(double a, double b, double c, double n, double d);
    const std::array<mpq_class, 3>& exact(Point& p);
    [[gnu::always_inline]] bool ratio_of(Point& p)
    {
        if (p.ratio || p.no_ratio)
            return p.ratio;
        return find_ratio(p);
    }
    bool find_ratio(Point& p);
    std::array<mpq_class, 3>& next_point(Point& p);
    mpq_class& next_offset();
    int add_exact_plane(double a, double b, double c, const mpq_class& e);
    void integer_point(const Point& p);
    const FinePoint* fine(Point& p);
    [[gnu::always_inline]] bool meet(int i, int j, int k, Point& out);
    bool meet_general(Point& out);  // out's planes set
    // The side settled in floating point in line; the rest out of line.
    int side(int plane, Point& q)
    {
        if (plane == q.plane[0] || plane == q.plane[1] || plane == q.plane[2])
            return 0;
        const Plane& p = planes_[static_cast<std::size_t>(plane)];
        const int r = sign_of(Approx{p.a} * q.x + Approx{p.b} * q.y + Approx{p.c} * q.t - p.e);
        return r != kUnsure ? r : side_unsure(plane, q);
    }
    int side_unsure(int plane, Point& q);
    // Exact times are compared in line; the rest out of line.
    int cmp_time(Point& p, Point& q)
    {
        if (p.t.e == 0.0 && q.t.e == 0.0 && shortcuts)
            return (p.t.v > q.t.v) - (p.t.v < q.t.v);
        return cmp_time_inexact(p, q);
    }
    int cmp_time_inexact(Point& p, Point& q);
    bool same_point(Point& p, Point& q);
    int cmp_along(double dx, double dy, Point& p, Point& q);
    bool same_plane(int i, int j);
    bool same_planes(const Point& p, const Point& q) const;
    int faster(int L, int R);

    int add_plane(double a, double b, double c, Approx e, int face, bool edge);
    int plane_through(double nx, double ny, Point& q);
    int plane_through_input(double nx, double ny, double px, double py);
    int time_plane();
    double dir_x(int p) const { return planes_[static_cast<std::size_t>(p)].b; }
    double dir_y(int p) const { return -planes_[static_cast<std::size_t>(p)].a; }

    // Vertices and events.
    Vertex& vx(int v) { return verts_[static_cast<std::size_t>(v)]; }
    int tp1(int v) { return vx(v).W >= 0 ? vx(v).R : vx(v).L; }
    int tp2(int v) { return vx(v).W >= 0 ? vx(v).W : vx(v).R; }
    int new_vertex(int L, int R, int W, int node);
    int joint(int L, int R, Point& q, int node, bool input, double px, double py);
    bool at(int v, Point& q);
    int bound_start(int u, Point& q);
    int bound_end(int u, Point& q);
    int new_node(Point& q, bool input, double px, double py);
    int node_now(Point& q);
    void push_event(Kind kind, int v, int aux, const Point& at, bool touching = false);
    bool later(int a, int b);
    void edge_event(int u);
    bool inside_edge(int plane, Point& q);
    void find_candidates(int v, bool first, double keep_below);
    double exit_time(const Approx& m1, const Approx& m2, const Approx& m3, const Point& start, double& vel_x,
                     double& vel_y);
    bool off_side(int plane, const Point& q) const;
    bool planes_near(const Point& start, double vel_x, double vel_y, double gone, std::vector<int>& out);
    void index_outline();
    void join_equal_planes();
    int cell_col(double x) const;
    int cell_row(double y) const;
    bool refine(int v, Candidate& c);
    void next_split(int v, bool same_time);
    void arcs_of(int v, int to);
    void kill(int v);
    void cluster(Point& q);
    void handle(int e);
    void schedule_new(const std::vector<int>& made, bool start);

    bool prepare(const std::vector<std::vector<SkeletonEdge>>& loops, SkeletonResult& result);
    void build_faces(SkeletonResult& result);
    void untouched(std::vector<std::array<double, 3>> ring, std::vector<std::vector<std::array<double, 3>>>& out,
                   std::vector<double>& areas);
    std::span<const std::vector<SkeletonEdge>> kept_loops() const { return {loops_.data(), loop_count_}; }
    void drop_dust(std::vector<std::array<double, 3>>& pts) const;

    std::vector<Plane> planes_;
    // Exact offsets and points, offsets_used_ and points_used_ of them in
    // use: the rest are kept from run to run with their room.
    std::deque<mpq_class> offsets_;
    std::size_t offsets_used_ = 0;
    // An exact offset kept as the quotient n / d of two doubles, its
    // rational made only when needed.
    struct OffsetRatio {
        double n = 0.0;
        double d = 1.0;
        bool made = true;
        bool known = false;  // n and d hold the offset (else only the rational)
    };
    std::vector<OffsetRatio> offset_ratios_;
    mpq_class rest_;
    struct Integers {
        mpz_class row[3][4];
        mpz_class bc[3], ac[3], ab[3];
        mpz_class d, nx, ny, nt;
        mpz_class pd, px, py;  // a first point's d, nx, ny
    } cramer_;  // exact Cramer's rule in integers
    std::deque<std::array<mpq_class, 3>> points_;  // stays in place as it grows
    std::size_t points_used_ = 0;
    std::deque<FinePoint> fine_points_;
    std::vector<Vertex> verts_;
    std::vector<Node> nodes_;
    std::vector<std::vector<int>> pieces_;  // per plane: vertices whose out-edge lies on it
    std::vector<int> edge_planes_;          // planes of wavefront edges
    // Per plane: the first edge plane with the same coefficients and offset
    // (edges along one line at one speed), else itself; per such first
    // plane, the edge planes equal to it.
    std::vector<int> ident_;
    std::vector<std::vector<int>> alike_;
    std::vector<int> seen_;                // per plane: stamp of the search that met it
    int search_ = 0;
    std::vector<int> live_;                 // per plane: its edges in the wavefront
    std::vector<Candidate> scratch_;
    // The event in hand: its vertices, the edges it splits, the rays round
    // its point, the vertices it makes.
    std::vector<int> members_;
    std::vector<int> splits_;
    std::vector<Ray> rays_;
    std::vector<int> made_;
    std::vector<Event> events_;
    std::vector<int> heap_;
    std::vector<std::vector<Arc>> arcs_;  // per face (a pool: faces_ in use)
    std::size_t faces_ = 0;
    std::vector<std::vector<Candidate>> cands_;  // per vertex (a pool)
    std::vector<int> nodes_now_;          // nodes made at the current time
    std::vector<int> face_plane_;         // per face: the plane of its edge
    std::vector<int> mark_;               // cluster membership stamps
    int stamp_ = 0;
    int time_plane_ = -1;
    Point now_;
    std::vector<std::vector<SkeletonEdge>> loops_;  // a pool: loop_count_ in use
    std::size_t loop_count_ = 0;
    // Lists of one step kept for their room.
    std::vector<SkeletonEdge> turned_;
    std::vector<Seg> segs_;
    std::vector<const Seg*> seg_order_;
    std::vector<int> order_;
    std::vector<int> loop_planes_;
    std::vector<int> all_;
    std::vector<char> used_;
    std::vector<std::array<double, 3>> corners_;
    std::vector<char> known_;
    std::vector<std::size_t> cycle_;
    std::vector<std::vector<std::array<double, 3>>> rings_;
    std::vector<std::vector<std::array<double, 3>>> work_;
    std::vector<double> areas_;  // of a face's rings
    double scale_ = 1.0;
    double reach_ = 0.0;  // the largest distance of a corner from the origin's axes
    // The outline's sides in a grid of square cells over the box (sides
    // over many cells in `wide_`), and the edge planes' lines by direction.
    struct Side {
        double ax, ay, bx, by, len;
    };
    struct LineGroup {
        double a, b;
        double fastest;
        std::vector<std::pair<double, int>> lines;  // offset, first of the equal planes
    };
    std::vector<Side> sides_;
    std::vector<std::vector<int>> grid_;
    std::vector<int> wide_;
    std::vector<int> side_seen_;
    int walk_ = 0;
    double cell_ = 1.0;
    int cols_ = 1;
    int rows_ = 1;
    std::vector<LineGroup> lines_;
    std::vector<int> near_;  // planes met by the current search
    std::vector<int> plane_side_;  // per edge plane: its side of the outline
    bool initial_ = false;         // scheduling the outline's own vertices
    double box_[4] = {0.0, 0.0, 0.0, 0.0};  // the outline's box, widened a little
};

// ---- Arithmetic -------------------------------------------------------------

mpq_class Wavefront::offset(int plane)
{
    const Plane& p = planes_[static_cast<std::size_t>(plane)];
    return p.exact >= 0 ? exact_offset(p.exact) : rational(p.e.v);
}

const mpq_class& Wavefront::exact_offset(int index)
{
    const auto i = static_cast<std::size_t>(index);
    OffsetRatio& r = offset_ratios_[i];
    if (!r.made) {
        set_quotient(offsets_[i], r.n, r.d);
        r.made = true;
    }
    return offsets_[i];
}

// Cramer's rule for the point's planes in integers: x = nx / d, y = ny / d,
// t = nt / d in cramer_.
void Wavefront::integer_point(const Point& p)
{
    // Rows: a, b, c, e of a plane each; the integers are kept from run
    // to run for their room.
    auto& z = cramer_;
    for (int i = 0; i < 3; ++i) {
        const Plane& pl = planes_[static_cast<std::size_t>(p.plane[i])];
        integer_row(pl.a, pl.b, pl.c, pl.e.v, pl.exact >= 0 ? &exact_offset(pl.exact) : nullptr,
                    z.row[i]);
    }
    // The minors of two columns (u, w) without row k, then each
    // determinant of Cramer's rule from them.
    auto minor = [&](mpz_class& out, int u, int w, int k) {
        const int r = k == 0 ? 1 : 0, q = k == 2 ? 1 : 2;
        mpz_mul(out.get_mpz_t(), z.row[r][u].get_mpz_t(), z.row[q][w].get_mpz_t());
        mpz_submul(out.get_mpz_t(), z.row[q][u].get_mpz_t(), z.row[r][w].get_mpz_t());
    };
    auto expand = [&](mpz_class& out, int col, const mpz_class (&m)[3]) {
        mpz_mul(out.get_mpz_t(), z.row[0][col].get_mpz_t(), m[0].get_mpz_t());
        mpz_submul(out.get_mpz_t(), z.row[1][col].get_mpz_t(), m[1].get_mpz_t());
        mpz_addmul(out.get_mpz_t(), z.row[2][col].get_mpz_t(), m[2].get_mpz_t());
    };
    for (int k = 0; k < 3; ++k) {
        minor(z.bc[k], 1, 2, k);
        minor(z.ac[k], 0, 2, k);
        minor(z.ab[k], 0, 1, k);
    }
    expand(z.d, 0, z.bc);
    expand(z.nx, 3, z.bc);
    expand(z.ny, 3, z.ac);
    mpz_neg(z.ny.get_mpz_t(), z.ny.get_mpz_t());
    expand(z.nt, 3, z.ab);
}

std::array<mpq_class, 3>& Wavefront::next_point(Point& p)
{
    if (points_used_ == points_.size())
        points_.emplace_back();
    p.exact = static_cast<int>(points_used_);
    return points_[points_used_++];
}

mpq_class& Wavefront::next_offset()
{
    if (offsets_used_ == offsets_.size())
        offsets_.emplace_back();
    offset_ratios_.resize(offsets_used_ + 1);
    offset_ratios_[offsets_used_] = {};
    return offsets_[offsets_used_++];
}

// The plane a x + b y + c t = n / d (n / d not a double, or not known to
// be one): its offset's double and second-stage value as `add_exact_plane`
// takes them from the rational, which is made only when needed. -1 when
// the doubles are out of the range where that is exact.
int Wavefront::add_ratio_plane(double a, double b, double c, double n, double d)
{
    double hi, rest, lo, below;
    if (!truncated_quotient(n, d, hi, rest) || !truncated_quotient(rest, d, lo, below))
        return -1;
    if (hi != 0.0 && std::fabs(hi) < 1e-280)
        return -1;
    if (lo != 0.0 && std::fabs(lo) < 1e-280)
        return -1;
    // As approx_of and fine_of of the rational: its double toward zero,
    // exact when nothing is left.
    const Approx e = rest == 0.0 ? Approx{hi, 0.0}
                                 : Approx{hi, 2.5e-16 * std::fabs(hi) + std::numeric_limits<double>::denorm_min()};
    next_offset();
    offset_ratios_.back() = {n, d, false, true};
    int id = add_plane(a, b, c, e, -1, false);
    planes_.back().exact = static_cast<int>(offsets_used_) - 1;
    const long double v = static_cast<long double>(hi) + lo;
    planes_.back().fe = {v, (std::fabs(static_cast<long double>(lo)) * 4.5e-16L + kFineRound * std::fabs(v)) * kFineWiden};
    return id;
}

int Wavefront::add_exact_plane(double a, double b, double c, const mpq_class& e)
{
    int id = add_plane(a, b, c, approx_of(e), -1, false);
    planes_.back().exact = static_cast<int>(offsets_used_) - 1;
    planes_.back().fe = fine_of(e, rest_);
    return id;
}

const std::array<mpq_class, 3>& Wavefront::exact(Point& p)
{
    if (p.exact < 0 && shortcuts && ratio_of(p)) {
        std::array<mpq_class, 3>& x = next_point(p);
        set_quotient(x[0], p.rx, p.rd);
        set_quotient(x[1], p.ry, p.rd);
        set_quotient(x[2], p.rt, p.rd);
    }
    if (p.exact < 0 && p.ratio) {
        const mpq_class d = rational(p.rd);
        std::array<mpq_class, 3>& x = next_point(p);
        x[0] = rational(p.rx) / d;
        x[1] = rational(p.ry) / d;
        x[2] = rational(p.rt) / d;
    }
    if (p.exact < 0) {
        // Each plane's row in integers, so that only the three quotients
        // need reducing.
        integer_point(p);
        const auto& z = cramer_;
        // Only points whose planes meet are made.
        std::array<mpq_class, 3>& x = next_point(p);
        const mpz_class* num[3] = {&z.nx, &z.ny, &z.nt};
        for (int i = 0; i < 3; ++i) {
            mpz_set(x[static_cast<std::size_t>(i)].get_num_mpz_t(), num[i]->get_mpz_t());
            mpz_set(x[static_cast<std::size_t>(i)].get_den_mpz_t(), z.d.get_mpz_t());
            x[static_cast<std::size_t>(i)].canonicalize();
        }
    }
    return points_[static_cast<std::size_t>(p.exact)];
}

// Whether the point is known as exact ratios of doubles, found now when
// need be: a plane whose offset is the quotient n / d of doubles is the
// same plane with its row times d, so that Cramer's rule on such rows may
// come out exact in doubles where the rounded offset could not.
bool Wavefront::find_ratio(Point& p)
{
    p.no_ratio = true;
    // Only a plane whose offset is not a double gives more than `meet`.
    if (planes_[static_cast<std::size_t>(p.plane[0])].exact < 0 &&
        planes_[static_cast<std::size_t>(p.plane[1])].exact < 0 &&
        planes_[static_cast<std::size_t>(p.plane[2])].exact < 0)
        return false;
    Approx a[3], b[3], c[3], e[3];
    bool scaled = false;
    for (int m = 0; m < 3; ++m) {
        const Plane& pl = planes_[static_cast<std::size_t>(p.plane[m])];
        if (pl.exact < 0) {
            if (pl.e.e != 0.0)
                return false;
            a[m] = {pl.a};
            b[m] = {pl.b};
            c[m] = {pl.c};
            e[m] = pl.e;
            continue;
        }
        const OffsetRatio& r = offset_ratios_[static_cast<std::size_t>(pl.exact)];
        if (!r.known)
            return false;
        const Approx d{r.d};
        a[m] = Approx{pl.a} * d;
        b[m] = Approx{pl.b} * d;
        c[m] = Approx{pl.c} * d;
        e[m] = {r.n};
        if (a[m].e != 0.0 || b[m].e != 0.0 || c[m].e != 0.0)
            return false;
        scaled = true;
    }
    if (!scaled)
        return false;
    Approx d, nx, ny, nt;
    cramer(a, b, c, e, d, nx, ny, nt);
    // Finite results had no infinite step.
    if (d.e != 0.0 || nx.e != 0.0 || ny.e != 0.0 || nt.e != 0.0 || d.v == 0.0 || !std::isfinite(d.v) ||
        !std::isfinite(nx.v) || !std::isfinite(ny.v) || !std::isfinite(nt.v))
        return false;
    p.set_ratio(d.v, nx.v, ny.v, nt.v);
    p.no_ratio = false;
    return true;
}

// The point in the second stage; null when its planes are too close to
// parallel for it.
const FinePoint* Wavefront::fine(Point& p)
{
    if (p.fine >= 0)
        return &fine_points_[static_cast<std::size_t>(p.fine)];
    Fine a[3], b[3], c[3], e[3];
    for (int m = 0; m < 3; ++m) {
        const Plane& pl = planes_[static_cast<std::size_t>(p.plane[m])];
        a[m] = {pl.a, 0.0L};
        b[m] = {pl.b, 0.0L};
        c[m] = {pl.c, 0.0L};
        e[m] = pl.fe;
    }
    Fine d, nx, ny, nt;
    cramer(a, b, c, e, d, nx, ny, nt);
    int s = sign_of(d);
    if (s == 0 || s == kUnsure)
        return nullptr;
    fine_points_.push_back({nx / d, ny / d, nt / d});
    p.fine = static_cast<int>(fine_points_.size()) - 1;
    return &fine_points_.back();
}

inline bool Wavefront::meet(int i, int j, int k, Point& out)
{
    out.plane[0] = i;
    out.plane[1] = j;
    out.plane[2] = k;
    out.exact = -1;
    out.fine = -1;
    out.ratio = false;
    const Plane& P0 = planes_[static_cast<std::size_t>(i)];
    const Plane& P1 = planes_[static_cast<std::size_t>(j)];
    const Plane& P2 = planes_[static_cast<std::size_t>(k)];
    out.no_ratio = false;
    if (shortcuts && P0.grid && P1.grid && P2.grid) {
        // Every coefficient exact, column m a multiple of 2^lo with fewer
        // than w[m] bits above it: each product and sum of Cramer's rule
        // stays below 2^53 units of its least bit when every triple of
        // columns spans at most 50 bits, so nothing rounds and the
        // determinant and numerators are those of the general path, all
        // exact (that path counts the same products as exact).
        // Every three of the four columns within 50 bits: the four less
        // the narrowest.
        // The four columns at once, in vector lanes.
        using Lanes = int __attribute__((vector_size(16)));
        auto lanes = [](const int (&v)[4]) {
            Lanes l;
            std::memcpy(&l, v, sizeof l);
            return l;
        };
        auto larger = [](Lanes a, Lanes b) { return a ^ ((a ^ b) & (a < b)); };
        const Lanes hi = larger(lanes(P0.hi), larger(lanes(P1.hi), lanes(P2.hi)));
        const Lanes lo = -larger(-lanes(P0.lo), larger(-lanes(P1.lo), -lanes(P2.lo)));
        const Lanes w = larger(hi - lo + 1, Lanes{});
        const int w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
        const int total = w0 + w1 + w2 + w3, narrowest = std::min(std::min(w0, w1), std::min(w2, w3));
        if (total - narrowest <= 50) {
            const double a0 = P0.a, a1 = P1.a, a2 = P2.a, b0 = P0.b, b1 = P1.b, b2 = P2.b;
            const double c0 = P0.c, c1 = P1.c, c2 = P2.c, e0 = P0.e.v, e1 = P1.e.v, e2 = P2.e.v;
            const double bc0 = b1 * c2 - b2 * c1, bc1 = b0 * c2 - b2 * c0, bc2 = b0 * c1 - b1 * c0;
            const double d = a0 * bc0 - a1 * bc1 + a2 * bc2;
            if (d == 0.0)
                return false;
            const double ac0 = a1 * c2 - a2 * c1, ac1 = a0 * c2 - a2 * c0, ac2 = a0 * c1 - a1 * c0;
            const double ab0 = a1 * b2 - a2 * b1, ab1 = a0 * b2 - a2 * b0, ab2 = a0 * b1 - a1 * b0;
            const double nx = e0 * bc0 - e1 * bc1 + e2 * bc2;
            const double ny = -(e0 * ac0 - e1 * ac1 + e2 * ac2);
            const double nt = e0 * ab0 - e1 * ab1 + e2 * ab2;
            const bool power = significant_bits(d) == 1;
            double qx = 0.0, qy = 0.0, qt = 0.0;
            if (power && std::fabs(d) > 1e-300 && std::fabs(d) < 1e300) {
                // 1 / d is exact: each product rounds the quotient itself.
                const double r = 1.0 / d;
                qx = nx * r;
                qy = ny * r;
                qt = nt * r;
            } else if (power) {
                qx = nx / d;
                qy = ny / d;
                qt = nt / d;
            }
            if (power && quotient_in_range(qx) && quotient_in_range(qy) && quotient_in_range(qt)) {
                // Over a power of two a quotient in range is exact.
                out.x = {qx, 0.0};
                out.y = {qy, 0.0};
                out.t = {qt, 0.0};
            } else {
                out.x = Approx{nx} / Approx{d};
                out.y = Approx{ny} / Approx{d};
                out.t = Approx{nt} / Approx{d};
            }
            out.set_ratio(d, nx, ny, nt);
            return true;
        }
    }
    return meet_general(out);
}

// The meet in the general arithmetic.
bool Wavefront::meet_general(Point& out)
{
    Counted a[3], b[3], c[3], e[3];
    for (int m = 0; m < 3; ++m) {
        const Plane& pl = planes_[static_cast<std::size_t>(out.plane[m])];
        a[m] = {{pl.a, 0.0}, pl.bits_a};
        b[m] = {{pl.b, 0.0}, pl.bits_b};
        c[m] = {{pl.c, 0.0}, pl.bits_c};
        e[m] = {pl.e, pl.bits_e};
    }
    // Cramer's rule as `cramer` takes it, each minor's bits counted once;
    // planes that certainly do not meet are left at the determinant.
    const Counted bc0 = counted(b[1] * c[2] - b[2] * c[1]), bc1 = counted(b[0] * c[2] - b[2] * c[0]),
                  bc2 = counted(b[0] * c[1] - b[1] * c[0]);
    const Approx d = a[0] * bc0 - a[1] * bc1 + a[2] * bc2;
    int s = sign_of(d);
    if (s == 0)
        return false;
    const Counted ac0 = counted(a[1] * c[2] - a[2] * c[1]), ac1 = counted(a[0] * c[2] - a[2] * c[0]),
                  ac2 = counted(a[0] * c[1] - a[1] * c[0]);
    const Counted ab0 = counted(a[1] * b[2] - a[2] * b[1]), ab1 = counted(a[0] * b[2] - a[2] * b[0]),
                  ab2 = counted(a[0] * b[1] - a[1] * b[0]);
    const Approx nx = e[0] * bc0 - e[1] * bc1 + e[2] * bc2;
    const Approx ny = -(e[0] * ac0 - e[1] * ac1 + e[2] * ac2);
    const Approx nt = e[0] * ab0 - e[1] * ab1 + e[2] * ab2;
    if (s == kUnsure) {
        if (const FinePoint* f = fine(out)) {
            auto down = [](Fine v) {
                double d = static_cast<double>(v.v);
                return Approx{d, static_cast<double>(v.e) * kWiden + kRound * std::fabs(d) +
                                     std::numeric_limits<double>::denorm_min()};
            };
            out.x = down(f->x);
            out.y = down(f->y);
            out.t = down(f->t);
            return true;
        }
        mpq_class A[3], B[3], C[3];
        for (int m = 0; m < 3; ++m) {
            A[m] = rational(a[m].a.v);
            B[m] = rational(b[m].a.v);
            C[m] = rational(c[m].a.v);
        }
        mpq_class D = A[0] * (B[1] * C[2] - B[2] * C[1]) - A[1] * (B[0] * C[2] - B[2] * C[0]) +
                      A[2] * (B[0] * C[1] - B[1] * C[0]);
        if (sgn(D) == 0)
            return false;
        const auto& x = exact(out);
        out.x = approx_of(x[0]);
        out.y = approx_of(x[1]);
        out.t = approx_of(x[2]);
        return true;
    }
    out.x = nx / d;
    out.y = ny / d;
    out.t = nt / d;
    if (d.e == 0.0 && nx.e == 0.0 && ny.e == 0.0 && nt.e == 0.0) {
        out.set_ratio(d.v, nx.v, ny.v, nt.v);
    }
    return true;
}

int Wavefront::side_unsure(int plane, Point& q)
{
    const Plane& p = planes_[static_cast<std::size_t>(plane)];
    int r = kUnsure;
    if (shortcuts ? ratio_of(q) : q.ratio) {
        // a rx + b ry + c rt - e rd, of the sign of the value times rd's.
        Approx n = Approx{p.a} * Approx{q.rx} + Approx{p.b} * Approx{q.ry} + Approx{p.c} * Approx{q.rt} -
                   p.e * Approx{q.rd};
        if (n.e == 0.0)
            return ((n.v > 0.0) - (n.v < 0.0)) * (q.rd > 0.0 ? 1 : -1);
    }
    if (const FinePoint* f = fine(q)) {
        const Plane& fp = planes_[static_cast<std::size_t>(plane)];
        r = sign_of(Fine{fp.a} * f->x + Fine{fp.b} * f->y + Fine{fp.c} * f->t - fp.fe);
        if (r != kUnsure)
            return r;
    }
    const auto& x = exact(q);
    const Plane& pp = planes_[static_cast<std::size_t>(plane)];
    return sign_of(rational(pp.a) * x[0] + rational(pp.b) * x[1] + rational(pp.c) * x[2] - offset(plane));
}

// True when both points are the meeting point of the same three planes.
// Planes that are one plane (edges along one line at one speed) count as
// the same.
bool Wavefront::same_planes(const Point& p, const Point& q) const
{
    auto id = [this](int plane) { return ident_[static_cast<std::size_t>(plane)]; };
    int a[3] = {id(p.plane[0]), id(p.plane[1]), id(p.plane[2])}, b[3] = {id(q.plane[0]), id(q.plane[1]), id(q.plane[2])};
    std::sort(a, a + 3);
    std::sort(b, b + 3);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

int Wavefront::cmp_time_inexact(Point& p, Point& q)
{
    int r = sign_of(p.t - q.t);
    if (r != kUnsure)
        return r;
    // Exact ratios settle a tie at once (the same planes meet at one time).
    if (shortcuts && ratio_of(p) && ratio_of(q))
        return p.rt == q.rt && p.rd == q.rd ? 0 : ratio_cmp(p.rt, p.rd, q.rt, q.rd);
    if (same_planes(p, q))
        return 0;
    if (p.ratio && q.ratio)
        return ratio_cmp(p.rt, p.rd, q.rt, q.rd);
    const FinePoint* fp = fine(p);
    const FinePoint* fq = fine(q);
    if (fp && fq) {
        r = sign_of(fp->t - fq->t);
        if (r != kUnsure)
            return r;
    }
    const mpq_class& tp = exact(p)[2];
    const int c = cmp(tp, exact(q)[2]);
    return (c > 0) - (c < 0);
}

bool Wavefront::same_point(Point& p, Point& q)
{
    // With the shortcuts the rounded coordinates are looked at first: they
    // mostly tell two points apart, which the same planes never are.
    if (!shortcuts && same_planes(p, q))
        return true;
    Approx d[3] = {p.x - q.x, p.y - q.y, p.t - q.t};
    bool unsure = false;
    for (const Approx& a : d) {
        int r = sign_of(a);
        if (r == 1 || r == -1)
            return false;
        unsure = unsure || r == kUnsure;
    }
    if (!unsure || (shortcuts && same_planes(p, q)))
        return true;
    if (shortcuts ? ratio_of(p) && ratio_of(q) : p.ratio && q.ratio)
        return ratio_cmp(p.rx, p.rd, q.rx, q.rd) == 0 && ratio_cmp(p.ry, p.rd, q.ry, q.rd) == 0 &&
               ratio_cmp(p.rt, p.rd, q.rt, q.rd) == 0;
    const FinePoint* fp = fine(p);
    const FinePoint* fq = fine(q);
    if (fp && fq) {
        for (Fine f : {fp->x - fq->x, fp->y - fq->y, fp->t - fq->t}) {
            int r = sign_of(f);
            if (r == 1 || r == -1)
                return false;
        }
    }
    const auto& a = exact(p);
    const auto& b = exact(q);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

int Wavefront::cmp_along(double dx, double dy, Point& p, Point& q)
{
    int r = sign_of(Approx{dx} * (q.x - p.x) + Approx{dy} * (q.y - p.y));
    if (r != kUnsure)
        return r;
    if (shortcuts ? ratio_of(p) && ratio_of(q) : p.ratio && q.ratio) {
        // dx (xq dp - xp dq) + dy (yq dp - yp dq), of the sign of the value
        // times dp dq's.
        const Approx dp{p.rd}, dq{q.rd};
        Approx n = Approx{dx} * (Approx{q.rx} * dp - Approx{p.rx} * dq) +
                   Approx{dy} * (Approx{q.ry} * dp - Approx{p.ry} * dq);
        if (n.e == 0.0)
            return ((n.v > 0.0) - (n.v < 0.0)) * ((p.rd > 0.0) == (q.rd > 0.0) ? 1 : -1);
    }
    const FinePoint* fp = fine(p);
    const FinePoint* fq = fine(q);
    if (fp && fq) {
        r = sign_of(Fine{dx} * (fq->x - fp->x) + Fine{dy} * (fq->y - fp->y));
        if (r != kUnsure)
            return r;
    }
    if (p.exact >= 0 && q.exact >= 0) {
        const auto& a = exact(p);
        const auto& b = exact(q);
        return sign_of(rational(dx) * (b[0] - a[0]) + rational(dy) * (b[1] - a[1]));
    }
    // In integers, of the sign of the value times dp dq's: dx (xq dp - xp dq)
    // + dy (yq dp - yp dq) with x = nx / d, the direction scaled by a power
    // of two.
    auto& z = cramer_;
    integer_point(p);
    mpz_swap(z.pd.get_mpz_t(), z.d.get_mpz_t());
    mpz_swap(z.px.get_mpz_t(), z.nx.get_mpz_t());
    mpz_swap(z.py.get_mpz_t(), z.ny.get_mpz_t());
    integer_point(q);
    integer_row(dx, dy, 0.0, 0.0, nullptr, z.row[0]);
    mpz_class& sum = z.bc[0];
    mpz_class& part = z.bc[1];
    mpz_mul(part.get_mpz_t(), z.nx.get_mpz_t(), z.pd.get_mpz_t());
    mpz_submul(part.get_mpz_t(), z.px.get_mpz_t(), z.d.get_mpz_t());
    mpz_mul(sum.get_mpz_t(), z.row[0][0].get_mpz_t(), part.get_mpz_t());
    mpz_mul(part.get_mpz_t(), z.ny.get_mpz_t(), z.pd.get_mpz_t());
    mpz_submul(part.get_mpz_t(), z.py.get_mpz_t(), z.d.get_mpz_t());
    mpz_addmul(sum.get_mpz_t(), z.row[0][1].get_mpz_t(), part.get_mpz_t());
    return sgn(sum) * sgn(z.pd) * sgn(z.d);
}

// True when the planes are one plane (their coefficients proportional).
bool Wavefront::same_plane(int i, int j)
{
    if (i == j || (shortcuts && ident_[static_cast<std::size_t>(i)] == ident_[static_cast<std::size_t>(j)]))
        return true;
    const Plane& p = planes_[static_cast<std::size_t>(i)];
    const Plane& q = planes_[static_cast<std::size_t>(j)];
    if (cross_sign(p.a, p.b, q.a, q.b) != 0 || cross_sign(p.a, p.c, q.a, q.c) != 0 ||
        cross_sign(p.b, p.c, q.b, q.c) != 0)
        return false;
    // (a, b, c) proportional: the offsets must follow, with the ratio
    // taken from the largest coefficient.
    double pv = p.a, qv = q.a;
    if (std::fabs(p.b) > std::fabs(pv)) {
        pv = p.b;
        qv = q.b;
    }
    if (std::fabs(p.c) > std::fabs(pv)) {
        pv = p.c;
        qv = q.c;
    }
    if ((pv > 0.0) != (qv > 0.0))
        return false;
    if (shortcuts && p.exact < 0 && q.exact < 0) {
        // Offsets that are doubles: the products compared exactly as a
        // rounded value and its remainder each (away from overflow and
        // underflow).
        const double ep = p.e.v, eq = q.e.v;
        if (ep == 0.0 || eq == 0.0)
            return ep == 0.0 && eq == 0.0;
        auto moderate = [](double v) { return std::fabs(v) > 1e-140 && std::fabs(v) < 1e140; };
        if (moderate(ep) && moderate(eq) && moderate(pv) && moderate(qv)) {
            double x, ex, y, ey;
            two_product(ep, qv, x, ex);
            two_product(eq, pv, y, ey);
            return x == y && ex == ey;
        }
    }
    return offset(i) * qv == offset(j) * pv;
}

// For two parallel edge planes of one direction: +1 when R's edge moves
// faster than L's, -1 when slower, 0 at one speed.
int Wavefront::faster(int L, int R)
{
    const Plane& l = planes_[static_cast<std::size_t>(L)];
    const Plane& r = planes_[static_cast<std::size_t>(R)];
    // n_L = k n_R with k = lk / rk > 0 for the larger component: the
    // speeds along n_R are -c_R and -c_L / k, and R is faster when
    // c_L - k c_R > 0, that is (c_L rk - lk c_R) rk > 0.
    bool use_a = std::fabs(r.a) >= std::fabs(r.b);
    double lk = use_a ? l.a : l.b, rk = use_a ? r.a : r.b;
    return cross_sign(l.c, lk, r.c, rk) * (rk > 0.0 ? 1 : -1);
}

int Wavefront::add_plane(double a, double b, double c, Approx e, int face, bool edge)
{
    Plane& p = planes_.emplace_back();
    p.a = a;
    p.b = b;
    p.c = c;
    p.e = e;
    p.face = face;
    p.edge = edge;
    p.fe = {e.v, e.e};
    p.bits_a = significant_bits(a);
    p.bits_b = significant_bits(b);
    p.bits_c = significant_bits(c);
    p.bits_e = significant_bits(e.v);
    // No three planes with this one among them pass the shortcut of
    // `meet` when its own columns span too many bits (a value spans its
    // significant bits).
    p.grid = e.e == 0.0 && p.bits_a + p.bits_b + p.bits_c <= 50 && p.bits_e + p.bits_b + p.bits_c <= 50 &&
             p.bits_e + p.bits_a + p.bits_c <= 50 && p.bits_e + p.bits_a + p.bits_b <= 50;
    const double v[4] = {a, b, c, e.v};
    for (int i = 0; i < 4 && p.grid; ++i)
        p.grid = bit_span(v[i], p.hi[i], p.lo[i]);
    const int id = static_cast<int>(planes_.size()) - 1;
    ident_.push_back(id);
    pooled(alike_, static_cast<std::size_t>(id));
    seen_.push_back(0);
    pooled(pieces_, static_cast<std::size_t>(id));
    live_.push_back(0);
    if (edge)
        edge_planes_.push_back(static_cast<int>(planes_.size()) - 1);
    return static_cast<int>(planes_.size()) - 1;
}

// The vertical plane with normal (nx, ny) through the point.
// The pivot of a straight vertex: the vertical plane with normal (nx, ny)
// through the point.
int Wavefront::plane_through(double nx, double ny, Point& q)
{
    if (q.x.e == 0.0 && q.y.e == 0.0) {
        Approx e = Approx{nx} * q.x + Approx{ny} * q.y;
        if (e.e == 0.0)
            return add_plane(nx, ny, 0.0, e, -1, false);
    }
    double n = 0.0;
    if (shortcuts && q.ratio && exact_sum(nx, q.rx, ny, q.ry, n)) {
        // (nx rx + ny ry) / rd, the rational made only when needed
        const int id = add_ratio_plane(nx, ny, 0.0, n, q.rd);
        if (id >= 0)
            return id;
    }
    const auto& x = exact(q);
    mpq_class& e = next_offset();
    e = rational(nx) * x[0] + rational(ny) * x[1];
    return add_exact_plane(nx, ny, 0.0, e);
}

int Wavefront::plane_through_input(double nx, double ny, double px, double py)
{
    double n = 0.0;
    if (shortcuts && exact_sum(nx, px, ny, py, n)) {
        const int id = add_ratio_plane(nx, ny, 0.0, n, 1.0);
        if (id >= 0)
            return id;
    }
    mpq_class& e = next_offset();
    e = rational(nx) * rational(px) + rational(ny) * rational(py);
    return add_exact_plane(nx, ny, 0.0, e);
}

// The level plane t = now.
int Wavefront::time_plane()
{
    if (time_plane_ < 0 && now_.t.e == 0.0)
        time_plane_ = add_plane(0.0, 0.0, 1.0, now_.t, -1, false);
    if (time_plane_ < 0 && shortcuts && now_.ratio)
        time_plane_ = add_ratio_plane(0.0, 0.0, 1.0, now_.rt, now_.rd);
    if (time_plane_ < 0) {
        mpq_class& e = next_offset();
        e = exact(now_)[2];
        time_plane_ = add_exact_plane(0.0, 0.0, 1.0, e);
    }
    return time_plane_;
}

// ---- Vertices ----------------------------------------------------------------

int Wavefront::new_vertex(int L, int R, int W, int node)
{
    Vertex v;
    v.L = L;
    v.R = R;
    v.W = W;
    v.node = node;
    if (W < 0) {
        int turn = cross_sign(dir_x(L), dir_y(L), dir_x(R), dir_y(R));
        v.reflex = turn < 0;
        v.spike = turn == 0 && dir_x(L) * dir_x(R) + dir_y(L) * dir_y(R) < 0.0;
    }
    verts_.push_back(std::move(v));
    mark_.push_back(0);
    int id = static_cast<int>(verts_.size()) - 1;
    pooled(cands_, static_cast<std::size_t>(id));
    pieces_[static_cast<std::size_t>(R)].push_back(id);
    ++live_[static_cast<std::size_t>(R)];
    return id;
}

// The vertex joining an in-edge of plane L to an out-edge of plane R at
// the point q (at time 0, the input point p). Between two edges along one
// line it turns about a pivot when they move at one speed; otherwise the
// faster takes over the slower one's extent at once, and an edge that
// doubles back on its neighbour closes up with it (both by a zip event).
int Wavefront::joint(int L, int R, Point& q, int node, bool input, double px, double py)
{
    double lx = dir_x(L), ly = dir_y(L), rx = dir_x(R), ry = dir_y(R);
    if (cross_sign(lx, ly, rx, ry) != 0 || lx * rx + ly * ry < 0.0)
        return new_vertex(L, R, -1, node);
    int lead = faster(L, R);
    if (lead == 0) {
        int w = input ? plane_through_input(rx, ry, px, py) : plane_through(rx, ry, q);
        return new_vertex(L, R, w, node);
    }
    int v = new_vertex(L, R, -1, node);
    vx(v).absorb = lead;
    return v;
}

bool Wavefront::at(int v, Point& q) { return side(tp1(v), q) == 0 && side(tp2(v), q) == 0; }

// Signs telling whether q (on the plane of u's out-edge) lies within that
// edge: >= 0 past its start vertex u, and before its end vertex.
int Wavefront::bound_start(int u, Point& q)
{
    const Vertex& v = vx(u);
    if (v.W >= 0)
        return side(v.W, q);
    int s = side(v.L, q);
    return v.reflex ? -s : s;
}

int Wavefront::bound_end(int u, Point& q)
{
    int w = vx(u).next;
    const Vertex& v = vx(w);
    if (v.W >= 0)
        return -side(v.W, q);
    int s = side(v.R, q);
    return v.reflex ? -s : s;
}

int Wavefront::new_node(Point& q, bool input, double px, double py)
{
    Node n;
    n.at = q;
    n.input = input;
    n.x = px;
    n.y = py;
    nodes_.push_back(n);
    return static_cast<int>(nodes_.size()) - 1;
}

// The node at q made at the current time, made when there is none yet.
int Wavefront::node_now(Point& q)
{
    for (int n : nodes_now_)
        if (same_point(nodes_[static_cast<std::size_t>(n)].at, q))
            return n;
    int n = new_node(q, false, 0.0, 0.0);
    nodes_now_.push_back(n);
    return n;
}

// ---- Events -------------------------------------------------------------------

void Wavefront::push_event(Kind kind, int v, int aux, const Point& at, bool touching)
{
    events_.push_back({kind, v, aux, at, touching});
    heap_.push_back(static_cast<int>(events_.size()) - 1);
    std::push_heap(heap_.begin(), heap_.end(), [this](int a, int b) { return later(a, b); });
}

// True when event a comes after event b.
bool Wavefront::later(int a, int b)
{
    Event& ea = events_[static_cast<std::size_t>(a)];
    Event& eb = events_[static_cast<std::size_t>(b)];
    int c = cmp_time(ea.at, eb.at);
    if (c != 0)
        return c > 0;
    if (ea.kind != eb.kind)
        return ea.kind > eb.kind;
    return a > b;
}

// The collapse of u's out-edge, when its two ends meet after now.
void Wavefront::edge_event(int u)
{
    int w = vx(u).next;
    if (w == u || vx(u).spike || vx(w).spike || vx(u).absorb != 0 || vx(w).absorb != 0)
        return;
    int p1 = vx(u).W >= 0 ? vx(u).W : vx(u).L;
    int p3 = vx(w).W >= 0 ? vx(w).W : vx(w).R;
    int p2 = vx(u).R;
    if (p1 == p2 || p2 == p3 || p1 == p3)
        return;
    Point q;
    if (!meet(p1, p2, p3, q) || cmp_time(q, now_) <= 0)
        return;
    push_event(Kind::edge, u, w, q);
}

// True when the point lies inside (not at an end of) an edge of the plane.
bool Wavefront::inside_edge(int plane, Point& q)
{
    for (int u : pieces_[static_cast<std::size_t>(plane)])
        if (vx(u).alive && bound_start(u, q) > 0 && bound_end(u, q) > 0)
            return true;
    return false;
}

void Wavefront::join_equal_planes()
{
    // -1, 0 or 1 as the planes' (a, b, c, e) compare in that order.
    auto compare = [this](int i, int j) {
        const Plane& p = planes_[static_cast<std::size_t>(i)];
        const Plane& q = planes_[static_cast<std::size_t>(j)];
        const double u[4] = {p.a, p.b, p.c, p.e.v}, w[4] = {q.a, q.b, q.c, q.e.v};
        for (int k = 0; k < 4; ++k)
            if (u[k] != w[k])
                return u[k] < w[k] ? -1 : 1;
        return 0;
    };
    std::vector<int>& order = order_;
    order.assign(edge_planes_.begin(), edge_planes_.end());
    std::sort(order.begin(), order.end(), [&](int i, int j) {
        const int c = compare(i, j);
        return c != 0 ? c < 0 : i < j;
    });
    for (std::size_t i = 0; i < order.size();) {
        const int first = order[i];
        for (; i < order.size() && compare(order[i], first) == 0; ++i) {
            ident_[static_cast<std::size_t>(order[i])] = first;
            alike_[static_cast<std::size_t>(first)].push_back(order[i]);
        }
    }
}

// The outline's sides in a uniform grid, and the lines of the edge planes
// by direction, so that a vertex's path is met only with what lies near it.
void Wavefront::index_outline()
{
    sides_.clear();
    for (const auto& loop : kept_loops()) {
        const std::size_t n = loop.size();
        for (std::size_t i = 0; i < n; ++i) {
            const SkeletonEdge& a = loop[i];
            const SkeletonEdge& b = loop[(i + 1) % n];
            sides_.push_back({a.x, a.y, b.x, b.y, std::hypot(b.x - a.x, b.y - a.y)});
        }
    }
    // Before any event every edge of a plane is its own side.
    plane_side_.assign(planes_.size(), -1);
    if (edge_planes_.size() == sides_.size())
        for (std::size_t i = 0; i < sides_.size(); ++i)
            plane_side_[static_cast<std::size_t>(edge_planes_[i])] = static_cast<int>(i);
    lines_.clear();
    if (sides_.size() < 64)
        return;  // a small outline is searched whole
    // Lines of the edge planes by direction, each line once (equal planes
    // share it), ordered by offset; too many directions: none.
    std::map<std::pair<double, double>, std::size_t> dirs;
    for (int p : edge_planes_) {
        if (ident_[static_cast<std::size_t>(p)] != p)
            continue;
        const Plane& pl = planes_[static_cast<std::size_t>(p)];
        auto [it, fresh] = dirs.try_emplace({pl.a, pl.b}, lines_.size());
        if (fresh)
            lines_.push_back({pl.a, pl.b, 0.0, {}});
        LineGroup& g = lines_[it->second];
        g.fastest = std::max(g.fastest, -pl.c);
        g.lines.push_back({pl.e.v, p});
        if (lines_.size() > 16) {
            lines_.clear();
            break;
        }
    }
    for (LineGroup& g : lines_)
        std::sort(g.lines.begin(), g.lines.end());
    if (lines_.empty())
        return;
    const double w = box_[1] - box_[0], h = box_[3] - box_[2];
    const double cells = static_cast<double>(sides_.size()) + 1.0;
    cell_ = std::max(std::sqrt(w * h / cells), std::max(w, h) / cells);
    if (!(cell_ > 0.0) || !std::isfinite(cell_))
        cell_ = std::max({w, h, 1e-300});
    cols_ = std::clamp(static_cast<int>(std::ceil(w / cell_)), 1, 1 << 15);
    rows_ = std::clamp(static_cast<int>(std::ceil(h / cell_)), 1, 1 << 15);
    grid_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), {});
    wide_.clear();
    for (std::size_t i = 0; i < sides_.size(); ++i) {
        const Side& sd = sides_[i];
        const int c0 = cell_col(std::min(sd.ax, sd.bx)), c1 = cell_col(std::max(sd.ax, sd.bx));
        const int r0 = cell_row(std::min(sd.ay, sd.by)), r1 = cell_row(std::max(sd.ay, sd.by));
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
            wide_.push_back(static_cast<int>(i));  // met by every path
            continue;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                grid_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)]
                    .push_back(static_cast<int>(i));
    }
}

int Wavefront::cell_col(double x) const
{
    return static_cast<int>(std::clamp(std::floor((x - box_[0]) / cell_), 0.0, static_cast<double>(cols_ - 1)));
}

int Wavefront::cell_row(double y) const
{
    return static_cast<int>(std::clamp(std::floor((y - box_[2]) / cell_), 0.0, static_cast<double>(rows_ - 1)));
}

// A time by which a vertex leaving `start` along (m1, -m2, m3) per unit
// of m3 in time has certainly gone: its path crosses a side of the outline
// from inside, away from the side's ends, and a vertex is never outside.
// Infinity when no crossing is certain in floating point. Any crossing
// bounds the time; the grid is walked along the path for the first.
double Wavefront::exit_time(const Approx& m1, const Approx& m2, const Approx& m3, const Point& start,
                            double& vel_x, double& vel_y)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double tol = 1e-7 * scale_ + 1e-10 * reach_;
    auto loose = [](const Approx& a) { return !(a.e <= 1e-12 * std::fabs(a.v)); };
    if (loose(m1) || loose(m2) || loose(m3) || m3.v == 0.0 || !(start.x.e <= 1e-3 * tol) ||
        !(start.y.e <= 1e-3 * tol) || !(start.t.e <= 1e-12 * std::fabs(start.t.v)))
        return inf;
    const double vx = m1.v / m3.v, vy = -m2.v / m3.v;
    if (!std::isfinite(vx) || !std::isfinite(vy))
        return inf;
    vel_x = vx;
    vel_y = vy;
    const double sx = start.x.v, sy = start.y.v;
    double best = inf;  // time after the start
    ++walk_;
    auto meet_side = [&](int i) {
        if (side_seen_[static_cast<std::size_t>(i)] == walk_)
            return;
        side_seen_[static_cast<std::size_t>(i)] = walk_;
        const Side& sd = sides_[static_cast<std::size_t>(i)];
        const double ex = sd.bx - sd.ax, ey = sd.by - sd.ay, len = sd.len;
        if (!(len > 2.0 * tol))
            return;
        // The distance inside the side's line (the polygon on its left)
        // and how fast it shrinks.
        const double depth = (ex * (sy - sd.ay) - ey * (sx - sd.ax)) / len;
        const double rate = (ex * vy - ey * vx) / len;
        if (!(depth > tol) || !(rate < 0.0))
            return;
        const double dt = depth / -rate;
        const double cx = sx + dt * vx, cy = sy + dt * vy;
        const double along = ((cx - sd.ax) * ex + (cy - sd.ay) * ey) / len;
        if (!(along > tol && along < len - tol))
            return;
        best = std::min(best, (dt + tol / -rate) * (1.0 + 1e-9));
    };
    for (int i : wide_)
        meet_side(i);
    // Cell by cell along the path until a crossing is found before the
    // cell's far boundary, or the path leaves the grid.
    int c = cell_col(sx), r = cell_row(sy);
    const int sc = vx > 0.0 ? 1 : -1, sr = vy > 0.0 ? 1 : -1;
    const double dcol = vx != 0.0 ? cell_ / std::fabs(vx) : inf, drow = vy != 0.0 ? cell_ / std::fabs(vy) : inf;
    double ncol = vx != 0.0 ? ((box_[0] + (c + (vx > 0.0 ? 1 : 0)) * cell_) - sx) / vx : inf;
    double nrow = vy != 0.0 ? ((box_[2] + (r + (vy > 0.0 ? 1 : 0)) * cell_) - sy) / vy : inf;
    ncol = std::max(ncol, 0.0);
    nrow = std::max(nrow, 0.0);
    for (;;) {
        for (int i : grid_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)])
            meet_side(i);
        const double leave = std::min(ncol, nrow);
        if (best <= leave)
            break;
        if (ncol <= nrow) {
            c += sc;
            ncol += dcol;
        } else {
            r += sr;
            nrow += drow;
        }
        if (c < 0 || c >= cols_ || r < 0 || r >= rows_ || !std::isfinite(leave))
            break;
    }
    return best == inf ? inf : (start.t.v + best) * (1.0 + 1e-9);
}

// True when, before any event, the point lies clearly beyond the ends of
// the plane's side (no edge of the plane holds it then).
bool Wavefront::off_side(int plane, const Point& q) const
{
    if (!initial_)
        return false;
    const int i = plane_side_[static_cast<std::size_t>(plane)];
    if (i < 0)
        return false;
    const Side& sd = sides_[static_cast<std::size_t>(i)];
    const double tol = 1e-7 * scale_ + 1e-10 * reach_;
    if (!(q.x.e <= tol && q.y.e <= tol))
        return false;
    const double along = ((q.x.v - sd.ax) * (sd.bx - sd.ax) + (q.y.v - sd.ay) * (sd.by - sd.ay)) / sd.len;
    return along < -tol || along > sd.len + tol;
}

// The edge planes whose lines a vertex leaving `start` with the velocity
// (vel_x, vel_y) may reach before `gone`, in increasing order, each line
// once (as the first of its equal planes, when any of them has an edge
// left); false when the lines are not indexed.
bool Wavefront::planes_near(const Point& start, double vel_x, double vel_y, double gone, std::vector<int>& out)
{
    if (lines_.empty() || !std::isfinite(gone))
        return false;
    out.clear();
    const double sx = start.x.v, sy = start.y.v, run = gone - start.t.v;
    const double ex = sx + run * vel_x, ey = sy + run * vel_y;
    for (const LineGroup& g : lines_) {
        const double w0 = g.a * sx + g.b * sy, w1 = g.a * ex + g.b * ey;
        const double margin = 1e-6 * (scale_ + g.fastest * gone + std::fabs(run) * std::hypot(vel_x, vel_y)) +
                              1e-9 * reach_;
        // a x + b y - speed t = e at the meeting, at a time from 0 to gone.
        const double lo = std::min(w0, w1) - g.fastest * gone - margin, hi = std::max(w0, w1) + margin;
        auto it = std::lower_bound(g.lines.begin(), g.lines.end(), std::pair<double, int>{lo, -1});
        for (; it != g.lines.end() && it->first <= hi; ++it)
            for (int p : alike_[static_cast<std::size_t>(it->second)])
                if (live_[static_cast<std::size_t>(p)] != 0) {
                    out.push_back(it->second);
                    break;
                }
    }
    std::sort(out.begin(), out.end());
    return true;
}

// The split candidates of the reflex vertex v: the edge planes whose lines
// v starts in front of and reaches after now, no earlier than `floor`. The
// earliest few are kept. On the first search, v made on the line of a plane
// splits an edge of it at once when it was made inside one.
void Wavefront::find_candidates(int v, bool first, double keep_below)
{
    constexpr std::size_t kKept = 8;
    const double floor = first ? -std::numeric_limits<double>::infinity() : vx(v).horizon;
    const int floor_plane = first ? 0 : vx(v).horizon_plane;
    auto before_floor = [&](double lo, int p) { return lo < floor || (lo == floor && p < floor_plane); };
    std::vector<Candidate>& found = scratch_;
    found.clear();
    const int p1 = tp1(v), p2 = tp2(v);
    const Plane& r1 = planes_[static_cast<std::size_t>(p1)];
    const Plane& r2 = planes_[static_cast<std::size_t>(p2)];
    Approx a1{r1.a}, b1{r1.b}, c1{r1.c}, a2{r2.a}, b2{r2.b}, c2{r2.c};
    // v moves along (m1, -m2, m3) per unit of m3 in time.
    const Approx m1 = b1 * c2 - b2 * c1, m2 = a1 * c2 - a2 * c1, m3 = a1 * b2 - a2 * b1;
    const int m3s = sign_of(m3);
    Point start = nodes_[static_cast<std::size_t>(vx(v).node)].at;
    const bool made_now = cmp_time(start, now_) == 0;
    if (std::isnan(vx(v).gone))
        vx(v).gone = lines_.empty() ? std::numeric_limits<double>::infinity()
                                    : exit_time(m1, m2, m3, start, vx(v).vel_x, vx(v).vel_y);
    const double gone = vx(v).gone;
    // The planes to try: those whose lines lie near the path when it is
    // known to end, else all left.
    const bool near = planes_near(start, vx(v).vel_x, vx(v).vel_y, gone, near_);
    if (!near) {
        std::size_t left = 0;
        for (int p : edge_planes_)
            if (live_[static_cast<std::size_t>(p)] != 0)
                edge_planes_[left++] = p;  // no edge of it is left, for good
        edge_planes_.resize(left);
    }
    const std::vector<int>& tried = near ? near_ : edge_planes_;
    const Approx sx = start.x, sy = start.y, st = start.t;
    const bool exact_start = m1.e == 0.0 && m2.e == 0.0 && m3.e == 0.0 && sx.e == 0.0 && sy.e == 0.0 && st.e == 0.0;
    const int bx = significant_bits(sx.v), by = significant_bits(sy.v), bt = significant_bits(st.v);
    const int bm1 = significant_bits(m1.v), bm2 = significant_bits(m2.v), bm3 = significant_bits(m3.v);
    constexpr double g = 8.0 * kRound;
    ++search_;
    // v made on the line of a plane splits an edge of it at once when it
    // was made inside one (found by line, each of the equal planes).
    auto touching = [&](int p) {
        if (!near) {
            if (!off_side(p, start) && inside_edge(p, start))
                push_event(Kind::split, v, p, start, true);
            return;
        }
        for (int q : alike_[static_cast<std::size_t>(p)])
            if (live_[static_cast<std::size_t>(q)] != 0 && q != p1 && q != p2 && q != vx(v).L && q != vx(v).R &&
                !off_side(q, start) && inside_edge(q, start))
                push_event(Kind::split, v, q, start, true);
    };
    for (const int p : tried) {
        if (p == p1 || p == p2 || p == vx(v).L || p == vx(v).R) {
            if (near && first && made_now)
                touching(p);  // the planes equal to v's own
            continue;
        }
        const Plane& pl = planes_[static_cast<std::size_t>(p)];
        const double aa = std::fabs(pl.a), ab = std::fabs(pl.b), ac = std::fabs(pl.c);
        // In front: f = a x + b y + c t - e > 0 at the start.
        double tx = pl.a * sx.v, ty = pl.b * sy.v, tt = pl.c * st.v;
        // Exactly when the start and the plane are exact and nothing rounds.
        bool fx = exact_start && pl.e.e == 0.0 && pl.bits_a + bx <= 53 && pl.bits_b + by <= 53 &&
                  pl.bits_c + bt <= 53;
        double f = sum_exact(sum_exact(sum_exact(tx, ty, fx), tt, fx), -pl.e.v, fx);
        double fe = fx ? 0.0
                       : aa * sx.e + ab * sy.e + ac * st.e + pl.e.e +
                             g * (std::fabs(tx) + std::fabs(ty) + std::fabs(tt) + std::fabs(pl.e.v));
        if (f < -fe)
            continue;
        if (f == 0.0 && fe == 0.0) {
            if (first && made_now)
                touching(p);
            continue;
        }
        // Approaching: d = a m1 - b m2 + c m3 of the sign opposite to m3.
        double ux = pl.a * m1.v, uy = pl.b * m2.v, ut = pl.c * m3.v;
        bool dx = exact_start && pl.bits_a + bm1 <= 53 && pl.bits_b + bm2 <= 53 && pl.bits_c + bm3 <= 53;
        double d = sum_exact(sum_exact(ux, -uy, dx), ut, dx);
        double de = dx ? 0.0
                       : aa * m1.e + ab * m2.e + ac * m3.e + g * (std::fabs(ux) + std::fabs(uy) + std::fabs(ut));
        if (d == 0.0 && de == 0.0)
            continue;  // it runs parallel to the line
        // Equal planes are reached at one point: one candidate stands for
        // them all.
        const int id = ident_[static_cast<std::size_t>(p)];
        if (seen_[static_cast<std::size_t>(id)] == search_)
            continue;
        if (f > fe && m3s != kUnsure && m3s != 0 && std::fabs(d) > de) {
            seen_[static_cast<std::size_t>(id)] = search_;
            if ((d > 0.0) == (m3s > 0))
                continue;
            // Where it would reach the line: outside the outline's box
            // nothing is hit.
            double r = f / d;
            double hx = sx.v - m1.v * r, hy = sy.v + m2.v * r;
            if (hx < box_[0] || hx > box_[1] || hy < box_[2] || hy > box_[3])
                continue;
            // t = t_start + f m3 / -d, with its error bound (exact when
            // everything is).
            double tv, te;
            if (exact_start && fe == 0.0 && de == 0.0) {
                Approx t = st + Approx{f} * m3 / Approx{-d};
                tv = t.v;
                te = t.e;
            } else {
                double num = f * m3.v;
                double ne = std::fabs(f) * m3.e + std::fabs(m3.v) * fe + fe * m3.e + kRound * std::fabs(num);
                double qv = num / -d;
                double qe = (ne + std::fabs(qv) * de) / (std::fabs(d) - de) + kRound * std::fabs(qv);
                tv = st.v + qv;
                te = (st.e + qe + kRound * std::fabs(tv)) * kWiden;
            }
            if (tv + te < now_.t.v - now_.t.e || before_floor(tv - te, id) || tv - te > gone)
                continue;
            found.push_back({tv - te, tv + te, id, false});
            continue;
        }
        // Too close to call in floating point.
        int f0 = side(p, start);
        if (f0 < 0)
            continue;
        if (f0 == 0) {
            if (first && made_now)
                touching(p);
            continue;
        }
        seen_[static_cast<std::size_t>(id)] = search_;
        Point q;
        if (!meet(p1, p2, id, q) || cmp_time(q, now_) < 0 || before_floor(q.t.v - q.t.e, id) || q.t.v - q.t.e > gone)
            continue;
        found.push_back({q.t.v - q.t.e, q.t.v + q.t.e, id, false});
    }
    Vertex& x = vx(v);
    x.horizon = std::numeric_limits<double>::infinity();
    // All that may come before keep_below, and the earliest few after.
    auto below = std::partition(found.begin(), found.end(),
                                [&](const Candidate& c) { return c.lo <= keep_below; });
    std::size_t keep = static_cast<std::size_t>(below - found.begin()) + kKept;
    if (found.size() > keep) {
        auto order = [](const Candidate& a, const Candidate& b) {
            return a.lo != b.lo ? a.lo < b.lo : a.plane < b.plane;
        };
        std::nth_element(below, found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(), order);
        x.horizon = found[keep].lo;
        x.horizon_plane = found[keep].plane;
        found.resize(keep);
    }
    cands_[static_cast<std::size_t>(v)].insert(cands_[static_cast<std::size_t>(v)].end(), found.begin(), found.end());
}

// Tightens the candidate's bounds to those of the second stage; false when
// v does not reach the plane.
bool Wavefront::refine(int v, Candidate& c)
{
    Point q;
    if (!meet(tp1(v), tp2(v), c.plane, q))
        return false;
    c.refined = true;
    if (const FinePoint* f = fine(q)) {
        long double lo = f->t.v - f->t.e, hi = f->t.v + f->t.e;
        double dlo = static_cast<double>(lo), dhi = static_cast<double>(hi);
        if (static_cast<long double>(dlo) > lo)
            dlo = std::nextafter(dlo, -std::numeric_limits<double>::infinity());
        if (static_cast<long double>(dhi) < hi)
            dhi = std::nextafter(dhi, std::numeric_limits<double>::infinity());
        c.lo = std::max(c.lo, dlo);
        c.hi = std::min(c.hi, dhi);
    }
    return true;
}

// Schedules the earliest split candidate of v that lies after now (or at
// now, when an earlier candidate of this same time proved invalid).
void Wavefront::next_split(int v, bool same_time)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (;;) {
        auto& cands = cands_[static_cast<std::size_t>(v)];
        if (cands.empty()) {
            if (vx(v).horizon == inf)
                return;
            find_candidates(v, false, -inf);
            continue;
        }
        std::size_t best = 0;
        for (std::size_t i = 1; i < cands.size(); ++i)
            if (cands[i].lo < cands[best].lo)
                best = i;
        if (vx(v).horizon < cands[best].hi) {
            if (!cands[best].refined) {
                if (!refine(v, cands[best]))
                    cands.erase(cands.begin() + static_cast<std::ptrdiff_t>(best));
                continue;
            }
            // A candidate not kept may come first.
            find_candidates(v, false, cands[best].hi);
            continue;
        }
        // The one of least lower bound is the earliest unless another's
        // interval reaches below its upper bound: those are tightened, and
        // compared exactly when that is not enough.
        double lo = cands[best].lo, hi = cands[best].hi;
        bool tightened = false, overlap = false;
        for (std::size_t i = 0; i < cands.size(); ++i) {
            if (i == best || lo == hi || cands[i].lo > hi)
                continue;
            overlap = true;
            for (std::size_t k : {best, i})
                if (!cands[k].refined) {
                    refine(v, cands[k]);
                    tightened = true;
                }
        }
        if (tightened)
            continue;
        std::size_t bi = best;
        Point bp;
        if (!meet(tp1(v), tp2(v), cands[best].plane, bp)) {
            cands.erase(cands.begin() + static_cast<std::ptrdiff_t>(best));
            continue;
        }
        if (overlap) {
            for (std::size_t i = 0; i < cands.size(); ++i) {
                if (i == best || cands[i].lo > hi)
                    continue;
                Point q;
                if (meet(tp1(v), tp2(v), cands[i].plane, q) && cmp_time(q, bp) < 0) {
                    bp = q;
                    bi = i;
                }
            }
        }
        int plane = cands[bi].plane;
        cands[bi] = cands.back();
        cands.pop_back();
        int c = cmp_time(bp, now_);
        if (c < 0 || (c == 0 && !same_time))
            continue;
        push_event(Kind::split, v, plane, bp);
        return;
    }
}

// ---- Clusters -------------------------------------------------------------------

void Wavefront::arcs_of(int v, int to)
{
    const Vertex& x = vx(v);
    if (x.node == to)
        return;
    int fl = planes_[static_cast<std::size_t>(x.L)].face;
    int fr = planes_[static_cast<std::size_t>(x.R)].face;
    if (fl == fr)
        return;
    if (fl >= 0)
        arcs_[static_cast<std::size_t>(fl)].push_back({x.node, to, x.R});
    if (fr >= 0)
        arcs_[static_cast<std::size_t>(fr)].push_back({to, x.node, x.L});
}

void Wavefront::kill(int v)
{
    Vertex& x = vx(v);
    x.alive = false;
    --live_[static_cast<std::size_t>(x.R)];
    cands_[static_cast<std::size_t>(v)].clear();
}

// Everything that reaches q now: the member vertices, the vertices joined
// to them by edges of no length, and the edges split at q. Their edges
// that go on are sorted round q and joined again in pairs.
void Wavefront::cluster(Point& q)
{
    std::vector<int>& members = members_;
    const std::vector<int>& splits = splits_;
    int node = node_now(q);
    ++stamp_;
    for (int m : members)
        mark_[static_cast<std::size_t>(m)] = stamp_;
    for (std::size_t i = 0; i < members.size(); ++i) {
        int x = members[i];
        for (int y : {vx(x).prev, vx(x).next}) {
            // A spike lies along a whole line of its planes: only its own
            // zip places it.
            if (mark_[static_cast<std::size_t>(y)] == stamp_ || !vx(y).alive || vx(y).spike || vx(y).absorb != 0 ||
                !at(y, q))
                continue;
            mark_[static_cast<std::size_t>(y)] = stamp_;
            members.push_back(y);
        }
    }
    std::vector<Ray>& rays = rays_;
    rays.clear();
    for (int x : members) {
        const Vertex& v = vx(x);
        if (mark_[static_cast<std::size_t>(v.prev)] != stamp_)
            rays.push_back({false, v.L, v.prev, -dir_x(v.L), -dir_y(v.L)});
        if (mark_[static_cast<std::size_t>(v.next)] != stamp_)
            rays.push_back({true, v.R, v.next, dir_x(v.R), dir_y(v.R)});
    }
    for (int u : splits) {
        int w = vx(u).next;
        if (mark_[static_cast<std::size_t>(u)] == stamp_ || mark_[static_cast<std::size_t>(w)] == stamp_)
            continue;
        int p = vx(u).R;
        rays.push_back({false, p, u, -dir_x(p), -dir_y(p)});
        rays.push_back({true, p, w, dir_x(p), dir_y(p)});
    }
    for (int x : members) {
        arcs_of(x, node);
        kill(x);
    }
    if (rays.empty())
        return;
    // Counter-clockwise from the +x axis; of two rays in one direction the
    // out-edge comes first, so that two edges lying on each other close.
    auto half = [](const Ray& r) { return r.dy > 0.0 || (r.dy == 0.0 && r.dx > 0.0) ? 0 : 1; };
    std::sort(rays.begin(), rays.end(), [&](const Ray& a, const Ray& b) {
        int ha = half(a), hb = half(b);
        if (ha != hb)
            return ha < hb;
        int c = cross_sign(a.dx, a.dy, b.dx, b.dy);
        if (c != 0)
            return c > 0;
        if (a.out != b.out)
            return a.out;
        return a.vertex < b.vertex;
    });
    std::size_t m = rays.size();
    std::vector<char>& used = used_;
    used.assign(m, 0);
    std::vector<int>& made = made_;
    made.clear();
    for (std::size_t i = 0; i < m; ++i) {
        if (!rays[i].out || used[i])
            continue;
        for (std::size_t k = 1; k < m; ++k) {
            std::size_t j = (i + k) % m;
            if (rays[j].out || used[j])
                continue;
            used[i] = used[j] = 1;
            const Ray& in = rays[j];
            const Ray& out = rays[i];
            if (in.plane == out.plane) {
                // One edge again: no vertex at q.
                vx(in.vertex).next = out.vertex;
                vx(out.vertex).prev = in.vertex;
                made.push_back(in.vertex);
                break;
            }
            int v = joint(in.plane, out.plane, q, node, false, 0.0, 0.0);
            vx(in.vertex).next = v;
            vx(v).prev = in.vertex;
            vx(v).next = out.vertex;
            vx(out.vertex).prev = v;
            made.push_back(v);
            break;
        }
    }
    schedule_new(made, false);
}

// Events of the vertices just made: their edges' collapses (and those of
// the edges ending at them), the splits of reflex ones, the zip of spikes.
void Wavefront::schedule_new(const std::vector<int>& made, bool start)
{
    // The edges that start at a vertex made and those that end at one, once
    // each.
    ++stamp_;
    for (int v : made) {
        if (!vx(v).alive)
            continue;
        for (int u : {v, start ? v : vx(v).prev}) {
            if (mark_[static_cast<std::size_t>(u)] == stamp_)
                continue;
            mark_[static_cast<std::size_t>(u)] = stamp_;
            edge_event(u);
        }
    }
    for (int v : made) {
        if (!vx(v).alive)
            continue;
        if (vx(v).spike || vx(v).absorb != 0) {
            push_event(Kind::zip, v, 0, now_);
            continue;
        }
        if (vx(v).reflex && cands_[static_cast<std::size_t>(v)].empty()) {
            find_candidates(v, true, -std::numeric_limits<double>::infinity());
            next_split(v, false);
        }
    }
}

void Wavefront::handle(int e)
{
    Event ev = events_[static_cast<std::size_t>(e)];
    int v = ev.v;
    if (!vx(v).alive)
        return;
    switch (ev.kind) {
    case Kind::edge: {
        if (vx(v).next != ev.aux || !vx(ev.aux).alive)
            return;
        members_.assign({v, ev.aux});
        splits_.clear();
        cluster(ev.at);
        return;
    }
    case Kind::split: {
        // A split at the point where v was made names its plane; any other
        // stands for the planes equal to its own.
        int found = -1, s1 = 0, s2 = 0;
        int least = ev.touching ? 1 : 0;
        auto search = [&](int plane) {
            auto& pc = pieces_[static_cast<std::size_t>(plane)];
            pc.erase(std::remove_if(pc.begin(), pc.end(), [&](int u) { return !vx(u).alive; }), pc.end());
            for (int u : pc) {
                if (!vx(u).alive || vx(u).R != plane)
                    continue;
                s1 = bound_start(u, ev.at);
                if (s1 < least)
                    continue;
                s2 = bound_end(u, ev.at);
                if (s2 < least)
                    continue;
                found = u;
                return;
            }
        };
        if (ev.touching)
            search(ev.aux);
        else
            for (int plane : alike_[static_cast<std::size_t>(ev.aux)])
                if (found < 0)
                    search(plane);
        if (found < 0 && ev.touching)
            return;
        if (found < 0) {
            next_split(v, true);
            return;
        }
        members_.assign({v});
        splits_.clear();
        if (s1 == 0)
            members_.push_back(found);
        if (s2 == 0)
            members_.push_back(vx(found).next);
        if (s1 > 0 && s2 > 0)
            splits_.push_back(found);
        // The point as met with the plane of the edge reached (one point,
        // whichever equal plane names it).
        Point at = ev.at;
        if (vx(found).R != ev.aux && !meet(tp1(v), tp2(v), vx(found).R, at))
            at = ev.at;
        cluster(at);
        return;
    }
    case Kind::zip: {
        // The two edges of a spike lie on each other: they close up to the
        // nearer of their far ends, where the spike goes on. Of two edges
        // along one line the slower ends along its whole extent, taken
        // over by the faster one up to its far end.
        int p = vx(v).prev, q = vx(v).next;
        if (p == q && (vx(p).spike || vx(p).absorb != 0)) {
            // A loop of two such vertices: its two edges lie on each other
            // from one to the other and close up there.
            arcs_of(v, vx(p).node);
            kill(v);
            kill(p);
            return;
        }
        int h = time_plane();
        Point pp, pq;
        bool hp = vx(v).absorb >= 0 && meet(tp1(p), tp2(p), h, pp);
        bool hq = vx(v).absorb <= 0 && meet(tp1(q), tp2(q), h, pq);
        members_.assign({v});
        splits_.clear();
        Point target;
        if (hp && hq) {
            int c = cmp_along(dir_x(vx(v).R), dir_y(vx(v).R), pp, pq);
            if (c >= 0)
                members_.push_back(p);
            if (c <= 0)
                members_.push_back(q);
            target = c > 0 ? pp : pq;
        } else if (hp || hq) {
            members_.push_back(hp ? p : q);
            target = hp ? pp : pq;
        } else {
            // Both far ends are such vertices still to be placed: after them.
            if (ev.aux < 4)
                push_event(Kind::zip, v, ev.aux + 1, now_);
            return;
        }
        cluster(target);
        return;
    }
    }
}

// ---- Input ------------------------------------------------------------------------

bool on_closed(const Seg& s, double px, double py)
{
    return std::min(s.x0, s.x1) <= px && px <= std::max(s.x0, s.x1) && std::min(s.y0, s.y1) <= py &&
           py <= std::max(s.y0, s.y1);
}

// True when the segments share a point (for neighbours in one loop: when
// they overlap beyond their common corner).
bool touch(const Seg& a, const Seg& b, int loop_size)
{
    bool next = a.loop == b.loop && (b.index == (a.index + 1) % loop_size);
    bool prev = a.loop == b.loop && (a.index == (b.index + 1) % loop_size);
    if (next || prev) {
        const Seg& f = next ? a : b;
        const Seg& s = next ? b : a;
        if (loop_size == 2)
            return true;
        return orient(f.x0, f.y0, f.x1, f.y1, s.x1, s.y1) == 0 &&
               onward(f.x0, f.y0, f.x1, f.y1, s.x1, s.y1) < 0;
    }
    int d1 = orient(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0);
    int d2 = orient(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
    int d3 = orient(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0);
    int d4 = orient(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return (d1 == 0 && on_closed(b, a.x0, a.y0)) || (d2 == 0 && on_closed(b, a.x1, a.y1)) ||
           (d3 == 0 && on_closed(a, b.x0, b.y0)) || (d4 == 0 && on_closed(a, b.x1, b.y1));
}

// True when a segment of `fresh` meets one of `fresh` (not its
// neighbours) or of `kept`. A sweep along x limits the pairs tried.
bool any_touch(const std::vector<Seg>& fresh, const std::vector<Seg>& kept, std::vector<const Seg*>& all)
{
    all.clear();
    for (const Seg& s : fresh)
        all.push_back(&s);
    for (const Seg& s : kept)
        all.push_back(&s);
    std::size_t nf = fresh.size();
    auto minx = [](const Seg* s) { return std::min(s->x0, s->x1); };
    std::sort(all.begin(), all.end(), [&](const Seg* a, const Seg* b) { return minx(a) < minx(b); });
    int loop_size = static_cast<int>(nf);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Seg* a = all[i];
        double ax = std::max(a->x0, a->x1);
        double aylo = std::min(a->y0, a->y1), ayhi = std::max(a->y0, a->y1);
        for (std::size_t j = i + 1; j < all.size() && minx(all[j]) <= ax; ++j) {
            const Seg* b = all[j];
            bool af = a->loop == fresh.front().loop, bf = b->loop == fresh.front().loop;
            if (!af && !bf)
                continue;
            if (std::min(b->y0, b->y1) > ayhi || std::max(b->y0, b->y1) < aylo)
                continue;
            if (touch(*a, *b, a->loop == b->loop ? loop_size : 0))
                return true;
        }
    }
    return false;
}

// True when the point lies inside the loop (it lies on none of its edges).
bool inside(const std::vector<Seg>& loop, double px, double py)
{
    bool in = false;
    for (const Seg& s : loop) {
        if ((s.y0 > py) == (s.y1 > py))
            continue;
        int o = orient(s.x0, s.y0, s.x1, s.y1, px, py);
        if ((s.y1 > s.y0) == (o > 0))
            in = !in;
    }
    return in;
}

void segments(const std::vector<SkeletonEdge>& loop, int id, std::vector<Seg>& out)
{
    out.clear();
    std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SkeletonEdge& a = loop[i];
        const SkeletonEdge& b = loop[(i + 1) % n];
        out.push_back({a.x, a.y, b.x, b.y, id, static_cast<int>(i)});
    }
}

// The loop without edges of no length, running with the polygon on its
// left (holes the other way round from the outer loop). Empty when less
// than a triangle is left.
void turned(const std::vector<SkeletonEdge>& loop, bool outer, std::vector<SkeletonEdge>& kept,
            std::vector<SkeletonEdge>& rev)
{
    kept.clear();
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const SkeletonEdge& a = loop[i];
        const SkeletonEdge& b = loop[(i + 1) % loop.size()];
        if (a.x != b.x || a.y != b.y)
            kept.push_back(a);
    }
    if (kept.size() < 3) {
        kept.clear();
        return;
    }
    double area = 0.0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const SkeletonEdge& a = kept[i];
        const SkeletonEdge& b = kept[(i + 1) % kept.size()];
        area += (a.x - b.x) * (a.y + b.y);
    }
    if ((area < 0.0) == outer) {
        // Edge i (from point i to i + 1) becomes the edge from point i + 1
        // to point i.
        std::size_t n = kept.size();
        rev.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            const SkeletonEdge& p = kept[n - 1 - j];
            const SkeletonEdge& e = kept[(2 * n - 2 - j) % n];
            rev[j] = {p.x, p.y, e.speed, e.face};
        }
        kept.swap(rev);
    }
}

bool Wavefront::prepare(const std::vector<std::vector<SkeletonEdge>>& loops, SkeletonResult& result)
{
    if (loops.empty())
        return false;
    // Corners and speeds far beyond any roof would overflow the arithmetic:
    // such a run fails at once.
    for (const auto& loop : loops)
        for (const SkeletonEdge& e : loop)
            if (!(std::fabs(e.x) <= kLargestCoordinate && std::fabs(e.y) <= kLargestCoordinate) ||
                !(e.speed <= kLargestSpeed) || (e.speed > 0.0 && e.speed < 1.0 / kLargestSpeed)) {
                result.status = SkeletonStatus::failed;
                return false;
            }
    std::vector<SkeletonEdge>& outer = pooled(loops_, 0);
    turned(loops[0], true, outer, turned_);
    if (outer.empty())
        return false;
    std::vector<Seg>& outer_segs = segs_;
    segments(outer, 0, outer_segs);
    if (any_touch(outer_segs, {}, seg_order_)) {
        result.status = SkeletonStatus::outer_crosses;
        return false;
    }
    loop_count_ = 1;
    if (loops.size() == 1)
        return true;
    std::vector<Seg> kept = outer_segs;
    std::vector<std::vector<Seg>> hole_segs;
    for (std::size_t h = 1; h < loops.size(); ++h) {
        std::vector<SkeletonEdge> hole;
        turned(loops[h], false, hole, turned_);
        if (hole.empty())
            continue;
        std::vector<Seg> segs;
        segments(hole, static_cast<int>(h), segs);
        bool bad = any_touch(segs, kept, seg_order_) || !inside(outer_segs, hole[0].x, hole[0].y);
        for (const auto& other : hole_segs)
            bad = bad || inside(other, hole[0].x, hole[0].y) || inside(segs, other[0].x0, other[0].y0);
        if (bad) {
            result.holes_left_out.push_back(static_cast<int>(h));
            continue;
        }
        kept.insert(kept.end(), segs.begin(), segs.end());
        hole_segs.push_back(segs);
        pooled(loops_, loop_count_++) = std::move(hole);
    }
    return true;
}

using Ring = std::vector<std::array<double, 3>>;

double ring_area(const Ring& v)
{
    double a = 0.0;
    for (std::size_t i = 0, n = v.size(); i < n; ++i) {
        const auto& w = v[i + 1 < n ? i + 1 : 0];
        a += v[i][0] * w[1] - w[0] * v[i][1];
    }
    return a / 2.0;
}

bool ring_holds(const Ring& v, double x, double y)
{
    bool in = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        if ((v[i][1] > y) != (v[j][1] > y) &&
            x < v[i][0] + (y - v[i][1]) * (v[j][0] - v[i][0]) / (v[j][1] - v[i][1]))
            in = !in;
    return in;
}

// Where a ray from (x, y) along +axis or -axis (axis 0: x, 1: y; sign)
// first meets the ring's sides: the side's index and the point, when it
// meets one away from its own line.
struct RayHit {
    std::size_t side = 0;
    std::array<double, 3> at{};
    double dist = 0.0;
    bool found = false;
    bool grazing = false;  // along a side: no clean bridge
};

void cast(const Ring& ring, double x, double y, int axis, double sign, double tol, RayHit& hit)
{
    std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        double dx = b[0] - a[0], dy = b[1] - a[1];
        double l2 = dx * dx + dy * dy;
        double t = l2 > 0.0 ? std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / l2, 0.0, 1.0) : 0.0;
        if (std::hypot(a[0] + t * dx - x, a[1] + t * dy - y) < tol) {
            // A point the hole shares with the ring: a bridge of no length.
            hit.found = true;
            hit.grazing = false;
            hit.dist = 0.0;
            hit.side = i;
            for (std::size_t k = 0; k < 3; ++k)
                hit.at[k] = a[k] + t * (b[k] - a[k]);
            hit.at[0] = x;
            hit.at[1] = y;
            return;
        }
    }
    int u = axis, w = 1 - axis;  // along the ray, across it
    double pu = axis == 0 ? x : y, pw = axis == 0 ? y : x;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        if ((a[w] > pw) == (b[w] > pw) && a[w] != pw && b[w] != pw)
            continue;
        if (a[w] == pw && b[w] == pw) {
            // A side along the ray.
            double d = std::min((a[u] - pu) * sign, (b[u] - pu) * sign);
            if (d > 0.0 && (!hit.found || d < hit.dist)) {
                hit.grazing = true;
                hit.found = true;
                hit.dist = d;
            }
            continue;
        }
        double t = (pw - a[w]) / (b[w] - a[w]);
        double cu = a[u] + t * (b[u] - a[u]);
        double d = (cu - pu) * sign;
        if (d <= 0.0 || (hit.found && d >= hit.dist))
            continue;
        hit.found = true;
        hit.grazing = false;
        hit.dist = d;
        hit.side = i;
        for (int k = 0; k < 3; ++k)
            hit.at[static_cast<std::size_t>(k)] = a[static_cast<std::size_t>(k)] + t * (b[static_cast<std::size_t>(k)] - a[static_cast<std::size_t>(k)]);
        hit.at[static_cast<std::size_t>(u)] = cu;
        hit.at[static_cast<std::size_t>(w)] = pw;
    }
}

// Parts each outer ring (counter-clockwise) that holds holes (clockwise
// rings: a face that wraps round other faces, which an edge faster than its
// neighbours can do) into pieces without holes: two bridges from a hole's
// extreme corners, straight out to the outer ring, cut it in two.
std::vector<Ring> part_around_holes(std::vector<Ring> rings, double tol)
{
    std::vector<Ring> outers, holes, done;
    for (Ring& r : rings)
        (ring_area(r) > 0.0 ? outers : holes).push_back(std::move(r));
    if (holes.empty())
        return outers;
    std::vector<std::vector<Ring>> inside(outers.size());
    for (Ring& h : holes) {
        // A point just inside the hole (right of its first side, the hole
        // running clockwise): its corners may lie on the outer ring.
        const auto& a = h[0];
        const auto& b = h[1];
        double dx = b[0] - a[0], dy = b[1] - a[1], len = std::hypot(dx, dy);
        double px = (a[0] + b[0]) / 2.0 + dy / len * 1e-6 * len, py = (a[1] + b[1]) / 2.0 - dx / len * 1e-6 * len;
        for (std::size_t o = 0; o < outers.size(); ++o)
            if (ring_holds(outers[o], px, py)) {
                inside[o].push_back(std::move(h));
                break;
            }
    }
    struct Work {
        Ring outer;
        std::vector<Ring> holes;
    };
    std::vector<Work> work;
    for (std::size_t o = 0; o < outers.size(); ++o)
        work.push_back({std::move(outers[o]), std::move(inside[o])});
    while (!work.empty()) {
        Work item = std::move(work.back());
        work.pop_back();
        if (item.holes.empty()) {
            done.push_back(std::move(item.outer));
            continue;
        }
        bool parted = false;
        for (std::size_t k = 0; k < item.holes.size() && !parted; ++k) {
            const Ring& h = item.holes[k];
            for (int axis = 0; axis < 2 && !parted; ++axis) {
                // The hole's extreme corners along the axis (of two, the one
                // whose rays leave the hole's sides alone).
                std::size_t hi = 0, lo = 0;
                std::size_t u = static_cast<std::size_t>(axis), w = 1 - u;
                for (std::size_t i = 1; i < h.size(); ++i) {
                    if (h[i][u] > h[hi][u] || (h[i][u] == h[hi][u] && h[i][w] > h[hi][w]))
                        hi = i;
                    if (h[i][u] < h[lo][u] || (h[i][u] == h[lo][u] && h[i][w] < h[lo][w]))
                        lo = i;
                }
                RayHit up, down;
                cast(item.outer, h[hi][0], h[hi][1], axis, 1.0, tol, up);
                cast(item.outer, h[lo][0], h[lo][1], axis, -1.0, tol, down);
                // The bridges must reach the outer ring before any hole.
                bool blocked = !up.found || !down.found || up.grazing || down.grazing || up.side == down.side;
                for (std::size_t j = 0; j < item.holes.size() && !blocked; ++j) {
                    if (j == k)
                        continue;
                    RayHit a, b;
                    cast(item.holes[j], h[hi][0], h[hi][1], axis, 1.0, tol, a);
                    cast(item.holes[j], h[lo][0], h[lo][1], axis, -1.0, tol, b);
                    blocked = (a.found && a.dist < up.dist) || (b.found && b.dist < down.dist);
                }
                if (blocked)
                    continue;
                // Outer ring from the first bridge round to the second,
                // across to the hole, along it back to the first bridge;
                // and the same on the other side.
                const Ring& o = item.outer;
                std::size_t m = o.size(), n = h.size();
                Ring one{up.at}, two{down.at};
                for (std::size_t i = (up.side + 1) % m;; i = (i + 1) % m) {
                    one.push_back(o[i]);
                    if (i == down.side)
                        break;
                }
                one.push_back(down.at);
                for (std::size_t i = lo;; i = (i + 1) % n) {
                    one.push_back(h[i]);
                    if (i == hi)
                        break;
                }
                for (std::size_t i = (down.side + 1) % m;; i = (i + 1) % m) {
                    two.push_back(o[i]);
                    if (i == up.side)
                        break;
                }
                two.push_back(up.at);
                for (std::size_t i = hi;; i = (i + 1) % n) {
                    two.push_back(h[i]);
                    if (i == lo)
                        break;
                }
                Work a{std::move(one), {}}, b{std::move(two), {}};
                for (std::size_t j = 0; j < item.holes.size(); ++j) {
                    if (j == k)
                        continue;
                    (ring_holds(a.outer, item.holes[j][0][0], item.holes[j][0][1]) ? a : b)
                        .holes.push_back(std::move(item.holes[j]));
                }
                work.push_back(std::move(a));
                work.push_back(std::move(b));
                parted = true;
            }
        }
        if (!parted)
            done.push_back(std::move(item.outer));  // no clean cut: left whole
    }
    return done;
}

// ---- Faces ------------------------------------------------------------------------

void Wavefront::build_faces(SkeletonResult& result)
{
    // Corners to the nearest double where the first stage left them loose.
    std::vector<std::array<double, 3>>& corners = corners_;
    std::vector<char>& known = known_;
    corners.resize(nodes_.size());
    known.assign(nodes_.size(), 0);
    auto corner = [&](int n) {
        std::size_t k = static_cast<std::size_t>(n);
        if (known[k])
            return corners[k];
        known[k] = 1;
        Node& nd = nodes_[k];
        Point& p = nd.at;
        const double loose = 1e-12 * scale_;
        if (nd.input)
            corners[k] = {nd.x, nd.y, 0.0};
        else if (p.x.e <= loose && p.y.e <= loose && p.t.e <= loose)
            corners[k] = {p.x.v, p.y.v, p.t.v};
        else if (const FinePoint* f = fine(p); f && f->x.e <= loose && f->y.e <= loose && f->t.e <= loose)
            corners[k] = {static_cast<double>(f->x.v), static_cast<double>(f->y.v), static_cast<double>(f->t.v)};
        else {
            const auto& x = exact(p);
            corners[k] = {x[0].get_d(), x[1].get_d(), x[2].get_d()};
        }
        return corners[k];
    };
    result.faces.reserve(faces_);
    for (std::size_t f = 0; f < faces_; ++f) {
        std::vector<Arc>& arcs = arcs_[f];
        if (arcs.empty())
            continue;
        std::sort(arcs.begin(), arcs.end(), [](const Arc& a, const Arc& b) {
            return a.from != b.from ? a.from < b.from : a.to < b.to;
        });
        std::vector<char>& used = used_;
        used.assign(arcs.size(), 0);
        std::vector<Ring>& rings = rings_;
        rings.clear();
        std::vector<double>& areas = areas_;  // of the rings
        areas.clear();
        auto first_from = [&](int node) {
            return static_cast<std::size_t>(
                std::lower_bound(arcs.begin(), arcs.end(), node,
                                 [](const Arc& a, int n) { return a.from < n; }) -
                arcs.begin());
        };
        for (;;) {
            // Start at the face's own edge while it is left, then at any
            // arc left.
            std::size_t start = arcs.size();
            for (std::size_t i = 0; i < arcs.size(); ++i) {
                if (used[i])
                    continue;
                if (start == arcs.size() || arcs[i].other == kGround)
                    start = i;
                if (arcs[i].other == kGround)
                    break;
            }
            if (start == arcs.size())
                break;
            std::vector<std::size_t>& cycle = cycle_;
            cycle.clear();
            std::size_t cur = start;
            bool closed = false;
            for (std::size_t guard = 0; guard <= arcs.size(); ++guard) {
                used[cur] = 1;
                cycle.push_back(cur);
                int at_node = arcs[cur].to;
                if (at_node == arcs[start].from) {
                    closed = true;
                    break;
                }
                // The next arc: the first clockwise from the way back.
                std::size_t best = arcs.size();
                std::size_t open = 0;
                for (std::size_t i = first_from(at_node); i < arcs.size() && arcs[i].from == at_node; ++i)
                    if (!used[i]) {
                        best = i;
                        ++open;
                    }
                if (open > 1) {
                    // A corner the face touches twice.
                    best = arcs.size();
                    double best_angle = 0.0;
                    auto here = corner(at_node);
                    auto back = corner(arcs[cur].from);
                    double base = std::atan2(back[1] - here[1], back[0] - here[0]);
                    for (std::size_t i = first_from(at_node); i < arcs.size() && arcs[i].from == at_node; ++i) {
                        if (used[i])
                            continue;
                        auto to = corner(arcs[i].to);
                        double ang = base - std::atan2(to[1] - here[1], to[0] - here[0]);
                        while (ang <= 0.0)
                            ang += 2.0 * M_PI;
                        while (ang > 2.0 * M_PI)
                            ang -= 2.0 * M_PI;
                        if (best == arcs.size() || ang < best_angle) {
                            best = i;
                            best_angle = ang;
                        }
                    }
                }
                if (best == arcs.size())
                    break;
                cur = best;
            }
            if (!closed) {
                result.status = SkeletonStatus::failed;
                continue;
            }
            // Corners, without those between two sides along one line.
            std::size_t k = cycle.size();
            std::vector<std::array<double, 3>> pts;
            pts.reserve(k);
            for (std::size_t i = 0; i < k; ++i) {
                const Arc& in = arcs[cycle[i == 0 ? k - 1 : i - 1]];
                const Arc& out = arcs[cycle[i]];
                // Two sides along one neighbouring plane lie on one line,
                // unless that plane is this face's own (coplanar neighbours
                // part along a perpendicular).
                if (in.other >= 0 && out.other >= 0 && same_plane(in.other, out.other) &&
                    !same_plane(face_plane_[f], in.other))
                    continue;
                pts.push_back(corner(out.from));
            }
            untouched(std::move(pts), rings, areas);
        }
        if (std::any_of(areas.begin(), areas.end(), [](double a) { return a < 0.0; })) {
            std::vector<Ring> parted = part_around_holes(std::move(rings), 1e-9 * scale_);
            rings.clear();
            areas.clear();
            for (Ring& ring : parted)
                untouched(std::move(ring), rings, areas);
        }
        for (std::size_t r = 0; r < rings.size(); ++r)
            if (areas[r] > 0.0)
                result.faces.push_back({static_cast<int>(f), std::move(rings[r])});
    }
}

// Drops the numerical dust of a ring: corners that repeat, or lie on the
// line of their neighbours, to rounding.
void Wavefront::drop_dust(std::vector<std::array<double, 3>>& pts) const
{
    for (bool again = true; again && pts.size() >= 3;) {
        again = false;
        for (std::size_t i = 0, n = pts.size(); i < n && n >= 3; ++i) {
            const auto& a = pts[i == 0 ? n - 1 : i - 1];
            const auto& b = pts[i];
            const auto& c = pts[i + 1 < n ? i + 1 : 0];
            double ux = b[0] - a[0], uy = b[1] - a[1], vx2 = c[0] - b[0], vy = c[1] - b[1];
            double cr = ux * vy - uy * vx2;
            double lu2 = ux * ux + uy * uy, lv2 = vx2 * vx2 + vy * vy;
            double least = 1e-12 * scale_;
            if (lu2 <= least * least || cr * cr <= 1e-24 * lu2 * lv2) {
                pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
                again = true;
                break;
            }
        }
    }
}

// The pieces of a ring that touches itself to rounding (a corner on one of
// its own sides, where exact arithmetic left a neck far narrower than any
// length kept, or where a face runs round a hole that touches it): rings
// that do not, of either orientation, each with its area in `areas`.
void Wavefront::untouched(Ring ring, std::vector<Ring>& out, std::vector<double>& areas)
{
    const double tol = 1e-9 * scale_;
    // True when p lies within tol of the side a-b.
    auto near = [tol](const std::array<double, 3>& a, const std::array<double, 3>& b, const std::array<double, 3>& p) {
        if (p[0] < std::min(a[0], b[0]) - tol || p[0] > std::max(a[0], b[0]) + tol ||
            p[1] < std::min(a[1], b[1]) - tol || p[1] > std::max(a[1], b[1]) + tol)
            return false;
        double dx = b[0] - a[0], dy = b[1] - a[1];
        double l2 = dx * dx + dy * dy;
        double t = l2 > 0.0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2, 0.0, 1.0) : 0.0;
        double ex = a[0] + t * dx - p[0], ey = a[1] + t * dy - p[1];
        return ex * ex + ey * ey < tol * tol;
    };
    std::vector<Ring>& work = work_;
    work.clear();
    work.push_back(std::move(ring));
    while (!work.empty()) {
        Ring v = std::move(work.back());
        work.pop_back();
        drop_dust(v);
        std::size_t k = v.size();
        const double area = k < 3 ? 0.0 : ring_area(v);
        if (area == 0.0)
            continue;
        // The first corner i, and side j (to j + 1) that does not end at it,
        // that the corner lies on.
        std::size_t i = 0, j = 0;
        auto on_side = [&] {
            for (i = 0; i < k; ++i) {
                const std::size_t before = i == 0 ? k - 1 : i - 1;  // the side that ends at i
                for (j = 0; j + 1 < k; ++j)
                    if (j != i && j != before && near(v[j], v[j + 1], v[i]))
                        return true;
                j = k - 1;
                if (j != i && j != before && near(v[j], v[0], v[i]))
                    return true;
            }
            return false;
        };
        if (!on_side()) {
            out.push_back(std::move(v));
            areas.push_back(area);
            continue;
        }
        Ring one, two;
        for (std::size_t m = i;; m = (m + 1) % k) {
            one.push_back(v[m]);
            if (m == j)
                break;
        }
        two.push_back(v[i]);
        for (std::size_t m = (j + 1) % k; m != i; m = (m + 1) % k)
            two.push_back(v[m]);
        work.push_back(std::move(one));
        work.push_back(std::move(two));
    }
}

// ---- The run ----------------------------------------------------------------------

void Wavefront::reset()
{
    // The pools (pieces_, alike_, arcs_, cands_, loops_) are emptied list by
    // list as they are taken; the exact offsets and points are overwritten
    // as they are taken again.
    auto clear = [](auto&... lists) { (lists.clear(), ...); };
    offsets_used_ = points_used_ = 0;
    clear(planes_, fine_points_, verts_, nodes_, edge_planes_, ident_, seen_, live_, scratch_,
          members_, splits_, rays_, made_, events_, heap_, nodes_now_, face_plane_, mark_, sides_, grid_, wide_,
          side_seen_, lines_, near_, plane_side_);
    search_ = stamp_ = walk_ = 0;
    faces_ = loop_count_ = 0;
    time_plane_ = -1;
    cols_ = rows_ = 1;
    now_ = Point{};
    scale_ = cell_ = 1.0;
    reach_ = 0.0;
    initial_ = false;
    std::fill(std::begin(box_), std::end(box_), 0.0);
}

SkeletonResult Wavefront::run(const std::vector<std::vector<SkeletonEdge>>& loops)
{
    SkeletonResult result;
    if (!prepare(loops, result))
        return result;
    int faces = 0;
    std::size_t total = 0;
    double xmin = loops_[0][0].x, xmax = xmin, ymin = loops_[0][0].y, ymax = ymin;
    for (const auto& loop : kept_loops()) {
        total += loop.size();
        for (const SkeletonEdge& e : loop) {
            faces = std::max(faces, e.face + 1);
            xmin = std::min(xmin, e.x);
            xmax = std::max(xmax, e.x);
            ymin = std::min(ymin, e.y);
            ymax = std::max(ymax, e.y);
        }
    }
    scale_ = std::max({xmax - xmin, ymax - ymin, 1e-300});
    reach_ = std::max({std::fabs(xmin), std::fabs(xmax), std::fabs(ymin), std::fabs(ymax)});
    const double margin = 1e-6 * scale_;
    box_[0] = xmin - margin;
    box_[1] = xmax + margin;
    box_[2] = ymin - margin;
    box_[3] = ymax + margin;
    verts_.reserve(4 * total);
    mark_.reserve(4 * total);
    nodes_.reserve(4 * total);
    planes_.reserve(total + 64);
    events_.reserve(8 * total);
    heap_.reserve(8 * total);
    faces_ = static_cast<std::size_t>(faces);
    for (std::size_t f = 0; f < faces_; ++f)
        pooled(arcs_, f);
    face_plane_.assign(static_cast<std::size_t>(faces), 0);
    // Plane 0: the time 0.
    add_plane(0.0, 0.0, 1.0, {0.0, 0.0}, -1, false);
    for (const auto& loop : kept_loops()) {
        std::size_t n = loop.size();
        std::vector<int>& plane = loop_planes_;
        plane.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const SkeletonEdge& a = loop[i];
            const SkeletonEdge& b = loop[(i + 1) % n];
            double dx = b.x - a.x, dy = b.y - a.y;
            double len = std::hypot(dx, dy);
            double nx = -dy / len, ny = dx / len;
            Approx e = Approx{nx} * Approx{a.x} + Approx{ny} * Approx{a.y};
            // The offset is taken as the rounded double: the plane is
            // defined by it.
            double speed = a.speed > 0.0 ? a.speed : 0.0;
            int face = speed > 0.0 ? a.face : -1;
            plane[i] = add_plane(nx, ny, -speed, {e.v, 0.0}, face, true);
            if (face >= 0)
                face_plane_[static_cast<std::size_t>(face)] = plane[i];
        }
        int first = -1, last = -1;
        for (std::size_t i = 0; i < n; ++i) {
            int L = plane[(i + n - 1) % n], R = plane[i];
            Point q;
            int node = -1;
            bool regular = cross_sign(dir_x(L), dir_y(L), dir_x(R), dir_y(R)) != 0;
            if (regular) {
                meet(L, R, 0, q);
                node = new_node(q, true, loop[i].x, loop[i].y);
            }
            int v = joint(L, R, q, node, true, loop[i].x, loop[i].y);
            if (vx(v).node < 0) {
                // Between two edges along one line: the node is where the
                // out-edge's line meets the perpendicular through the point.
                int w = vx(v).W >= 0 ? vx(v).W : plane_through_input(dir_x(R), dir_y(R), loop[i].x, loop[i].y);
                meet(R, w, 0, q);
                vx(v).node = new_node(q, true, loop[i].x, loop[i].y);
            }
            if (last >= 0) {
                vx(last).next = v;
                vx(v).prev = last;
            } else {
                first = v;
            }
            last = v;
        }
        vx(last).next = first;
        vx(first).prev = last;
    }
    join_equal_planes();
    index_outline();
    side_seen_.assign(sides_.size(), 0);
    // The edges themselves are the first sides of their faces.
    for (std::size_t v = 0; v < verts_.size(); ++v) {
        const Vertex& x = verts_[v];
        int f = planes_[static_cast<std::size_t>(x.R)].face;
        if (f >= 0)
            arcs_[static_cast<std::size_t>(f)].push_back({x.node, vx(x.next).node, kGround});
    }
    // Every node made so far lies at time 0 exactly.
    now_ = nodes_[0].at;
    std::vector<int>& all = all_;
    all.clear();
    for (std::size_t v = 0; v < verts_.size(); ++v)
        all.push_back(static_cast<int>(v));
    initial_ = true;
    schedule_new(all, true);
    initial_ = false;

    const std::size_t limit = 4 * (total + 8) * (total + 8) + 1000;
    std::size_t handled = 0;
    while (!heap_.empty()) {
        if (++handled > limit) {
            result.status = SkeletonStatus::failed;
            return result;
        }
        std::pop_heap(heap_.begin(), heap_.end(), [this](int a, int b) { return later(a, b); });
        int e = heap_.back();
        heap_.pop_back();
        Point& at = events_[static_cast<std::size_t>(e)].at;
        if (cmp_time(at, now_) > 0) {
            now_ = at;
            nodes_now_.clear();
            time_plane_ = -1;
        }
        handle(e);
    }
    result.events = static_cast<int>(handled);
    for (const Vertex& v : verts_)
        if (v.alive && (planes_[static_cast<std::size_t>(v.L)].c != 0.0 ||
                        planes_[static_cast<std::size_t>(v.R)].c != 0.0)) {
            result.status = SkeletonStatus::failed;
            return result;
        }
    build_faces(result);
    if (result.status != SkeletonStatus::ok)
        result.faces.clear();
    return result;
}

}  // namespace

void skeleton_shortcuts(bool on) { shortcuts = on; }

SkeletonResult weighted_skeleton(const std::vector<std::vector<SkeletonEdge>>& loops)
{
    // One wavefront per thread, its lists' room kept between runs (given
    // back after a large outline).
    thread_local Wavefront w;
    w.reset();
    SkeletonResult result;
    try {
        result = w.run(loops);
    } catch (const OutOfRange&) {
        result = SkeletonResult{};
        result.status = SkeletonStatus::failed;
    }
    if (w.large())
        w = Wavefront{};
    return result;
}
