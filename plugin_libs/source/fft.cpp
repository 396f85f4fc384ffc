// Radix-4 FFT package in single precision.
//
// The complex transform permutes the data into bit-reversed order and then runs decimation-in-time
// radix-4 stages of growing span l (in floats), finishing with one radix-4 or radix-2 stage. The
// backward transform is the forward one on conjugated data with the result conjugated again.
// The cos/sin table w of nw floats holds e^(i pi k/nw) for 0 <= k < nw/2 (a quarter turn, the
// second octant mirrored from the first), stored in bit-reversed order so that each group of
// butterflies reads its twiddles from consecutive entries.
//
// The butterflies exist in three forms: scalar, SSE2 (two complex points per instruction wherever
// a group spans a multiple of two points) and AVX (four points, chosen at run time where the
// processor has it). All forms perform the same single-precision operations on every value, with
// no fused multiply-add (x - y is formed as x + (-y), which IEEE arithmetic defines to be the
// same), so their results are identical to the bit.
#include "fft.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>
#include <immintrin.h>

// Which butterflies run: 0 scalar, 1 SSE2, 2 AVX where the processor has it (SSE2 for the steps
// that have no AVX form). The scalar ones also serve spans too short for a vector, and the tests
// as the reference that every vector form must match bit for bit.
int vlk_fft_kernels = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") ? 2 : 1;
}();

namespace {

// ---------------------------------------------------------------------------------------------
// Bit reversal
// ---------------------------------------------------------------------------------------------

// Exchanges complex points p and q (indices in points); with conjugate, both also change sign of
// their imaginary parts.
inline void exchange(float* a, int p, int q)
{
    uint64_t x, y;
    std::memcpy(&x, a + 2 * p, sizeof x);
    std::memcpy(&y, a + 2 * q, sizeof y);
    std::memcpy(a + 2 * p, &y, sizeof y);
    std::memcpy(a + 2 * q, &x, sizeof x);
}

inline void exchangeConj(float* a, int p, int q)
{
    // the imaginary part is the upper half of a point's 8 bytes: flipping bit 63 negates it
    const uint64_t sign = uint64_t(1) << 63;
    uint64_t x, y;
    std::memcpy(&x, a + 2 * p, sizeof x);
    std::memcpy(&y, a + 2 * q, sizeof y);
    x ^= sign;
    y ^= sign;
    std::memcpy(a + 2 * p, &y, sizeof y);
    std::memcpy(a + 2 * q, &x, sizeof x);
}

// Permutes the n/2 complex points of a into bit-reversed order (conjugating them when asked).
// An index of b bits is split into a high half, an optional middle bit and a low half of
// h = b/2 bits each; its reverse is rev(low), middle, rev(high). rev over h bits is tabled in
// ip[0..2^h - 1] (2^h <= sqrt(n/2)). Every exchanged pair is visited once, in tiles of 8 x 8
// (high, low) values so that both sides of a tile stay in a few cache lines: walking whole
// rows instead would revisit lines a power-of-two stride apart, which share cache sets.
template <bool Conjugate>
void bitReverse(int n, int* ip, float* a)
{
    const int points = n >> 1;
    int bits = 0;
    while ((1 << bits) < points)
        ++bits;
    const int half = bits >> 1;
    const int m = 1 << half;          // values of one half
    const int middle = bits & 1;      // 1 when there is a middle bit
    const int stride = m << middle;   // weight of the high half
    const int tile = m < 8 ? m : 8;

    ip[0] = 0;
    for (int size = 1, top = m >> 1; size < m; size <<= 1, top >>= 1)
        for (int x = 0; x < size; ++x)
            ip[size + x] = ip[x] + top;

    for (int kb = 0; kb < m; kb += tile) {
        for (int jb = 0; jb <= kb; jb += tile) {
            for (int mid = 0; mid <= middle; ++mid) {
                for (int k = kb; k < kb + tile; ++k) {
                    const int rowK = ip[k] * stride + mid * m;
                    const int jEnd = jb == kb ? k : jb + tile;
                    for (int j = jb; j < jEnd; ++j) {
                        const int q = ip[j] * stride + mid * m + k;
                        if (Conjugate)
                            exchangeConj(a, rowK + j, q);
                        else
                            exchange(a, rowK + j, q);
                    }
                }
            }
        }
    }
    if (Conjugate) {
        for (int k = 0; k < m; ++k) {
            for (int mid = 0; mid <= middle; ++mid) {
                const int p = ip[k] * stride + mid * m + k;
                a[2 * p + 1] = -a[2 * p + 1];
            }
        }
    }
}

// Exchanges the 2 x 2 points at rows r0, r1 / column c with the 2 x 2 points at rows s0, s1 /
// column d, transposed: point (r_i, c + t) goes to (s_t, d + i) and back. Points move as 64-bit
// units, so their bits stay as they are; the conjugating form flips each imaginary sign bit.
// When both blocks are the same, this transposes it in place.
template <bool Conjugate>
inline void exchangeBlocks(float* a, int r0, int r1, int c, int s0, int s1, int d)
{
    double* p = reinterpret_cast<double*>(a);
    const __m128d x0 = _mm_loadu_pd(p + r0 + c), x1 = _mm_loadu_pd(p + r1 + c);
    const __m128d y0 = _mm_loadu_pd(p + s0 + d), y1 = _mm_loadu_pd(p + s1 + d);
    __m128d tx0 = _mm_unpacklo_pd(x0, x1), tx1 = _mm_unpackhi_pd(x0, x1);
    __m128d ty0 = _mm_unpacklo_pd(y0, y1), ty1 = _mm_unpackhi_pd(y0, y1);
    if (Conjugate) {
        const __m128d sign =
            _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(uint64_t(1) << 63)));
        tx0 = _mm_xor_pd(tx0, sign);
        tx1 = _mm_xor_pd(tx1, sign);
        ty0 = _mm_xor_pd(ty0, sign);
        ty1 = _mm_xor_pd(ty1, sign);
    }
    _mm_storeu_pd(p + s0 + d, tx0);
    _mm_storeu_pd(p + s1 + d, tx1);
    _mm_storeu_pd(p + r0 + c, ty0);
    _mm_storeu_pd(p + r1 + c, ty1);
}

// The same permutation as bitReverse for halves of at least 1 bit, in 2 x 2 tiles: the pairs
// (k, j) of a tile are the transpose of the pairs (j, k) of its mirror tile, so each tile pair is
// one block exchange (a tile on the diagonal is its own mirror and also holds the points that
// stay in place, which only the conjugating form changes).
template <bool Conjugate>
void bitReverseTiled(int n, int* ip, float* a)
{
    const int points = n >> 1;
    int bits = 0;
    while ((1 << bits) < points)
        ++bits;
    const int half = bits >> 1;
    const int m = 1 << half;
    const int middle = bits & 1;
    const int stride = m << middle;

    ip[0] = 0;
    for (int size = 1, top = m >> 1; size < m; size <<= 1, top >>= 1)
        for (int x = 0; x < size; ++x)
            ip[size + x] = ip[x] + top;

    for (int kb = 0; kb < m; kb += 2) {
        const int k0 = ip[kb] * stride, k1 = ip[kb + 1] * stride;
        for (int jb = 0; jb <= kb; jb += 2) {
            const int j0 = ip[jb] * stride, j1 = ip[jb + 1] * stride;
            for (int mid = 0; mid <= middle * m; mid += m)
                exchangeBlocks<Conjugate>(a, k0 + mid, k1 + mid, jb, j0 + mid, j1 + mid, kb);
        }
    }
}

// Halves of at least 1 bit (4 points or more) take the tiled form.
void bitrv2(int n, int* ip, float* a)
{
    if (vlk_fft_kernels >= 1 && n >= 8)
        bitReverseTiled<false>(n, ip, a);
    else
        bitReverse<false>(n, ip, a);
}

