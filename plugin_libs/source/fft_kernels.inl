// Radix-4 butterflies in vector form, written once for the vector type of the namespace that
// includes this file: it provides V (pairs of real and imaginary parts, kFloats floats), load,
// store, set1, add, sub, mul, bitXor, swapReIm ((r, i) -> (i, r) in every point), pointRe and
// pointIm (each point's own (r, r) and (-i, i)), reals (the real parts
// of the points of two consecutive vectors, in order, as one vector) and the sign masks negRe and
// negIm (the real or the imaginary parts of every point). fft.cpp includes it once for
// SSE2 and once, compiled for AVX, for AVX.

struct Legs {
    V x0, x1, x2, x3;
};

// Leg sums and differences of the butterflies at p: x0 = A + B, x1 = A - B, x2 = C + D, x3 = C - D.
inline Legs loadLegs(const float* p, int l)
{
    const V a = load(p), b = load(p + l), c = load(p + 2 * l), d = load(p + 3 * l);
    return {add(a, b), sub(a, b), add(c, d), sub(c, d)};
}

// Twiddles: real parts (wr, wr) and pre-signed imaginary parts (-wi, wi) of every point.
struct VecTwiddles {
    V w1r, w1i, w2r, w2i, w3r, w3i;
};

// Complex product (wr xr - wi xi, wr xi + wi xr), the subtraction formed as the addition of a
// negated product.
inline V cmul(V x, V wr, V wiSigned)
{
    return add(mul(wr, x), mul(wiSigned, swapReIm(x)));
}

inline void butterfly(const Legs& x, const VecTwiddles& t, V& o0, V& o1, V& o2, V& o3)
{
    const V ix3 = bitXor(swapReIm(x.x3), negRe()); // i x3
    o0 = add(x.x0, x.x2);
    o2 = cmul(sub(x.x0, x.x2), t.w2r, t.w2i);
    o1 = cmul(add(x.x1, ix3), t.w1r, t.w1i);
    o3 = cmul(sub(x.x1, ix3), t.w3r, t.w3i);
}

// The butterfly of the first group of a stage (all twiddles 1).
inline void unitButterfly(const Legs& x, V& o0, V& o1, V& o2, V& o3)
{
    const V ix3 = bitXor(swapReIm(x.x3), negRe());
    o0 = add(x.x0, x.x2);
    o2 = sub(x.x0, x.x2);
    o1 = add(x.x1, ix3);
    o3 = sub(x.x1, ix3);
}

// Stores the outputs of the butterflies at p.
inline void storeLegs(float* p, int l, V o0, V o1, V o2, V o3)
{
    store(p, o0);
    store(p + l, o1);
    store(p + 2 * l, o2);
    store(p + 3 * l, o3);
}

void groupUnit(float* a, int j0, int l)
{
    for (int j = j0; j < j0 + l; j += kFloats) {
        V o0, o1, o2, o3;
        unitButterfly(loadLegs(a + j, l), o0, o1, o2, o3);
        storeLegs(a + j, l, o0, o1, o2, o3);
    }
}

__attribute__((always_inline)) inline void groupTwiddle(float* a, int j0, int l,
                                                        const VecTwiddles& tw)
{
    const VecTwiddles t = tw; // in registers: the stores to a might otherwise change tw
    for (int j = j0; j < j0 + l; j += kFloats) {
        V o0, o1, o2, o3;
        butterfly(loadLegs(a + j, l), t, o0, o1, o2, o3);
        storeLegs(a + j, l, o0, o1, o2, o3);
    }
}

// The butterfly of the last radix-4 stage of the backward transform (see the scalar form), on
// the legs a, b, c, d as they are.
inline void lastBackwardButterfly(V a, V b, V c, V d, V& o0, V& o1, V& o2, V& o3)
{
    const V an = bitXor(a, negIm());          // (ar, -ai)
    const V x0 = add(an, bitXor(b, negIm())); // (ar + br, -ai - bi)
    const V x1 = add(an, bitXor(b, negRe())); // (ar - br, -ai + bi)
    const V x2n = bitXor(add(c, d), negIm());
    const V x3s = swapReIm(sub(c, d));
    o0 = add(x0, x2n);
    o2 = sub(x0, x2n);
    o1 = sub(x1, x3s);
    o3 = add(x1, x3s);
}

