// Writes the two tube transfer curves of the DSP library (plugin_libs/source/tube_tables.cpp).
//
// Each curve is a shape-preserving monotone cubic (piecewise Hermite, Fritsch-Carlson
// derivatives) through its telling points, sampled every 0.001 input units. The telling points
// land exactly on table entries and are written as given; the slope at input 0 is set from the
// measured stage; a segment between two equal values is flat. The program checks what the stage
// relies on (sizes, exact telling values, zero at input 0, non-increasing entries) and fails
// without writing if any check fails.
//
// Usage: tubegen <output.cpp>          write the table source
//        tubegen --check <file.cpp>    exit 0 only if <file.cpp> is exactly what would be written
//
// Only +, -, * and / in double precision and one rounding to float per entry: the output is the
// same on every IEEE-754 machine.
#include "cmdline.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Knot {
    double x;     // input
    float y;      // output, exact
    double slope; // NaN: chosen by the monotone rule
};

struct Curve {
    const char* name;
    const char* comment;
    double offset; // input of entry 0, negated
    int size;
    std::vector<Knot> knots;
};

const double kAuto = NAN;

// Three-point derivative at an end knot, kept shape-preserving (as in Fritsch-Butland).
double endSlope(double h0, double h1, double d0, double d1)
{
    double s = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if ((s > 0.0) != (d0 > 0.0) || d0 == 0.0)
        return 0.0;
    if ((d0 > 0.0) != (d1 > 0.0) && std::fabs(s) > 3.0 * std::fabs(d0))
        return 3.0 * d0;
    return s;
}

// Knot slopes: the given ones, the rest by the weighted harmonic mean of the neighbouring
// secants (0 where they differ in sign or one is flat).
std::vector<double> knotSlopes(const std::vector<Knot>& k)
{
    const size_t n = k.size();
    std::vector<double> h(n - 1), d(n - 1), m(n);
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = k[i + 1].x - k[i].x;
        d[i] = (static_cast<double>(k[i + 1].y) - k[i].y) / h[i];
    }
    for (size_t i = 0; i < n; ++i) {
        if (!std::isnan(k[i].slope)) {
            m[i] = k[i].slope;
        } else if (i == 0) {
            m[i] = endSlope(h[0], h[1], d[0], d[1]);
        } else if (i == n - 1) {
            m[i] = endSlope(h[n - 2], h[n - 3], d[n - 2], d[n - 3]);
        } else if (d[i - 1] * d[i] <= 0.0) {
            m[i] = 0.0;
        } else {
            const double w1 = 2.0 * h[i] + h[i - 1], w2 = h[i] + 2.0 * h[i - 1];
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
        }
    }
    return m;
}

bool fail(const char* curve, const char* what, long where)
{
    std::fprintf(stderr, "tubegen: %s: %s (%ld)\n", curve, what, where);
    return false;
}

bool sample(const Curve& c, std::vector<float>& table)
{
    const std::vector<Knot>& k = c.knots;
    const std::vector<double> m = knotSlopes(k);
    std::vector<long> at(k.size());
    for (size_t i = 0; i < k.size(); ++i) {
        const double pos = (k[i].x + c.offset) * 1000.0;
        at[i] = std::lround(pos);
        if (std::fabs(pos - static_cast<double>(at[i])) > 1e-9)
            return fail(c.name, "telling point off the 0.001 grid", static_cast<long>(i));
    }
    if (at.front() != 0 || at.back() != c.size - 1)
        return fail(c.name, "telling points do not span the table", 0);

    table.assign(c.size, 0.0f);
    for (size_t i = 0; i + 1 < k.size(); ++i) {
        const double y0 = k[i].y, y1 = k[i + 1].y;
        const double h = k[i + 1].x - k[i].x;
        const double secant = (y1 - y0) / h;
        // Monotone when both end slopes share the secant's sign and lie in the
        // Fritsch-Carlson circle of radius 3.
        if (y0 != y1) {
            const double a = m[i] / secant, b = m[i + 1] / secant;
            if (a < 0.0 || b < 0.0 || a * a + b * b > 9.0)
                return fail(c.name, "slopes break monotonicity in segment", static_cast<long>(i));
        }
        const long span = at[i + 1] - at[i];
        for (long e = at[i]; e < at[i + 1]; ++e) {
            if (e == at[i] || y0 == y1) {
                table[e] = k[i].y;
                continue;
            }
            const double t = static_cast<double>(e - at[i]) / static_cast<double>(span);
            const double t2 = t * t, t3 = t2 * t;
            const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0, h10 = t3 - 2.0 * t2 + t;
            const double h01 = -2.0 * t3 + 3.0 * t2, h11 = t3 - t2;
            const double y = h00 * y0 + h10 * h * m[i] + h01 * y1 + h11 * h * m[i + 1];
            table[e] = static_cast<float>(y);
        }
    }
    table[c.size - 1] = k.back().y;

    for (size_t i = 0; i < k.size(); ++i)
        if (table[at[i]] != k[i].y)
            return fail(c.name, "telling value not exact", at[i]);
    if (table[std::lround(c.offset * 1000.0)] != 0.0f)
        return fail(c.name, "not zero at input 0", 0);
    for (long e = 1; e < c.size; ++e)
        if (!(table[e] <= table[e - 1]))
            return fail(c.name, "increases at entry", e);
    return true;
}

