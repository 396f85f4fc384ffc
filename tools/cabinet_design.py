#!/usr/bin/python3
"""Design the loudspeaker cabinet tables of the `hp` filter.

Each cabinet is a cascade of 25 second-order sections with b0 = a0 = 1, section gains 1.0 and a
fixed final gain, so the first impulse-response sample is the final gain.  Its magnitude has to
pass through a handful of measured points (100 Hz to 8 kHz and the highest point); in between it
follows a monotone cubic (PCHIP) in log frequency through those points, below 70 Hz it rolls off
like a closed cabinet, and above 8 kHz it falls to a plateau.

With every pole inside the unit circle and every zero on or inside it, the mean over frequency of
ln|H| equals ln(final gain) (Jensen's formula).  The plateau level is therefore not free: it is
solved so that the reference curve has exactly that mean, which makes the reference realisable as a
minimum-phase cascade with the listed gain.

The free sections are fitted by nonlinear least squares on the log magnitude.  Each quadratic
z^2 + c1 z + c2 is parametrised inside the stability triangle scaled to a radius R (poles: 0.99
at 44.1 kHz, zeros: 1.0), so every iterate is stable.  Sections that are given (cabinets 0 and 4
at 44.1 kHz) stay fixed and enter the fit as a known factor.  The fitted numerators and
denominators are then paired and ordered for low single-precision round-off (see arrange).

Output: plugin_libs/source/hp_tables.cpp (all twelve tables per rate) and docs/cabinets.png.
Run with numpy/scipy/matplotlib:  /usr/bin/python3 tools/cabinet_design.py
"""

import os
import sys
from multiprocessing import Pool

import numpy as np
from scipy.interpolate import PchipInterpolator
from scipy.optimize import brentq, least_squares

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATES = (44100, 48000)
NSEC = 25

# Target magnitude in dB (final gain included) at these frequencies, and the highest point.
POINTS_HZ = (100, 500, 1000, 2000, 3000, 5000, 8000)
POINTS_DB = (
    (-6.0, -13.5, -11.8, -11.1, -4.7, -4.4, -21.3),
    (-6.2, -11.2, -11.2, -12.3, -5.6, -9.2, -20.1),
    (-5.3, -12.0, -13.2, -14.1, -12.0, -6.6, -28.0),
    (-2.9, -3.1, -9.3, -5.1, -11.9, -23.0, -31.4),
    (-8.1, -7.7, -9.5, -9.6, -7.6, -12.4, -23.3),
)
PEAK = ((3230, -0.5), (3220, -0.7), (130, -5.2), (260, -2.1), (3880, -4.1))

# Final gains, kept as their decimal texts so the C++ literals are exactly these.
FINAL_GAIN = {
    44100: ("0.0878648981", "0.0682205632", "0.0221549906", "0.0333245695", "0.0450629108"),
    48000: ("0.0831926316", "0.0658146068", "0.0163464397", "0.0313019492", "0.0321973488"),
}

# Largest pole radius allowed per rate.
RMAX = {44100: 0.99603, 48000: 0.99763}

# Sections fixed in advance: (rate, cabinet) -> {section: six coefficient texts}.
FIXED = {
    (44100, 0): {
        0: ("1", "0.0200248696", "-0.963153183", "1", "-0.161892042", "-0.0381251015"),
        1: ("1", "1.34452975", "0.635404885", "1", "0.982443869", "0.233839199"),
        24: ("1", "1.99916136", "0.999558568", "1", "1.99171472", "0.992083251"),
    },
    (44100, 4): {
        0: ("1", "0.149323776", "-0.848499537", "1", "0.775233686", "0.136275366"),
    },
}