void bitrv2conj(int n, int* ip, float* a)
{
    if (vlk_fft_kernels >= 1 && n >= 8)
        bitReverseTiled<true>(n, ip, a);
    else
        bitReverse<true>(n, ip, a);
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

// cos/sin table of nw floats: entry pairs (cos(d*j), sin(d*j)) for d = (pi/4) / (nw/2), the
// upper half mirrored, then put into bit-reversed order.
void makewt(int nw, int* ip, float* w)
{
    ip[0] = nw;
    ip[1] = 1;
    if (nw <= 2)
        return;
    const int nwh = nw >> 1;
    const float delta = std::atan(1.0f) / static_cast<float>(nwh);
    w[0] = 1.0f;
    w[1] = 0.0f;
    w[nwh] = std::cos(delta * static_cast<float>(nwh));
    w[nwh + 1] = w[nwh];
    if (nwh > 2) {
        for (int j = 2; j < nwh; j += 2) {
            const float x = std::cos(delta * static_cast<float>(j));
            const float y = std::sin(delta * static_cast<float>(j));
            w[j] = x;
            w[j + 1] = y;
            w[nw - j] = y;
            w[nw - j + 1] = x;
        }
        bitrv2(nw, ip + 2, w);
    }
}

// Cosine table of the real transforms: c[j] = cos(d*j)/2 and c[nc-j] = sin(d*j)/2 for
// d = (pi/4) / (nc/2); c[0] = cos(pi/4).
void makect(int nc, int* ip, float* c)
{
    ip[1] = nc;
    if (nc <= 1)
        return;
    const int nch = nc >> 1;
    const float delta = std::atan(1.0f) / static_cast<float>(nch);
    c[0] = std::cos(delta * static_cast<float>(nch));
    c[nch] = 0.5f * c[0];
    for (int j = 1; j < nch; ++j) {
        c[j] = 0.5f * std::cos(delta * static_cast<float>(j));
        c[nc - j] = 0.5f * std::sin(delta * static_cast<float>(j));
    }
}

// ---------------------------------------------------------------------------------------------
// Radix-4 butterflies, scalar form. A group covers j in [j0, j0 + l) with the four legs
// a[j], a[j + l], a[j + 2l], a[j + 3l]:
//   x0 = A + B, x1 = A - B, x2 = C + D, x3 = C - D
//   A' = x0 + x2, C' = (x0 - x2) w2, B' = (x1 + i x3) w1, D' = (x1 - i x3) w3
// ---------------------------------------------------------------------------------------------

struct Twiddles {
    float w1r, w1i, w2r, w2i, w3r, w3i;
};

// The twiddles of the two groups that share table position k1: the second group is rotated by
// a quarter turn relative to the first (w2 -> i w2) and takes the next w1 of the table.
inline void groupTwiddles(const float* w, int k1, Twiddles& first, Twiddles& second)
{
    const int k2 = 2 * k1;
    const float wk2r = w[k1], wk2i = w[k1 + 1];
    float wk1r = w[k2], wk1i = w[k2 + 1];
    first = {wk1r, wk1i, wk2r, wk2i, wk1r - 2 * wk2i * wk1i, 2 * wk2i * wk1r - wk1i};
    wk1r = w[k2 + 2];
    wk1i = w[k2 + 3];
    second = {wk1r, wk1i, -wk2i, wk2r, wk1r - 2 * wk2r * wk1i, 2 * wk2r * wk1r - wk1i};
}

// The leg sums and differences of one butterfly at j.
struct ScalarLegs {
    float x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
};

inline ScalarLegs loadLegs(const float* a, int j, int l)
{
    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    return {a[j] + a[j1],   a[j + 1] + a[j1 + 1], a[j] - a[j1],   a[j + 1] - a[j1 + 1],
            a[j2] + a[j3], a[j2 + 1] + a[j3 + 1], a[j2] - a[j3], a[j2 + 1] - a[j3 + 1]};
}

// First group of a stage: all twiddles 1 (also the last radix-4 stage of a forward transform).
void groupUnit(float* a, int j0, int l)
{
    for (int j = j0; j < j0 + l; j += 2) {
        const ScalarLegs x = loadLegs(a, j, l);
        float* b = a + j + l;
        float* c = b + l;
        float* d = c + l;
        a[j] = x.x0r + x.x2r;
        a[j + 1] = x.x0i + x.x2i;
        c[0] = x.x0r - x.x2r;
        c[1] = x.x0i - x.x2i;
        b[0] = x.x1r - x.x3i;
        b[1] = x.x1i + x.x3r;
        d[0] = x.x1r + x.x3i;
        d[1] = x.x1i - x.x3r;
    }
}

// Second group of a stage: w1 = e^(i pi/4), w2 = i, w3 = e^(3i pi/4), all built from the one
// factor c = cos(pi/4): w1 = c(1 + i), w3 = c(-1 + i).
void groupEighth(float* a, int j0, int l, float c)
{
    for (int j = j0; j < j0 + l; j += 2) {
        const ScalarLegs x = loadLegs(a, j, l);
        float* pb = a + j + l;
        float* pc = pb + l;
        float* pd = pc + l;
        a[j] = x.x0r + x.x2r;
        a[j + 1] = x.x0i + x.x2i;
        pc[0] = x.x2i - x.x0i;
        pc[1] = x.x0r - x.x2r;
        const float ur = x.x1r - x.x3i, ui = x.x1i + x.x3r;
        pb[0] = c * (ur - ui);
        pb[1] = c * (ur + ui);
        const float vr = x.x3i + x.x1r, vi = x.x3r - x.x1i;
        pd[0] = c * (vi - vr);
        pd[1] = c * (vi + vr);
    }
}

// Writes (xr + i xi) (wr + i wi) to p[0], p[1].
inline void storeProduct(float* p, float xr, float xi, float wr, float wi)
{
    p[0] = wr * xr - wi * xi;
    p[1] = wr * xi + wi * xr;
}

void groupTwiddle(float* a, int j0, int l, const Twiddles& t)
{
    for (int j = j0; j < j0 + l; j += 2) {
        const ScalarLegs x = loadLegs(a, j, l);
        a[j] = x.x0r + x.x2r;
        a[j + 1] = x.x0i + x.x2i;
        storeProduct(a + j + 2 * l, x.x0r - x.x2r, x.x0i - x.x2i, t.w2r, t.w2i);
        storeProduct(a + j + l, x.x1r - x.x3i, x.x1i + x.x3r, t.w1r, t.w1i);
        storeProduct(a + j + 3 * l, x.x1r + x.x3i, x.x1i - x.x3r, t.w3r, t.w3i);
    }
}

// Last radix-4 stage of the backward transform: the forward butterfly with the input of the
// first two legs and the output conjugated.
void lastRadix4Backward(float* a, int l)
{
    for (int j = 0; j < l; j += 2) {
        const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
        const float x0r = a[j] + a[j1], x0i = -a[j + 1] - a[j1 + 1];
        const float x1r = a[j] - a[j1], x1i = -a[j + 1] + a[j1 + 1];
        const float x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
        const float x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
        a[j] = x0r + x2r;
        a[j + 1] = x0i - x2i;
        a[j2] = x0r - x2r;
        a[j2 + 1] = x0i + x2i;
        a[j1] = x1r - x3i;
        a[j1 + 1] = x1i - x3r;
        a[j3] = x1r + x3i;
        a[j3 + 1] = x1i + x3r;
    }
}

void lastRadix2Forward(float* a, int l)
{
    for (int j = 0; j < l; j += 2) {
        const int j1 = j + l;
        const float x0r = a[j] - a[j1], x0i = a[j + 1] - a[j1 + 1];
        a[j] += a[j1];
        a[j + 1] += a[j1 + 1];
        a[j1] = x0r;
        a[j1 + 1] = x0i;
    }
}

void lastRadix2Backward(float* a, int l)
{
    for (int j = 0; j < l; j += 2) {
        const int j1 = j + l;
        const float x0r = a[j] - a[j1], x0i = -a[j + 1] + a[j1 + 1];
        a[j] += a[j1];
        a[j + 1] = -a[j + 1] - a[j1 + 1];
        a[j1] = x0r;
        a[j1 + 1] = x0i;
    }
}

// The two last stages adding the real part of each output point k, times scale, to acc[k]
// instead of storing the outputs (see the vector forms).
void lastRadix4BackwardAccumulate(const float* a, int l, float* acc, float scale)
{
    for (int j = 0; j < l; j += 2) {
        const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
        const float x0r = a[j] + a[j1], x1r = a[j] - a[j1];
        const float x2r = a[j2] + a[j3], x3i = a[j2 + 1] - a[j3 + 1];
        acc[j / 2] += (x0r + x2r) * scale;
        acc[j2 / 2] += (x0r - x2r) * scale;
        acc[j1 / 2] += (x1r - x3i) * scale;
        acc[j3 / 2] += (x1r + x3i) * scale;
    }
}

void lastRadix2BackwardAccumulate(const float* a, int l, float* acc, float scale)
{
    for (int j = 0; j < l; j += 2) {
        const int j1 = j + l;
        acc[j / 2] += (a[j] + a[j1]) * scale;
        acc[j1 / 2] += (a[j] - a[j1]) * scale;
    }
}

// ---------------------------------------------------------------------------------------------
// Radix-4 butterflies, SSE2 form: each vector holds two consecutive complex points (r, i, r, i).
// ---------------------------------------------------------------------------------------------

inline __m128 signMask(bool l0, bool l1, bool l2, bool l3)
{
    const float z = -0.0f, p = 0.0f;
    return _mm_set_ps(l3 ? z : p, l2 ? z : p, l1 ? z : p, l0 ? z : p);
}

inline __m128 broadcastPair(float re0, float re1)
{
    return _mm_set_ps(re1, re1, re0, re0);
}

inline __m128 signedPair(float im0, float im1)
{
    return _mm_set_ps(im1, -im1, im0, -im0);
}

namespace narrow {

using V = __m128;
constexpr int kFloats = 4;

inline V load(const float* p)
{
    return _mm_loadu_ps(p);
}

inline void store(float* p, V v)
{
    _mm_storeu_ps(p, v);
}

inline V set1(float x)
{
    return _mm_set1_ps(x);
}

inline V add(V a, V b)
{
    return _mm_add_ps(a, b);
}

inline V sub(V a, V b)
{
    return _mm_sub_ps(a, b);
}

inline V mul(V a, V b)
{
    return _mm_mul_ps(a, b);
}

inline V bitXor(V a, V b)
{
    return _mm_xor_ps(a, b);
}

inline V swapReIm(V x)
{
    return _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
}

inline V negRe()
{
    return signMask(true, false, true, false);
}

inline V negIm()
{
    return signMask(false, true, false, true);
}

inline V reals(V lo, V hi)
{
    return _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
}

// (wr, wr) and (-wi, wi) of each point's own twiddle.
inline V pointRe(V v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0));
}

inline V pointIm(V v)
{
    return bitXor(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1)), negRe());
}

