// General-purpose FFT package in single precision: a radix-4 complex FFT with the real, cosine
// and sine transforms built on it, transformed in place.
//
// Conventions shared by every entry point:
// - n is the data length in floats and a power of 2; for the complex transform it is twice the
//   number of points. Complex data are interleaved: a[2j] real part, a[2j+1] imaginary part.
// - ip is the work area of the bit reversal and the record of the tables: ip[0] is the size of
//   the cos/sin table held in w, ip[1] the size of the cosine table of the real transforms that
//   follows it in w. Set ip[0] = 0 before the first call with a new table pair; the next call
//   then builds the tables. Sizes: w at least n/4 floats for cdft, n/2 for rdft, 5n/4 for ddct
//   and ddst, 5n/8 for dfct and dfst; ip at least 2 + sqrt(n/2) entries.
// - No transform scales: a forward and a backward complex transform of n/2 points in a row
//   multiply the data by n/2.
// Nothing is validated, allocated or reported; calls that share ip and w must not overlap while
// one of them builds the tables.
#pragma once

// Complex DFT of n/2 points: isgn >= 0 gives X[k] = sum x[j] exp(+2 pi i jk/(n/2)), isgn < 0 the
// same with exp(-2 pi i jk/(n/2)). Builds the cos/sin table when n > 4 * ip[0].
void cdft(int n, int isgn, float* a, int* ip, float* w);

// The isgn >= 0 path of cdft for n > 4 without the table check: the tables must have been built
// for n (or more) on the same ip and w, for example by an earlier cdft call.
void cdft_f(int n, float* a, int* ip, float* w);

// The isgn < 0 path of cdft for n > 4 without the table check, with the same obligations.
void invcdft(int n, float* a, int* ip, float* w);

// Real DFT of n points. isgn >= 0: R[k] = sum a[j] cos(2 pi jk/n), I[k] = sum a[j] sin(2 pi jk/n),
// packed as a[2k] = R[k], a[2k+1] = I[k] for 0 < k < n/2, a[0] = R[0], a[1] = R[n/2].
// isgn < 0 takes that packing back to n/2 times the real sequence.
void rdft(int n, int isgn, float* a, int* ip, float* w);

// Cosine transform. isgn < 0: C[k] = sum a[j] cos(pi (j + 1/2) k/n); isgn >= 0 the unscaled
// inverse C[k] = sum a[j] cos(pi j (k + 1/2)/n).
void ddct(int n, int isgn, float* a, int* ip, float* w);

// Sine transform. isgn < 0: S[k] = sum_{j=0..n-1} a[j] sin(pi (j + 1/2) k/n) for 0 < k <= n,
// with S[n] returned in a[0]; isgn >= 0 the unscaled inverse
// S[k] = sum_{j=1..n} a[j] sin(pi j (k + 1/2)/n) for 0 <= k < n, with a[n] taken from a[0].
void ddst(int n, int isgn, float* a, int* ip, float* w);

// Cosine transform of a real symmetric sequence: C[k] = sum_{j=0..n} a[j] cos(pi jk/n) for
// 0 <= k <= n (a holds n + 1 floats); t is a work area of n/2 + 1 floats.
void dfct(int n, float* a, float* t, int* ip, float* w);

// Sine transform of a real antisymmetric sequence: S[k] = sum_{0<j<n} a[j] sin(pi jk/n) for
// 0 < k < n; a[0] becomes 0. t is a work area of n/2 floats.
void dfst(int n, float* a, float* t, int* ip, float* w);

// Steps of the backward complex transform, for a caller that keeps its spectra in the order the
// butterflies take them (the partitioned convolution):
// - bitrv2conjOnly: the bit-reversed permutation with conjugation that invcdft starts with, alone;
//   an exact reordering and change of sign.
// - multiplySpectra: product[k] = h[k] x[k] for `points` interleaved complex points, as
//   (hr xr - hi xi, hr xi + hi xr).
// - invcdftAccumulate: the rest of invcdft on data so permuted (n > 4, tables as for invcdft),
//   leaving a in an intermediate state and adding the real part of each output point k, times
//   scale, to acc[k] (acc[k] + re * scale, exactly as a separate pass would).
void bitrv2conjOnly(int n, float* a, int* ip);
void multiplySpectra(const float* h, const float* x, float* product, int points);
void invcdftAccumulate(int n, float* a, const float* w, float* acc, float scale);
// invcdftAccumulate of the product of h and x (multiplySpectra of n / 2 points), formed in a piece
// by piece as the butterflies reach it, while the piece is still in the cache.
void invcdftProductAccumulate(int n, const float* h, const float* x, float* a, const float* w,
                              float* acc, float scale);