# The fixed fourth-order low-pass and high-pass (1 dB equiripple) that the class keeps alongside.
AUX = {
    44100: {
        "lp": ("1, 2, 1, 1, -0.884305537, 0.34995234, 1, 1.99999988, 1, 1, -0.267220467, 0.75615555",
               "1, 1, 0.0386200212"),
        "hp": ("1, -2, 1, 1, -1.9655149, 0.966229141, 1, -1.99999988, 1, 1, -1.99577236, 0.995977759",
               "1, 1, 0.874235868"),
    },
    48000: {
        "lp": ("1, 2, 1, 1, -0.993755877, 0.385093182, 1, 1.99999988, 1, 1, -0.467029244, 0.761402428",
               "1, 1, 0.0282157008"),
        "hp": ("1, -2, 1, 1, -1.96832597, 0.968929589, 1, -1.99999988, 1, 1, -1.99613059, 0.996303916",
               "1, 1, 0.875611424"),
    },
}

# Largest pole radius of the designed sections: a pole closer to the unit circle would let the
# rounding at its states grow beyond what single precision keeps quiet (1 - r scales with 1 / fs).
RFREE = {fs: 1.0 - 0.01 * 44100.0 / fs for fs in RATES}

TOL_DB = 0.5
TOL_PEAK_FREQ = 0.05
DB = 20.0 / np.log(10.0)


def reference(fs, cab):
    """Smooth target curve (dB over Hz) for one cabinet at one rate, and its plateau level."""
    p100 = POINTS_DB[cab][0]
    # Closed-cabinet roll-off below the low resonance, about 12 dB per octave.
    low = [(5, p100 - 50.0), (20, p100 - 28.0), (40, p100 - 15.0), (70, p100 - 5.0)]
    given = list(zip(POINTS_HZ, POINTS_DB[cab])) + [PEAK[cab]]
    target_mean = 20.0 * np.log10(float(FINAL_GAIN[fs][cab]))

    def build(plateau):
        high = [(10000, (POINTS_DB[cab][-1] + 2.0 * plateau) / 3.0), (13000, plateau),
                (fs / 2, plateau)]
        pts = sorted(low + given + high)
        return PchipInterpolator(np.log([p[0] for p in pts]), [p[1] for p in pts])

    grid = np.log(np.linspace(5.0, fs / 2, 20000))
    plateau = brentq(lambda p: build(p)(grid).mean() - target_mean, -200.0, 20.0)
    curve = build(plateau)
    return (lambda f: curve(np.log(np.maximum(f, 5.0)))), plateau


def quad_from_params(p, radius):
    """Map two free parameters to (c1, c2) of z^2 + c1 z + c2 with both roots inside radius."""
    t2, t1 = np.tanh(p[..., 0]), np.tanh(p[..., 1])
    c1 = radius * (1.0 + t2) * t1
    c2 = radius * radius * t2
    dc2 = radius * radius * (1.0 - t2 * t2)
    dc1_d0 = radius * t1 * (1.0 - t2 * t2)
    dc1_d1 = radius * (1.0 + t2) * (1.0 - t1 * t1)
    return c1, c2, dc1_d0, dc1_d1, dc2


def params_from_quad(c1, c2, radius):
    t2 = np.clip(c2 / (radius * radius), -0.999999, 0.999999)
    t1 = np.clip(c1 / (radius * (1.0 + t2)), -0.999999, 0.999999)
    return [np.arctanh(t2), np.arctanh(t1)]


def response_db(rows, gain, f, fs):
    """Magnitude in dB of gain times the cascade of rows (b0 b1 b2 a0 a1 a2), in double."""
    z1 = np.exp(-2j * np.pi * np.asarray(f, float) / fs)
    z2 = z1 * z1
    h = np.full(z1.shape, gain, complex)
    for r in rows:
        h *= (r[0] + r[1] * z1 + r[2] * z2) / (r[3] + r[4] * z1 + r[5] * z2)
    return 20.0 * np.log10(np.abs(h))