std::string number(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s + "f";
}

std::string render(const std::vector<Curve>& curves, const std::vector<std::vector<float>>& tables)
{
    std::ostringstream out;
    out << "// Tube transfer curves, written by tools/tubegen (monotone cubic through the telling\n"
           "// points). Do not edit: change the generator and run it again.\n"
           "#include \"tube.h\"\n";
    for (size_t c = 0; c < curves.size(); ++c) {
        out << "\n// " << curves[c].comment << "\n";
        out << "const float " << curves[c].name << "[" << curves[c].size << "] = {\n";
        const std::vector<float>& t = tables[c];
        for (size_t e = 0; e < t.size(); e += 6) {
            out << "   ";
            for (size_t j = e; j < e + 6 && j < t.size(); ++j)
                out << " " << number(t[j]) << ",";
            out << "\n";
        }
        out << "};\n";
    }
    return out.str();
}

std::vector<Curve> curves()
{
    return {
        {"ecc_vo",
         "Preamplifier triode: inputs -4.0 to 50.0, entry k at k / 1000 - 4.",
         4.0,
         54001,
         {{-4.0, 1.0876713f, kAuto},
          {-2.0, 1.0859895f, kAuto},
          {-1.0, 0.87733328f, kAuto},
          {-0.5, 0.49717557f, kAuto},
          {0.0, 0.0f, -1.0071},
          {0.5, -0.38537952f, kAuto},
          {1.0, -0.56123763f, kAuto},
          {2.0, -0.71001124f, kAuto},
          {5.0, -0.8222937f, kAuto},
          {10.0, -0.86189252f, kAuto},
          {20.0, -0.8848539f, kAuto},
          {50.0, -0.90349996f, kAuto}}},
        {"el_vo",
         "Power pentode: inputs -39.0 to 62.0, entry k at k / 1000 - 39; flat from 61.963 on.",
         39.0,
         101001,
         {{-39.0, 5.2642989f, kAuto},
          {-20.0, 5.1905575f, kAuto},
          {-10.0, 4.6185632f, kAuto},
          {-5.0, 3.3818154f, kAuto},
          {-2.0, 1.7344737f, kAuto},
          {-1.0, 0.938676f, kAuto},
          {0.0, 0.0f, -1.0074},
          {1.0, -1.061324f, kAuto},
          {2.0, -2.1574507f, kAuto},
          {5.0, -4.2216649f, kAuto},
          {10.0, -5.0052729f, kAuto},
          {20.0, -5.2802281f, kAuto},
          // Arrives at the final value with the slope of its approach, then stays there.
          {61.963, -5.3217192f, (-5.3217192 - -5.2802281) / (61.963 - 20.0)},
          {62.0, -5.3217192f, 0.0}}},
    };
}

const char* kUsage =
    "usage: tubegen <output.cpp>          write the table source\n"
    "       tubegen --check <file.cpp>    exit 0 only if <file.cpp> is exactly what would be\n"
    "                                     written\n";

} // namespace

int main(int argc, char** argv)
{
    vlk::cmdline::CommandLine args("tubegen", kUsage, {{"--check", false}});
    if (!args.parse(argc, argv))
        return args.status();
    const bool check = args.has("--check");
    if (args.operands().size() != 1)
        return args.refuse();
    const std::vector<Curve> cs = curves();
    std::vector<std::vector<float>> tables(cs.size());
    for (size_t c = 0; c < cs.size(); ++c)
        if (!sample(cs[c], tables[c]))
            return 1;
    const std::string text = render(cs, tables);

    const char* path = args.operands()[0].c_str();
    if (check) {
        std::ifstream in(path, std::ios::binary);
        const std::string committed((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "tubegen: cannot read %s\n", path);
            return 1;
        }
        if (committed != text) {
            std::fprintf(stderr, "tubegen: %s differs from the generator's output\n", path);
            return 1;
        }
        return 0;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "tubegen: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