// The last stages of a transform, reading a and writing to (which may be a): the forward
// radix-4 one is groupUnit over the whole.
inline void lastRadix4Forward(const float* a, int l, float* to)
{
    for (int j = 0; j < l; j += kFloats) {
        V o0, o1, o2, o3;
        unitButterfly(loadLegs(a + j, l), o0, o1, o2, o3);
        storeLegs(to + j, l, o0, o1, o2, o3);
    }
}

void lastRadix4Backward(const float* a, int l, float* to)
{
    for (int j = 0; j < l; j += kFloats) {
        const float* p = a + j;
        V o0, o1, o2, o3;
        lastBackwardButterfly(load(p), load(p + l), load(p + 2 * l), load(p + 3 * l), o0, o1, o2,
                              o3);
        storeLegs(to + j, l, o0, o1, o2, o3);
    }
}

void lastRadix2Forward(const float* a, int l, float* to)
{
    for (int j = 0; j < l; j += kFloats) {
        const V x = load(a + j), y = load(a + j + l);
        store(to + j, add(x, y));
        store(to + j + l, sub(x, y));
    }
}

void lastRadix2Backward(const float* a, int l, float* to)
{
    for (int j = 0; j < l; j += kFloats) {
        const V xn = bitXor(load(a + j), negIm());
        const V y = load(a + j + l);
        store(to + j, add(xn, bitXor(y, negIm())));
        store(to + j + l, add(xn, bitXor(y, negRe())));
    }
}

// The last stages of the backward transform as above, adding the real part of every output point
// k, times scale, to acc[k] instead of storing the outputs: acc[k] + re * scale, in the operations
// of the stage followed by those of a separate accumulation. Two vectors of points per leg and
// step: l must be a multiple of 2 kFloats.
inline void accumulateReals(float* acc, V lo, V hi, V scale)
{
    store(acc, add(load(acc), mul(reals(lo, hi), scale)));
}

void lastRadix4BackwardAccumulate(const float* a, int l, float* acc, V scale)
{
    for (int j = 0; j < l; j += 2 * kFloats) {
        V o[2][4];
        for (int h = 0; h < 2; ++h) {
            const float* p = a + j + h * kFloats;
            lastBackwardButterfly(load(p), load(p + l), load(p + 2 * l), load(p + 3 * l), o[h][0],
                                  o[h][1], o[h][2], o[h][3]);
        }
        for (int leg = 0; leg < 4; ++leg)
            accumulateReals(acc + (j + leg * l) / 2, o[0][leg], o[1][leg], scale);
    }
}

void lastRadix2BackwardAccumulate(const float* a, int l, float* acc, V scale)
{
    for (int j = 0; j < l; j += 2 * kFloats) {
        V o[2][2];
        for (int h = 0; h < 2; ++h) {
            const V xn = bitXor(load(a + j + h * kFloats), negIm());
            const V y = load(a + j + h * kFloats + l);
            o[h][0] = add(xn, bitXor(y, negIm()));
            o[h][1] = add(xn, bitXor(y, negRe()));
        }
        accumulateReals(acc + j / 2, o[0][0], o[1][0], scale);
        accumulateReals(acc + (j + l) / 2, o[0][1], o[1][1], scale);
    }
}

void lastStageBackwardAccumulate(const float* a, int l, bool radix4, float* acc, float scale)
{
    const V s = set1(scale);
    if (radix4)
        lastRadix4BackwardAccumulate(a, l, acc, s);
    else
        lastRadix2BackwardAccumulate(a, l, acc, s);
}

// product = h x for the points of whole vectors (see cmul); returns the number of points done.
int multiplyPoints(const float* h, const float* x, float* product, int points)
{
    const int floats = 2 * points - (2 * points) % kFloats;
    for (int j = 0; j < floats; j += kFloats) {
        const V hv = load(h + j);
        store(product + j, cmul(load(x + j), pointRe(hv), pointIm(hv)));
    }
    return floats / 2;
}