def fit(job):
    fs, cab = job
    fixed = {s: [float(v) for v in row] for s, row in FIXED.get((fs, cab), {}).items()}
    nfree = NSEC - len(fixed)
    curve, plateau = reference(fs, cab)
    marks = list(POINTS_HZ) + [PEAK[cab][0]]
    f = np.unique(np.concatenate([np.geomspace(10.0, fs / 2 * 0.9995, 700), marks]))
    target = curve(f)
    weight = np.where((f < 40.0) | (f > 9000.0), 0.3, 1.0)
    # The highest point may sit on a broad top: hold the curve around it closely.
    weight[(f > PEAK[cab][0] / 1.3) & (f < PEAK[cab][0] * 1.3)] = 4.0
    for m in marks:
        weight[np.argmin(np.abs(f - m))] = 10.0
    z1 = np.exp(-2j * np.pi * f / fs)
    z2 = z1 * z1
    known = np.full(f.shape, 20.0 * np.log10(float(FINAL_GAIN[fs][cab])))
    if fixed:
        known += response_db(list(fixed.values()), 1.0, f, fs)
    rpole = RFREE[fs]
    rzero = 1.0

    def unpack(x):
        x = x.reshape(nfree, 2, 2)
        return quad_from_params(x[:, 0], rzero), quad_from_params(x[:, 1], rpole)

    # Away from the highest point the response stays a little below it, so that no ripple on a
    # broad top moves the highest point away from where it belongs.
    cap = np.where(np.abs(f / PEAK[cab][0] - 1.0) > 0.04, PEAK[cab][1] - 0.05, np.inf)

    def magnitude(x):
        (b1, b2, *_), (a1, a2, *_) = unpack(x)
        num = 1.0 + np.outer(b1, z1) + np.outer(b2, z2)
        den = 1.0 + np.outer(a1, z1) + np.outer(a2, z2)
        return known + DB * (np.log(np.abs(num)).sum(0) - np.log(np.abs(den)).sum(0))

    def residual(x, hinge):
        mag = magnitude(x)
        return np.concatenate([weight * (mag - target), hinge * np.maximum(mag - cap, 0.0)])

    def jacobian(x, hinge):
        (b1, b2, db1_0, db1_1, db2), (a1, a2, da1_0, da1_1, da2) = unpack(x)
        jac = np.empty((f.size, nfree, 2, 2))
        for k, (c1, c2, d10, d11, d2, sign) in enumerate(
                ((b1, b2, db1_0, db1_1, db2, 1.0), (a1, a2, da1_0, da1_1, da2, -1.0))):
            q = 1.0 + np.outer(c1, z1) + np.outer(c2, z2)
            inv = np.conj(q) / np.abs(q) ** 2
            g1 = np.real(inv * z1)
            g2 = np.real(inv * z2)
            jac[:, :, k, 0] = (sign * DB * (g1 * d10[:, None] + g2 * d2[:, None])).T
            jac[:, :, k, 1] = (sign * DB * g1 * d11[:, None]).T
        jac = jac.reshape(f.size, -1)
        over = (magnitude(x) > cap).astype(float)
        return np.concatenate([weight[:, None] * jac, hinge * over[:, None] * jac])

    # Start from pole/zero pairs spread over the band, zeros a little inside the poles.
    rng = np.random.default_rng(1000 * cab + fs)
    freqs = np.geomspace(50.0, 0.45 * fs, nfree)
    rng.shuffle(freqs)
    x0 = []
    for fk in freqs:
        theta = 2.0 * np.pi * fk / fs
        ra = 0.98 * np.exp(-np.pi * fk / (1.5 * fs))
        rb = ra * rng.uniform(0.9, 0.99)
        x0 += params_from_quad(-2.0 * rb * np.cos(theta), rb * rb, rzero)
        x0 += params_from_quad(-2.0 * ra * np.cos(theta), ra * ra, rpole)
    # First the curve alone, then the cap on top of that solution.
    x = np.array(x0)
    for hinge in (0.0, 20.0):
        sol = least_squares(residual, x, jac=jacobian, method="trf", x_scale="jac",
                            max_nfev=6000, xtol=1e-12, ftol=1e-12, args=(hinge,))
        x = sol.x
    (b1, b2, *_), (a1, a2, *_) = unpack(sol.x)
    return fs, cab, fixed, np.stack([b1, b2], 1), np.stack([a1, a2], 1), plateau, sol.cost


def design(job):
    fs, cab, fixed, num, den, plateau, cost = fit(job)
    rows, noise = arrange(fs, cab, fixed, num, den)
    rows = [FIXED[(fs, cab)][s] if s in fixed else tuple("%.9g" % np.float32(v) for v in r)
            for s, r in enumerate(rows)]
    return fs, cab, rows, plateau, cost, noise


