/*
 * Steps the envelope, optionally mapping it onto the meter scale.
 */
#include "SorbelMeterDetector.h"

float CSorbelMeterDetector::detect(float x)
{
    const float y = envelopeDetectStep(x, envelope, attackCoef, releaseCoef, detectMode);
    return logOutput ? envelopeToMeterScale(y) : y;
}
