/*
 * Measures how strong the top band of a sound is by stepping a windowed Fourier transform along it
 * and keeping two running maxima, one over the whole spectrum and one from the cut-off up.
 */
#include "engine/audio/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace engine {

namespace {

constexpr size_t kFrame = 2048;

// Transforms in place by repeated halving, so the length must be a power of two, as kFrame is.
void Fft(std::vector<std::complex<float>>& a) {
    const size_t n = a.size();
    // Reorders by mirrored index bits: of 8 elements, 1 trades with 4. Testing i < j keeps a pair
    // from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const float angle = -6.28318530718f / static_cast<float>(len);
        const std::complex<float> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<float> w(1.0f, 0.0f);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<float> u = a[i + k];
                const std::complex<float> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

float HighBandDb(const std::vector<float>& samples, int sampleRate, float hz) {
    if (samples.empty() || sampleRate <= 0)
        return -200.0f;
    // Rounds up to a whole bin: 11500 Hz at 44100 gives 534.06, so bin 535. The lower clamp leaves
    // out bin 0, the constant offset.
    const auto firstHigh = static_cast<size_t>(
        std::clamp(std::ceil(hz / static_cast<float>(sampleRate) * kFrame), 1.0f, kFrame / 2.0f));
    float loudest = 0.0f, loudestHigh = 0.0f;
    std::vector<std::complex<float>> buf(kFrame);
    for (size_t start = 0; start == 0 || start + kFrame / 2 < samples.size(); start += kFrame / 2) {
        for (size_t i = 0; i < kFrame; ++i) {
            const float w = 0.5f - 0.5f * std::cos(6.28318530718f * static_cast<float>(i) / kFrame);
            const float x = start + i < samples.size() ? samples[start + i] : 0.0f;
            // A single NaN or infinity would spread through the whole frame's spectrum, so it
            // counts as silence.
            buf[i] = {std::isfinite(x) ? x * w : 0.0f, 0.0f};
        }
        Fft(buf);
        for (size_t b = 1; b <= kFrame / 2; ++b) {
            const float m = std::abs(buf[b]);
            loudest = std::max(loudest, m);
            if (b >= firstHigh)
                loudestHigh = std::max(loudestHigh, m);
        }
    }
    if (loudest <= 0.0f)
        return -200.0f;
    return loudestHigh <= 0.0f ? -200.0f : 20.0f * std::log10(loudestHigh / loudest);
}

} // namespace engine