def arrange(fs, cab, fixed, num, den):
    """Pairs numerators with denominators and orders the sections for low round-off error.

    The cascade runs in single precision and flushes its states to a grid of 2^-23. A section
    adds error at its states of about eps * (its output level + 2) (eps = 2^-24), and that error
    reaches the output through 1 / A(z) of the section and everything after it; its own
    numerator does not shape it. For a full-scale input the output level of section k is
    |H(w)| / |after_k(w)|, with after_k the final gain and the sections behind k, so each place
    costs max|after_k / A| * (max|H / after_k| + 2). The cascade is filled from its end: each
    place takes the denominator of least cost and the numerator that leaves the next place the
    least cost. Returns the rows and the worst cost in dB (output error over eps)."""
    f = np.geomspace(5.0, fs / 2 * 0.999, 1500)
    z1 = np.exp(-2j * np.pi * f / fs)
    z2 = z1 * z1
    numr = 1.0 + np.outer(num[:, 0], z1) + np.outer(num[:, 1], z2)
    denr = 1.0 + np.outer(den[:, 0], z1) + np.outer(den[:, 1], z2)
    total = np.full(f.shape, float(FINAL_GAIN[fs][cab]), complex)
    total *= np.prod(numr, 0) / np.prod(denr, 0)
    for r in fixed.values():
        total *= (r[0] + r[1] * z1 + r[2] * z2) / (r[3] + r[4] * z1 + r[5] * z2)
    total = np.abs(total)

    def cost(after, denom):
        return np.max(np.abs(after) / np.abs(denom), -1) * (np.max(total / np.abs(after)) + 2.0)

    after = np.full(f.shape, float(FINAL_GAIN[fs][cab]), complex)
    rows, worst = [None] * NSEC, 0.0
    nleft, dleft = list(range(len(num))), list(range(len(den)))
    for s in reversed(range(NSEC)):
        if s in fixed:
            r = fixed[s]
            d = r[3] + r[4] * z1 + r[5] * z2
            worst = max(worst, float(cost(after, d)))
            after = after * (r[0] + r[1] * z1 + r[2] * z2) / d
            rows[s] = r
            continue
        here_costs = cost(after, denr[dleft])
        pick = int(np.argmin(here_costs))
        worst = max(worst, float(here_costs[pick]))
        k = dleft.pop(pick)
        here = after / denr[k]
        if dleft:
            nxt = [np.min(cost(here * numr[j], denr[dleft])) for j in nleft]
            j = nleft.pop(int(np.argmin(nxt)))
        else:
            j = nleft.pop()
        after = here * numr[j]
        rows[s] = [1.0, num[j, 0], num[j, 1], 1.0, den[k, 0], den[k, 1]]
    return rows, 20.0 * np.log10(worst)


def f32(text):
    return float(np.float32(float(text)))


def check(fs, cab, rows):
    """The requirements, evaluated on the float32 coefficients. Returns (ok, text, curve)."""
    coeffs = [[f32(v) for v in r] for r in rows]
    gain = f32(FINAL_GAIN[fs][cab])
    lines, ok = [], True
    for r in coeffs:
        if r[0] != 1.0 or r[3] != 1.0:
            ok = False
    radius = max(max(abs(np.roots([1.0, r[4], r[5]]))) for r in coeffs)
    ok &= radius <= RMAX[fs] + 5e-6
    at = response_db(coeffs, gain, POINTS_HZ, fs)
    err = at - np.array(POINTS_DB[cab])
    ok &= bool(np.all(np.abs(err) <= TOL_DB))
    dense = np.arange(0.0, fs / 2 + 0.25, 0.25)
    mag = response_db(coeffs, gain, dense, fs)
    i = int(np.argmax(mag))
    pf, pdb = dense[i], mag[i]
    ok &= abs(pdb - PEAK[cab][1]) <= TOL_DB and abs(pf / PEAK[cab][0] - 1.0) <= TOL_PEAK_FREQ
    lines.append("%d Hz cabinet %d: %s  max pole radius %.6f" % (fs, cab, "ok" if ok else "FAIL",
                                                                  radius))
    lines.append("   points " + " ".join("%+.2f" % e for e in err) + " dB off")
    lines.append("   peak %.2f dB at %.0f Hz (listed %.1f dB at %d Hz)" % (pdb, pf, PEAK[cab][1],
                                                                           PEAK[cab][0]))
    return ok, "\n".join(lines), (dense, mag)


