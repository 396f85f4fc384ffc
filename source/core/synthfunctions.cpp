#include "synthfunctions.h"

#include <cmath>

namespace {
// The eight-decimal literal, not the exact square root of two: the weights of stored joystick
// programs were computed with it.
constexpr double kRoot2 = 1.41421356;

double limitWeight(double w) {
    if (!(w <= 1.0)) // also catches a value that is not a number
        w = 1.0;
    if (w < 0.0)
        w = 0.0;
    return w;
}

double limitAxis(double v) {
    if (v > 127.0)
        return 127.0;
    if (v < -128.0)
        return -128.0;
    return v;
}
} // namespace

float calcDisplayVariable(float min, float max, float normalized) {
    return (max - min) * normalized + min;
}

float calcSliderVariable(float min, float max, float plain) {
    return (plain - min) / (max - min);
}

double unipolarToBipolar(double x) {
    return 2.0 * x - 1.0;
}

double bipolarToUnipolar(double x) {
    return 0.5 * x + 0.5;
}

unsigned unipolarToMIDI(float x) {
    const double midi = static_cast<double>(x) * 127.0;
    if (!(midi > 0.0))
        return 0;
    if (midi >= 127.0)
        return 127;
    return static_cast<unsigned>(midi);
}

void RotateVJSPoint45CCW(double& x, double& y) {
    const double px = x, py = y;
    x = (px - py) / kRoot2;
    y = (px + py) / kRoot2;
}

void RotateVJSPoint45CW(double& x, double& y) {
    const double px = x, py = y;
    x = (px + py) / kRoot2;
    y = (py - px) / kRoot2;
}

void calculateSORBELVectorMixValues(double x, double y, double& A, double& B, double& C, double& D,
                                    double& ACMix, double& BDMix, bool rotated) {
    // Cross-fade positions, from the point in the diamond frame.
    double p = x, q = y;
    if (!rotated) {
        RotateVJSPoint45CCW(p, q);
        p /= kRoot2;
        q /= kRoot2;
    }
    ACMix = (1.0 + p) / 2.0;
    BDMix = (1.0 + q) / 2.0;

    // Corner weights, from the point in the square frame mapped to 0..254 (MIDI-like steps).
    if (rotated) {
        x *= kRoot2;
        y *= kRoot2;
        RotateVJSPoint45CW(x, y);
    }
    x = limitAxis(127.0 * x) + 127.0;
    y = limitAxis(127.0 * y) + 127.0;
    if (x == 127.0 && y == 127.0) {
        A = B = C = D = 0.25;
        return;
    }
    B = x * y / 645.0;
    C = x * (255.0 - y) / 645.0;
    D = (255.0 - x) * (255.0 - y) / 645.0;
    A = 100.0 - B - C - D;
    A = limitWeight(A / 100.0);
    B = limitWeight(B / 100.0);
    C = limitWeight(C / 100.0);
    D = limitWeight(D / 100.0);
}