#include "fft_kernels.inl"

} // namespace narrow

using narrow::cmul;
using narrow::swapReIm;

// Second group of a stage (see groupEighth).
void groupEighthVec(float* a, int j0, int l, float c)
{
    const __m128 neg0 = narrow::negRe();
    const __m128 neg1 = narrow::negIm();
    const __m128 cv = _mm_set1_ps(c);
    for (int j = j0; j < j0 + l; j += 4) {
        float* p = a + j;
        const narrow::Legs x = narrow::loadLegs(p, l);
        _mm_storeu_ps(p, _mm_add_ps(x.x0, x.x2));
        // (x2i - x0i, x0r - x2r), each difference formed in its own order
        const __m128 d02 = _mm_sub_ps(x.x0, x.x2), d20 = _mm_sub_ps(x.x2, x.x0);
        const __m128 mix = _mm_shuffle_ps(d20, d02, _MM_SHUFFLE(2, 0, 3, 1));
        _mm_storeu_ps(p + 2 * l, _mm_shuffle_ps(mix, mix, _MM_SHUFFLE(3, 1, 2, 0)));
        // u = x1 + i x3: c (ur - ui, ur + ui)
        const __m128 u = _mm_add_ps(x.x1, _mm_xor_ps(swapReIm(x.x3), neg0));
        const __m128 ur = _mm_shuffle_ps(u, u, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 ui = _mm_shuffle_ps(u, u, _MM_SHUFFLE(3, 3, 1, 1));
        _mm_storeu_ps(p + l, _mm_mul_ps(cv, _mm_add_ps(ur, _mm_xor_ps(ui, neg0))));
        // v = (x3i + x1r, x3r - x1i): c (vi - vr, vi + vr)
        const __m128 v = _mm_add_ps(swapReIm(x.x3), _mm_xor_ps(x.x1, neg1));
        const __m128 vr = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 vi = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1));
        _mm_storeu_ps(p + 3 * l, _mm_mul_ps(cv, _mm_add_ps(vi, _mm_xor_ps(vr, neg0))));
    }
}

// The twiddles of the two groups at table position k1 (see groupTwiddles), one group per pair
// of lanes: w1 from w[2 k1 ..], w2 = w[k1] and i w[k1], and w3 = w1 (1 - 2 i ...) formed in the
// same order as the scalar form: w3r = w1r - (2 w2i) w1i, w3i = (2 w2i) w1r - w1i.
inline void twiddlePair(const float* w, int k1, __m128& w1, __m128& w2, __m128& w3)
{
    const __m128 neg0 = narrow::negRe();
    const __m128 neg1 = narrow::negIm();
    w1 = _mm_loadu_ps(w + 2 * k1);
    const __m128 wk2 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(w + k1));
    // (wk2r, wk2i, -wk2i, wk2r)
    w2 = _mm_xor_ps(_mm_shuffle_ps(wk2, wk2, _MM_SHUFFLE(0, 1, 1, 0)),
                    signMask(false, false, true, false));
    // 2 * (wk2i, wk2i, wk2r, wk2r): the factor that the rotated second group takes from wk2r
    const __m128 twice = _mm_add_ps(_mm_shuffle_ps(wk2, wk2, _MM_SHUFFLE(0, 0, 1, 1)),
                                    _mm_shuffle_ps(wk2, wk2, _MM_SHUFFLE(0, 0, 1, 1)));
    const __m128 prod = _mm_mul_ps(twice, swapReIm(w1));
    w3 = _mm_add_ps(_mm_xor_ps(w1, neg1), _mm_xor_ps(prod, neg0));
}

// Per-lane twiddles (group 0 in lanes 0-1, group 1 in lanes 2-3) from the pair form.
inline narrow::VecTwiddles laneTwiddles(__m128 w1, __m128 w2, __m128 w3)
{
    auto re = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0)); };
    auto im = [](__m128 v) {
        return _mm_xor_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1)), narrow::negRe());
    };
    return {re(w1), im(w1), re(w2), im(w2), re(w3), im(w3)};
}

// The twiddles of group G (0 or 1) of the pair, in all lanes.
template <int G>
inline narrow::VecTwiddles groupTwiddleVectors(__m128 w1, __m128 w2, __m128 w3)
{
    auto re = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2 * G, 2 * G, 2 * G, 2 * G)); };
    auto im = [](__m128 v) {
        return _mm_xor_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2 * G + 1, 2 * G + 1, 2 * G + 1, 2 * G + 1)),
                          narrow::negRe());
    };
    return {re(w1), im(w1), re(w2), im(w2), re(w3), im(w3)};
}

// The first stage (groups of one point per leg) over [begin, end), begin >= 16: each step of 16
// floats holds the two groups of one table position; their points are regrouped so that each
// leg vector holds that leg of both groups.
// One step of firstStageVec: the 16 floats at p = a + j, returned in their natural order (the
// vectors that belong at p, p + 4, p + 8 and p + 12). With h and x given, they are first formed
// as their product (see multiplyPoints) instead of being read from p.
__attribute__((always_inline)) inline void firstStageVecStep(const float* p, const float* w, int j,
                                                        __m128 (&y)[4], const float* h = nullptr,
                                                        const float* x = nullptr)
{
    __m128 w1, w2, w3;
    twiddlePair(w, j >> 3, w1, w2, w3);
    const narrow::VecTwiddles t = laneTwiddles(w1, w2, w3);
    auto in = [&](int k) {
        if (!h)
            return _mm_loadu_ps(p + k);
        const __m128 hv = _mm_loadu_ps(h + j + k);
        return cmul(_mm_loadu_ps(x + j + k), narrow::pointRe(hv), narrow::pointIm(hv));
    };
    const __m128 v0 = in(0), v1 = in(4), v2 = in(8), v3 = in(12);
    const __m128 pa = _mm_movelh_ps(v0, v2), pb = _mm_movehl_ps(v2, v0);
    const __m128 pc = _mm_movelh_ps(v1, v3), pd = _mm_movehl_ps(v3, v1);
    const narrow::Legs legs = {_mm_add_ps(pa, pb), _mm_sub_ps(pa, pb), _mm_add_ps(pc, pd),
                               _mm_sub_ps(pc, pd)};
    __m128 o0, o1, o2, o3;
    narrow::butterfly(legs, t, o0, o1, o2, o3);
    y[0] = _mm_movelh_ps(o0, o1);
    y[1] = _mm_movelh_ps(o2, o3);
    y[2] = _mm_movehl_ps(o1, o0);
    y[3] = _mm_movehl_ps(o3, o2);
}

void firstStageVec(float* a, const float* w, int begin, int end)
{
    for (int j = begin; j < end; j += 16) {
        __m128 y[4];
        firstStageVecStep(a + j, w, j, y);
        for (int leg = 0; leg < 4; ++leg)
            _mm_storeu_ps(a + j + 4 * leg, y[leg]);
    }
}

