// Small value conversions of the framework: control ranges, the host's unipolar values, MIDI
// values, and the vector joystick's mix.
#pragma once

// plain = (max - min) * normalized + min, in single precision and not clamped.
float calcDisplayVariable(float min, float max, float normalized);
// normalized = (plain - min) / (max - min), in single precision and not clamped.
float calcSliderVariable(float min, float max, float plain);

double unipolarToBipolar(double x); // 2x - 1
double bipolarToUnipolar(double x); // 0.5x + 0.5
// x * 127 computed in double and cut toward zero, limited to 0..127 (not a number gives 0).
unsigned unipolarToMIDI(float x);

// The vector joystick blends four sources A, B, C, D placed at the corners of a diamond.
// (x, y) lies in -1..1 x -1..1, in the square frame, or in the diamond (45-degree) frame when
// rotated is set. A..D are corner weights limited to 0..1; AC and BD are the positions along the
// A-to-C and D-to-B diagonals (not limited for points beyond the square).
void calculateSORBELVectorMixValues(double x, double y, double& A, double& B, double& C, double& D,
                                    double& ACMix, double& BDMix, bool rotated);
// (x, y) -> ((x - y) / 1.41421356, (x + y) / 1.41421356)
void RotateVJSPoint45CCW(double& x, double& y);
// (x, y) -> ((x + y) / 1.41421356, (y - x) / 1.41421356)
void RotateVJSPoint45CW(double& x, double& y);
