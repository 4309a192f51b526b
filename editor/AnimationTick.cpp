/*
 * Advances the ring view by one 25 ms tick. Each smith's hit counter is compared with the count
 * the view last saw, and any change starts a flash and a burst of sparks. Then every spark moves,
 * spent ones are removed, and a repaint is requested.
 */
#include "AnimationTick.h"

#include <algorithm>
#include <cmath>

namespace zkui
{
namespace
{
// Matches the timer's 25 ms, so each tick moves a spark by its velocity in px/s times 0.025.
constexpr float tickSeconds = 0.025f;
constexpr float flashFadePerTick = 0.075f;
constexpr float gravityPerTick = 9.5f;
constexpr float upwardKick = 60.0f;
} // namespace

void tickRingView(RingView& view, const zk::Engine& engine, juce::Random& random)
{
    for (int r = 0; r < 4; ++r)
    {
        const int count = engine.hitCounter[r].load(std::memory_order_relaxed);
        // The difference is taken in 64 bits, so counters far apart still give a nonzero delta
        // without overflow.
        const long long delta = static_cast<long long>(count) - view.seenHitCount[r];
        if (delta != 0)
        {
            const int hits = static_cast<int>(std::clamp(delta, 1LL, 4LL));
            view.seenHitCount[r] = count;
            view.flash[r] = 1.0f;
            const auto origin = view.stepPoint(r, view.currentStep[r]);
            for (int s = 0; s < 4 * hits + 5; ++s)
            {
                const float u1 = random.nextFloat();
                const float u2 = random.nextFloat();
                const float u3 = random.nextFloat();
                // The three draws come before this check, so the random sequence advances the same
                // way whether or not the cap is reached.
                if (view.sparks.size() >= static_cast<std::size_t>(RingView::maxSparks)) continue;
                const float angle = juce::MathConstants<float>::twoPi * u1;
                const float speed = 40.0f + 160.0f * u2;
                view.sparks.push_back({origin.x, origin.y, speed * std::cos(angle),
                                       speed * std::sin(angle) - upwardKick, 0.35f + 0.5f * u3, 0.0f});
            }
        }
        view.flash[r] = std::max(view.flash[r] - flashFadePerTick, 0.0f);
    }

    for (auto& s : view.sparks)
    {
        s.age += tickSeconds;
        // 9.5 added per 25 ms tick is a pull of 380 px/s² downward.
        s.vy += gravityPerTick;
        s.x += s.vx * tickSeconds;
        s.y += s.vy * tickSeconds;
    }
    std::erase_if(view.sparks, [](const SparkParticle& s) { return s.age >= s.life; });

    view.repaint();
}

} // namespace zkui