// The first two stages as one (see wide::firstTwoStages) with the SSE2 butterflies: the two
// steps of the first stage over 32 floats leave them as the legs of one group of the second.
void firstTwoStagesVec(float* a, const float* w, int begin, int end, const float* h = nullptr,
                       const float* x = nullptr)
{
    for (int k = begin; k < end; k += 64) {
        __m128 p1, p2, p3;
        twiddlePair(w, k / 32, p1, p2, p3);
        const narrow::VecTwiddles t[2] = {groupTwiddleVectors<0>(p1, p2, p3),
                                          groupTwiddleVectors<1>(p1, p2, p3)};
        for (int half = 0; half < 2; ++half) {
            const int base = k + 32 * half;
            __m128 lo[4], hi[4]; // floats [0, 16) and [16, 32)
            firstStageVecStep(a + base, w, base, lo, h, x);
            firstStageVecStep(a + base + 16, w, base + 16, hi, h, x);
            // legs of the second stage's group: floats [0, 8), [8, 16), [16, 24), [24, 32)
            for (int it = 0; it < 2; ++it) {
                const narrow::Legs legs = {
                    _mm_add_ps(lo[it], lo[2 + it]), _mm_sub_ps(lo[it], lo[2 + it]),
                    _mm_add_ps(hi[it], hi[2 + it]), _mm_sub_ps(hi[it], hi[2 + it])};
                __m128 o0, o1, o2, o3;
                narrow::butterfly(legs, t[half], o0, o1, o2, o3);
                float* p = a + base + 4 * it;
                _mm_storeu_ps(p, o0);
                _mm_storeu_ps(p + 8, o1);
                _mm_storeu_ps(p + 16, o2);
                _mm_storeu_ps(p + 24, o3);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Radix-4 butterflies, AVX form: each vector holds four consecutive complex points. Compiled for
// AVX here only and called only where the processor reports it; the same operations as the SSE2
// form on twice the points.
// ---------------------------------------------------------------------------------------------

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
namespace wide {

using V = __m256;
constexpr int kFloats = 8;

inline V load(const float* p)
{
    return _mm256_loadu_ps(p);
}

inline void store(float* p, V v)
{
    _mm256_storeu_ps(p, v);
}

inline V set1(float x)
{
    return _mm256_set1_ps(x);
}

inline V add(V a, V b)
{
    return _mm256_add_ps(a, b);
}

inline V sub(V a, V b)
{
    return _mm256_sub_ps(a, b);
}

inline V mul(V a, V b)
{
    return _mm256_mul_ps(a, b);
}

inline V bitXor(V a, V b)
{
    return _mm256_xor_ps(a, b);
}

inline V swapReIm(V x)
{
    return _mm256_permute_ps(x, _MM_SHUFFLE(2, 3, 0, 1));
}

inline V negRe()
{
    return _mm256_set_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f);
}

inline V negIm()
{
    return _mm256_set_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
}

// Points 0-3 of lo and 4-7 of hi: each 128-bit half of the shuffle takes two points of each.
inline V reals(V lo, V hi)
{
    const V first = _mm256_permute2f128_ps(lo, hi, 0x20);
    const V second = _mm256_permute2f128_ps(lo, hi, 0x31);
    return _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
}

// (wr, wr) and (-wi, wi) of each point's own twiddle.
inline V pointRe(V v)
{
    return _mm256_permute_ps(v, _MM_SHUFFLE(2, 2, 0, 0));
}

inline V pointIm(V v)
{
    return bitXor(_mm256_permute_ps(v, _MM_SHUFFLE(3, 3, 1, 1)), negRe());
}

#include "fft_kernels.inl"

// Element E of each 128-bit half in all four of its lanes: real parts as they are, imaginary
// parts pre-signed for cmul.
template <int E>
inline V spreadRe(V v)
{
    return _mm256_permute_ps(v, _MM_SHUFFLE(E, E, E, E));
}

template <int E>
inline V spreadIm(V v)
{
    return bitXor(_mm256_permute_ps(v, _MM_SHUFFLE(E, E, E, E)), negRe());
}

inline V widen(__m128 v)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(v), v, 1);
}

// One step of the first stage (see firstStageVec) for two table positions, one in each 128-bit
// half: the 32 floats at p = a + j, returned in their natural order (the vectors that belong at
// p, p + 8, p + 16 and p + 24).
// With h and x given, the 32 floats are first formed as their product (see multiplyPoints) instead
// of being read from p.
__attribute__((always_inline)) inline void firstStageStep(const float* p, const float* w, int j,
                                                     V (&y)[4], const float* h = nullptr,
                                                     const float* x = nullptr)
{
    const V neg2 = _mm256_set_ps(0.0f, -0.0f, 0.0f, 0.0f, 0.0f, -0.0f, 0.0f, 0.0f);
    // twiddles as in twiddlePair, for positions k1 (low half) and k1 + 2 (high half)
    const int k1 = j >> 3;
    const V w1 = load(w + 2 * k1);
    const __m128 wk2Pair = _mm_loadu_ps(w + k1);
    const V wk2 = _mm256_insertf128_ps(_mm256_castps128_ps256(wk2Pair),
                                       _mm_movehl_ps(wk2Pair, wk2Pair), 1);
    const V w2 = bitXor(_mm256_permute_ps(wk2, _MM_SHUFFLE(0, 1, 1, 0)), neg2);
    const V dup = _mm256_permute_ps(wk2, _MM_SHUFFLE(0, 0, 1, 1));
    const V prod = mul(add(dup, dup), swapReIm(w1));
    const V w3 = add(bitXor(w1, negIm()), bitXor(prod, negRe()));

    auto in = [&](int k) {
        if (!h)
            return load(p + k);
        const V hv = load(h + j + k);
        return cmul(load(x + j + k), pointRe(hv), pointIm(hv));
    };
    const V ya = in(0), yb = in(8), yc = in(16), yd = in(24);
    const V v0 = _mm256_permute2f128_ps(ya, yc, 0x20), v1 = _mm256_permute2f128_ps(ya, yc, 0x31);
    const V v2 = _mm256_permute2f128_ps(yb, yd, 0x20), v3 = _mm256_permute2f128_ps(yb, yd, 0x31);
    const V pa = _mm256_shuffle_ps(v0, v2, _MM_SHUFFLE(1, 0, 1, 0));
    const V pb = _mm256_shuffle_ps(v0, v2, _MM_SHUFFLE(3, 2, 3, 2));
    const V pc = _mm256_shuffle_ps(v1, v3, _MM_SHUFFLE(1, 0, 1, 0));
    const V pd = _mm256_shuffle_ps(v1, v3, _MM_SHUFFLE(3, 2, 3, 2));
    const Legs legs = {add(pa, pb), sub(pa, pb), add(pc, pd), sub(pc, pd)};
    V o0, o1, o2, o3;
    const VecTwiddles t = {pointRe(w1), pointIm(w1), pointRe(w2),
                           pointIm(w2), pointRe(w3), pointIm(w3)};
    butterfly(legs, t, o0, o1, o2, o3);
    const V out0 = _mm256_shuffle_ps(o0, o1, _MM_SHUFFLE(1, 0, 1, 0));
    const V out1 = _mm256_shuffle_ps(o2, o3, _MM_SHUFFLE(1, 0, 1, 0));
    const V out2 = _mm256_shuffle_ps(o0, o1, _MM_SHUFFLE(3, 2, 3, 2));
    const V out3 = _mm256_shuffle_ps(o2, o3, _MM_SHUFFLE(3, 2, 3, 2));
    y[0] = _mm256_permute2f128_ps(out0, out1, 0x20);
    y[1] = _mm256_permute2f128_ps(out2, out3, 0x20);
    y[2] = _mm256_permute2f128_ps(out0, out1, 0x31);
    y[3] = _mm256_permute2f128_ps(out2, out3, 0x31);
}

// The first stage over [begin, end), 32 floats a step; returns where it stopped (fewer than 32
// floats before end).
int firstStage(float* a, const float* w, int begin, int end)
{
    int j = begin;
    for (; j + 32 <= end; j += 32) {
        V y[4];
        firstStageStep(a + j, w, j, y);
        for (int leg = 0; leg < 4; ++leg)
            store(a + j + 8 * leg, y[leg]);
    }
    return j;
}

// The first two stages (spans 2 and 8) over [begin, end), a positive multiple of 64 floats and a
// span of such: the 32 floats of each step of the first stage are one group of the second, its
// four legs already in registers. The second stage's two groups of a table position take their
// twiddles as in middleStage. With h and x given, a starts as their product (see
// firstStageStep).
void firstTwoStages(float* a, const float* w, int begin, int end, const float* h = nullptr,
                    const float* x = nullptr)
{
    for (int k = begin; k < end; k += 64) {
        __m128 p1, p2, p3;
        twiddlePair(w, k / 32, p1, p2, p3);
        const V w1 = widen(p1), w2 = widen(p2), w3 = widen(p3);
        const VecTwiddles t[2] = {{spreadRe<0>(w1), spreadIm<1>(w1), spreadRe<0>(w2),
                                   spreadIm<1>(w2), spreadRe<0>(w3), spreadIm<1>(w3)},
                                  {spreadRe<2>(w1), spreadIm<3>(w1), spreadRe<2>(w2),
                                   spreadIm<3>(w2), spreadRe<2>(w3), spreadIm<3>(w3)}};
        for (int half = 0; half < 2; ++half) {
            float* p = a + k + 32 * half;
            V y[4];
            firstStageStep(p, w, k + 32 * half, y, h, x);
            const Legs legs = {add(y[0], y[1]), sub(y[0], y[1]), add(y[2], y[3]),
                               sub(y[2], y[3])};
            V o0, o1, o2, o3;
            butterfly(legs, t[half], o0, o1, o2, o3);
            store(p, o0);
            store(p + 8, o1);
            store(p + 16, o2);
            store(p + 24, o3);
        }
    }
}

// The twiddled groups of a middle stage of span l (a multiple of 8) over [begin, end), begin > 0:
// the two groups of each table position take their twiddles from twiddlePair, spread over all
// lanes.
void middleStage(int l, float* a, const float* w, int begin, int end)
{
    const int m = l << 2;
    for (int k = begin; k < end; k += 2 * m) {
        __m128 p1, p2, p3;
        twiddlePair(w, k / (4 * l), p1, p2, p3);
        const V w1 = widen(p1), w2 = widen(p2), w3 = widen(p3);
        groupTwiddle(a, k, l,
                     {spreadRe<0>(w1), spreadIm<1>(w1), spreadRe<0>(w2), spreadIm<1>(w2),
                      spreadRe<0>(w3), spreadIm<1>(w3)});
        groupTwiddle(a, k + m, l,
                     {spreadRe<2>(w1), spreadIm<3>(w1), spreadRe<2>(w2), spreadIm<3>(w2),
                      spreadRe<2>(w3), spreadIm<3>(w3)});
    }
}

// Second group of a stage (see groupEighthVec), four points a vector: the shuffles act on each
// 128-bit half as the SSE2 ones do on their vector.
inline void eighthButterfly(const Legs& x, V cv, V& o0, V& o1, V& o2, V& o3)
{
    o0 = add(x.x0, x.x2);
    const V d02 = sub(x.x0, x.x2), d20 = sub(x.x2, x.x0);
    const V mix = _mm256_shuffle_ps(d20, d02, _MM_SHUFFLE(2, 0, 3, 1));
    o2 = _mm256_shuffle_ps(mix, mix, _MM_SHUFFLE(3, 1, 2, 0));
    const V u = add(x.x1, bitXor(swapReIm(x.x3), negRe()));
    const V ur = _mm256_permute_ps(u, _MM_SHUFFLE(2, 2, 0, 0));
    const V ui = _mm256_permute_ps(u, _MM_SHUFFLE(3, 3, 1, 1));
    o1 = mul(cv, add(ur, bitXor(ui, negRe())));
    const V v = add(swapReIm(x.x3), bitXor(x.x1, negIm()));
    const V vr = _mm256_permute_ps(v, _MM_SHUFFLE(2, 2, 0, 0));
    const V vi = _mm256_permute_ps(v, _MM_SHUFFLE(3, 3, 1, 1));
    o3 = mul(cv, add(vi, bitXor(vr, negRe())));
}

void groupEighth(float* a, int j0, int l, float c)
{
    const V cv = set1(c);
    for (int j = j0; j < j0 + l; j += kFloats) {
        V o0, o1, o2, o3;
        eighthButterfly(loadLegs(a + j, l), cv, o0, o1, o2, o3);
        storeLegs(a + j, l, o0, o1, o2, o3);
    }
}

// The first two stages straight from the data in its natural order: the bit reversal and the
// butterflies of spans 2 and 8 (floats) in one pass, for 256 points or more.
//
// A point index of b bits splits into hi (4 bits), mid (b - 8 bits) and lo (4 bits), and the
// reversal maps (hi, mid, lo) to (rev lo, rev mid, rev hi). The 16 points of one block of the
// second stage, (hi', mid', 0..15) in reversed order, are the 16 rows hi of column lo = rev hi'
// of the tile mid = rev mid' in natural order. So four adjacent columns, read as one vector per
// row, hold four blocks in their lanes: every butterfly of both stages runs lane by lane on
// whole rows, each lane with its own block's twiddles, and only the outputs are transposed.
// Tile mid is read only for the blocks of tile rev mid and vice versa; the first tile of each
// pair goes through a buffer so that the second can still read it.

// 4 x 4 transpose of points: point q of r[k] becomes point k of r[q].
inline void transposePoints(V& r0, V& r1, V& r2, V& r3)
{
    const V t0 = _mm256_permute2f128_ps(r0, r2, 0x20), t1 = _mm256_permute2f128_ps(r1, r3, 0x20);
    const V t2 = _mm256_permute2f128_ps(r0, r2, 0x31), t3 = _mm256_permute2f128_ps(r1, r3, 0x31);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// The points at floats i0 .. i3 of p, one a lane.
inline V gatherPoints(const float* p, std::ptrdiff_t i0, std::ptrdiff_t i1, std::ptrdiff_t i2,
                      std::ptrdiff_t i3)
{
    const double* d = reinterpret_cast<const double*>(p);
    const __m128d lo = _mm_loadh_pd(_mm_load_sd(d + i0 / 2), d + i1 / 2);
    const __m128d hi = _mm_loadh_pd(_mm_load_sd(d + i2 / 2), d + i3 / 2);
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castpd_ps(lo)), _mm_castpd_ps(hi), 1);
}

// Reverses the low `bits` bits of x.
inline int reverseBits(int x, int bits)
{
    int r = 0;
    for (int b = 0; b < bits; ++b, x >>= 1)
        r = (r << 1) | (x & 1);
    return r;
}

// Reverses the two bits of x.
constexpr int rev2(int x)
{
    return ((x & 1) << 1) | (x >> 1);
}

// A complex value in each lane, real and imaginary parts in vectors of their own.
struct Split {
    V re, im;
};

// The leg sums and differences of a radix-4 butterfly in split form (see loadLegs).
struct SplitLegs {
    V x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
};

inline SplitLegs splitLegs(const Split& a, const Split& b, const Split& c, const Split& d)
{
    return {add(a.re, b.re), add(a.im, b.im), sub(a.re, b.re), sub(a.im, b.im),
            add(c.re, d.re), add(c.im, d.im), sub(c.re, d.re), sub(c.im, d.im)};
}

// Lane 0 of x replaced by lane 0 of y.
inline Split firstLane(const Split& x, const Split& y)
{
    return {_mm256_blend_ps(x.re, y.re, 1), _mm256_blend_ps(x.im, y.im, 1)};
}

// The butterfly of groupTwiddle in split form, each lane with its own twiddles (wr, wi). With
// Special 1 or 2, lane 0 takes the butterfly of groupUnit or groupEighth (factor c) instead,
// which shares the leg sums and the values that the twiddles multiply.
template <int Special>
inline void splitButterfly(const SplitLegs& x, const Split (&t)[3], Split (&o)[4], V c)
{
    auto product = [](const Split& v, const Split& w) {
        return Split{sub(mul(w.re, v.re), mul(w.im, v.im)), add(mul(w.re, v.im), mul(w.im, v.re))};
    };
    const Split d = {sub(x.x0r, x.x2r), sub(x.x0i, x.x2i)};
    const Split u = {sub(x.x1r, x.x3i), add(x.x1i, x.x3r)}; // x1 + i x3
    const Split v = {add(x.x1r, x.x3i), sub(x.x1i, x.x3r)}; // x1 - i x3
    o[0] = {add(x.x0r, x.x2r), add(x.x0i, x.x2i)};
    o[1] = product(u, t[0]);
    o[2] = product(d, t[1]);
    o[3] = product(v, t[2]);
    if (Special == 1) {
        o[1] = firstLane(o[1], u);
        o[2] = firstLane(o[2], d);
        o[3] = firstLane(o[3], v);
    } else if (Special == 2) {
        // groupEighth: v's real part is x3i + x1r, the same sum; its imaginary part x3r - x1i
        const V vi = sub(x.x3r, x.x1i);
        o[1] = firstLane(o[1], {mul(c, sub(u.re, u.im)), mul(c, add(u.re, u.im))});
        o[2] = firstLane(o[2], {sub(x.x2i, x.x0i), d.re});
        o[3] = firstLane(o[3], {mul(c, sub(vi, v.re)), mul(c, add(vi, v.re))});
    }
}

// w1, w2 and w3 of groups G (see groupTwiddles) from each lane's w1 = w[2G ..] and pair p =
// w[G ..] for even G or w[G - 1 ..] for odd G.
inline void splitTwiddles(bool odd, const Split& w1, const Split& p, Split (&t)[3])
{
    const V twice = odd ? add(p.re, p.re) : add(p.im, p.im);
    t[0] = w1;
    t[1] = odd ? Split{bitXor(p.im, set1(-0.0f)), p.re} : p;
    t[2] = {sub(w1.re, mul(twice, w1.im)), sub(mul(twice, w1.re), w1.im)};
}

// Transposes the 8 x 8 floats r[0..7]: float j of r[k] becomes float k of r[j].
inline void transposeFloats(V (&r)[8])
{
    V t[8], u[8];
    #pragma GCC unroll 8
    for (int k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_ps(r[k], r[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps(r[k], r[k + 1]);
    }
    #pragma GCC unroll 8
    for (int k = 0; k < 8; k += 4) {
        u[k] = _mm256_shuffle_ps(t[k], t[k + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    #pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        r[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
        r[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
}

// Half of the 16 blocks of tile midOut of the reversed order, from columns 8 half .. 8 half + 7
// of tile midIn = rev midOut of the natural order; block hi' goes to out + 2 hi' rowStride
// (rowStride in points). In split form: the real parts of the eight points of a row in one
// vector, lane k holding column kColumn[k]. Head 1 or 2: the block in lane 0 is block 0 or 1,
// whose groups take the unit and eighth twiddles.
template <bool Conjugate, int Head, int Half>
void tileHalf(const float* a, const float* w, std::ptrdiff_t mids, std::ptrdiff_t midIn,
              std::ptrdiff_t midOut, float* out, std::ptrdiff_t rowStride)
{
    // lane k holds column kColumn[k], and column c is in lane kColumn[c]
    static constexpr int kColumn[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    const std::ptrdiff_t rowFloats = 32 * mids; // floats per row of the natural order
    std::ptrdiff_t hi[8], blk[8];
    #pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const int lo = 8 * Half + kColumn[k];
        hi[k] = 4 * rev2(lo & 3) + rev2(lo >> 2);
        blk[k] = hi[k] * mids + midOut;
    }
    // first stage: group 4 blk + s of each lane's block
    V w1[8];
    #pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        w1[k] = load(w + 8 * blk[k]);
    transposeFloats(w1);
    V pairs[4];
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        pairs[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(w + 4 * blk[k])),
                                        _mm_loadu_ps(w + 4 * blk[k + 4]), 1);
    const V p01 = _mm256_unpacklo_ps(pairs[0], pairs[1]);
    const V p23 = _mm256_unpacklo_ps(pairs[2], pairs[3]);
    const V q01 = _mm256_unpackhi_ps(pairs[0], pairs[1]);
    const V q23 = _mm256_unpackhi_ps(pairs[2], pairs[3]);
    const Split pairLo = {_mm256_shuffle_ps(p01, p23, _MM_SHUFFLE(1, 0, 1, 0)),
                          _mm256_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 2, 3, 2))};
    const Split pairHi = {_mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(1, 0, 1, 0)),
                          _mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 2, 3, 2))};
    const float* p = a + 32 * midIn + 16 * Half;
    const V eighth = set1(w[2]);
    Split s1[4][4]; // [group][leg]
    #pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
        Split t[3];
        splitTwiddles(s & 1, {w1[2 * s], w1[2 * s + 1]}, s < 2 ? pairLo : pairHi, t);
        Split x[4];
        #pragma GCC unroll 4
        for (int leg = 0; leg < 4; ++leg) {
            const float* row = p + (4 * rev2(leg) + rev2(s)) * rowFloats;
            const V v0 = load(row), v1 = load(row + 8);
            x[leg].re = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
            x[leg].im = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));
            if (Conjugate)
                x[leg].im = bitXor(x[leg].im, set1(-0.0f));
        }
        const SplitLegs legs = splitLegs(x[0], x[1], x[2], x[3]);
        if (Head == 1 && s == 0)
            splitButterfly<1>(legs, t, s1[s], eighth);
        else if (Head == 1 && s == 1)
            splitButterfly<2>(legs, t, s1[s], eighth);
        else
            splitButterfly<0>(legs, t, s1[s], eighth);
    }
    // second stage: group blk of each lane's block, all of one parity
    auto gather = [&](const std::ptrdiff_t (&at)[8]) {
        const V g0 = gatherPoints(w, at[0], at[1], at[4], at[5]);
        const V g1 = gatherPoints(w, at[2], at[3], at[6], at[7]);
        return Split{_mm256_shuffle_ps(g0, g1, _MM_SHUFFLE(2, 0, 2, 0)),
                     _mm256_shuffle_ps(g0, g1, _MM_SHUFFLE(3, 1, 3, 1))};
    };
    std::ptrdiff_t w1At[8], pairAt[8];
    #pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        w1At[k] = 2 * blk[k];
        pairAt[k] = blk[k] & ~1;
    }
    Split t2[3];
    splitTwiddles(blk[0] & 1, gather(w1At), gather(pairAt), t2);
    Split y[4][4]; // [butterfly][leg]
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const SplitLegs legs = splitLegs(s1[0][j], s1[1][j], s1[2][j], s1[3][j]);
        splitButterfly<Head>(legs, t2, y[j], eighth);
    }
    // points t = 4 leg + j, interleaved again: columns 0-3 of this half, then 4-7
    #pragma GCC unroll 4
    for (int leg = 0; leg < 4; ++leg) {
        V lo[4], hi4[4];
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            lo[j] = _mm256_unpacklo_ps(y[j][leg].re, y[j][leg].im);
            hi4[j] = _mm256_unpackhi_ps(y[j][leg].re, y[j][leg].im);
        }
        transposePoints(lo[0], lo[1], lo[2], lo[3]);
        transposePoints(hi4[0], hi4[1], hi4[2], hi4[3]);
        #pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            store(out + 2 * hi[kColumn[c]] * rowStride + 8 * leg, lo[c]);
            store(out + 2 * hi[kColumn[c + 4]] * rowStride + 8 * leg, hi4[c]);
        }
    }
}

