#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zk::test
{

// A second-order Butterworth high-pass, to look at what a signal has above a corner.
class HighPass
{
public:
    HighPass(double hz, double sampleRate)
    {
        const double w = 2.0 * std::numbers::pi * hz / sampleRate;
        const double alpha = std::sin(w) / std::numbers::sqrt2;
        const double a0 = 1.0 + alpha;
        b0 = (1.0 + std::cos(w)) / 2.0 / a0;
        b1 = -(1.0 + std::cos(w)) / a0;
        b2 = b0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Energy above hz of samples [from, to), the filter run in from settle samples earlier. Four sections in a
// row fall by 48 dB an octave, so that a loud sub bass cannot leak into what lies above the corner.
inline double energyAbove(const std::vector<float>& x, double hz, double sampleRate, int from, int to,
                          int settle)
{
    HighPass filters[4] = {{hz, sampleRate}, {hz, sampleRate}, {hz, sampleRate}, {hz, sampleRate}};
    double sum = 0.0;
    for (int i = std::max(0, from - settle); i < to; ++i)
    {
        double y = x[static_cast<size_t>(i)];
        for (auto& filter : filters) y = filter(y);
        if (i >= from) sum += y * y;
    }
    return sum;
}

} // namespace zk::test