def write_tables(results):
    out = ["// Loudspeaker cabinet tables of the hp filter, two rates.",
           "// Generated by tools/cabinet_design.py; edit the script, not this file.",
           "",
           "#include \"hp.h\"",
           ""]
    for fs in RATES:
        out.append("// Five cabinets x 25 sections x (b0, b1, b2, a0, a1, a2) at %d Hz." % fs)
        out.append("const float hpsos_%d[750] = {" % fs)
        for cab in range(5):
            out.append("    // cabinet %d" % cab)
            for row in results[(fs, cab)]:
                out.append("    " + ", ".join(v + ("f" if "." in v or "e" in v else ".0f")
                                               for v in row) + ",")
        out.append("};")
        out.append("")
        out.append("// Five cabinets x (25 section gains, final gain) at %d Hz." % fs)
        out.append("const float hpgain_%d[130] = {" % fs)
        for cab in range(5):
            out.append("    " + "1.0f, " * 5)
            for _ in range(4):
                out.append("    " + "1.0f, " * 5)
            out.append("    %sf," % FINAL_GAIN[fs][cab])
        out.append("};")
        out.append("")
        for kind, size in (("lp", 12), ("hp", 12)):
            sos, gain = AUX[fs][kind]
            fmt = lambda s: ", ".join(v.strip() + ("f" if "." in v else ".0f") for v in s.split(","))
            out.append("const float hpsos%s_%d[%d] = {%s};" % (kind, fs, size, fmt(sos)))
            out.append("const float hpgain%s_%d[3] = {%s};" % (kind, fs, fmt(gain)))
        out.append("")
    text = "\n".join(line.rstrip() for line in out).rstrip() + "\n"
    with open(os.path.join(ROOT, "plugin_libs", "source", "hp_tables.cpp"), "w") as fh:
        fh.write(text)


def plot(curves):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(2, 1, figsize=(11, 9), sharex=True)
    colors = ("tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple")
    for ax, fs in zip(axes, RATES):
        for cab in range(5):
            f, mag = curves[(fs, cab)]
            sel = f >= 20.0
            ax.semilogx(f[sel], mag[sel], color=colors[cab], lw=1.3, label="cabinet %d" % cab)
            ax.plot(POINTS_HZ, POINTS_DB[cab], "o", color=colors[cab], ms=5, mfc="none")
            ax.plot([PEAK[cab][0]], [PEAK[cab][1]], "^", color=colors[cab], ms=8)
        ax.set_title("Cabinet responses at %d Hz (circles: target points, triangles: highest "
                     "point)" % fs)
        ax.set_ylabel("magnitude [dB]")
        ax.set_ylim(-70, 5)
        ax.set_xlim(20, 24000)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(loc="lower left", ncol=5, fontsize=9)
    axes[-1].set_xlabel("frequency [Hz]")
    fig.tight_layout()
    os.makedirs(os.path.join(ROOT, "docs"), exist_ok=True)
    fig.savefig(os.path.join(ROOT, "docs", "cabinets.png"), dpi=90)


def main():
    jobs = [(fs, cab) for fs in RATES for cab in range(5)]
    with Pool(4) as pool:
        designed = pool.map(design, jobs)
    results, curves, all_ok = {}, {}, True
    for fs, cab, rows, plateau, cost, noise in designed:
        results[(fs, cab)] = rows
        ok, text, curves[(fs, cab)] = check(fs, cab, rows)
        all_ok &= ok
        print(text + "\n   plateau %.1f dB, fit cost %.3g, worst round-off gain %.1f dB" %
              (plateau, cost, noise))
    write_tables(results)
    plot(curves)
    if not all_ok:
        print("some cabinet misses its requirements")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