// The half of the blocks of tile midOut (see tileHalf) whose lane 0 holds block 0 or 1 takes the
// head form.
template <bool Conjugate, int Half>
void tileHalf(const float* a, const float* w, int mids, int midIn, int midOut, float* out,
              int rowStride)
{
    // lane 0 holds column 8 Half, block (rev 8 Half) mids + midOut
    const int first = Half * mids + midOut;
    if (first == 0)
        tileHalf<Conjugate, 1, Half>(a, w, mids, midIn, midOut, out, rowStride);
    else if (first == 1)
        tileHalf<Conjugate, 2, Half>(a, w, mids, midIn, midOut, out, rowStride);
    else
        tileHalf<Conjugate, 0, Half>(a, w, mids, midIn, midOut, out, rowStride);
}

// Bit reversal (with conjugation when asked) and the first two stages, n >= 512, from a into to;
// the caller goes on with span 32. In place (to = a), the blocks of a tile that is its own
// partner are read from columns 0-7 for the even rows and from columns 8-15 for the odd ones, so
// only the even rows need the buffer.
template <bool Conjugate>
void bitReverseFirstTwoStages(int n, const float* a, const float* w, float* to)
{
    const int points = n >> 1;
    int bits = 0;
    while ((1 << bits) < points)
        ++bits;
    const int midBits = bits - 8;
    const int mids = 1 << midBits;
    const int rowStride = 16 * mids;
    if (to != a) {
        for (int m = 0; m < mids; ++m) {
            const int in = reverseBits(m, midBits);
            tileHalf<Conjugate, 0>(a, w, mids, in, m, to + 32 * m, rowStride);
            tileHalf<Conjugate, 1>(a, w, mids, in, m, to + 32 * m, rowStride);
        }
        return;
    }
    alignas(32) float buffer[512];
    for (int m1 = 0; m1 < mids; ++m1) {
        const int m2 = reverseBits(m1, midBits);
        if (m2 < m1)
            continue;
        tileHalf<Conjugate, 0>(a, w, mids, m2, m1, buffer, 16);
        if (m2 == m1) {
            tileHalf<Conjugate, 1>(a, w, mids, m1, m1, to + 32 * m1, rowStride);
        } else {
            tileHalf<Conjugate, 1>(a, w, mids, m2, m1, buffer, 16);
            tileHalf<Conjugate, 0>(a, w, mids, m1, m2, to + 32 * m2, rowStride);
            tileHalf<Conjugate, 1>(a, w, mids, m1, m2, to + 32 * m2, rowStride);
        }
        for (int row = 0; row < 16; row += m2 == m1 ? 2 : 1)
            for (int k = 0; k < 32; k += kFloats)
                store(to + 32 * (row * mids + m1) + k, load(buffer + 32 * row + k));
    }
}

} // namespace wide
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// ---------------------------------------------------------------------------------------------
// Stages
// ---------------------------------------------------------------------------------------------

// The widest butterfly form for span l: AVX needs groups of a multiple of four points, SSE2 of
// two.
inline int kernelsFor(int l)
{
    if (vlk_fft_kernels >= 2 && (l & 7) == 0)
        return 2;
    if (vlk_fft_kernels >= 1 && (l & 3) == 0)
        return 1;
    return 0;
}

// One radix-4 stage of span l (in floats) over the floats [begin, end), a multiple of 8l apart
// from 0: blocks of 8l floats hold two groups, k and k + 4l, that share table position
// k1 = k / 4l; the pair at 0 has the unit and the eighth twiddles. l = 2 is the first stage
// (cft1st), larger spans the middle ones (cftmdl).
void stage(int l, float* a, const float* w, int begin, int end)
{
    const int m = l << 2;
    const int kernels = kernelsFor(l);
    if (begin == 0) {
        if (kernels == 2)
            wide::groupUnit(a, 0, l);
        else if (kernels == 1)
            narrow::groupUnit(a, 0, l);
        else
            groupUnit(a, 0, l);
        if (kernels == 2)
            wide::groupEighth(a, m, l, w[2]);
        else if (kernels == 1)
            groupEighthVec(a, m, l, w[2]);
        else
            groupEighth(a, m, l, w[2]);
        begin = 2 * m;
    }
    if (l == 2 && vlk_fft_kernels >= 1) {
        if (vlk_fft_kernels >= 2)
            begin = wide::firstStage(a, w, begin, end);
        firstStageVec(a, w, begin, end);
        return;
    }
    if (kernels == 2) {
        wide::middleStage(l, a, w, begin, end);
        return;
    }
    if (kernels == 1) {
        for (int k = begin; k < end; k += 2 * m) {
            __m128 w1, w2, w3;
            twiddlePair(w, k / (4 * l), w1, w2, w3);
            narrow::groupTwiddle(a, k, l, groupTwiddleVectors<0>(w1, w2, w3));
            narrow::groupTwiddle(a, k + m, l, groupTwiddleVectors<1>(w1, w2, w3));
        }
        return;
    }
    for (int k = begin; k < end; k += 2 * m) {
        Twiddles first, second;
        groupTwiddles(w, k / (4 * l), first, second);
        groupTwiddle(a, k, l, first);
        groupTwiddle(a, k + m, l, second);
    }
}

void cft1st(float* a, const float* w, int begin, int end)
{
    stage(2, a, w, begin, end);
}

void cftmdl(int l, float* a, const float* w, int begin, int end)
{
    stage(l, a, w, begin, end);
}

// Runs the stage of span l over [begin, end).
inline void runStage(int l, float* a, const float* w, int begin, int end)
{
    if (l == 2)
        cft1st(a, w, begin, end);
    else
        cftmdl(l, a, w, begin, end);
}

// Floats per block that the early stages finish before the next block starts: every stage
// whose blocks fit works inside one cache-sized piece of the data at a time.
const int kDepthFirstFloats = 4096;

// Runs every stage but the last (spans 2, 8, 32, ... while 4l < n); returns the span of the
// last one. Each stage only combines values inside its own blocks of 8l floats, so the stages
// that fit in kDepthFirstFloats run piece by piece, all of them on one piece before the next.
// With h and x given, each piece first becomes the product of their pieces (see
// multiplySpectra), just before its stages run on it (with AVX, as the first stage reads it).
int cftStages(int n, float* a, const float* w, const float* h = nullptr, const float* x = nullptr)
{
    if (n <= 8) {
        if (h)
            multiplySpectra(h, x, a, n / 2);
        return 2;
    }
    int lEnd = 2; // first span not run piece by piece
    const int piece = n < kDepthFirstFloats ? n : kDepthFirstFloats;
    while ((lEnd << 2) < n && 8 * lEnd <= piece)
        lEnd <<= 2;
    // With vectors the first two stages run as one, but for the first 64 floats (their groups
    // with the unit and eighth twiddles).
    const bool fuseFirstTwo = vlk_fft_kernels >= 1 && lEnd > 8;
    for (int start = 0; start < n; start += piece) {
        int l = 2;
        if (fuseFirstTwo) {
            int from = start;
            if (start == 0) {
                if (h)
                    multiplySpectra(h, x, a, 32);
                runStage(2, a, w, 0, 64);
                runStage(8, a, w, 0, 64);
                from = 64;
            }
            if (vlk_fft_kernels >= 2)
                wide::firstTwoStages(a, w, from, start + piece, h, x);
            else
                firstTwoStagesVec(a, w, from, start + piece, h, x);
            l = 32;
        } else if (h) {
            multiplySpectra(h + start, x + start, a + start, piece / 2);
        }
        for (; l < lEnd; l <<= 2)
            runStage(l, a, w, start, start + piece);
    }
    int l = lEnd;
    for (; (l << 2) < n; l <<= 2)
        runStage(l, a, w, 0, n);
    return l;
}

// Forward butterflies on bit-reversed data.
void cftfsub(int n, float* a, const float* w)
{
    const int l = cftStages(n, a, w);
    const int kernels = kernelsFor(l);
    if ((l << 2) == n) {
        if (kernels == 2)
            wide::groupUnit(a, 0, l);
        else if (kernels == 1)
            narrow::groupUnit(a, 0, l);
        else
            groupUnit(a, 0, l);
    } else if (kernels == 2) {
        wide::lastRadix2Forward(a, l, a);
    } else if (kernels == 1) {
        narrow::lastRadix2Forward(a, l, a);
    } else {
        lastRadix2Forward(a, l);
    }
}

// Backward butterflies on conjugated bit-reversed data; the last stage conjugates the result.
void cftbsub(int n, float* a, const float* w)
{
    const int l = cftStages(n, a, w);
    const int kernels = kernelsFor(l);
    if ((l << 2) == n) {
        if (kernels == 2)
            wide::lastRadix4Backward(a, l, a);
        else if (kernels == 1)
            narrow::lastRadix4Backward(a, l, a);
        else
            lastRadix4Backward(a, l);
    } else if (kernels == 2) {
        wide::lastRadix2Backward(a, l, a);
    } else if (kernels == 1) {
        narrow::lastRadix2Backward(a, l, a);
    } else {
        lastRadix2Backward(a, l);
    }
}

// The stages from span l (a multiple of 8) through the last one with AVX, all but the last in
// place in a, the last writing to `to` (which may be a). The middle stages that fit run piece by
// piece, as in cftStages.
template <bool Backward>
void stagesFrom(int n, int l, float* a, const float* w, float* to)
{
    const int piece = n < kDepthFirstFloats ? n : kDepthFirstFloats;
    int lEnd = l;
    while ((lEnd << 2) < n && 8 * lEnd <= piece)
        lEnd <<= 2;
    for (int start = 0; start < n; start += piece)
        for (int s = l; s < lEnd; s <<= 2)
            stage(s, a, w, start, start + piece);
    for (l = lEnd; (l << 2) < n; l <<= 2)
        stage(l, a, w, 0, n);
    if ((l << 2) == n) {
        if (Backward)
            wide::lastRadix4Backward(a, l, to);
        else
            wide::lastRadix4Forward(a, l, to);
    } else if (Backward) {
        wide::lastRadix2Backward(a, l, to);
    } else {
        wide::lastRadix2Forward(a, l, to);
    }
}

// The largest transform (in floats) whose middle stages run out of place (see
// permuteAndTransform).
const int kOutOfPlaceFloats = 4096;

// The bit-reversed permutation (with conjugation when asked), then the forward or the backward
// butterflies. With AVX and 256 points or more, the permutation runs as one pass with the first
// two stages.
template <bool Conjugate, bool Backward>
void permuteAndTransform(int n, float* a, int* ip, const float* w)
{
    if (vlk_fft_kernels >= 2 && n >= 512) {
        // Up to 2048 points the stages between the first and the last run out of place in a
        // buffer here, which spares the permutation its in-place exchanges.
        alignas(32) float buffer[kOutOfPlaceFloats];
        float* work = n <= kOutOfPlaceFloats ? buffer : a;
        wide::bitReverseFirstTwoStages<Conjugate>(n, a, w, work);
        stagesFrom<Backward>(n, 32, work, w, a);
        return;
    }
    if (Conjugate)
        bitrv2conj(n, ip + 2, a);
    else
        bitrv2(n, ip + 2, a);
    if (Backward)
        cftbsub(n, a, w);
    else
        cftfsub(n, a, w);
}

void permuteForward(int n, float* a, int* ip, const float* w)
{
    permuteAndTransform<false, false>(n, a, ip, w);
}

void permuteBackward(int n, float* a, int* ip, const float* w)
{
    permuteAndTransform<true, true>(n, a, ip, w);
}

// ---------------------------------------------------------------------------------------------
// Real, cosine and sine steps
// ---------------------------------------------------------------------------------------------

// Converts between the half-length complex spectrum and the spectrum of the real sequence: for
// each pair of points j and n - j, y = (1/2 - c[nc-kk] + i c[kk]) (a_j - conj(a_{n-j})) moves
// from one to the other (rftfsub). The backward form (rftbsub) uses the conjugate twiddle and
// leaves the data conjugated for the backward butterflies.
template <bool Backward>
void rftsub(int n, float* a, int nc, const float* c)
{
    if (Backward)
        a[1] = -a[1];
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    const float wiSign = Backward ? -1.0f : 1.0f;
    int kk = 0;
    int j = 2;
    if (vlk_fft_kernels >= 1) {
        const __m128 none = _mm_setzero_ps();
        const __m128 all = signMask(true, true, true, true);
        const __m128 neg0 = signMask(true, false, true, false);
        const __m128 neg1 = signMask(false, true, false, true);
        // new a_j = (+-a_j) - y and new a_{n-j} = (+-a_{n-j}) + y, per lane
        const __m128 xSign = Backward ? neg1 : none, xtSign = Backward ? neg0 : all;
        const __m128 ySign = Backward ? neg1 : none, ytSign = Backward ? none : neg1;
        for (; j + 2 < m; j += 4) {
            const int k = n - j;
            const float wr0 = 0.5f - c[nc - kk - ks], wi0 = wiSign * c[kk + ks];
            const float wr1 = 0.5f - c[nc - kk - 2 * ks], wi1 = wiSign * c[kk + 2 * ks];
            kk += 2 * ks;
            const __m128 x = _mm_loadu_ps(a + j);
            const __m128 yv = _mm_loadu_ps(a + k - 2);
            const __m128 y = _mm_shuffle_ps(yv, yv, _MM_SHUFFLE(1, 0, 3, 2)); // points k, k - 2
            const __m128 d = _mm_add_ps(x, _mm_xor_ps(y, neg0)); // (xr - yr, xi + yi)
            const __m128 t = cmul(d, broadcastPair(wr0, wr1), signedPair(wi0, wi1));
            _mm_storeu_ps(a + j, _mm_add_ps(_mm_xor_ps(x, xSign), _mm_xor_ps(t, xtSign)));
            const __m128 ny = _mm_add_ps(_mm_xor_ps(y, ySign), _mm_xor_ps(t, ytSign));
            _mm_storeu_ps(a + k - 2, _mm_shuffle_ps(ny, ny, _MM_SHUFFLE(1, 0, 3, 2)));
        }
    }
    for (; j < m; j += 2) {
        const int k = n - j;
        kk += ks;
        const float wkr = 0.5f - c[nc - kk];
        const float wki = wiSign * c[kk];
        const float xr = a[j] - a[k];
        const float xi = a[j + 1] + a[k + 1];
        const float yr = wkr * xr - wki * xi;
        const float yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[j + 1] = Backward ? yi - a[j + 1] : a[j + 1] - yi;
        a[k] += yr;
        a[k + 1] = Backward ? yi - a[k + 1] : a[k + 1] - yi;
    }
    if (Backward)
        a[m + 1] = -a[m + 1];
}

void rftfsub(int n, float* a, int nc, const float* c)
{
    rftsub<false>(n, a, nc, c);
}

void rftbsub(int n, float* a, int nc, const float* c)
{
    rftsub<true>(n, a, nc, c);
}

// The rotation step of the cosine (dctsub) and sine (dstsub) transforms: each pair
// (a_j, a_{n-j}) is turned by the angle pi j / (2n); the sine form exchanges the pair's roles.
template <bool Sine>
void trigsub(int n, float* a, int nc, const float* c)
{
    const int m = n >> 1;
    const int ks = nc / n;
    int kk = 0;
    for (int j = 1; j < m; ++j) {
        const int p = Sine ? n - j : j;
        const int q = Sine ? j : n - j;
        kk += ks;
        const float wkr = c[kk] - c[nc - kk];
        const float wki = c[kk] + c[nc - kk];
        const float xr = wki * a[p] - wkr * a[q];
        a[p] = wkr * a[p] + wki * a[q];
        a[q] = xr;
    }
    a[m] *= c[0];
}

void dctsub(int n, float* a, int nc, const float* c)
{
    trigsub<false>(n, a, nc, c);
}

void dstsub(int n, float* a, int nc, const float* c)
{
    trigsub<true>(n, a, nc, c);
}

// Builds the cos/sin table when n > nw << wtShift and the cosine table when n > nc << ctShift,
// for nw = n >> wtShift and nc = n >> ctShift floats; returns the sizes in force. The cosine
// table follows the cos/sin table in w.
void prepareTables(int n, int wtShift, int ctShift, int* ip, float* w, int& nw, int& nc)
{
    nw = ip[0];
    if (n > (nw << wtShift)) {
        nw = n >> wtShift;
        makewt(nw, ip, w);
    }
    nc = ip[1];
    if (n > (nc << ctShift)) {
        nc = n >> ctShift;
        makect(nc, ip, w + nw);
    }
}

// Complex transform of the n-float real sequence a (n/2 points) forward: bit reversal, forward
// butterflies, real post-processing (the n = 4 case has a single radix-2 butterfly).
void realForwardCore(int n, float* a, int* ip, const float* w, int nw, int nc)
{
    if (n > 4) {
        permuteForward(n, a, ip, w);
        rftfsub(n, a, nc, w + nw);
    } else if (n == 4) {
        cftfsub(n, a, w);
    }
}

void realBackwardCore(int n, float* a, int* ip, const float* w, int nw, int nc)
{
    if (n > 4) {
        rftbsub(n, a, nc, w + nw);
        permuteAndTransform<false, true>(n, a, ip, w);
    } else if (n == 4) {
        cftfsub(n, a, w);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------

void cdft(int n, int isgn, float* a, int* ip, float* w)
{
    if (n > (ip[0] << 2))
        makewt(n >> 2, ip, w);
    if (n > 4) {
        if (isgn >= 0)
            permuteForward(n, a, ip, w);
        else
            permuteBackward(n, a, ip, w);
    } else if (n == 4) {
        cftfsub(n, a, w);
    }
}

void cdft_f(int n, float* a, int* ip, float* w)
{
    permuteForward(n, a, ip, w);
}

void invcdft(int n, float* a, int* ip, float* w)
{
    permuteBackward(n, a, ip, w);
}

void multiplySpectra(const float* h, const float* x, float* product, int points)
{
    int k = 0;
    if (vlk_fft_kernels >= 2)
        k = wide::multiplyPoints(h, x, product, points);
    else if (vlk_fft_kernels >= 1)
        k = narrow::multiplyPoints(h, x, product, points);
    for (; k < points; ++k) {
        const float hr = h[2 * k], hi = h[2 * k + 1], xr = x[2 * k], xi = x[2 * k + 1];
        product[2 * k] = hr * xr - hi * xi;
        product[2 * k + 1] = hr * xi + hi * xr;
    }
}

void bitrv2conjOnly(int n, float* a, int* ip)
{
    bitrv2conj(n, ip + 2, a);
}

void invcdftAccumulate(int n, float* a, const float* w, float* acc, float scale)
{
    invcdftProductAccumulate(n, nullptr, nullptr, a, w, acc, scale);
}

void invcdftProductAccumulate(int n, const float* h, const float* x, float* a, const float* w,
                              float* acc, float scale)
{
    const int l = cftStages(n, a, w, h, x);
    const bool radix4 = (l << 2) == n;
    if (vlk_fft_kernels >= 2 && l % 16 == 0)
        wide::lastStageBackwardAccumulate(a, l, radix4, acc, scale);
    else if (vlk_fft_kernels >= 1 && l % 8 == 0)
        narrow::lastStageBackwardAccumulate(a, l, radix4, acc, scale);
    else if (radix4)
        lastRadix4BackwardAccumulate(a, l, acc, scale);
    else
        lastRadix2BackwardAccumulate(a, l, acc, scale);
}

void rdft(int n, int isgn, float* a, int* ip, float* w)
{
    int nw, nc;
    prepareTables(n, 2, 2, ip, w, nw, nc);
    if (isgn >= 0) {
        realForwardCore(n, a, ip, w, nw, nc);
        const float xi = a[0] - a[1];
        a[0] += a[1];
        a[1] = xi;
    } else {
        a[1] = 0.5f * (a[0] - a[1]);
        a[0] -= a[1];
        realBackwardCore(n, a, ip, w, nw, nc);
    }
}

namespace {

template <bool Sine>
inline float flip(float x)
{
    return Sine ? -x : x;
}

// ddct and ddst: the sine transform is the cosine one with the odd-indexed terms of the
// butterflies around the real transform negated.
template <bool Sine>
void trigTransform(int n, int isgn, float* a, int* ip, float* w)
{
    int nw, nc;
    prepareTables(n, 2, 0, ip, w, nw, nc);
    if (isgn < 0) {
        const float xr = a[n - 1];
        for (int j = n - 2; j >= 2; j -= 2) {
            a[j + 1] = flip<Sine>(a[j]) - a[j - 1];
            a[j] += flip<Sine>(a[j - 1]);
        }
        a[1] = a[0] + flip<!Sine>(xr);
        a[0] += flip<Sine>(xr);
        realBackwardCore(n, a, ip, w, nw, nc);
    }
    trigsub<Sine>(n, a, nc, w + nw);
    if (isgn >= 0) {
        realForwardCore(n, a, ip, w, nw, nc);
        const float xr = a[0] - a[1];
        a[0] += a[1];
        for (int j = 2; j < n; j += 2) {
            a[j - 1] = flip<Sine>(a[j]) - a[j + 1];
            a[j] += flip<Sine>(a[j + 1]);
        }
        a[n - 1] = flip<Sine>(xr);
    }
}

} // namespace

void ddct(int n, int isgn, float* a, int* ip, float* w)
{
    trigTransform<false>(n, isgn, a, ip, w);
}

void ddst(int n, int isgn, float* a, int* ip, float* w)
{
    trigTransform<true>(n, isgn, a, ip, w);
}

void dfct(int n, float* a, float* t, int* ip, float* w)
{
    int nw, nc;
    prepareTables(n, 3, 1, ip, w, nw, nc);
    int m = n >> 1;
    float yi = a[m];
    float xi = a[0] + a[n];
    a[0] -= a[n];
    t[0] = xi - yi;
    t[m] = xi + yi;
    if (n <= 2) {
        a[1] = a[0];
        a[2] = t[0];
        a[0] = t[1];
        return;
    }
    int mh = m >> 1;
    for (int j = 1; j < mh; ++j) {
        const int k = m - j;
        const float xr = a[j] - a[n - j];
        xi = a[j] + a[n - j];
        const float yr = a[k] - a[n - k];
        yi = a[k] + a[n - k];
        a[j] = xr;
        a[k] = yr;
        t[j] = xi - yi;
        t[k] = xi + yi;
    }
    t[mh] = a[mh] + a[n - mh];
    a[mh] -= a[n - mh];
    dctsub(m, a, nc, w + nw);
    realForwardCore(m, a, ip, w, nw, nc);
    a[n - 1] = a[0] - a[1];
    a[1] = a[0] + a[1];
    for (int j = m - 2; j >= 2; j -= 2) {
        a[2 * j + 1] = a[j] + a[j + 1];
        a[2 * j - 1] = a[j] - a[j + 1];
    }
    int l = 2;
    m = mh;
    while (m >= 2) {
        dctsub(m, t, nc, w + nw);
        realForwardCore(m, t, ip, w, nw, nc);
        a[n - l] = t[0] - t[1];
        a[l] = t[0] + t[1];
        int k = 0;
        for (int j = 2; j < m; j += 2) {
            k += l << 2;
            a[k - l] = t[j] - t[j + 1];
            a[k + l] = t[j] + t[j + 1];
        }
        l <<= 1;
        mh = m >> 1;
        for (int j = 0; j < mh; ++j) {
            k = m - j;
            t[j] = t[m + k] - t[m + j];
            t[k] = t[m + k] + t[m + j];
        }
        t[mh] = t[m + mh];
        m = mh;
    }
    a[l] = t[0];
    a[n] = t[2] - t[1];
    a[0] = t[2] + t[1];
}

void dfst(int n, float* a, float* t, int* ip, float* w)
{
    int nw, nc;
    prepareTables(n, 3, 1, ip, w, nw, nc);
    if (n > 2) {
        int m = n >> 1;
        int mh = m >> 1;
        for (int j = 1; j < mh; ++j) {
            const int k = m - j;
            const float xr = a[j] + a[n - j];
            const float xi = a[j] - a[n - j];
            const float yr = a[k] + a[n - k];
            const float yi = a[k] - a[n - k];
            a[j] = xr;
            a[k] = yr;
            t[j] = xi + yi;
            t[k] = xi - yi;
        }
        t[0] = a[mh] - a[n - mh];
        a[mh] += a[n - mh];
        a[0] = a[m];
        dstsub(m, a, nc, w + nw);
        realForwardCore(m, a, ip, w, nw, nc);
        a[n - 1] = a[1] - a[0];
        a[1] = a[0] + a[1];
        for (int j = m - 2; j >= 2; j -= 2) {
            a[2 * j + 1] = a[j] - a[j + 1];
            a[2 * j - 1] = -a[j] - a[j + 1];
        }
        int l = 2;
        m = mh;
        while (m >= 2) {
            dstsub(m, t, nc, w + nw);
            realForwardCore(m, t, ip, w, nw, nc);
            a[n - l] = t[1] - t[0];
            a[l] = t[0] + t[1];
            int k = 0;
            for (int j = 2; j < m; j += 2) {
                k += l << 2;
                a[k - l] = -t[j] - t[j + 1];
                a[k + l] = t[j] - t[j + 1];
            }
            l <<= 1;
            mh = m >> 1;
            for (int j = 1; j < mh; ++j) {
                k = m - j;
                t[j] = t[m + k] + t[m + j];
                t[k] = t[m + k] - t[m + j];
            }
            t[0] = t[m + mh];
            m = mh;
        }
        a[l] = t[0];
    }
    a[0] = 0.0f;
}
